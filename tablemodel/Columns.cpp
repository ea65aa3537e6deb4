// The column set of a table model: built from the default set and the table
// description, laid over with the saved layout, shown in the view's header,
// and saved back when the window closes.
#include "tablemodel/TableBase.h"

#include "core/iface/MicexCodes.h"
#include "core/iface/MicexIface.h"
#include "platform/Profile.h"
#include "resources/strings/StringTable.h"

#include <limits>
#include <new>

namespace {

// Widest a column may start out, in characters. The cap applies to default and derived widths, not
// to a saved pixel width or to one read back from the header.
constexpr int kMaxColumnCharacters = 40;
constexpr int kMaxSavedOrder = 63;
// Marks a missing entry. It is the smallest int, so a saved width of 0 still counts as saved.
constexpr int kNoSavedWidth = std::numeric_limits<int>::min();

int ReadInt(const QString& section, const QString& entry, int defaultValue)
{
    const CProfile* profile = AppProfile();
    return profile ? profile->GetProfileInt(section, entry, defaultValue) : defaultValue;
}

QString ReadString(const QString& section, const QString& entry)
{
    const CProfile* profile = AppProfile();
    return profile ? profile->GetProfileString(section, entry, QString()) : QString();
}

void WriteInt(const QString& section, const QString& entry, int value)
{
    if (CProfile* profile = AppProfile())
        profile->WriteProfileInt(section, entry, value);
}

void WriteString(const QString& section, const QString& entry, const QString& value)
{
    if (CProfile* profile = AppProfile())
        profile->WriteProfileString(section, entry, value);
}

// The saved "Width" of a column's sub-key, when there is one.
void ReadSavedWidth(const QString& sub, BASEFIELD& f)
{
    const int saved = ReadInt(sub, QStringLiteral("Width"), kNoSavedWidth);
    f.widthSaved = saved != kNoSavedWidth;
    if (f.widthSaved)
        f.width = saved;
}

// The sub-key a column's layout is saved under; a paired column's gets "31".
QString RegistryName(const BASEFIELD& f)
{
    return f.IsPaired() ? f.fieldName + QStringLiteral("31") : f.fieldName;
}

// LoadColumns and WriteColumns both build their paths here; a change to the format would orphan
// every layout already saved.
QString SubKey(const QString& key, const BASEFIELD& f)
{
    return key + QLatin1Char('\\') + RegistryName(f);
}

uint32_t HeaderColour(uint32_t colour)
{
    return colour == kAutoColour ? kButtonTextColour : colour;
}

// BASEFIELD packs two things into format: the low 16 bits are header format flags and bits 16 to
// 23 the auto-size value. A format of 0x00024000 gives format 0x4000 and autoSize 2. The key is
// the column's index in m_fields, and through it later code gets from a header position back to
// its BASEFIELD, whatever order the header shows.
HeaderItem HeaderItemOf(const BASEFIELD& f, int key)
{
    HeaderItem item;
    item.caption = f.caption;
    item.format = f.format & 0xFFFF;
    item.width = f.width;
    item.image = (f.format & HDF_IMAGE) ? f.image : 0;
    item.key = key;
    item.colour = HeaderColour(f.colour);
    item.minWidth = f.minWidth;
    item.maxWidth = f.maxWidth;
    item.autoSize = (f.format >> 16) & 0xFF;
    return item;
}

} // namespace

// Alternate counts only for SECURITIES, and TechDetail and the extended form only for ORDERBOOK;
// other tables take the standard layout. An empty set gives null, 0 and false, which makes
// LoadColumns fail.
bool CTableBase::GetDefaultColumns(const DEFAULTCOLUMN*& first, int& count) const
{
    ColumnLayout layout = ColumnLayout::Standard;
    if (m_nTableCode == TableCode::SECURITIES && Alternate)
        layout = ColumnLayout::Alternate;
    else if (m_nTableCode == TableCode::ORDERBOOK) {
        // TechDetail is tested first, so an extended order book with it gets TwoColumnExtended,
        // not ThreeColumnExtended. With neither condition the layout stays Standard.
        if (TechDetail)
            layout = IsExtendedOrderbook() ? ColumnLayout::TwoColumnExtended : ColumnLayout::TwoColumn;
        else if (IsExtendedOrderbook())
            layout = ColumnLayout::ThreeColumnExtended;
    }
    const std::span<const DEFAULTCOLUMN> set = DefaultColumnSet(m_nTableCode, layout);
    first = set.empty() ? nullptr : set.data();
    count = int(set.size());
    return !set.empty();
}

