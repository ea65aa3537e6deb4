/*
 * Lets the user change the settings of one or more CLSecurity rows in a modal dialog that works on
 * copies, so a cancelled dialog leaves the rows as they were. EditSecuritiesInEditor turns each
 * row into a CGSecurity that remembers its row, and CreateItem clones it into m_copies, which owns
 * the clones. BuildProperties fills the grid from the selected members and notes in m_rows which
 * grid item stands for which field; SetItemProperty uses that note to write an entered value into
 * the selected copies. After OK, ToRow carries the copies back through the remembered pointers, so
 * the rows must stay alive and in place until the dialog has ended.
 */
#include "charteditors/SecurityCollection.h"

#include "charteditors/PageRows.h"

#include "app/VormlinkApp.h"
#include "controls/ListCtrlEx.h"
#include "controls/PropertyGrid.h"
#include "tables/rows/Security.h"

#include <QPushButton>
#include <QCheckBox>

#include <algorithm>

namespace {

// The editable fields, in the order of the rows.
enum Field {
    // These values travel in Row::field from BuildProperties to SetItemProperty. A new one needs a
    // case in FieldValue, a line in the table of BuildProperties and, when the user may change it,
    // a case in SetField.
    kBoard, kCode, kShortName, kSecName, kChecked, kMarked, kBuyMode, kBuyPrice, kSellMode, kSellPrice,
    kAmountMode, kAmount, kExport, kSymbol, kRowInSheet,
};

// The position in this list is the stored mode number: a buy mode of 3 shows "Fixed". Reordering
// the names would change what existing numbers mean.
QStringList ModeNames()
{
    return {QStringLiteral("Default"), QStringLiteral("Empty"), QStringLiteral("Automatic"), QStringLiteral("Fixed")};
}

// The value of a field as the grid compares it.
QVariant FieldValue(const CGSecurity& s, int field)
{
    // The byte flags are compared with 0 to give a bool, so members holding 1 and 2 count as equal
    // when several are edited together.
    switch (field) {
    case kBoard: return s.m_strBoard;
    case kCode: return s.m_strCode;
    case kShortName: return s.m_strShortName;
    case kSecName: return s.m_strSecName;
    case kChecked: return s.m_bChecked != 0;
    case kMarked: return s.m_bMarked != 0;
    case kBuyMode: return s.m_nBuyMode;
    case kBuyPrice: return s.m_strFixedBuyPrice;
    case kSellMode: return s.m_nSellMode;
    case kSellPrice: return s.m_strFixedSellPrice;
    case kAmountMode: return s.m_nAmountMode;
    case kAmount: return s.m_nFixedAmount;
    case kExport: return s.m_bExport != 0;
    case kSymbol: return s.m_strSymbol;
    case kRowInSheet: return s.m_nRowInSheet;
    }
    // A field without a case gives an invalid QVariant, which reads as an empty text, 0 or false.
    return {};
}

// Stores a grid value in one copy. Flags are brought to exactly 1 or 0, and prices stay the text
// that was typed, with no numeric check here.
void SetField(CGSecurity& s, int field, const QVariant& v)
{
    switch (field) {
    case kChecked: s.m_bChecked = v.toBool() ? 1 : 0; break;
    case kMarked: s.m_bMarked = v.toBool() ? 1 : 0; break;
    case kBuyMode: s.m_nBuyMode = v.toInt(); break;
    case kBuyPrice: s.m_strFixedBuyPrice = v.toString(); break;
    case kSellMode: s.m_nSellMode = v.toInt(); break;
    case kSellPrice: s.m_strFixedSellPrice = v.toString(); break;
    case kAmountMode: s.m_nAmountMode = v.toInt(); break;
    case kAmount: s.m_nFixedAmount = v.toInt(); break;
    case kExport: s.m_bExport = v.toBool() ? 1 : 0; break;
    case kSymbol: s.m_strSymbol = v.toString(); break;
    default: break;   // the read-only rows
    }
}

} // namespace

// --- the item ------------------------------------------------------------------------------------

