/*
 * Shows sections of named, typed items as rows, with a draggable divider between names and values,
 * and lets mouse and keyboard fold sections and change values. WalkRows is where the row
 * rectangles are computed: it runs with a painter to draw and, through PlaceRows, without one
 * before presses, releases and keys are matched against rows, so both work from the same layout.
 * Focus is kept as two ids, one for a section title and one for an item, and setting one clears
 * the other. A press records what was hit and the release opens the editor; keys go through the
 * same release and double-click handling.
 */
#include "controls/PropertyGrid.h"

#include "controls/MemDC2.h"
#include "controls/PrintfFormat.h"
#include "resources/ResourceImages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// Passed to LoadResCursor together with Qt's horizontal split cursor.
constexpr int DividerCursorId = 5022;
// The distance is inclusive: with the gutter at 150, x from 148 to 152 grabs the divider, while
// 147 and 153 hit the rows.
constexpr int DividerReach = 2;        // pixels either side of the gutter that grab it
constexpr int MinGutter = 20;
constexpr int GutterRightMargin = 10;
constexpr int WheelRows = 3;           // rows per wheel notch
constexpr int BoxX = 2;                // the expand box
constexpr int TitleX = 14;             // the focus frame of a section title
constexpr int NameX = 18;              // name and title texts

// These types keep their value in m_strValue, so the text getter and setter accept exactly them;
// the getter also serves combos, by looking up the entry.
bool IsTextType(PropertyItemType type)
{
    return type == PropertyItemType::String || type == PropertyItemType::Text || type == PropertyItemType::File
           || type == PropertyItemType::Folder;
}

// These types share m_nValue. For a combo it is the index of the selected entry in m_options, not
// a value of its own.
bool IsIntType(PropertyItemType type)
{
    return type == PropertyItemType::Int || type == PropertyItemType::IntAuto || type == PropertyItemType::Combo;
}

// These two are edited in place and still show a "..." button beside the value. For other in-place
// types the whole value cell acts as the button.
bool HasDotsButton(PropertyItemType type)
{
    return type == PropertyItemType::Text || type == PropertyItemType::File;
}

// Reads the application's palette and not the widget's, so a palette set on the grid alone does
// not change these colours.
QColor SystemColor(QPalette::ColorRole role, QPalette::ColorGroup group = QPalette::Active)
{
    return QApplication::palette().color(group, role);
}

} // namespace

// --- items -----------------------------------------------------------------

void CPropertyGridItem::Accept()
{
    m_bUndefinedSaved = m_bUndefined;
    m_nValueSaved = m_nValue;
    m_dValueSaved = m_dValue;
    m_strValueSaved = m_strValue;
    m_bValueSaved = m_bValue;
    m_dtValueSaved = m_dtValue;
    m_pairValueSaved = m_pairValue;
    m_clrValueSaved = m_clrValue;
    m_fontValueSaved = m_fontValue;
    if (m_nType == PropertyItemType::Custom && m_pCustom)
        m_pCustom->OnAcceptChanges();
}

void CPropertyGridItem::SetUndefined()
{
    m_bUndefined = m_bUndefinedSaved = true;
    m_nValue = m_nValueSaved = 0;
    m_dValue = m_dValueSaved = 0;
    m_bValue = m_bValueSaved = false;
    m_pairValue = m_pairValueSaved = PropertyPair();
    m_strValue.clear();
    m_strValueSaved.clear();
    m_dtValue = m_dtValueSaved = PropertyDate();
    m_clrValue = m_clrValueSaved = ColorAutomatic;
    m_fontValue = m_fontValueSaved = QFont();
    if (m_nType == PropertyItemType::Custom && m_pCustom)
        m_pCustom->OnSetUndefined();
}

// A change between defined and undefined counts by itself, whatever the values. Otherwise just the
// field that belongs to the type is compared. Custom items end in the default case and so are not
// reported as modified on account of their content.
bool CPropertyGridItem::IsModified() const
{
    if (m_bUndefined != m_bUndefinedSaved)
        return true;
    switch (m_nType) {
    case PropertyItemType::String:
    case PropertyItemType::Text:
    case PropertyItemType::File:
    case PropertyItemType::Folder: return m_strValue != m_strValueSaved;
    case PropertyItemType::Int:
    case PropertyItemType::IntAuto:
    case PropertyItemType::Combo: return m_nValue != m_nValueSaved;
    case PropertyItemType::Double: return !(m_dValue == m_dValueSaved);   // NaN never equals
    case PropertyItemType::Bool: return m_bValue != m_bValueSaved;
    case PropertyItemType::Date:
    case PropertyItemType::DateTime: return !(m_dtValue == m_dtValueSaved);
    case PropertyItemType::Color: return m_clrValue != m_clrValueSaved;
    case PropertyItemType::Font: return m_fontValue != m_fontValueSaved;
    case PropertyItemType::Pair: return !(m_pairValue == m_pairValueSaved);
    default: return false;
    }
}

// --- construction ------------------------------------------------------------

CPropertyGrid::CPropertyGrid(QWidget* parent) : QAbstractScrollArea(parent)
{
    // Colours start from the system's, read once.
    m_clrText = RefFromColor(SystemColor(QPalette::WindowText));
    // The text, title and editable colours start out equal. SetTextColor depends on this: the
    // editable colour follows the text colour for as long as the two are the same.
    m_clrTitle = RefFromColor(SystemColor(QPalette::WindowText));
    m_clrBack = RefFromColor(SystemColor(QPalette::Base));
    m_clrGutter = RefFromColor(SystemColor(QPalette::Button));
    m_clrFocus = RefFromColor(SystemColor(QPalette::Highlight));
    m_clrFocusText = RefFromColor(SystemColor(QPalette::HighlightedText));
    m_clrEditable = RefFromColor(SystemColor(QPalette::WindowText));
    // The disabled palette group gives the greyed text used for the values of read-only items.
    m_clrDisabled = RefFromColor(SystemColor(QPalette::WindowText, QPalette::Disabled));

    QScrollBar* bar = verticalScrollBar();
    bar->setObjectName(QStringLiteral("ctl1000"));
    // The bar does not appear by Qt's own policy. RecalcLayout switches it on and off from the
    // height of the rows.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The bars take the focus, as a click in the grid would.
    connect(bar, &QScrollBar::actionTriggered, this, [this](int) { setFocus(Qt::MouseFocusReason); });
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, moves arrive only while a button is held, and the cursor would not change
    // when it passes over the divider.
    viewport()->setMouseTracking(true);
    // Tells Qt not to erase the background first. This holds because WalkRows fills the whole
    // viewport before it draws any row.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    InitControl();
}

// The editor is deleted at once here, not with deleteLater as in DestroyEditor, so it does not
// outlive the grid it reports to.
CPropertyGrid::~CPropertyGrid()
{
    delete m_pActiveEditor.data();
}

void CPropertyGrid::InitControl()
{
    MakeFonts();
    m_hCursorDivider = LoadResCursor(DividerCursorId, Qt::SplitHCursor);
    m_hCursorArrow = QCursor(Qt::ArrowCursor);
    SetCurrentCursor(m_hCursorArrow);
}

// The line height is the unit of the whole layout: title rows, item rows, the square button and
// the scroll step all use it. A font 16 pixels high gives rows of 20. A caller that changes the
// font must run RecalcLayout afterwards, as changeEvent does.
void CPropertyGrid::MakeFonts()
{
    // The grid writes in the font of the window it sits in.
    m_fontNormal = font();
    m_fontBold = m_fontNormal;
    m_fontBold.setWeight(QFont::Bold);
    m_nLineHeight = QFontMetrics(m_fontNormal).height() + 4;
    verticalScrollBar()->setSingleStep(m_nLineHeight);
}

// Chooses the divider position once. After that m_bGutterSet blocks it, so neither a later resize
// nor new items move a divider that the owner or the user has placed.
void CPropertyGrid::PlaceDefaultGutter()
{
    // Half the grid, or more where the names need it (up to three fifths);
    // a grid not laid out yet waits for its width, so that the names never
    // start at no width at all.
    const int full = viewport()->width() + (m_bScrollBarShown ? verticalScrollBar()->width() : 0);
    if (m_bGutterSet || viewport()->width() <= 0)
        return;
    // With a full width of 400 the result lies between 200 and 240: short names give 200, names
    // that need 220 get 220, and longer ones are cut off at 240. The std::max in the upper bound
    // keeps it from falling below the lower one, which std::clamp requires.
    const QFontMetrics metrics(m_fontNormal);
    int names = 0;
    for (const CPropertyGridSection& section : m_sections)
        for (const CPropertyGridItem& item : section.m_items)
            names = std::max(names, metrics.horizontalAdvance(item.m_strName));
    m_nGutterWidth = std::clamp(names + GutterStrip + 12, full / 2, std::max(full * 3 / 5, full / 2));
    m_bGutterSet = true;
}