// The result is combined by OR with other format bits. A default entry can therefore add alignment
// bits but cannot clear the ones set here.
int CTableBase::AlignmentForType(int fieldType)
{
    switch (fieldType) {
    case 1: case 2: case 3:
    case 17: case 18: case 19: case 20: case 21: case 22: case 23:
    case 27: case 38:
        return HDF_RIGHT;
    case 16:
        return HDF_CENTER;
    default:
        return HDF_LEFT;
    }
}

// Returns a size in characters, which LoadColumns turns into pixels; a negative described size
// becomes 0.
int CTableBase::GetFieldSize(const CMicexField& field)
{
    if (FieldType::IsText(field.m_nType) || field.m_nType == FieldType::ZeroTerminatedText)
        return std::max(field.m_nSize, 0);
    // A binary value: the digits its width can hold.
    if (field.m_nType == FieldType::Double)
        return 15;
    // Counts the digits of the largest value: 255 has 3, 65535 has 5, 4294967295 has 10, and the
    // largest signed 8-byte value has 19. A sign is not counted.
    switch (field.m_nSize) {
    case 1: return 3;
    case 2: return 5;
    case 4: return 10;
    case 8: return 19;
    default: return std::max(field.m_nSize, 0);
    }
}

// Loading passes true and saving passes false, so a session may read the layout from one section
// and write it to another. An order book keeps a layout per security and per form: parameters "
// ABC " with TechDetail and the extended form end in "\ABC\Columns\2_EXT".
QString CTableBase::ColumnsKey(bool startSection) const
{
    QString section;
    if (m_pSession)
        section = startSection ? m_pSession->StartDocumentSection() : m_pSession->DocumentSection();
    else
        section = QStringLiteral("Documents");
    QString key = section + QLatin1Char('\\') + m_strTableName;
    QString sub = QStringLiteral("Columns");
    if (m_nTableCode == TableCode::ORDERBOOK) {
        // Trimming makes padded and unpadded parameters share one key; blank parameters add no
        // path segment.
        const QString security = m_strParams.trimmed();
        if (!security.isEmpty())
            key += QLatin1Char('\\') + security;
        sub += TechDetail ? QStringLiteral("\\2") : QStringLiteral("\\1");
        if (IsExtendedOrderbook())
            sub += QStringLiteral("_EXT");
    } else if (m_nTableCode == TableCode::SECURITIES && Alternate) {
        sub = QStringLiteral("Columns_Alternate");
    }
    return key + QLatin1Char('\\') + sub;
}

// A default entry of format 0 makes no column; it only bars its field from being appended as a
// hidden extra in the second pass of LoadColumns.
bool CTableBase::ColumnHasDefaultEntryOfFormat0(int64_t id, const DEFAULTCOLUMN* first, int count) const
{
    for (int i = 0; i < count; ++i)
        if (first[i].format == 0 && int64_t(first[i].id) == id)
            return true;
    return false;
}