std::unique_ptr<CGSecurity> CGSecurity::FromRow(CLSecurity& row)
{
    auto s = std::make_unique<CGSecurity>();
    s->m_strBoard = row.SECBOARD;
    s->m_strCode = row.SECCODE;
    s->m_strSecName = row.SECNAME;
    s->m_strShortName = row.SHORTNAME;
    // The price mode and its fixed price have no row in the grid. They are carried along so that
    // ToRow writes back the same values it would otherwise replace with defaults.
    s->m_nPriceMode = row.AuxValue20;
    s->m_strFixedPrice = row.AuxText1;
    s->m_nBuyMode = row.AuxValue21;
    s->m_strFixedBuyPrice = row.AuxText2;
    s->m_nSellMode = row.AuxValue22;
    s->m_strFixedSellPrice = row.AuxText3;
    s->m_nAmountMode = row.AuxValue23;
    s->m_nFixedAmount = row.AuxValue24;
    s->m_bChecked = row.m_bPersonal ? 1 : 0;
    s->m_bMarked = row.m_bHot ? 1 : 0;
    s->m_bExport = row.PersonalExport ? 1 : 0;
    s->m_strSymbol = row.PersonalSymbol;
    s->m_nRowInSheet = row.PersonalRow;
    // Only the address is kept, so the row must not be moved or destroyed before ToRow has used
    // it.
    s->m_pSource = &row;
    return s;
}

// Must use the same columns as FromRow, or a setting would come back in another one's place.
// Board, code, names and sheet row are left out, because their grid rows are read-only.
void CGSecurity::ToRow(CLSecurity& row) const
{
    row.AuxValue20 = m_nPriceMode;
    row.AuxText1 = m_strFixedPrice;
    row.AuxValue21 = m_nBuyMode;
    row.AuxText2 = m_strFixedBuyPrice;
    row.AuxValue22 = m_nSellMode;
    row.AuxText3 = m_strFixedSellPrice;
    row.AuxValue23 = m_nAmountMode;
    row.AuxValue24 = m_nFixedAmount;
    row.m_bPersonal = m_bChecked;
    row.m_bHot = m_bMarked;
    row.PersonalExport = m_bExport;
    row.PersonalSymbol = m_strSymbol;
}

// A member added to the class has to be added here too. Otherwise the clone would hold the default
// and ToRow would write that over the row: without the line for m_nFixedAmount, an amount of 50
// would return as 1.
CGSecurity& CGSecurity::CopyFrom(const CGSecurity& source)
{
    m_strBoard = source.m_strBoard;
    m_strCode = source.m_strCode;
    m_strSecName = source.m_strSecName;
    m_strShortName = source.m_strShortName;
    m_nPriceMode = source.m_nPriceMode;
    m_strFixedPrice = source.m_strFixedPrice;
    m_nBuyMode = source.m_nBuyMode;
    m_strFixedBuyPrice = source.m_strFixedBuyPrice;
    m_nSellMode = source.m_nSellMode;
    m_strFixedSellPrice = source.m_strFixedSellPrice;
    m_nAmountMode = source.m_nAmountMode;
    m_nFixedAmount = source.m_nFixedAmount;
    m_bChecked = source.m_bChecked;
    m_bMarked = source.m_bMarked;
    m_bExport = source.m_bExport;
    m_strSymbol = source.m_strSymbol;
    m_nRowInSheet = source.m_nRowInSheet;
    // The clone points at the same row as its source, which is how the edited settings find their
    // way back once the first item is gone.
    m_pSource = source.m_pSource;
    CGItem::CopyFrom(source);
    return *this;
}

// --- the editor ------------------------------------------------------------------------------------

CSecurityCollection::CSecurityCollection(QWidget* parent) : CCollectionEditor(parent) {}

CSecurityCollection::~CSecurityCollection() = default;

std::vector<CGSecurity*> CSecurityCollection::Securities() const
{
    std::vector<CGSecurity*> list;
    // The unchecked downcast rests on CreateItem, which makes nothing but CGSecurity objects.
    for (ICollectionItem* item : m_items)
        list.push_back(static_cast<CGSecurity*>(item));
    return list;
}

int CSecurityCollection::RowItemId(const QString& caption) const
{
    // The caption must match exactly, including the four leading spaces of the indented rows such
    // as "    Fixed Buy Price". Before BuildProperties has run there are no rows, so the answer is
    // -1.
    for (const Row& row : m_rows)
        if (row.caption == caption)
            return row.itemId;
    return -1;
}