// The width is known by now, so the default gutter can be placed, and the rows are laid out last.
// The captions are looked up at the first show only.
void CPropertyGrid::showEvent(QShowEvent* event)
{
    QAbstractScrollArea::showEvent(event);
    PlaceDefaultGutter();
    if (!m_bCaptionsSet) {
        // A grid on a dialog takes the captions of its pop-ups from the
        // dialog's own buttons.
        m_bCaptionsSet = true;
        // Fills a caption that is still empty, so texts given through SetButtonTexts before the
        // first show are kept. The fallback is replaced by the text of the parent's button named
        // "ctl1", "ctl2" or "ctl3", if there is one.
        auto caption = [this](QString& text, const QString& fallback, int id) {
            if (!text.isEmpty())
                return;
            text = fallback;
            if (QWidget* owner = parentWidget())
                if (auto* button = owner->findChild<QAbstractButton*>(QStringLiteral("ctl%1").arg(id)))
                    text = button->text();
        };
        caption(m_strOk, QStringLiteral("OK"), 1);
        caption(m_strCancel, QStringLiteral("Cancel"), 2);
        caption(m_strSetUndefined, QStringLiteral("Set Undefined"), 3);
    }
    RecalcLayout();
}

// Everything measured in lines depends on the font, so the fonts and the line height are made anew
// before the rows are laid out again.
void CPropertyGrid::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        MakeFonts();
        RecalcLayout();
    }
}

// --- content -------------------------------------------------------------------

int CPropertyGrid::AddSection(const QString& title, bool collapsed, int before)
{
    CPropertyGridSection section;
    section.m_nId = m_nNextSectionId;
    section.m_strTitle = title;
    section.m_bCollapsed = collapsed;
    auto at = std::find_if(m_sections.begin(), m_sections.end(),
                           [before](const CPropertyGridSection& s) { return s.m_nId == before; });
    m_sections.insert(at, std::move(section));
    ++m_nNextSectionId;
    RecalcLayout();
    // The counter has already moved on, so the id just given is one less.
    return m_nNextSectionId - 1;
}

// Adds one item of any type; the typed Add functions all come through here. Returns -1 for an
// unknown section or for a name the section already holds, compared with case. A value whose type
// does not suit the item type is passed over and the item keeps its default value.
int CPropertyGrid::AddItem(int sectionId, PropertyItemType type, const QString& name, const PropertyInitValue& value,
                           bool editable, bool undefined, int /*ignored*/, bool password)
{
    CPropertyGridSection* section = FindSection(sectionId);
    if (!section)
        return -1;
    for (const CPropertyGridItem& existing : section->m_items)
        if (existing.m_strName == name)
            return -1;

    CPropertyGridItem item;
    item.m_nId = m_nNextItemId++;
    item.m_nType = type;
    item.m_strName = name;
    // A copy of the title, taken now; DrawItem shows it behind the name in the modes without title
    // rows.
    item.m_strSection = section->m_strTitle;
    item.m_bEditable = editable;
    item.m_bUndefined = undefined;
    item.m_bPassword = password;
    item.m_dtValue = PropertyDate();
    switch (type) {
    case PropertyItemType::Custom:
        if (auto* p = std::get_if<ICustomItem*>(&value))
            item.m_pCustom = *p;
        break;
    case PropertyItemType::String:
    case PropertyItemType::Text:
    case PropertyItemType::File:
    case PropertyItemType::Folder:
        if (auto* p = std::get_if<QString>(&value))
            item.m_strValue = *p;
        break;
    case PropertyItemType::Int:
    case PropertyItemType::IntAuto:
    case PropertyItemType::Combo:
        if (auto* p = std::get_if<int>(&value))
            item.m_nValue = *p;
        break;
    case PropertyItemType::Double:
        if (auto* p = std::get_if<double>(&value))
            item.m_dValue = *p;
        break;
    case PropertyItemType::Bool:
        if (auto* p = std::get_if<bool>(&value))
            item.m_bValue = *p;
        break;
    case PropertyItemType::Date:
    case PropertyItemType::DateTime:
        if (auto* p = std::get_if<PropertyDate>(&value))
            item.m_dtValue = *p;
        break;
    case PropertyItemType::Color:
        if (auto* p = std::get_if<ColorRef>(&value))
            item.m_clrValue = *p;
        break;
    case PropertyItemType::Font:
        if (auto* p = std::get_if<QFont>(&value))
            item.m_fontValue = *p;
        break;
    case PropertyItemType::Pair:
        if (auto* p = std::get_if<PropertyPair>(&value))
            item.m_pairValue = *p;
        break;
    }
    section->m_items.push_back(std::move(item));
    // A new item starts unmodified. Accept runs on the element in the list and not on the local
    // item, which has been moved from. For a custom item this already calls its OnAcceptChanges.
    section->m_items.back().Accept();
    RecalcLayout();
    return section->m_items.back().m_nId;
}

int CPropertyGrid::AddCustomItem(int section, const QString& name, ICustomItem* item, bool editable, bool undefined,
                                 int ignored)
{
    // The grid pointer is set before AddItem, because AddItem calls into the custom item through
    // Accept. The id is known only afterwards and is -1 when the item was refused.
    if (item)
        item->m_pGrid = this;
    const int id = AddItem(section, PropertyItemType::Custom, name, item, editable, undefined, ignored);
    if (item)
        item->m_nItemId = id;
    return id;
}

int CPropertyGrid::AddStringItem(int section, const QString& name, const QString& text, bool editable, bool undefined,
                                 int ignored, bool password)
{
    return AddItem(section, PropertyItemType::String, name, text, editable, undefined, ignored, password);
}

int CPropertyGrid::AddStringItemWithHint(int section, const QString& name, const QString& text, const QString& hint,
                                         bool editable, bool undefined, int ignored, bool password)
{
    const int id = AddItem(section, PropertyItemType::String, name, text, editable, undefined, ignored, password);
    // The first option of a string item is its hint, which GetDisplayText shows while the text is
    // empty. The other Add functions attach their options in the same way. Ids start at 0, so
    // after a refused item the search for -1 finds nothing and no option is stored.
    if (CPropertyGridItem* item = FindItem(id))
        item->m_options.append(hint);
    return id;
}

int CPropertyGrid::AddTextItem(int section, const QString& name, const QString& text, bool editable, int ignored)
{
    return AddItem(section, PropertyItemType::Text, name, text, editable, false, ignored, false);
}

int CPropertyGrid::AddIntItem(int section, const QString& name, int value, const QString& format, bool editable,
                              bool undefined, int ignored)
{
    const int id = AddItem(section, PropertyItemType::Int, name, value, editable, undefined, ignored);
    if (CPropertyGridItem* item = FindItem(id))
        item->m_options.append(format);
    return id;
}

int CPropertyGrid::AddIntAutoItem(int section, const QString& name, int value, const QString& autoText,
                                  const QString& format, bool editable, bool undefined, int ignored)
{
    const int id = AddItem(section, PropertyItemType::IntAuto, name, value, editable, undefined, ignored);
    // Both texts share one option, split at the first line feed: "%d" and "Auto" are stored as
    // "%d", a line feed and "Auto". GetDisplayText takes them apart and shows the second part for
    // values below zero.
    if (CPropertyGridItem* item = FindItem(id))
        item->m_options.append(format + u'\n' + autoText);
    return id;
}

int CPropertyGrid::AddDoubleItem(int section, const QString& name, double value, const QString& format, bool editable,
                                 bool undefined, int ignored)
{
    const int id = AddItem(section, PropertyItemType::Double, name, value, editable, undefined, ignored);
    if (CPropertyGridItem* item = FindItem(id))
        item->m_options.append(format);
    return id;
}

int CPropertyGrid::AddComboItem(int section, const QString& name, const QStringList& entries, int selected,
                                bool editable, bool undefined, int ignored)
{
    const int id = AddItem(section, PropertyItemType::Combo, name, selected, editable, undefined, ignored);
    // For a combo the options are the entries themselves, and m_nValue indexes them. The selected
    // index is not checked against their number here; readers check the range.
    if (CPropertyGridItem* item = FindItem(id))
        item->m_options = entries;
    return id;
}

int CPropertyGrid::AddBoolItem(int section, const QString& name, bool value, bool editable, bool undefined,
                               int ignored)
{
    return AddItem(section, PropertyItemType::Bool, name, value, editable, undefined, ignored);
}