// Builds m_fields in two passes: the default set in its own order, then the table's remaining
// output fields as extra columns. A nonzero defaultsOnly ignores the saved layout. Both failure
// returns come before the clear, so a failed load leaves the old columns in place.
bool CTableBase::LoadColumns(int defaultsOnly)
{
    const CMicexMessage* table = FindTableDesc(m_strTableName);
    if (!table)
        return false;
    const DEFAULTCOLUMN* first = nullptr;
    int count = 0;
    if (!GetDefaultColumns(first, count))
        return false;

    const QString key = ColumnsKey(true);
    IListSink* sink = m_items.Sink();
    // Without a sink to measure the font, 8 pixels per character is assumed; the lower bound of 1
    // keeps widths from collapsing to zero.
    const int characterWidth = sink ? std::max(sink->CharacterWidth(), 1) : 8;
    const bool orderbook = m_nTableCode == TableCode::ORDERBOOK;
    m_fields.clear();

    for (int i = 0; i < count; ++i) {
        const DEFAULTCOLUMN& e = first[i];
        if (e.format == 0)
            continue;
        // The issue number column is offered only when the session has the ISSUES table.
        if (e.id == OwnColumn::ISSUENUMBER && !(m_pSession && m_pSession->IsTableAvailable(TableCode::ISSUES)))
            continue;
        const bool own = (e.flags & kColumnOwn) != 0;
        // An entry whose name the dictionary did not resolve describes no field.
        const CMicexField* field = e.id != 0 ? FindFieldDesc(e.id) : nullptr;
        // A column needs either a field description or the own flag; an own column can exist
        // without any field behind it.
        if (!field && !own)
            continue;
        if (orderbook && (e.id == OwnColumn::MYORDERS || e.id == OwnColumn::MYVOLUME) && !IsExtendedOrderbook())
            continue;

        BASEFIELD f;
        f.id = int64_t(e.id);  // sign-extended: a paired id stays negative
        f.colour = e.colour;
        int characters = 0;
        if (field) {
            f.format = AlignmentForType(field->m_nType);
            f.fieldName = field->m_strName;
            f.caption = field->GetDisplayName();
            characters = GetFieldSize(*field);
        }
        // A positive width in the entry is taken as it is; otherwise the field size gets 2
        // characters of padding. The cap comes last here, so a text field of 100 ends at 40
        // characters, or 320 pixels at 8 each.
        characters = e.width > 0 ? e.width : characters + 2;
        characters = std::min(characters, kMaxColumnCharacters);
        f.width = characters * characterWidth;
        // An own column's name replaces the dictionary's. Its caption does so only if the resource
        // string exists, so a field's display name can remain.
        if (own) {
            f.fieldName = e.name;
            if (HasResString(e.captionId))
                f.caption = LoadResString(e.captionId);
        }
        f.format |= e.format;
        f.image = e.image;
        // Skipped entries are counted too, which leaves gaps in the orders until NormaliseOrders
        // closes them.
        f.order = i;
        f.visible = 1;
        f.own = own ? 1 : 0;
        f.alwaysLoaded = (e.flags & kColumnAlwaysLoaded) ? 1 : 0;
        f.hiddenByDefault = (e.flags & kColumnHiddenByDefault) ? 1 : 0;
        // A column without a name has no sub-key to read, so it keeps the values set above.
        if (!f.fieldName.isEmpty()) {
            if (defaultsOnly) {
                f.visible = f.hiddenByDefault ? 0 : 1;
            } else {
                const QString sub = SubKey(key, f);
                // The default width must be set before this call, which leaves it alone when none
                // is saved.
                ReadSavedWidth(sub, f);
                f.visible = ReadInt(sub, QStringLiteral("Visible"), f.hiddenByDefault ? 0 : 1) != 0 ? 1 : 0;
                // A hidden order book column ignores its saved place and is put behind the columns
                // that have one.
                if (orderbook && !f.visible)
                    f.order = -1;
                else
                    f.order = ReadInt(sub, QStringLiteral("Order"), i);
            }
        }
        m_fields.push_back(std::move(f));
    }

    const CMicexFields& out = table->GetOutFields();
    for (qsizetype n = 0; n < out.GetCount(); ++n) {
        const CMicexField* field = out.GetAt(n);
        // A field the program has no code for can be neither shown nor asked for.
        if (!field || field->m_nCode == 0)
            continue;
        const int32_t code = int32_t(field->m_nCode);
        const bool requested = IsFieldRequested(code) != 0;
        // Fields already placed by the first pass are completed, not added twice; only the first
        // column with this id gets the key, type and loaded flags.
        auto existing = std::find_if(m_fields.begin(), m_fields.end(), [code](const BASEFIELD& f) { return f.id == code; });
        if (existing != m_fields.end()) {
            existing->key = field->m_bKey ? 1 : 0;
            existing->fieldType = field->m_nType;
            existing->loaded = existing->loadable = requested ? 1 : 0;
            continue;
        }
        if (ColumnHasDefaultEntryOfFormat0(code, first, count))
            continue;
        BASEFIELD f;
        f.id = code;
        f.key = field->m_bKey ? 1 : 0;
        f.fieldType = field->m_nType;
        f.loaded = f.loadable = requested ? 1 : 0;
        f.format = AlignmentForType(field->m_nType) | HDF_STRING;
        // The cap comes before the padding here, so a text field of 100 gets 42 characters, not
        // the 40 of the first pass.
        f.width = (std::min(GetFieldSize(*field), kMaxColumnCharacters) + 2) * characterWidth;
        f.fieldName = field->m_strName;
        f.caption = field->GetDisplayName();
        // An extra field starts hidden and without a place, until a saved layout says otherwise.
        f.order = -1;
        f.visible = 0;
        if (!defaultsOnly && !f.fieldName.isEmpty()) {
            const QString sub = SubKey(key, f);
            ReadSavedWidth(sub, f);
            f.order = ReadInt(sub, QStringLiteral("Order"), -1);
            f.visible = ReadInt(sub, QStringLiteral("Visible"), 0) != 0 ? 1 : 0;
        }
        m_fields.push_back(std::move(f));
    }

    // Must follow both passes, since they leave gaps, duplicates and -1, while BuildHeader looks
    // up each order from 0 to count-1.
    NormaliseOrders();
    return true;
}