// The source must really point at a CGSecurity, since the cast from a void pointer cannot check
// it. A null source gives no item.
ICollectionItem* CSecurityCollection::CreateItem(const void* source)
{
    if (!source)
        return nullptr;
    auto copy = std::make_unique<CGSecurity>();
    copy->CopyFrom(*static_cast<const CGSecurity*>(source));
    // The vector holds pointers, so when it grows the objects themselves stay where they are and
    // the raw pointers handed out remain valid. Nothing here removes a copy: one taken out of the
    // list lives until the editor is destroyed.
    m_copies.push_back(std::move(copy));
    return m_copies.back().get();
}

void CSecurityCollection::Init()
{
    m_strName = QStringLiteral("SecurityCollectionEditor");
    m_strTitle = QStringLiteral("Security Collection Editor");
    // Adding a security is not this editor's business; nor are order,
    // resetting and applying as one goes.
    if (auto* add = findChild<QPushButton*>(QStringLiteral("ctl%1").arg(IDC_ADD_NEW)))
        add->setEnabled(false);
    // The controls are looked up by object name, "ctl" and the command number; one that is not
    // found is skipped.
    for (int id : {int(IDC_TRACK_SELECTION), int(IDC_RESET), int(IDC_UP), int(IDC_DN), int(IDC_AUTO_APPLY),
                   int(IDC_ADD_AND_CLOSE)})
        if (auto* w = findChild<QWidget*>(QStringLiteral("ctl%1").arg(id)))
            w->setVisible(false);
}

void CSecurityCollection::BuildProperties()
{
    // The ids of the former grid items are dropped first, so that SetItemProperty cannot match an
    // old one.
    m_rows.clear();
    CPropertyGrid* grid = Grid();
    CListCtrlEx* list = MemberList();
    std::vector<const CGSecurity*> selected;
    for (const QModelIndex& index : list->selectionModel()->selectedRows()) {
        if (auto* s = static_cast<const CGSecurity*>(list->GetItemData(index.row()).value<void*>()))
            selected.push_back(s);
    }
    // The selection may arrive in the order of clicking. Sorting by place in m_items makes the
    // topmost selected member the one that gives the value: with C clicked before A, the value
    // shown is A's.
    std::sort(selected.begin(), selected.end(), [&](const CGSecurity* a, const CGSecurity* b) {
        return std::find(m_items.begin(), m_items.end(), a) < std::find(m_items.begin(), m_items.end(), b);
    });
    // The first selected member gives the value; any other that differs
    // leaves the row undefined.
    auto gather = [&](int field, QVariant& value) {
        // With nothing selected the value stays invalid and each row is added as undefined.
        if (selected.empty())
            return false;
        // Amounts of 10, 10 and 20 leave 10 in value but answer false, so the row is marked
        // undefined.
        value = FieldValue(*selected.front(), field);
        for (size_t i = 1; i < selected.size(); ++i)
            if (FieldValue(*selected[i], field) != value)
                return false;
        return true;
    };

    struct RowDef {
        int section;
        const char* caption;
        GridRowKind kind;
        int field;
        bool editable;
    };
    // The section number is an index into the titles below, and the order of the lines is the
    // order in the grid. The leading spaces indent a fixed value under the mode it belongs to.
    static const RowDef rows[] = {
        {0, "Sec Board", GridRowKind::Text, kBoard, false},
        {0, "Sec Code", GridRowKind::Text, kCode, false},
        {0, "Short Name", GridRowKind::Text, kShortName, false},
        {0, "Sec Name", GridRowKind::Text, kSecName, false},
        {1, "Checked", GridRowKind::Bool, kChecked, true},
        {1, "Marked", GridRowKind::Bool, kMarked, true},
        {2, "Initial Buy Price Mode", GridRowKind::Combo, kBuyMode, true},
        {2, "    Fixed Buy Price", GridRowKind::Text, kBuyPrice, true},
        {2, "Initial Sell Price Mode", GridRowKind::Combo, kSellMode, true},
        {2, "    Fixed Sell Price", GridRowKind::Text, kSellPrice, true},
        {2, "Initial Amount Mode", GridRowKind::Combo, kAmountMode, true},
        {2, "    Fixed Amount", GridRowKind::Int, kAmount, true},
        {3, "Export to Excel", GridRowKind::Bool, kExport, true},
        {3, "Security Symbol", GridRowKind::Text, kSymbol, true},
        {3, "Row In Sheet", GridRowKind::Int, kRowInSheet, false},
    };
    const char* sections[] = {"Basic", "Filters", "Orders", "Export to Excel"};
    // All slots are cleared first, so any beyond the four used here hold -1.
    m_sectionIds.fill(-1);
    for (int i = 0; i < 4; ++i)
        m_sectionIds[size_t(i)] = grid->AddSection(QString::fromLatin1(sections[i]));
    for (const RowDef& def : rows) {
        QVariant value;
        const bool defined = gather(def.field, value);
        const int section = m_sectionIds[size_t(def.section)];
        const QString caption = QString::fromLatin1(def.caption);
        int id = -1;
        switch (def.kind) {
        case GridRowKind::Text:
            id = grid->AddStringItem(section, caption, value.toString(), def.editable, !defined);
            break;
        case GridRowKind::Bool: id = grid->AddBoolItem(section, caption, value.toBool(), def.editable, !defined); break;
        case GridRowKind::Combo:
            id = grid->AddComboItem(section, caption, ModeNames(), value.toInt(), def.editable, !defined);
            break;
        case GridRowKind::Int:
            id = grid->AddIntItem(section, caption, value.toInt(), QStringLiteral("%d"), def.editable, !defined);
            break;
        default: break;   // no row of this editor is of another kind
        }
        // Kind and field are kept with the id because SetItemProperty is given the id alone to
        // work from.
        m_rows.push_back(Row{caption, id, def.kind, def.field});
    }
}