int CPropertyGrid::AddDateItem(int section, const QString& name, const PropertyDate& value, const QString& format,
                               bool editable, bool undefined, int ignored)
{
    const int id = AddItem(section, PropertyItemType::Date, name, value, editable, undefined, ignored);
    if (CPropertyGridItem* item = FindItem(id))
        item->m_options.append(format);
    return id;
}

int CPropertyGrid::AddDateTimeItem(int section, const QString& name, const PropertyDate& value, const QString& format,
                                   bool editable, bool undefined, int ignored)
{
    const int id = AddItem(section, PropertyItemType::DateTime, name, value, editable, undefined, ignored);
    if (CPropertyGridItem* item = FindItem(id))
        item->m_options.append(format);
    return id;
}

int CPropertyGrid::AddFileItem(int section, const QString& name, const QString& path, const QString& filter,
                               bool editable, bool undefined, int ignored)
{
    const int id = AddItem(section, PropertyItemType::File, name, path, editable, undefined, ignored);
    if (CPropertyGridItem* item = FindItem(id))
        item->m_options.append(filter);
    return id;
}

int CPropertyGrid::AddFolderItem(int section, const QString& name, const QString& path, const QString& title,
                                 bool editable, bool undefined, int ignored)
{
    const int id = AddItem(section, PropertyItemType::Folder, name, path, editable, undefined, ignored);
    if (CPropertyGridItem* item = FindItem(id))
        item->m_options.append(title);
    return id;
}

int CPropertyGrid::AddColorItem(int section, const QString& name, ColorRef color, bool editable, bool undefined,
                                int ignored)
{
    return AddItem(section, PropertyItemType::Color, name, color, editable, undefined, ignored);
}

int CPropertyGrid::AddFontItem(int section, const QString& name, const QFont& value, bool editable, bool undefined,
                               int ignored)
{
    return AddItem(section, PropertyItemType::Font, name, value, editable, undefined, ignored);
}

int CPropertyGrid::AddPairItem(int section, const QString& name, const PropertyPair& value, const QString& format,
                               bool editable, bool undefined, int ignored)
{
    const int id = AddItem(section, PropertyItemType::Pair, name, value, editable, undefined, ignored);
    if (CPropertyGridItem* item = FindItem(id))
        item->m_options.append(format);
    return id;
}

// The section's items go with it. Its id is not given out again until ResetContents starts the
// count anew. Returns false when no section has the id.
bool CPropertyGrid::RemoveSection(int sectionId)
{
    auto at = std::find_if(m_sections.begin(), m_sections.end(),
                           [sectionId](const CPropertyGridSection& s) { return s.m_nId == sectionId; });
    if (at == m_sections.end())
        return false;
    m_sections.erase(at);
    return true;
}

bool CPropertyGrid::RemoveItem(int itemId)
{
    for (CPropertyGridSection& section : m_sections) {
        auto at = std::find_if(section.m_items.begin(), section.m_items.end(),
                               [itemId](const CPropertyGridItem& i) { return i.m_nId == itemId; });
        if (at != section.m_items.end()) {
            section.m_items.erase(at);
            return true;
        }
    }
    return false;
}

void CPropertyGrid::ResetContents()
{
    // The focused ids stay: a rebuild that adds the same rows in the same
    // order keeps the same row focused.
    m_sections.clear();
    // The ids start at 0 again, which is what lets the focused ids fit a rebuilt grid. It also
    // means that an id kept from before the reset may now name a different row.
    m_nNextSectionId = 0;
    m_nNextItemId = 0;
    RecalcLayout();
}

// The pointer leads into the grid's own list, so it must not be kept across a call that adds,
// removes or resets content. Keep the id and search again.
CPropertyGridSection* CPropertyGrid::FindSection(int sectionId)
{
    for (CPropertyGridSection& section : m_sections)
        if (section.m_nId == sectionId)
            return &section;
    return nullptr;
}

// Shares the search of the const overload. Casting const away is sound because this object is
// itself not const here.
CPropertyGridItem* CPropertyGrid::FindItem(int itemId)
{
    return const_cast<CPropertyGridItem*>(std::as_const(*this).FindItem(itemId));
}

const CPropertyGridItem* CPropertyGrid::FindItem(int itemId) const
{
    for (const CPropertyGridSection& section : m_sections)
        for (const CPropertyGridItem& item : section.m_items)
            if (item.m_nId == itemId)
                return &item;
    return nullptr;
}

int CPropertyGrid::GetItemCount(int sectionId) const
{
    for (const CPropertyGridSection& section : m_sections)
        if (section.m_nId == sectionId)
            return int(section.m_items.size());
    return 0;
}

// Decides how an item is edited: DrawItem places the button by it, and the release and the
// double-click choose the editor by it. A custom item answers for itself; without an object it
// gets the Mouse mode, for which DrawItem places no button.
PropertyEditMode CPropertyGrid::GetItemEditMode(const CPropertyGridItem& item) const
{
    switch (item.m_nType) {
    case PropertyItemType::Custom:
        return item.m_pCustom ? item.m_pCustom->GetEditMode() : PropertyEditMode::Mouse;
    case PropertyItemType::String:
    case PropertyItemType::Text:
    case PropertyItemType::Int:
    case PropertyItemType::IntAuto:
    case PropertyItemType::Double:
    case PropertyItemType::File:
    case PropertyItemType::Pair: return PropertyEditMode::InPlace;
    case PropertyItemType::Combo:
    case PropertyItemType::Bool:
    case PropertyItemType::Date: return PropertyEditMode::DropDown;
    case PropertyItemType::DateTime:
    case PropertyItemType::Folder:
    case PropertyItemType::Color:
    case PropertyItemType::Font: return PropertyEditMode::Dialog;
    }
    return PropertyEditMode::Mouse;
}

// --- values ----------------------------------------------------------------------

bool CPropertyGrid::GetItemText(int itemId, QString& text) const
{
    // The getters share one contract: they return false and leave the output argument as it was
    // when the id is unknown, the item is undefined or its type does not fit.
    const CPropertyGridItem* item = FindItem(itemId);
    if (!item || item->m_bUndefined)
        return false;
    if (IsTextType(item->m_nType)) {
        text = item->m_strValue;
        return true;
    }
    if (item->m_nType == PropertyItemType::Combo) {
        // An index outside the entries has no text, so the call fails instead of reading past the
        // list.
        if (item->m_nValue < 0 || item->m_nValue >= item->m_options.size())
            return false;
        text = item->m_options[item->m_nValue];
        return true;
    }
    return false;
}

bool CPropertyGrid::GetItemInt(int itemId, int& value) const
{
    const CPropertyGridItem* item = FindItem(itemId);
    // Combos are accepted too and give the index of the selected entry.
    if (!item || item->m_bUndefined || !IsIntType(item->m_nType))
        return false;
    value = item->m_nValue;
    return true;
}

bool CPropertyGrid::GetItemDouble(int itemId, double& value) const
{
    const CPropertyGridItem* item = FindItem(itemId);
    if (!item || item->m_bUndefined || item->m_nType != PropertyItemType::Double)
        return false;
    value = item->m_dValue;
    return true;
}

bool CPropertyGrid::GetItemBool(int itemId, bool& value) const
{
    const CPropertyGridItem* item = FindItem(itemId);
    if (!item || item->m_bUndefined || item->m_nType != PropertyItemType::Bool)
        return false;
    value = item->m_bValue;
    return true;
}

bool CPropertyGrid::GetItemDate(int itemId, PropertyDate& value) const
{
    const CPropertyGridItem* item = FindItem(itemId);
    if (!item || item->m_bUndefined
        || (item->m_nType != PropertyItemType::Date && item->m_nType != PropertyItemType::DateTime))
        return false;
    value = item->m_dtValue;
    return true;
}

bool CPropertyGrid::GetItemColor(int itemId, ColorRef& value) const
{
    const CPropertyGridItem* item = FindItem(itemId);
    if (!item || item->m_bUndefined || item->m_nType != PropertyItemType::Color)
        return false;
    value = item->m_clrValue;
    return true;
}

bool CPropertyGrid::GetItemFont(int itemId, QFont& value) const
{
    const CPropertyGridItem* item = FindItem(itemId);
    if (!item || item->m_bUndefined || item->m_nType != PropertyItemType::Font)
        return false;
    value = item->m_fontValue;
    return true;
}

bool CPropertyGrid::GetItemPair(int itemId, PropertyPair& value) const
{
    const CPropertyGridItem* item = FindItem(itemId);
    if (!item || item->m_bUndefined || item->m_nType != PropertyItemType::Pair)
        return false;
    value = item->m_pairValue;
    return true;
}

