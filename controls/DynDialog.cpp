/*
 * Builds a dialog at run time from descriptions of its controls and moves data between those
 * controls and the caller's variables. The Add methods store descriptions in dialog units and
 * enlarge the dialog to hold them; DoModal then calls Build, which creates the widgets, groups
 * radio buttons and connects clicks. OnInitDialog places the widgets, sizes the dialog and loads
 * the variables. OK copies the values back before the dialog ends, Cancel does not. Controls have
 * to be added before Build, which runs once, and bound variables must outlive the data exchange.
 */
#include "controls/DynDialog.h"

#include "controls/ListCtrlEx.h"
#include "controls/MessageBox.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTabBar>
#include <QTextEdit>
#include <QTimeEdit>
#include <QTreeWidget>

namespace {

struct ClassEntry {
    int id;
    const char* name;
};

constexpr ClassEntry ClassTable[] = {
    {DlgButton, "BUTTON"},
    {DlgEdit, "EDIT"},
    {DlgStatic, "STATIC"},
    {DlgListBox, "LISTBOX"},
    {DlgScrollBar, "SCROLLBAR"},
    {DlgComboBox, "COMBOBOX"},
    {DlgUpDown, "msctls_updown32"},
    {DlgProgress, "msctls_progress32"},
    {DlgTrackBar, "msctls_trackbar32"},
    {DlgHotKey, "msctls_hotkey32"},
    {DlgListView, "SysListView32"},
    {DlgTreeView, "SysTreeView32"},
    {DlgTabControl, "SysTabControl32"},
    {DlgAnimate, "SysAnimate32"},
    {DlgRichEdit, "RICHEDIT"},
    {DlgDateTimePick, "SysDateTimePick32"},
    {DlgMonthCal, "SysMonthCal32"},
    {DlgIPAddress, "SysIPAddress32"},
    {DlgComboBoxEx, "ComboBoxEx32"},
};

int& AutomaticId()
{
    // Process-wide and never reset, so that ids of several dialogs differ.
    static int next = 1024;
    return next;
}

} // namespace

// --- control descriptions ----------------------------------------------------

CDynDialogItemEx::~CDynDialogItemEx()
{
    // A bound widget that became the control belongs to its owner again.
    if (m_pWidget && IsDataWindow() && std::holds_alternative<QWidget*>(m_data)) {
        // Without a parent the widget is no longer deleted along with the dialog's children.
        m_pWidget->hide();
        m_pWidget->setParent(nullptr);
    }
}

QString CDynDialogItemEx::GetClassNameByType(int classId)
{
    for (const ClassEntry& e : ClassTable)
        if (e.id == classId)
            return QString::fromLatin1(e.name);
    return QString();
}

int CDynDialogItemEx::GetClassTypeByName(const QString& className)
{
    for (const ClassEntry& e : ClassTable)
        if (className.startsWith(QLatin1String(e.name), Qt::CaseSensitive))
            return e.id;
    return 0;
}

void CDynDialogItemEx::InitByClassName(const QString& className, const QString& caption, uint32_t style,
                                       uint32_t exStyle, const DlgRect& rect, const DlgBinding& data, int id,
                                       bool templateControl)
{
    m_strClassName = className;
    m_nClassId = GetClassTypeByName(className);
    m_strCaption = caption;
    m_dwStyle = style;
    m_dwStyleEx = exStyle;
    m_rect = rect;
    m_data = data;
    m_nId = id;
    m_bSubclassed = templateControl;
}

void CDynDialogItemEx::InitByType(int classId, const QString& caption, uint32_t style, uint32_t exStyle,
                                  const DlgRect& rect, const DlgBinding& data, int id, bool templateControl)
{
    InitByClassName(GetClassNameByType(classId), caption, style, exStyle, rect, data, id, templateControl);
    // Set again because the call above derives the class from the name. An id missing from the
    // table has an empty name and would otherwise be lost.
    m_nClassId = classId;
}

bool CDynDialogItemEx::IsRadio() const
{
    return m_nClassId == DlgButton && (m_dwStyle & DlgStyle::AutoRadioButton) == DlgStyle::AutoRadioButton;
}

bool CDynDialogItemEx::IsCheckBox() const
{
    return m_nClassId == DlgButton && !IsRadio() && (m_dwStyle & DlgStyle::AutoCheckBox) == DlgStyle::AutoCheckBox;
}