void CSecurityCollection::SetItemProperty(int itemId, qint64 value)
{
    (void)value;
    // The number passed in is not used, as it could not carry a text; the value is read from the
    // grid by the row's kind. An id that belongs to no row is ignored.
    auto row = std::find_if(m_rows.begin(), m_rows.end(), [itemId](const Row& r) { return r.itemId == itemId; });
    if (row == m_rows.end())
        return;
    QVariant entered;
    // A row that holds no value changes nothing, so differing values stay as they are until the
    // user enters one.
    if (!ReadGridRow(*Grid(), itemId, row->kind, entered))
        return;
    CListCtrlEx* list = MemberList();
    // The entry goes to every selected member: amounts of 10 and 20 both become 30 when 30 is
    // entered. Only the copies change here.
    for (const QModelIndex& index : list->selectionModel()->selectedRows())
        if (auto* s = static_cast<CGSecurity*>(list->GetItemData(index.row()).value<void*>()))
            SetField(*s, row->field, entered);
}

bool EditSecuritiesInEditor(QWidget* owner, int slot, std::vector<CLSecurity*>& rows)
{
    CSecurityCollection editor(owner);
    editor.m_nSlot = slot;
    editor.FreeItems();
    int id = 0;
    for (CLSecurity* row : rows) {
        // A null entry is skipped without using up an id: a row, a null and a row get the ids 1
        // and 2.
        if (!row)
            continue;
        // This item lives for one pass of the loop only; the editor keeps its own clone.
        std::unique_ptr<CGSecurity> item = CGSecurity::FromRow(*row);
        item->m_nId = ++id;
        item->m_bSelected = 1;
        editor.AddItem(item.get());
    }
    CVormlinkApp* app = CVormlinkApp::Instance();
    // A guarded pointer, because the former options window may be destroyed while the dialog runs;
    // it then reads as null instead of dangling.
    QPointer<QWidget> before;
    if (app) {
        before = app->m_pOptionsWindow;
        app->m_pOptionsWindow = &editor;
    }
    // The options window is put back right after this call, before the result is looked at, so
    // that neither way out leaves the application pointing at the editor on this stack.
    const int result = editor.DoModal();
    if (app)
        app->m_pOptionsWindow = before;
    if (result != QDialog::Accepted)
        return false;
    // Members taken out of the list keep their rows as they were.
    for (CGSecurity* s : editor.Securities())
        if (s->m_pSource)
            s->ToRow(*s->m_pSource);
    return true;
}