// Shared body of the setters. It declares item itself, so test and assign may use that name, and
// it expects a parameter called itemId. The null check stands before test, which may therefore use
// item freely. Setting a value makes the item defined, leaves the saved value alone, so that
// IsModified can turn true, and emits no PropertyChanged. The last return has no semicolon because
// the line that uses the macro supplies it.
#define VL_SET_ITEM(test, assign)                 \
    CPropertyGridItem* item = FindItem(itemId);   \
    if (!item || !(test))                         \
        return false;                             \
    assign;                                       \
    item->m_bUndefined = false;                   \
    Redraw();                                     \
    return true

bool CPropertyGrid::SetItemText(int itemId, const QString& text)
{
    VL_SET_ITEM(IsTextType(item->m_nType), item->m_strValue = text);
}

bool CPropertyGrid::SetItemInt(int itemId, int value)
{
    // For a combo the index is stored unchecked. One outside the entries shows as an empty value
    // and makes GetItemText return false.
    VL_SET_ITEM(IsIntType(item->m_nType), item->m_nValue = value);
}

bool CPropertyGrid::SetItemDouble(int itemId, double value)
{
    VL_SET_ITEM(item->m_nType == PropertyItemType::Double, item->m_dValue = value);
}

bool CPropertyGrid::SetItemBool(int itemId, bool value)
{
    VL_SET_ITEM(item->m_nType == PropertyItemType::Bool, item->m_bValue = value);
}

bool CPropertyGrid::SetItemDate(int itemId, const PropertyDate& value)
{
    VL_SET_ITEM(item->m_nType == PropertyItemType::Date || item->m_nType == PropertyItemType::DateTime,
                item->m_dtValue = value);
}

bool CPropertyGrid::SetItemColor(int itemId, ColorRef value)
{
    VL_SET_ITEM(item->m_nType == PropertyItemType::Color, item->m_clrValue = value);
}

bool CPropertyGrid::SetItemFont(int itemId, const QFont& value)
{
    VL_SET_ITEM(item->m_nType == PropertyItemType::Font, item->m_fontValue = value);
}

bool CPropertyGrid::SetItemPair(int itemId, const PropertyPair& value)
{
    VL_SET_ITEM(item->m_nType == PropertyItemType::Pair, item->m_pairValue = value);
}

#undef VL_SET_ITEM

void CPropertyGrid::AcceptChanges()
{
    for (CPropertyGridSection& section : m_sections)
        for (CPropertyGridItem& item : section.m_items)
            item.Accept();
}

// Reports a change made by the user. The value has to be stored before the call, since the owner
// may read it while handling the signal. A custom item's undefined flag is left to stand as it is.
void CPropertyGrid::NotifyChanged(CPropertyGridItem& item)
{
    const int id = item.m_nId;
    if (item.m_nType != PropertyItemType::Custom)
        item.m_bUndefined = false;
    // The owner may rebuild the content while it handles the change: no item
    // is touched after this.
    emit PropertyChanged(id);
}

// --- sections and options --------------------------------------------------------

void CPropertyGrid::ExpandSection(int sectionId, bool expand)
{
    CPropertyGridSection* section = FindSection(sectionId);
    if (!section)
        return;
    section->m_bCollapsed = !expand;
    RecalcLayout();
}

// An unknown id counts as expanded.
bool CPropertyGrid::IsSectionCollapsed(int sectionId) const
{
    for (const CPropertyGridSection& section : m_sections)
        if (section.m_nId == sectionId)
            return section.m_bCollapsed;
    return false;
}

// Lays out once after all flags are set; going through ExpandSection would do it for each section.
void CPropertyGrid::ExpandAll(bool expand)
{
    for (CPropertyGridSection& section : m_sections)
        section.m_bCollapsed = !expand;
    RecalcLayout();
}

void CPropertyGrid::Redraw()
{
    viewport()->update();
}

void CPropertyGrid::SetEditable(bool on) { m_bEditable = on; Redraw(); }
void CPropertyGrid::SetShadeGutter(bool on) { m_bShadeGutter = on; Redraw(); }
void CPropertyGrid::SetDrawLines(bool on) { m_bDrawLines = on; Redraw(); }
void CPropertyGrid::SetDrawGutter(bool on) { m_bDrawGutter = on; Redraw(); }
void CPropertyGrid::SetFocusReadOnly(bool on) { m_bFocusReadOnly = on; Redraw(); }

// Marks the gutter as set, so PlaceDefaultGutter will not replace this width when the grid is
// shown. The value is taken as given; the limits for dragging are applied in mouseMoveEvent.
void CPropertyGrid::SetGutterWidth(int x)
{
    m_nGutterWidth = x;
    m_bGutterSet = true;
    Redraw();
}

// The mode changes which rows exist, so the content height and the scroll range have to be worked
// out again, not just the picture.
void CPropertyGrid::SetDisplayMode(int mode)
{
    m_nDisplayMode = mode;
    RecalcLayout();
}

void CPropertyGrid::SetTextColor(ColorRef color)
{
    // The editable colour follows as long as it equals the text colour. Once SetEditableColor has
    // made them differ, a new text colour leaves it alone.
    if (m_clrEditable == m_clrText)
        m_clrEditable = color;
    m_clrText = color;
    Redraw();
}

void CPropertyGrid::SetTitleColor(ColorRef color) { m_clrTitle = color; Redraw(); }
void CPropertyGrid::SetBackColor(ColorRef color) { m_clrBack = color; Redraw(); }
void CPropertyGrid::SetGutterColor(ColorRef color) { m_clrGutter = color; Redraw(); }
void CPropertyGrid::SetFocusColor(ColorRef color) { m_clrFocus = color; Redraw(); }
void CPropertyGrid::SetFocusTextColor(ColorRef color) { m_clrFocusText = color; Redraw(); }
void CPropertyGrid::SetEditableColor(ColorRef color) { m_clrEditable = color; Redraw(); }
void CPropertyGrid::SetDisabledColor(ColorRef color) { m_clrDisabled = color; Redraw(); }

void CPropertyGrid::SetBoolTexts(const QString& trueText, const QString& falseText)
{
    m_strTrue = trueText;
    m_strFalse = falseText;
}

void CPropertyGrid::SetButtonTexts(const QString& ok, const QString& cancel)
{
    m_strOk = ok;
    m_strCancel = cancel;
}

void CPropertyGrid::SetDateTimeLabels(const QString& date, const QString& time)
{
    m_strDate = date;
    m_strTime = time;
}

// --- layout and scrolling --------------------------------------------------------

QScrollBar* CPropertyGrid::GetScrollBar() const
{
    return verticalScrollBar();
}

int CPropertyGrid::GetScrollPosition() const
{
    // A hidden bar counts as position 0, so rows start at the top whenever there is nothing to
    // scroll.
    return m_bScrollBarShown ? verticalScrollBar()->value() : 0;
}

// Must count the same rows that WalkRows places, or the scroll range would not match the picture.
// With lines of 20, an open section of three items and a collapsed one of five take 20 + 60 + 20 =
// 100 in the categorized mode. In the other modes, which have no titles and ignore the collapsed
// state, they take 160.
int CPropertyGrid::ContentHeight() const
{
    int height = 0;
    for (const CPropertyGridSection& section : m_sections) {
        if (m_nDisplayMode == Categorized)
            height += m_nLineHeight;
        if (!section.m_bCollapsed || m_nDisplayMode != Categorized)
            height += int(section.m_items.size()) * m_nLineHeight;
    }
    return height;
}

void CPropertyGrid::RecalcLayout()
{
    // Read before the range changes, because setRange itself would cut the value down.
    const int position = GetScrollPosition();
    const int content = ContentHeight();
    const int client = contentsRect().height();
    QScrollBar* bar = verticalScrollBar();
    // Content of 500 in a client height of 300 gives the range 0 to 200. Content that fits exactly
    // shows a disabled bar. A grid that is still scrolled keeps its bar even when the content now
    // fits: the range becomes 0 to 0, which brings the value back to 0, and a later layout can
    // then hide the bar.
    if (position != 0 || content >= client) {
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        bar->setRange(0, std::max(0, content - client));
        bar->setPageStep(client);
        bar->setSingleStep(m_nLineHeight);
        bar->setValue(std::min(position, content));
        bar->setEnabled(content > client);
        m_bScrollBarShown = true;
    } else {
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        bar->setRange(0, 0);
        m_bScrollBarShown = false;
    }
    Redraw();
}

void CPropertyGrid::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // Before the grid is visible its width may still be provisional, and the default gutter is
    // placed only once; showEvent does it then.
    if (isVisible())
        PlaceDefaultGutter();
    RecalcLayout();
}

void CPropertyGrid::scrollContentsBy(int, int)
{
    // Rows take their place from the scroll position when they are walked, so nothing is shifted
    // on the screen: the viewport is painted anew.
    Redraw();
}