// Tells apart the two uses of the binding. For the kinds that answer false it points to a variable
// that DoDataExchange reads and writes; for the others it may hold a ready widget that becomes the
// control.
bool CDynDialogItemEx::IsDataWindow() const
{
    switch (m_nClassId) {
    case DlgButton: return !IsRadio() && !IsCheckBox();
    case DlgEdit:
    case DlgStatic:
    case DlgScrollBar:
    case DlgTrackBar:
    case DlgDateTimePick:
    case DlgMonthCal: return false;
    default: return true;
    }
}

QWidget* CDynDialogItemEx::CreateItemWindow(CDynDialogEx* dialog)
{
    using namespace DlgStyle;
    const uint32_t s = m_dwStyle;
    QWidget* w = nullptr;
    if (IsDataWindow()) {
        // A null binding falls through to the switch, which creates a standard widget instead.
        if (auto* bound = std::get_if<QWidget*>(&m_data); bound && *bound) {
            w = *bound;
            // Changing the parent hides a widget; the setVisible at the end settles whether it
            // shows.
            w->setParent(dialog);
        }
    }
    if (!w) {
        switch (m_nClassId) {
        case DlgButton:
            switch (s & ButtonTypeMask) {
            case CheckBox:
            case AutoCheckBox: w = new QCheckBox(m_strCaption, dialog); break;
            case ThreeState:
            case AutoThreeState: {
                auto* box = new QCheckBox(m_strCaption, dialog);
                box->setTristate(true);
                w = box;
                break;
            }
            case RadioButton:
            case AutoRadioButton: {
                auto* radio = new QRadioButton(m_strCaption, dialog);
                radio->setAutoExclusive(false);   // groups are made by the dialog
                w = radio;
                break;
            }
            case GroupBox: w = new QGroupBox(m_strCaption, dialog); break;
            default: {
                auto* button = new QPushButton(m_strCaption, dialog);
                button->setDefault((s & ButtonTypeMask) == DefPushButton);
                w = button;
                break;
            }
            }
            break;
        case DlgEdit:
            if (s & EditMultiLine) {
                auto* edit = new QPlainTextEdit(dialog);
                edit->setPlainText(m_strCaption);
                edit->setReadOnly(s & EditReadOnly);
                edit->setVerticalScrollBarPolicy((s & VScroll) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
                edit->setHorizontalScrollBarPolicy((s & HScroll) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
                // Long lines wrap at the edge unless a horizontal scroll bar was asked for, when
                // they stay whole and can be scrolled to.
                edit->setLineWrapMode((s & HScroll) ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
                w = edit;
            } else {
                auto* edit = new QLineEdit(m_strCaption, dialog);
                edit->setReadOnly(s & EditReadOnly);
                if (s & EditPassword)
                    edit->setEchoMode(QLineEdit::Password);
                if (s & EditRight)
                    edit->setAlignment(Qt::AlignRight);
                else if (s & EditCenter)
                    edit->setAlignment(Qt::AlignHCenter);
                w = edit;
            }
            break;
        case DlgStatic: {
            auto* label = new QLabel(m_strCaption, dialog);
            // The low five bits hold the kind of static control; whatever is neither centred nor
            // right-aligned is drawn from the left.
            const uint32_t type = s & 0x1F;
            label->setAlignment(Qt::AlignTop
                                | (type == StaticCenter ? Qt::AlignHCenter : type == StaticRight ? Qt::AlignRight : Qt::AlignLeft));
            label->setWordWrap(true);
            w = label;
            break;
        }
        case DlgListBox: w = new QListWidget(dialog); break;
        case DlgScrollBar:
            w = new QScrollBar((s & ScrollBarVertical) ? Qt::Vertical : Qt::Horizontal, dialog);
            break;
        case DlgComboBox:
        case DlgComboBoxEx: {
            auto* combo = new QComboBox(dialog);
            combo->setEditable((s & ComboTypeMask) != ComboDropDownList);
            w = combo;
            break;
        }
        case DlgUpDown: w = new QSpinBox(dialog); break;
        case DlgProgress: w = new QProgressBar(dialog); break;
        case DlgTrackBar: w = new QSlider((s & TrackBarVertical) ? Qt::Vertical : Qt::Horizontal, dialog); break;
        case DlgListView: w = new CListCtrlEx(dialog); break;
        case DlgTreeView: w = new QTreeWidget(dialog); break;
        case DlgTabControl: w = new QTabBar(dialog); break;
        case DlgRichEdit: {
            auto* edit = new QTextEdit(dialog);
            edit->setPlainText(m_strCaption);
            w = edit;
            break;
        }
        case DlgDateTimePick: {
            QDateTimeEdit* edit;
            // All bits of the time format have to be set; a style with just some of them gets the
            // date field.
            if ((s & DateTimeTimeFormat) == DateTimeTimeFormat)
                edit = new QTimeEdit(dialog);
            else
                edit = new QDateEdit(dialog);
            if (s & DateTimeRightAlign)
                edit->setAlignment(Qt::AlignRight);
            w = edit;
            break;
        }
        case DlgMonthCal: w = new QCalendarWidget(dialog); break;
        default:
            // Hot keys, animations and address fields have no widget here.
            return nullptr;
        }
    }
    m_pWidget = w;
    // ControlIdOf reads the id back from this name: id 1024 becomes "ctl1024" and 1024 again.
    w->setObjectName(QStringLiteral("ctl%1").arg(m_nId));
    w->setEnabled(!(s & Disabled));
    // Without the tab stop a control still takes the focus by a click, except a label, which takes
    // none.
    w->setFocusPolicy((s & TabStop) ? Qt::StrongFocus : (qobject_cast<QLabel*>(w) ? Qt::NoFocus : Qt::ClickFocus));
    w->setVisible(s & Visible);
    return w;
}

bool CDynDialogItemEx::PlaceWindow(CDynDialogEx* dialog)
{
    if (!m_pWidget)
        return false;
    // Depends on the dialog's font through MapDialogRect, so the place has to be set again if the
    // font changes.
    m_pWidget->setGeometry(dialog->MapDialogRect(m_rect));
    return true;
}

void CDynDialogItemEx::SetFont(const QFont& font)
{
    if (m_pWidget)
        m_pWidget->setFont(font);
}

// With save the value goes from the control to the variable, otherwise the other way. An item
// without a widget, or without a binding of the fitting type, is passed over.
void CDynDialogItemEx::DoDataExchange(bool save, CDynDialogEx* dialog)
{
    if (!m_pWidget)
        return;
    if (IsRadio()) {
        // One button speaks for its whole group: the one bound to an int. The others have no
        // variable and return here.
        int* value = std::get_if<int*>(&m_data) ? *std::get_if<int*>(&m_data) : nullptr;
        if (!value)
            return;
        // The group: this radio button and the ones after it, up to the next
        // one that starts a group of its own.
        std::vector<QRadioButton*> group;
        bool inGroup = false;
        for (const auto& item : dialog->Controls()) {
            if (item.get() == this) {
                // The bound button is tested first, so its own Group style does not end the group
                // it opens.
                inGroup = true;
            } else if (inGroup && (!item->IsRadio() || (item->Style() & DlgStyle::Group))) {
                break;
            }
            if (inGroup)
                if (auto* radio = qobject_cast<QRadioButton*>(item->Widget()))
                    group.push_back(radio);
        }
        // The variable holds the position counted from the bound button. In a group of three with
        // the second one checked it becomes 1, and with none checked it stays -1.
        if (save) {
            *value = -1;
            for (size_t i = 0; i < group.size(); ++i)
                if (group[i]->isChecked())
                    *value = int(i);
        } else {
            for (size_t i = 0; i < group.size(); ++i)
                group[i]->setChecked(int(i) == *value);
        }
        return;
    }
    if (IsCheckBox()) {
        auto* box = qobject_cast<QCheckBox*>(m_pWidget);
        int* const* value = std::get_if<int*>(&m_data);
        if (!box || !value || !*value)
            return;
        // The variable holds Qt's numbers for the states: 0 unchecked, 1 partially checked, 2
        // checked. Loading clamps other values into that range, so 5 is taken as 2.
        if (save)
            **value = int(box->checkState());
        else
            box->setCheckState(Qt::CheckState(std::clamp(**value, 0, 2)));
        return;
    }
    switch (m_nClassId) {
    case DlgEdit:
    case DlgStatic: {
        QString* const* text = std::get_if<QString*>(&m_data);
        if (!text || !*text)
            return;
        // The widget decides how the text is moved, since an edit control is a QLineEdit or a
        // QPlainTextEdit depending on its multi-line style.
        if (auto* line = qobject_cast<QLineEdit*>(m_pWidget)) {
            if (save)
                **text = line->text();
            else
                line->setText(**text);
        } else if (auto* plain = qobject_cast<QPlainTextEdit*>(m_pWidget)) {
            if (save)
                **text = plain->toPlainText();
            else
                plain->setPlainText(**text);
        } else if (auto* label = qobject_cast<QLabel*>(m_pWidget)) {
            if (save)
                **text = label->text();
            else
                label->setText(**text);
        }
        break;
    }
    case DlgScrollBar:
    case DlgTrackBar: {
        int* const* value = std::get_if<int*>(&m_data);
        auto* slider = qobject_cast<QAbstractSlider*>(m_pWidget);
        if (!value || !*value || !slider)
            return;
        if (save)
            **value = slider->value();
        else
            slider->setValue(**value);
        break;
    }
    case DlgDateTimePick:
    case DlgMonthCal: {
        QDateTime* const* value = std::get_if<QDateTime*>(&m_data);
        if (!value || !*value)
            return;
        if (auto* edit = qobject_cast<QDateTimeEdit*>(m_pWidget)) {
            if (save)
                **value = edit->dateTime();
            else
                edit->setDateTime(**value);
        } else if (auto* calendar = qobject_cast<QCalendarWidget*>(m_pWidget)) {
            // A calendar knows just the day, so the time and time specification already in the
            // variable are kept: picking another day for a value at 14:30 leaves it at 14:30.
            if (save)
                **value = QDateTime(calendar->selectedDate(), (*value)->time(), (*value)->timeSpec());
            else
                calendar->setSelectedDate((*value)->date());
        }
        break;
    }
    default: break;   // the bound widget is the control itself
    }
}

// --- the dialog ------------------------------------------------------------------

CDynDialogEx::CDynDialogEx(QWidget* parent) : QDialog(parent), m_pParentWnd(parent) {}

CDynDialogEx::~CDynDialogEx()
{
    // Last added first, as they were built on one another.
    while (!m_arrDlgItemPtr.empty())
        m_arrDlgItemPtr.pop_back();
}

DlgRect CDynDialogEx::GetDlgRect() const
{
    return DlgRect{m_x, m_y, m_x + m_cx, m_y + m_cy};
}

void CDynDialogEx::SetDlgRect(const DlgRect& rect)
{
    m_x = rect.left;
    m_y = rect.top;
    m_cx = rect.Width();
    m_cy = rect.Height();
}

// Widens the dialog's rectangle to take in a control, adding a margin of 5 units on the right or
// bottom when that edge has to move. With the right edge at 200, a control ending at 270 moves it
// to 275; a next one ending at 273 changes nothing.
void CDynDialogEx::SetDlgRectangle(const DlgRect& control)
{
    DlgRect dialog = GetDlgRect();
    dialog.left = std::min(dialog.left, control.left);
    dialog.top = std::min(dialog.top, control.top);
    if (control.right > dialog.right)
        dialog.right = control.right + 5;
    if (control.bottom > dialog.bottom)
        dialog.bottom = control.bottom + 5;
    SetDlgRect(dialog);
}

int CDynDialogEx::NextControlId(int id)
{
    // An id of 0 asks for an automatic one. The counter moves on after use, so the first number
    // given out is 1024.
    return id != 0 ? id : AutomaticId()++;
}

int CDynDialogEx::AddDlgControl(const QString& className, const QString& caption, uint32_t style, uint32_t exStyle,
                                const std::optional<DlgRect>& rect, const DlgBinding& data, int id)
{
    // Without a rectangle the control takes a full row of 12 units at the current row. The row
    // moves on even for a control with a place of its own, so a later one without a rectangle may
    // leave a gap.
    const DlgRect place = rect ? *rect : DlgRect{10, m_nCurRow, 270, m_nCurRow + 12};
    m_nCurRow += 12;
    SetDlgRectangle(place);
    auto item = std::make_unique<CDynDialogItemEx>();
    item->InitByClassName(className, caption, style, exStyle, place, data, NextControlId(id), false);
    // Read before the item is moved into the list, as the local pointer is empty afterwards.
    const int result = item->ControlId();
    m_arrDlgItemPtr.push_back(std::move(item));
    return result;
}

int CDynDialogEx::AddDlgControl(int classId, const QString& caption, uint32_t style, uint32_t exStyle,
                                const std::optional<DlgRect>& rect, const DlgBinding& data, int id)
{
    // The default row ends at 120 units here, not at 270 as for a control added by class name.
    const DlgRect place = rect ? *rect : DlgRect{10, m_nCurRow, 120, m_nCurRow + 12};
    m_nCurRow += 12;
    SetDlgRectangle(place);
    auto item = std::make_unique<CDynDialogItemEx>();
    item->InitByType(classId, caption, style, exStyle, place, data, NextControlId(id), false);
    const int result = item->ControlId();
    m_arrDlgItemPtr.push_back(std::move(item));
    return result;
}

int CDynDialogEx::AddSubclassedDlgControl(const QString& className, const QString& caption, uint32_t style,
                                          uint32_t exStyle, const std::optional<DlgRect>& rect, int id)
{
    const DlgRect place = rect ? *rect : DlgRect{10, m_nCurRow, 270, m_nCurRow + 12};
    m_nCurRow += 12;
    SetDlgRectangle(place);
    auto item = std::make_unique<CDynDialogItemEx>();
    // No variable or widget is bound to such a control, so its contents are left to the caller.
    item->InitByClassName(className, caption, style, exStyle, place, std::monostate(), NextControlId(id), true);
    const int result = item->ControlId();
    m_arrDlgItemPtr.push_back(std::move(item));
    return result;
}

void CDynDialogEx::AddSystemButtons()
{
    using namespace DlgStyle;
    m_nCurRow += 6;
    // With the row at 100 the line above makes it 106: OK covers 10 to 60 across and 106 to 120
    // down, and Cancel stands 55 units further right, from 65 to 115.
    const DlgRect ok{10, m_nCurRow, 60, m_nCurRow - 6 + 20};
    const DlgRect cancel{ok.left + 55, ok.top, ok.right + 55, ok.bottom};
    AddDlgControl(DlgButton, QStringLiteral("OK"), Child | Visible | TabStop, 0, ok, std::monostate(), IDOK);
    AddDlgControl(DlgButton, QStringLiteral("Annuleren"), Child | Visible | TabStop, 0, cancel, std::monostate(),
                  IDCANCEL);
}

// The dialog's own font comes first, then the parent's, then the application's; a set point size
// replaces the size of whichever was taken. Build and DialogBaseUnits both ask here, so the
// controls are measured in the font they are drawn in.
QFont CDynDialogEx::DialogFont() const
{
    QFont font;
    if (m_font)
        font = *m_font;
    else if (m_pParentWnd)
        font = m_pParentWnd->font();
    else
        font = QApplication::font();
    if (m_wFontSize > 0)
        font.setPointSize(m_wFontSize);
    return font;
}

QSize CDynDialogEx::DialogBaseUnits() const
{
    const QFontMetrics fm(DialogFont());
    const int letters = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // Rounded average width of the 52 letters: a total of 364 pixels gives 364 / 26 = 14 and (14 +
    // 1) / 2 = 7, while 390 gives 15 and then 8.
    return QSize((letters / 26 + 1) / 2, fm.height());
}

QRect CDynDialogEx::MapDialogRect(const DlgRect& rect) const
{
    const QSize base = DialogBaseUnits();
    // A horizontal unit is a quarter of the base width, a vertical one an eighth of the base
    // height. At 7 by 16 pixels, the edges 10 and 60 become 17 and 105, so the width is 88. Edges
    // are scaled rather than sizes, so controls that share an edge in units still meet in pixels.
    const int left = rect.left * base.width() / 4;
    const int top = rect.top * base.height() / 8;
    const int right = rect.right * base.width() / 4;
    const int bottom = rect.bottom * base.height() / 8;
    return QRect(left, top, right - left, bottom - top);
}

const CDynDialogItemEx* CDynDialogEx::FindControl(int id) const
{
    // The first control added under an id is found if several share it; null means there is none.
    // The dialog keeps ownership.
    for (const auto& item : m_arrDlgItemPtr)
        if (item->ControlId() == id)
            return item.get();
    return nullptr;
}

void CDynDialogEx::Build()
{
    // A second call must not create the widgets again or connect their clicks twice.
    if (m_bBuilt)
        return;
    m_bBuilt = true;
    const QFont font = DialogFont();
    QDialog::setFont(font);
    setWindowTitle(m_strCaption);
    Qt::WindowFlags flags = windowFlags() | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    flags &= ~Qt::WindowContextHelpButtonHint;
    if (m_dwStyle & DlgStyle::SysMenu)
        flags |= Qt::WindowCloseButtonHint;
    else
        flags &= ~Qt::WindowCloseButtonHint;
    // Changing the flags hides a window, so this comes before the dialog is shown.
    setWindowFlags(flags);

    QButtonGroup* radios = nullptr;
    for (const auto& item : m_arrDlgItemPtr) {
        QWidget* w = item->CreateItemWindow(this);
        if (!w) {
            MessageBoxOk(this, QStringLiteral("Failed to create DlgItem."));
            // The dialog goes on without this control; its description stays in the list.
            continue;
        }
        item->SetFont(font);
        if (auto* radio = qobject_cast<QRadioButton*>(w)) {
            // Neighbouring radio buttons form one exclusive group until another kind of control or
            // the Group style begins a new one. The data exchange walks the list by the same rule,
            // so the two have to change together.
            if (!radios || (item->Style() & DlgStyle::Group)) {
                radios = new QButtonGroup(this);
                radios->setExclusive(true);
            }
            radios->addButton(radio);
        } else {
            radios = nullptr;
        }
        if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            const int id = item->ControlId();
            // Check boxes and radio buttons are connected here too, and their clicks reach the
            // owner through the Command signal.
            connect(button, &QAbstractButton::clicked, this, [this, id] { OnCommand(id); });
        }
    }
    // Comes last, since placing and loading need the widgets in existence.
    OnInitDialog();
}

bool CDynDialogEx::OnInitDialog()
{
    for (const auto& item : m_arrDlgItemPtr)
        item->PlaceWindow(this);
    const DlgRect r = GetDlgRect();
    // Mapped from the origin because just the size matters here.
    const QRect size = MapDialogRect(DlgRect{0, 0, r.Width(), r.Height()});
    resize(size.size());
    if (!(m_dwStyle & DlgStyle::ThickFrame))
        setFixedSize(size.size());
    // The variables are loaded before the dialog shows, so it opens with their values.
    updateData(false);
    // Centred over the parent, or on the screen.
    const QRect over = m_pParentWnd ? QRect(m_pParentWnd->mapToGlobal(QPoint(0, 0)), m_pParentWnd->size())
                                    : (screen() ? screen()->availableGeometry() : QRect());
    // Uses the size set above, so centring has to follow the resize.
    if (over.isValid())
        move(over.center() - QPoint(width() / 2, height() / 2));
    return true;
}

int CDynDialogEx::DoModal()
{
    // A dialog run a second time must not get another pair of buttons.
    if (m_bAddSystemButtons && !m_bBuilt)
        AddSystemButtons();
    Build();
    if (m_bModelessDlg) {
        show();
        // A modeless dialog returns at once, and the 1 says nothing of how it will end. A modal
        // one returns the id passed to done.
        return 1;
    }
    return exec();
}

void CDynDialogEx::DoDataExchange(bool save)
{
    // Runs from the last control added to the first. If two controls share a variable, the one
    // added first is saved last, and its value stays.
    for (auto it = m_arrDlgItemPtr.rbegin(); it != m_arrDlgItemPtr.rend(); ++it)
        (*it)->DoDataExchange(save, this);
}

bool CDynDialogEx::updateData(bool save)
{
    DoDataExchange(save);
    return true;
}

void CDynDialogEx::OnCommand(int id)
{
    switch (id) {
    case IDOK: OnOK(); break;
    case IDCANCEL: OnCancel(); break;
    case IDSETUNDEFINED: done(IDSETUNDEFINED); break;   // ends without taking the controls' data
    case 0: break;
    default: emit Command(id); break;
    }
}

void CDynDialogEx::OnOK()
{
    // A false answer keeps the dialog open.
    if (!updateData(true))
        return;
    if (m_bModelessDlg)
        close();
    else
        done(IDOK);
}

void CDynDialogEx::OnCancel()
{
    if (m_bModelessDlg)
        close();
    else
        done(IDCANCEL);
}

// Replaces QDialog's own ending, so a call to accept also takes the controls' data and a modal
// dialog returns IDOK.
void CDynDialogEx::accept()
{
    OnOK();
}

// QDialog calls this for the Escape key, so a modal dialog then ends with IDCANCEL, as with the
// Cancel button.
void CDynDialogEx::reject()
{
    OnCancel();
}