// For example, orders 5, 2, 2, 70, -1 in array order become 1, 0, 2, 3, 4: the first 2 and the 5
// keep their sequence, and the other three follow.
void CTableBase::NormaliseOrders()
{
    // Saved positions first in their saved sequence (a duplicate or one of
    // 64 and more losing its place), then the columns without one, in array
    // order: afterwards the orders are exactly 0..count-1.
    int largest = 0;
    for (BASEFIELD& f : m_fields) {
        if (f.order > largest) {
            if (f.order <= kMaxSavedOrder)
                largest = f.order;
            else
                f.order = -1;
        }
    }
    int counter = 0;
    for (int j = 0; j <= largest; ++j) {
        bool taken = false;
        for (BASEFIELD& f : m_fields) {
            if (f.order != j)
                continue;
            // Numbers handed out so far are at most j, so no later j meets them.
            if (!taken) {
                f.order = counter++;
                taken = true;
            } else {
                f.order = -1;
            }
        }
    }
    for (BASEFIELD& f : m_fields)
        if (f.order < 0)
            f.order = counter++;
}

// Returns an index into m_fields, not a header position, or -1 when no column has that order.
int CTableBase::FindColumnByOrder(int order) const
{
    for (int i = 0; i < m_fields.GetCount(); ++i)
        if (m_fields[size_t(i)].order == order)
            return i;
    return -1;
}

// Inserts the visible columns by ascending order and returns their total width in pixels, or 0
// without a sink. It relies on the orders NormaliseOrders left.
int CTableBase::BuildHeader()
{
    IListSink* sink = m_items.Sink();
    int total = 0;
    if (!sink)
        return 0;
    for (int i = 0; i < m_fields.GetCount(); ++i) {
        const int c = FindColumnByOrder(i);
        if (c < 0 || !m_fields[size_t(c)].visible)
            continue;
        BASEFIELD& f = m_fields[size_t(c)];
        // The loop counter also counts hidden columns, so the index the sink returns is the one
        // kept.
        const int index = sink->InsertHeaderColumn(i, HeaderItemOf(f, c));
        f.headerIndex = index;
        if (index >= 0)
            total += f.width;
    }
    // The sort can be restored only once the header is filled, because FindColumnByName searches
    // the header. A saved sort column that is no longer shown gives -1.
    if (m_nTableCode != TableCode::ORDERBOOK) {
        const QString key = ColumnsKey(true);
        const QString name = ReadString(key, QStringLiteral("FieldName"));
        const int direction = ReadInt(key, QStringLiteral("SortDir"), 0);
        SetSort(name.isEmpty() ? -1 : FindColumnByName(name), direction);
    }
    return total;
}