void CPropertyGrid::wheelEvent(QWheelEvent* event)
{
    // Three rows per notch; less than a notch scrolls nothing.
    const int notches = event->angleDelta().y() / 120;
    if (notches != 0 && m_bScrollBarShown) {
        QScrollBar* bar = verticalScrollBar();
        setFocus(Qt::MouseFocusReason);
        // A notch is 120 units, and turning the wheel away from the user is positive, which moves
        // towards the top. A delta of 240 makes two notches, six rows up. The division drops the
        // rest and nothing is carried over to the next event.
        bar->setValue(std::clamp(bar->value() - notches * WheelRows * m_nLineHeight, bar->minimum(), bar->maximum()));
    }
    // Accepted even when nothing scrolled, so that the event is not passed on to scroll the
    // parent.
    event->accept();
}

void CPropertyGrid::SetItemTip(int item, const QString& tip)
{
    if (CPropertyGridItem* found = FindItem(item))
        found->m_strTip = tip;
}

bool CPropertyGrid::viewportEvent(QEvent* event)
{
    // Wheel events are ours, not the scroll area's own scrolling.
    if (event->type() == QEvent::Wheel) {
        wheelEvent(static_cast<QWheelEvent*>(event));
        return true;
    }
    if (event->type() == QEvent::ToolTip) {
        // The item rectangles come from the last walk and are in viewport coordinates, as is the
        // position of the event.
        const auto* help = static_cast<QHelpEvent*>(event);
        for (const CPropertyGridSection& section : m_sections) {
            if (section.m_bCollapsed)
                continue;
            for (const CPropertyGridItem& item : section.m_items)
                if (!item.m_strTip.isEmpty()
                    && (item.m_rcName.contains(help->pos()) || item.m_rcValue.contains(help->pos()))) {
                    QToolTip::showText(help->globalPos(), item.m_strTip, viewport());
                    return true;
                }
        }
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void CPropertyGrid::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    m_bHasFocus = true;
    Redraw();
}

void CPropertyGrid::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    m_bHasFocus = false;
    Redraw();
}

void CPropertyGrid::SetCurrentCursor(const QCursor& cursor)
{
    viewport()->setCursor(cursor);
}

// --- display texts ---------------------------------------------------------------

QString CPropertyGrid::GetDisplayText(const CPropertyGridItem& item, int width) const
{
    const QString option = item.m_options.isEmpty() ? QString() : item.m_options.first();
    switch (item.m_nType) {
    case PropertyItemType::String:
        return item.m_strValue.isEmpty() && !option.isEmpty() ? option : item.m_strValue;
    case PropertyItemType::Text: {
        QString text = item.m_strValue;
        // A row has a single line, so each line break shows as a paragraph sign.
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\u00B6"));
        return text.isEmpty() && !option.isEmpty() ? option : text;
    }
    case PropertyItemType::Int: return FormatIntValue(option.isEmpty() ? QStringLiteral("%d") : option, item.m_nValue);
    // The option holds the format, then a line feed and the automatic text. The format is cut at
    // the line feed before use; a value below zero returns the automatic text without being
    // formatted. Without a line feed, negative values are shown as numbers.
    case PropertyItemType::IntAuto: {
        QString format = option.isEmpty() ? QStringLiteral("%d") : option;
        const qsizetype lf = format.indexOf(u'\n');
        if (lf >= 0) {
            const QString automatic = format.mid(lf + 1);
            format.truncate(lf);
            if (item.m_nValue < 0)
                return automatic;
        }
        return FormatIntValue(format, item.m_nValue);
    }
    case PropertyItemType::Double:
        return FormatDoubleValue(option.isEmpty() ? QStringLiteral("%g") : option, item.m_dValue);
    case PropertyItemType::Combo:
        return item.m_nValue >= 0 && item.m_nValue < item.m_options.size() ? item.m_options[item.m_nValue] : QString();
    case PropertyItemType::Bool: return item.m_bValue ? m_strTrue : m_strFalse;
    case PropertyItemType::Date:
        // An empty date shows nothing here, while the date-time type shows a word for it. The
        // status is tested before the value, because the value of a null or invalid date must not
        // be formatted.
        if (item.m_dtValue.status == OleDateNull)
            return QString();
        if (item.m_dtValue.status != OleDateValid || !item.m_dtValue.value.isValid())
            return QStringLiteral("Invalid DateTime");
        return option.isEmpty() ? QLocale().toString(item.m_dtValue.value.date(), QLocale::ShortFormat)
                                : FormatStrftime(option, item.m_dtValue.value);
    case PropertyItemType::DateTime:
        if (item.m_dtValue.status == OleDateNull)
            return QStringLiteral("Undefined");
        if (item.m_dtValue.status != OleDateValid || !item.m_dtValue.value.isValid())
            return QStringLiteral("Invalid DateTime");
        return option.isEmpty() ? QLocale().toString(item.m_dtValue.value, QLocale::ShortFormat)
                                : FormatStrftime(option, item.m_dtValue.value);
    case PropertyItemType::File:
    case PropertyItemType::Folder:
        // Shortened in the middle, so that both the start of the path and the file name stay
        // readable. A negative width is taken as 0.
        return QFontMetrics(m_fontNormal).elidedText(item.m_strValue.left(1023), Qt::ElideMiddle, std::max(0, width));
    case PropertyItemType::Color:
        return QStringLiteral("%1; %2; %3")
            .arg(RefRed(item.m_clrValue))
            .arg(RefGreen(item.m_clrValue))
            .arg(RefBlue(item.m_clrValue));
    case PropertyItemType::Font: {
        int points = item.m_fontValue.pointSize();
        // A font sized in pixels reports -1 points, so the points are worked out from the pixels.
        // Adding half the dpi rounds to the nearest: 17 pixels at 96 dpi are 12.75 points, and
        // (1224 + 48) / 96 gives 13.
        if (points < 0) {
            const int dpi = std::max(1, logicalDpiY());
            points = (item.m_fontValue.pixelSize() * 72 + dpi / 2) / dpi;
        }
        return QStringLiteral("%1; %2pt").arg(item.m_fontValue.family()).arg(points);
    }
    case PropertyItemType::Pair:
        return FormatIntPair(option.isEmpty() ? QStringLiteral("%d, %d") : option, item.m_pairValue.first,
                             item.m_pairValue.second);
    case PropertyItemType::Custom: break;
    }
    return QString();
}

// --- painting --------------------------------------------------------------------

void CPropertyGrid::PlaceRows()
{
    // Same walk without a painter: it refreshes the rectangles of rows, button and edit field.
    // Call it before using them, since scrolling, folding or a new focus may have moved them since
    // the last painting.
    WalkRows(nullptr);
}

void CPropertyGrid::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    CMemDC2 dc(&painter, event->rect());
    PaintGrid(*dc);
}

void CPropertyGrid::PaintGrid(QPainter& dc)
{
    dc.setFont(m_fontNormal);
    WalkRows(&dc);
}

// Places every row of the current mode from top to bottom and draws those in view when there is a
// painter. Rows outside the viewport still get their rectangles, with tops that may be negative or
// below the bottom edge; ScrollRowIntoView computes its distance from these.
void CPropertyGrid::WalkRows(QPainter* dc)
{
    const QRect area = viewport()->rect();
    const int width = area.width();
    if (dc) {
        dc->fillRect(area, Color(m_clrBack));
        dc->setBackgroundMode(Qt::TransparentMode);
    }
    // Cleared on each walk. DrawItem sets them again for the focused item if it can be edited, so
    // an empty button rectangle means that there is no button now.
    m_rcButton = QRect();
    m_rcEdit = QRect();

    if (m_sections.empty()) {
        if (dc && !m_strEmpty.isEmpty()) {
            QRect text = area.translated(0, 10);
            // Leaves the middle half of the width for the message: a viewport of 400 puts it
            // between 100 and 300.
            text.adjust(text.width() / 4, 0, -(text.width() / 4), 0);
            dc->setPen(Qt::black);
            dc->drawText(text, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, m_strEmpty);
        }
        return;
    }

    const int x = BoxX;
    int top = -GetScrollPosition();
    // A row that is partly in view counts as visible. QRect's bottom is the last pixel inside,
    // hence the + 1.
    auto visible = [&](int rowTop) { return rowTop + m_nLineHeight > area.top() && rowTop < area.bottom() + 1; };
    auto item = [&](CPropertyGridItem& it) {
        it.m_rcName = QRect(0, top, width, m_nLineHeight);
        it.m_rcValue = QRect();
        // A row out of view is passed a null painter: DrawItem then sets its rectangles and stops.
        DrawItem(visible(top) ? dc : nullptr, width, x, top, it);
        top += m_nLineHeight;
    };

    if (m_nDisplayMode == Alphabetical) {
        // Sorts pointers, so the items keep their order within the sections and the other modes
        // are not affected. The sort is stable: equal names from two sections stay in section
        // order and do not change places between walks.
        std::vector<CPropertyGridItem*> all;
        for (CPropertyGridSection& section : m_sections)
            for (CPropertyGridItem& it : section.m_items)
                all.push_back(&it);
        std::stable_sort(all.begin(), all.end(), [](const CPropertyGridItem* a, const CPropertyGridItem* b) {
            return a->m_strName.compare(b->m_strName, Qt::CaseInsensitive) < 0;
        });
        for (CPropertyGridItem* it : all)
            item(*it);
        return;
    }
    for (CPropertyGridSection& section : m_sections) {
        if (m_nDisplayMode == Categorized) {
            // Title and box rectangles are set in this mode only. In the others they keep old
            // values, so code that tests them must check the mode first, as mousePressEvent does.
            section.m_rcSign = QRect(BoxX, top + 4, 9, 9);
            section.m_rcTitle = QRect(TitleX, top, width - TitleX, m_nLineHeight);
            if (dc && visible(top))
                DrawTitle(*dc, width, top, section);
            top += m_nLineHeight;
        }
        if (!section.m_bCollapsed || m_nDisplayMode != Categorized)
            for (CPropertyGridItem& it : section.m_items)
                item(it);
    }
}

void CPropertyGrid::DrawTitle(QPainter& dc, int width, int top, CPropertyGridSection& section)
{
    const int h = m_nLineHeight;
    const QColor gutter = Color(m_clrGutter);
    if (m_bShadeGutter)
        dc.fillRect(QRect(0, top, width, h), gutter);
    dc.setPen(QPen(gutter, 0));
    if (m_bDrawLines) {
        dc.drawLine(0, top, width, top);
        dc.drawLine(0, top + h - 1, width, top + h - 1);
    }
    if (m_bDrawGutter)
        dc.drawLine(m_nGutterWidth, top, m_nGutterWidth, top + h);

    // The expand box: a minus sign, with the vertical stroke of a plus while
    // the section is collapsed.
    const QColor title = Color(m_clrTitle);
    dc.fillRect(section.m_rcSign, Color(m_clrBack));
    dc.setPen(QPen(title, 0));
    dc.drawRect(section.m_rcSign.adjusted(0, 0, -1, -1));
    // The box is 9 pixels square from (2, top + 4), so its centre is (6, top + 8). Both strokes
    // run two pixels to either side of it.
    dc.drawLine(BoxX + 2, top + 8, BoxX + 6, top + 8);
    if (section.m_bCollapsed)
        dc.drawLine(BoxX + 4, top + 6, BoxX + 4, top + 10);

    dc.setFont(m_fontBold);
    const QFontMetrics fm(m_fontBold);
    if (section.m_nId == m_nFocusedSection) {
        const int textHeight = fm.height();
        const QRect frame(TitleX, top + (h - textHeight) / 2, fm.horizontalAdvance(section.m_strTitle) + 6, textHeight);
        QPen dotted(title, 0, Qt::DotLine);
        dc.setPen(dotted);
        // drawRect with a one-pixel pen covers one pixel more than the rectangle each way, hence
        // the adjustment.
        dc.drawRect(frame.adjusted(0, 0, -1, -1));
    }
    dc.setPen(title);
    const QRect text(NameX, top, std::max(0, width - NameX), h);
    dc.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                fm.elidedText(section.m_strTitle, Qt::ElideRight, text.width()));
    dc.setFont(m_fontNormal);
}

void CPropertyGrid::DrawButton(QPainter& dc, PropertyEditMode mode, PropertyItemType type)
{
    QStyleOptionButton option;
    option.initFrom(this);
    option.rect = m_rcButton;
    // For these items the button rectangle is the whole value cell, there to catch the click; a
    // bevel would cover the text.
    if (mode == PropertyEditMode::InPlace && !HasDotsButton(type))
        return;
    option.state = QStyle::State_Enabled | (m_bButtonPushed ? QStyle::State_Sunken : QStyle::State_Raised);
    style()->drawPrimitive(QStyle::PE_PanelButtonBevel, &option, &dc, this);
    if (mode == PropertyEditMode::DropDown) {
        QStyleOption arrow;
        arrow.initFrom(this);
        // The arrow moves by one pixel right and down while the button is held, as the dots below
        // do.
        arrow.rect = m_rcButton.adjusted(3, 3, -3, -3).translated(m_bButtonPushed ? 1 : 0, m_bButtonPushed ? 1 : 0);
        arrow.palette.setColor(QPalette::ButtonText, palette().color(QPalette::ButtonText));
        style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, &dc, this);
    } else {
        dc.setFont(m_fontBold);
        dc.setPen(palette().color(QPalette::ButtonText));
        dc.drawText(m_rcButton.translated(m_bButtonPushed ? 1 : 0, m_bButtonPushed ? 1 : 0),
                    Qt::AlignCenter | Qt::TextSingleLine, QStringLiteral("..."));
        dc.setFont(m_fontNormal);
    }
}

// Computes the row's rectangles and, with a painter, draws the row. For the focused editable item
// it also sets m_rcButton and m_rcEdit, which the mouse and key handlers then use.
void CPropertyGrid::DrawItem(QPainter* dc, int width, int /*x*/, int top, CPropertyGridItem& item)
{
    const int h = m_nLineHeight;
    const PropertyEditMode mode = GetItemEditMode(item);
    const bool focused = item.m_nId == m_nFocusedItem;
    int valueRight = width;
    bool button = false;
    // The button is a square at the right end, taken from the value cell. With a width of 300,
    // lines of 20 and the gutter at 150, it starts at 280 and leaves 130 for the value. The focus
    // alone is enough for it; the grid need not hold the keyboard focus.
    if (m_bEditable && focused && item.m_bEditable && mode != PropertyEditMode::Mouse) {
        valueRight -= h;
        m_rcButton = QRect(width - h, top, h, h);
        m_rcEdit = QRect(m_nGutterWidth, top, std::max(0, width - h - m_nGutterWidth), h);
        button = true;
        if (mode == PropertyEditMode::InPlace && !HasDotsButton(item.m_nType))
            m_rcButton.setLeft(m_nGutterWidth);   // the whole value cell opens the editor
    }
    item.m_rcName = QRect(0, top, m_nGutterWidth, h);
    item.m_rcValue = QRect(m_nGutterWidth, top, std::max(0, valueRight - m_nGutterWidth), h);
    // Everything above is geometry and must stay there: PlaceRows comes with no painter and needs
    // the rectangles, the button's among them.
    if (!dc)
        return;

    const QColor gutter = Color(m_clrGutter);
    if (m_bShadeGutter)
        dc->fillRect(QRect(0, top, GutterStrip, h), gutter);
    dc->setPen(QPen(gutter, 0));
    if (m_bDrawLines)
        dc->drawLine(0, top + h - 1, width, top + h - 1);
    if (m_bDrawGutter)
        dc->drawLine(m_nGutterWidth, top, m_nGutterWidth, top + h);
    if (button)
        DrawButton(*dc, mode, item.m_nType);

    // The name, highlighted while the grid has the focus on it.
    QColor nameColor = Color(m_clrText);
    if (m_bHasFocus && focused) {
        // Leaves out the bottom pixel when lines are drawn, so the highlight does not cover the
        // line.
        dc->fillRect(QRect(GutterStrip, top, std::max(0, m_nGutterWidth - GutterStrip), h - (m_bDrawLines ? 1 : 0)),
                     Color(m_clrFocus));
        nameColor = Color(m_clrFocusText);
    }
    QString name = item.m_strName;
    // Without title rows nothing else tells which section an item belongs to.
    if (m_nDisplayMode != Categorized)
        name += QStringLiteral(" (") + item.m_strSection + u')';
    dc->setFont(m_fontNormal);
    dc->setPen(nameColor);
    const QRect nameText(NameX, top, std::max(0, m_nGutterWidth - 1 - NameX), h);
    dc->drawText(nameText, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                 QFontMetrics(m_fontNormal).elidedText(name, Qt::ElideRight, nameText.width()));

    const bool editable = m_bEditable && item.m_bEditable;
    const QColor valueColor = Color(editable ? m_clrEditable : m_clrDisabled);
    if (item.m_nType == PropertyItemType::Custom) {
        if (item.m_pCustom) {
            // The custom item may change pen, font or clipping; save and restore keep that from
            // reaching the rows drawn after it.
            dc->save();
            item.m_pCustom->Draw(*dc, item.m_rcValue, focused);
            dc->restore();
        }
        return;
    }

    QRect textRect = item.m_rcValue.adjusted(TextMargin, 0, 0, 0);
    QString text = GetDisplayText(item, textRect.width());
    const bool bold = (item.IsModified() && m_bBoldModified) || (editable && m_bBoldEditables);
    if (item.m_bUndefined)
        text = m_strUndefined;
    // Comes last, so it also covers the undefined text. The mask has a fixed length and does not
    // show how long the password is.
    if (item.m_bPassword)
        text = QStringLiteral("********");

    if (item.m_nType == PropertyItemType::Color && !item.m_bUndefined) {
        // A swatch of the colour before its numbers.
        const QRect swatch(textRect.x(), top + 3, h, h - 5);
        dc->setPen(QPen(Color(m_clrText), 0));
        dc->drawRect(swatch.adjusted(0, 0, -1, -1));
        dc->fillRect(swatch.adjusted(1, 1, -1, -1), Color(item.m_clrValue));
        textRect.setLeft(swatch.x() + swatch.width() - 1 + 6);
    }
    const QFont& valueFont = bold ? m_fontBold : m_fontNormal;
    dc->setFont(valueFont);
    dc->setPen(valueColor);
    // Shortened here in the font really used: the bold one is wider than the normal one with which
    // GetDisplayText measured paths, and a swatch may have taken part of the width.
    dc->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                 QFontMetrics(valueFont).elidedText(text, Qt::ElideRight, std::max(0, textRect.width())));
    dc->setFont(m_fontNormal);
}