void CTableBase::ReloadColumns(int defaultsOnly)
{
    if (!FindTableDesc(m_strTableName))
        return;
    if (LoadColumns(defaultsOnly))
        BuildHeader();
}

// Saves only if the session asks for saving on close; WriteColumns itself needs just a session.
void CTableBase::SaveColumns()
{
    if (!m_pSession || !m_pSession->SaveOnClose())
        return;
    WriteColumns();
}

// The header decides what is shown: every column is first marked hidden, then those found in the
// header get their live width and order. Afterwards hidden columns have order -1 in m_fields, so
// the run 0 to count-1 no longer holds until the next LoadColumns.
void CTableBase::WriteColumns()
{
    if (!m_pSession)
        return;
    const QString key = ColumnsKey(false);
    for (BASEFIELD& f : m_fields) {
        f.visible = 0;
        f.order = -1;
    }
    if (IListSink* sink = m_items.Sink()) {
        for (int h = 0; h < sink->HeaderColumnCount(); ++h) {
            BASEFIELD* f = m_fields.At(sink->HeaderColumnKey(h));
            if (!f)
                continue;
            f->visible = 1;
            f->width = sink->HeaderColumnWidth(h);
            f->order = sink->HeaderColumnOrder(h);
            f->headerIndex = h;
        }
    }
    for (const BASEFIELD& f : m_fields) {
        if (f.fieldName.isEmpty())
            continue;
        const QString sub = SubKey(key, f);
        // A hidden column keeps the width it had when last shown.
        if (f.visible)
            WriteInt(sub, QStringLiteral("Width"), f.width);
        WriteInt(sub, QStringLiteral("Visible"), f.visible);
        // A hidden column saves -1 here, which sends it behind the placed columns on the next
        // load.
        WriteInt(sub, QStringLiteral("Order"), f.order);
    }
    // The sort column is saved by name because header positions change with the layout. With no
    // sort column the name is empty, which BuildHeader reads back as -1.
    if (m_nTableCode != TableCode::ORDERBOOK) {
        WriteString(key, QStringLiteral("FieldName"), GetColumnName(m_nSortColumn));
        WriteInt(key, QStringLiteral("SortDir"), m_nSortDir);
        WriteString(key, QStringLiteral("Fields"), m_strFields);
    }
}

void CTableBase::RebuildItemsKeepingPlace()
{
    IListSink* sink = m_items.Sink();
    if (!sink)
        return;
    // The scroll position has to be read before the refresh rebuilds the items.
    const int top = sink->TopIndex();
    const int horizontal = sink->HorizontalPosition();
    RefreshView(true, false);
    if (m_items.Count() > 0)
        sink->ScrollTo(horizontal, top);
}

// Takes an index into m_fields and the wanted display place, and returns the new header index. The
// result is negative if the column is unknown or already visible, if there is no sink, or if the
// insertion fails.
int CTableBase::ShowColumn(int column, int order)
{
    BASEFIELD* f = m_fields.At(column);
    IListSink* sink = m_items.Sink();
    if (!f || f->visible || !sink)
        return -1;
    // Appending at the end leaves the existing header indexes, and so m_nSortColumn, unchanged;
    // the display place is set separately below.
    const int index = sink->InsertHeaderColumn(sink->HeaderColumnCount(), HeaderItemOf(*f, column));
    if (index < 0)
        return index;
    try {
        sink->SetHeaderColumnOrder(index, order);
        // The width is read back because the sink may have settled on another one; a negative
        // answer keeps the old width.
        const int width = sink->HeaderColumnWidth(index);
        if (width >= 0)
            f->width = width;
        f->visible = 1;
        f->headerIndex = index;
        RebuildItemsKeepingPlace();
    } catch (const std::bad_alloc&) {
        // If memory runs out, the new header column is taken out again so that header and visible
        // flag agree. Other exceptions pass through to the caller.
        sink->DeleteHeaderColumn(index);
        f->visible = 0;
        return -1;
    }
    return index;
}