// --- editors ---------------------------------------------------------------------

void CPropertyGrid::SetActiveEditor(QWidget* editor)
{
    DestroyEditor();
    m_pActiveEditor = editor;
}

void CPropertyGrid::DestroyEditor()
{
    if (!m_pActiveEditor)
        return;
    QWidget* editor = m_pActiveEditor;
    // Cleared before the editor is hidden, because hiding can move the focus and lead back into
    // the grid. A nested call then finds no editor and returns.
    m_pActiveEditor = nullptr;
    editor->hide();
    // The editor may be inside its own event handling: it goes once that returns.
    editor->deleteLater();
}

// --- focus and navigation --------------------------------------------------------

bool CPropertyGrid::IsFocusable(const CPropertyGridItem& item) const
{
    return item.m_bEditable || m_bFocusReadOnly;
}

// An item takes precedence: the section id is kept only when no item is given, so that one row at
// most is focused.
void CPropertyGrid::SetFocusedRow(int section, int item)
{
    m_nFocusedSection = item >= 0 ? -1 : section;
    m_nFocusedItem = item;
    Redraw();
}

// Each pair names one row: a title as its section id with -1, an item as -1 with its item id.
// Read-only items are left out unless m_bFocusReadOnly is set.
std::vector<std::pair<int, int>> CPropertyGrid::FocusableRows() const
{
    // In display order: title rows only in the categorized mode, items in
    // section order in every mode.
    std::vector<std::pair<int, int>> rows;
    for (const CPropertyGridSection& s : m_sections) {
        if (m_nDisplayMode == Categorized) {
            rows.emplace_back(s.m_nId, -1);
            if (s.m_bCollapsed)
                continue;
        }
        for (const CPropertyGridItem& it : s.m_items)
            if (IsFocusable(it))
                rows.emplace_back(-1, it.m_nId);
    }
    return rows;
}

static qsizetype RowIndex(const std::vector<std::pair<int, int>>& rows, int section, int item)
{
    for (size_t i = 0; i < rows.size(); ++i) {
        // Item rows carry -1 as their section, so a title must also be recognised by its item id
        // of -1. Otherwise a search for section -1 would match the first item row.
        const bool match = item != -1 ? rows[i].second == item : (rows[i].second == -1 && rows[i].first == section);
        if (match)
            return qsizetype(i);
    }
    return -1;
}

// Takes the row to start from in its two arguments and replaces it with the one that follows. With
// no focusable rows both become -1.
void CPropertyGrid::FindNextRow(int& section, int& item) const
{
    const auto rows = FocusableRows();
    if (rows.empty()) {
        section = item = -1;
        return;
    }
    // Two -1 ids stand before the first row; past the last row, or from a
    // row that is none, the walk starts again at the first.
    size_t next = 0;
    if (section != -1 || item != -1) {
        const qsizetype at = RowIndex(rows, section, item);
        next = at < 0 ? 0 : size_t(at) + 1;
    }
    if (next >= rows.size())
        next = 0;
    section = rows[next].first;
    item = rows[next].second;
}

void CPropertyGrid::SelectNextRow()
{
    int section = m_nFocusedSection;
    int item = m_nFocusedItem;
    FindNextRow(section, item);
    m_nFocusedSection = section;
    m_nFocusedItem = item;
    ScrollRowIntoView();
    Redraw();
}

void CPropertyGrid::SelectPreviousRow()
{
    if (m_nFocusedSection == -1 && m_nFocusedItem == -1)
        return;
    const auto rows = FocusableRows();
    const qsizetype at = RowIndex(rows, m_nFocusedSection, m_nFocusedItem);
    if (at < 0)
        return;   // no row leads to a row that is not shown
    // Wraps from the first row to the last: among five rows, index 0 leads to 4. The list cannot
    // be empty here, since the current row was found in it.
    const size_t previous = at == 0 ? rows.size() - 1 : size_t(at) - 1;
    m_nFocusedSection = rows[previous].first;
    m_nFocusedItem = rows[previous].second;
    ScrollRowIntoView();
    Redraw();
}

void CPropertyGrid::ScrollRowIntoView()
{
    // The rectangles may be older than the last scroll or fold, and the distance below is computed
    // from them.
    PlaceRows();
    QRect row;
    if (m_nFocusedItem != -1) {
        if (const CPropertyGridItem* it = FindItem(m_nFocusedItem))
            row = it->m_rcName;
    } else if (const CPropertyGridSection* s = FindSection(m_nFocusedSection)) {
        row = s->m_rcTitle;
    }
    if (row.isNull())
        return;
    const QRect shown = row.intersected(viewport()->rect());
    // A row cut off at either edge is moved to the top of the viewport, as far as the range
    // allows. At position 100 a row whose top is at 290 asks for 390, and one whose top is at -15
    // asks for 85.
    if (shown.height() != m_nLineHeight && m_bScrollBarShown) {
        QScrollBar* bar = verticalScrollBar();
        bar->setValue(std::clamp(bar->value() + row.top(), bar->minimum(), bar->maximum()));
        // The scroll has moved all rows, so they are placed again for whoever uses the rectangles
        // next.
        PlaceRows();
    }
}

// --- mouse -----------------------------------------------------------------------

void CPropertyGrid::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    const QPoint p = event->position().toPoint();
    setFocus(Qt::MouseFocusReason);
    // An in-place editor has stored its text on losing the focus; a list or
    // calendar still open is only closed by the press. One that closed
    // itself already (Esc, a click elsewhere) takes no press of the user's.
    if (m_pActiveEditor) {
        const bool shown = m_pActiveEditor->isVisible();
        DestroyEditor();
        if (shown) {
            Redraw();
            return;
        }
    }
    PlaceRows();
    // Looked up only now: an editor that lost the focus above may have stored its text and
    // reported it, and the owner may have rebuilt the content in response.
    CPropertyGridItem* focused = FindItem(m_nFocusedItem);

    if (!m_rcButton.isEmpty() && m_rcButton.contains(p)) {
        m_bButtonPressed = m_bButtonPushed = true;
    } else if (focused && focused->m_nType == PropertyItemType::Custom && focused->m_pCustom
               && GetItemEditMode(*focused) == PropertyEditMode::Mouse) {
        if (focused->m_pCustom->OnLButtonDown(focused->m_rcValue, p))
            m_bCustomCapture = true;
    } else if (std::abs(p.x() - m_nGutterWidth) > DividerReach) {
        // The focus is dropped first, so a press on the empty area below the rows leaves nothing
        // focused.
        m_nFocusedSection = m_nFocusedItem = -1;
        m_rcButton = QRect();
        if (m_nDisplayMode == Categorized) {
            for (CPropertyGridSection& section : m_sections) {
                // The box folds the section with a single press, while the rest of the title only
                // takes the focus and folds on a double-click.
                if (section.m_rcSign.contains(p)) {
                    section.m_bCollapsed = !section.m_bCollapsed;
                    m_nFocusedSection = section.m_nId;
                    RecalcLayout();
                    return;
                }
                if (section.m_rcTitle.contains(p)) {
                    m_nFocusedSection = section.m_nId;
                    Redraw();
                    return;
                }
            }
        }
        for (CPropertyGridSection& section : m_sections) {
            // Items in a collapsed section are not walked and keep the rectangles they had when
            // last shown, so they must not be tested.
            if (m_nDisplayMode == Categorized && section.m_bCollapsed)
                continue;
            for (CPropertyGridItem& it : section.m_items) {
                const bool onValue = it.m_rcValue.contains(p);
                if (!onValue && !it.m_rcName.contains(p))
                    continue;
                if (IsFocusable(it)) {
                    m_nFocusedItem = it.m_nId;
                    const PropertyEditMode mode = GetItemEditMode(it);
                    // The release opens the editor if it is still over the value. Items edited in
                    // a dialog are left out: for them a single click on the value only focuses,
                    // and the button or a double-click opens the dialog.
                    m_bValueClick = onValue && (mode == PropertyEditMode::InPlace || mode == PropertyEditMode::DropDown);
                }
                Redraw();
                return;
            }
        }
    } else {
        SetCurrentCursor(m_hCursorDivider);
        // The drag measures from the width and the point at the press. Adding up single moves
        // would let the divider drift from the mouse once a limit had been reached.
        m_nGutterAtDragStart = m_nGutterWidth;
        m_ptDragStart = p;
        m_bDividerDrag = true;
    }
    Redraw();
}

void CPropertyGrid::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    CPropertyGridItem* focused = FindItem(m_nFocusedItem);
    if (m_bCustomCapture) {
        if (focused && focused->m_pCustom)
            focused->m_pCustom->OnMouseMove(focused->m_rcValue, p);
        Redraw();
    } else if (m_bButtonPressed) {
        // The button is drawn raised while the mouse is off it and sunken again on return. A
        // release outside does not open the editor.
        m_bButtonPushed = m_rcButton.contains(p);
        Redraw();
    } else if (m_bDividerDrag) {
        SetCurrentCursor(m_hCursorDivider);
        const int client = contentsRect().width();
        // From a gutter of 150 pressed at 151, a move to 201 gives 200. The result is at least 20
        // and stays 10 short of the right edge; in a grid too narrow for both, the right limit
        // wins.
        m_nGutterWidth = std::min(std::max(m_nGutterAtDragStart + (p.x() - m_ptDragStart.x()), MinGutter),
                                  client - GutterRightMargin);
        Redraw();
    } else if (!m_pActiveEditor) {
        SetCurrentCursor(std::abs(p.x() - m_nGutterWidth) > DividerReach ? m_hCursorArrow : m_hCursorDivider);
    }
    QAbstractScrollArea::mouseMoveEvent(event);
}

void CPropertyGrid::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mouseReleaseEvent(event);
        return;
    }
    ReleaseAt(event->position().toPoint());
}

// Ends whatever the press began. The Right key comes here too: it sets m_bValueClick and passes
// the corner of the button, which opens the editor as a click would.
void CPropertyGrid::ReleaseAt(const QPoint& p)
{
    PlaceRows();
    CPropertyGridItem* focused = FindItem(m_nFocusedItem);
    if (m_bCustomCapture) {
        m_bCustomCapture = false;
        Redraw();
        if (focused && focused->m_pCustom)
            focused->m_pCustom->OnLButtonUp(focused->m_rcValue, p);
    } else if (m_bButtonPressed || m_bValueClick) {
        m_bButtonPressed = m_bButtonPushed = false;
        Redraw();
        // The press has focused the row, and PlaceRows above has given it a button since, so a
        // release at the far right of a row clicked for the first time can count as on the button.
        const bool open = (!m_rcButton.isEmpty() && m_rcButton.contains(p))
                          || (m_bValueClick && focused && focused->m_rcValue.contains(p));
        // Down before an editor opens, so events that arrive while it is open are not taken for
        // the end of this click.
        m_bValueClick = false;
        // Read-only items and a read-only grid open no editor, whatever the
        // gesture.
        if (!open || !m_bEditable || !focused || !focused->m_bEditable)
            return;
        switch (GetItemEditMode(*focused)) {
        case PropertyEditMode::DropDown: OpenDropDown(*focused); break;
        case PropertyEditMode::InPlace: OpenInPlaceEditor(*focused, p); break;
        case PropertyEditMode::Dialog: EditInDialog(); break;
        case PropertyEditMode::Mouse:
            if (focused->m_pCustom)
                focused->m_pCustom->OnLButtonUp(focused->m_rcValue, p);
            break;
        }
    } else if (m_bDividerDrag) {
        m_bDividerDrag = false;
        SetCurrentCursor(m_hCursorArrow);
    }
}

void CPropertyGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mouseDoubleClickEvent(event);
        return;
    }
    DoubleClickAt(event->position().toPoint());
}

// Acts on the focused row, which the first press of the double-click has chosen. The point is only
// passed on to the in-place editor, which lets the space key use this path as well.
void CPropertyGrid::DoubleClickAt(const QPoint& p)
{
    PlaceRows();
    if (CPropertyGridItem* item = FindItem(m_nFocusedItem)) {
        // Read-only items and a read-only grid do not change by double-click.
        if (!m_bEditable || !item->m_bEditable)
            return;
        const PropertyEditMode mode = GetItemEditMode(*item);
        if (item->m_nType == PropertyItemType::Bool) {
            // An undefined value has no opposite, so the double-click leaves it undefined; the
            // combo below behaves alike.
            if (!item->m_bUndefined) {
                item->m_bValue = !item->m_bValue;
                Redraw();
                NotifyChanged(*item);
            }
        } else if (item->m_nType == PropertyItemType::Combo) {
            if (!item->m_bUndefined && !item->m_options.isEmpty()) {
                const int n = int(item->m_options.size());
                // Moves to the next entry and wraps. With three entries, 2 gives 0 and -1 gives 0.
                // C++ remainders can be negative, so n is added before the second one: -5 gives
                // -1, then 2, which is inside the list.
                item->m_nValue = ((item->m_nValue + 1) % n + n) % n;
                Redraw();
                NotifyChanged(*item);
            }
        } else if (mode == PropertyEditMode::InPlace) {
            OpenInPlaceEditor(*item, p);
        } else if (mode == PropertyEditMode::Dialog) {
            EditInDialog();
        }
        return;
    }
    if (CPropertyGridSection* section = FindSection(m_nFocusedSection)) {
        section->m_bCollapsed = !section->m_bCollapsed;
        RecalcLayout();
    }
}

// --- keyboard --------------------------------------------------------------------

void CPropertyGrid::keyPressEvent(QKeyEvent* event)
{
    // The Right and Space keys use the button's rectangle, so the rows are placed first.
    PlaceRows();
    CPropertyGridSection* section = FindSection(m_nFocusedSection);
    CPropertyGridItem* item = FindItem(m_nFocusedItem);
    const bool itemEditable = item && item->m_bEditable && m_bEditable;
    const QString text = event->text();

    switch (event->key()) {
    case Qt::Key_Up: SelectPreviousRow(); return;
    case Qt::Key_Down: SelectNextRow(); return;
    case Qt::Key_Left:
        // Folds an open section first. On a section already collapsed, or on an item, the key
        // moves up one row.
        if (section && !section->m_bCollapsed)
            ExpandSection(section->m_nId, false);
        else
            SelectPreviousRow();
        return;
    case Qt::Key_Right:
        if (section && section->m_bCollapsed) {
            ExpandSection(section->m_nId, true);
        } else if (itemEditable) {
            m_bValueClick = true;
            // m_rcButton is set for the focused editable item, and its corner lies inside it, so
            // the release counts as one on the button.
            ReleaseAt(m_rcButton.topLeft());
        }
        return;
    case Qt::Key_Delete:
        if (itemEditable) {
            item->SetUndefined();
            Redraw();
        }
        return;
    case Qt::Key_Space:
        if (section) {
            // Passing the collapsed state as the wish to expand toggles the section.
            ExpandSection(section->m_nId, section->m_bCollapsed);
        } else if (itemEditable) {
            m_bValueClick = true;
            // Has the effect of a double-click: toggles a bool, moves a combo on, or opens the
            // editor or dialog.
            DoubleClickAt(m_rcButton.topLeft());
        }
        return;
    default: break;
    }
    // Compared as text and not as key codes, so the signs work from the number pad and from any
    // keyboard layout. Other keys go to the base class.
    if (text == QStringLiteral("*")) {
        ExpandAll(true);
    } else if (text == QStringLiteral("/")) {
        ExpandAll(false);
    } else if (text == QStringLiteral("+")) {
        if (section)
            ExpandSection(section->m_nId, true);
    } else if (text == QStringLiteral("-")) {
        if (section)
            ExpandSection(section->m_nId, false);
    } else {
        QAbstractScrollArea::keyPressEvent(event);
    }
}