// Takes a header position, not an index into m_fields, and refuses to remove the last remaining
// column.
bool CTableBase::HideColumn(int position)
{
    IListSink* sink = m_items.Sink();
    if (!sink || sink->HeaderColumnCount() <= 1)
        return false;
    // The key must be read before the deletion, after which the position may belong to the next
    // column.
    BASEFIELD* f = m_fields.At(sink->HeaderColumnKey(position));
    if (!f || !f->visible)
        return false;
    const bool removed = sink->DeleteHeaderColumn(position);
    if (removed)
        f->visible = 0;
    // m_nSortColumn is a header position. Hiding the sorted column ends the sort; hiding one
    // before it moves it down by one, so with the sort at 4, hiding 2 makes it 3.
    if (position == m_nSortColumn) {
        m_nSortDir = 0;
        m_nSortColumn = -1;
        sink->SetSortArrow(-1, false);
    } else if (m_nSortColumn > position) {
        --m_nSortColumn;
        sink->SetSortArrow(m_nSortDir != 0 ? m_nSortColumn : -1, m_nSortDir == 1);
    }
    RebuildItemsKeepingPlace();
    return removed;
}

// Builds the comma-separated ids to request, in array order. With described fields 5, 7 and 9,
// where 5 is a key, 7 is loadable and 9 is neither, the result is "5,7"; if 9 were loadable too,
// it would be empty.
void CTableBase::BuildFieldList()
{
    QString text;
    int described = 0;
    int appended = 0;
    for (const BASEFIELD& f : m_fields) {
        // Negative ids of paired columns, and columns without a field description, cannot be
        // requested and count in neither total.
        if (f.id <= 0 || f.id > INT32_MAX || !FindFieldDesc(int(f.id)))
            continue;
        ++described;
        // Key fields are included even when not loadable.
        if (f.key || f.loadable) {
            if (appended++ > 0)
                text += QLatin1Char(',');
            text += QString::number(f.id);
        }
    }
    // Every described field asked for is said by asking for none.
    m_strFields = appended == described ? QString() : text;
}

// Goes from header position through the header key to the column; a missing sink or a position out
// of range, such as the -1 of an unsorted table, gives null.
const BASEFIELD* CTableBase::GetColumnField(int position) const
{
    const IListSink* sink = m_items.Sink();
    if (!sink || position < 0 || position >= sink->HeaderColumnCount())
        return nullptr;
    return m_fields.At(sink->HeaderColumnKey(position));
}

// Searches only the columns in the header and returns a header position, so a hidden column is not
// found. If two shown columns share a field name, the lower position wins.
int CTableBase::FindColumnByName(const QString& name) const
{
    const IListSink* sink = m_items.Sink();
    if (!sink)
        return -1;
    for (int h = 0; h < sink->HeaderColumnCount(); ++h) {
        const BASEFIELD* f = m_fields.At(sink->HeaderColumnKey(h));
        if (f && f->fieldName == name)
            return h;
    }
    return -1;
}

// Returns 0 when there is no column at the position.
int64_t CTableBase::GetColumnFieldId(int position) const
{
    const BASEFIELD* f = GetColumnField(position);
    return f ? f->id : 0;
}

// WriteColumns relies on the empty result for position -1 to save that there is no sort column.
QString CTableBase::GetColumnName(int position) const
{
    const BASEFIELD* f = GetColumnField(position);
    return f ? f->fieldName : QString();
}

QString CTableBase::GetColumnCaption(int position) const
{
    const BASEFIELD* f = GetColumnField(position);
    return f ? f->caption : QString();
}
