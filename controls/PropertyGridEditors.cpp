// The editors of the property grid: opening them for the focused item and
// storing what they report.
#include "controls/CommonDialogs.h"
#include "controls/DynDialog.h"
#include "controls/PrintfFormat.h"
#include "controls/PropertyGrid.h"
#include "controls/PropertyGridInPlaceEdit.h"
#include "core/LeadingDecimal.h"

#include <QPointer>

#include <charconv>

namespace {

constexpr int InPlaceEditId = 1000;
constexpr int DropDownHeight = 100;

// The leading floating-point number of a text, as the C library reads one
// (white space, sign, digits, exponent), in the C locale whatever the user's
// is; 0 when the text does not start with one.
double LeadingDouble(const QString& text)
{
    // Characters outside Latin-1 cannot be part of a number, so losing them in the conversion only
    // ends the parse where it would end anyway.
    const QByteArray bytes = text.toLatin1();
    const char* p = bytes.constData();
    const char* end = p + bytes.size();
    // std::from_chars skips no white space, so spaces and the characters from tab to carriage
    // return are passed over here.
    while (p < end && (*p == ' ' || (*p >= '\t' && *p <= '\r')))
        ++p;
    // std::from_chars accepts a leading minus but not a plus, so the plus is stepped over first.
    if (p < end && *p == '+')
        ++p;
    double value = 0;
    const auto result = std::from_chars(p, end, value);
    // Trailing text is ignored: "12.5 mm" gives 12.5. No number at all, or one outside the range
    // of double such as "1e999", gives 0.
    return result.ec == std::errc() ? value : 0;
}

// Takes a view so that OnEditorText can pass the part of a pair after the comma without copying
// it.
int LeadingInt(QStringView text)
{
    return LeadingInt32(text);
}

} // namespace

// --- opening ---------------------------------------------------------------------

void CPropertyGrid::OpenInPlaceEditor(CPropertyGridItem& itemIn, const QPoint& point)
{
    // The id is kept because the reference may dangle once EditInDialog has run; from then on the
    // item is reached only through FindItem.
    const int itemId = itemIn.m_nId;
    QRect rect = m_rcButton;
    CPropertyGridItem* item = &itemIn;
    if (item->m_nType == PropertyItemType::Text || item->m_nType == PropertyItemType::File) {
        rect = m_rcEdit;
        // A press on the button runs the dialog first and then goes on to the in-place editor. The
        // text is read further down, so the editor opens with what the dialog stored.
        if (!m_rcButton.isEmpty() && m_rcButton.contains(point)) {
            EditInDialog();
            // The owner may have rebuilt the content while the dialog ran.
            item = FindItem(itemId);
            if (!item)
                return;
        }
    }
    rect.adjust(1, 2, 0, 0);

    QString text;
    // The editor gets the plain value, not the text painted in the cell: number formats and the
    // auto text are left out so that OnEditorText can parse the result again.
    switch (item->m_nType) {
    case PropertyItemType::String:
    case PropertyItemType::Text:
    case PropertyItemType::File: text = item->m_strValue; break;
    case PropertyItemType::Int: text = QString::number(item->m_nValue); break;
    // A negative number stands for "auto" and opens as an empty field; OnEditorText turns an empty
    // field back into -1.
    case PropertyItemType::IntAuto: text = item->m_nValue < 0 ? QString() : QString::number(item->m_nValue); break;
    case PropertyItemType::Double: text = FormatDoubleValue(QStringLiteral("%g"), item->m_dValue); break;
    case PropertyItemType::Pair:
        // OnEditorText splits this at the comma, so the separator has to stay the same in both
        // places.
        text = QStringLiteral("%1, %2").arg(item->m_pairValue.first).arg(item->m_pairValue.second);
        break;
    case PropertyItemType::Custom:
        if (item->m_pCustom)
            text = item->m_pCustom->GetStringValue();
        break;
    default: break;
    }
    // An undefined item of these types opens empty instead of showing a leftover value. For Int,
    // Double and Pair, confirming the empty field stores nothing, so the item stays undefined.
    if (item->m_bUndefined && (item->m_nType == PropertyItemType::String || item->m_nType == PropertyItemType::Int
                               || item->m_nType == PropertyItemType::IntAuto
                               || item->m_nType == PropertyItemType::Double || item->m_nType == PropertyItemType::Pair))
        text.clear();

    const uint32_t style = item->m_bPassword ? CPropertyGridInPlaceEdit::StylePassword : 0;
    auto* editor = new CPropertyGridInPlaceEdit(viewport(), rect, style, InPlaceEditId, text);
    // The report carries only the text, not the item, so OnEditorText stores it in whichever item
    // has the focus at that moment.
    connect(editor, &CPropertyGridInPlaceEdit::EditDone, this, &CPropertyGrid::OnEditorText);
    SetActiveEditor(editor);
    editor->selectAll();
    editor->SetColors(m_clrBack, m_clrText);
    editor->setFont(m_fontNormal);
    editor->show();
    editor->setFocus(Qt::OtherFocusReason);
}

void CPropertyGrid::OpenDropDown(CPropertyGridItem& item)
{
    const int row = item.m_rcValue.top();
    // One past the last pixel row, unlike QRect::bottom(): a cell with top 40 and height 18 gives
    // 58, where bottom() would give 57. The right edge below is exclusive in the same way.
    const int rowBottom = item.m_rcValue.top() + item.m_rcValue.height();
    const int right = m_rcButton.isEmpty() ? item.m_rcValue.right() + 1 : m_rcButton.left() + m_rcButton.width();

    if (item.m_nType == PropertyItemType::Custom) {
        if (item.m_pCustom) {
            QRect rect = m_rcButton.isEmpty() ? item.m_rcValue : m_rcButton;
            // Moves only the left edge, so the rectangle runs from the gutter to the old right
            // edge and covers the whole value cell, not just the button.
            rect.setLeft(m_nGutterWidth);
            item.m_pCustom->ShowDropDown(rect);
        }
        return;
    }

    if (item.m_nType == PropertyItemType::Date) {
        // The calendar is placed in screen coordinates, so the corners are mapped from the
        // viewport. Both corners of a QRect are inclusive, hence the -1 on each exclusive edge.
        const QRect band(viewport()->mapToGlobal(QPoint(m_nGutterWidth, rowBottom)),
                         viewport()->mapToGlobal(QPoint(right - 1, rowBottom + DropDownHeight - 1)));
        QWidget* owner = parentWidget() ? parentWidget() : this;
        auto* calendar = new CPropertyGridMonthCalCtrl(owner);
        connect(calendar, &CPropertyGridMonthCalCtrl::DateDone, this, &CPropertyGrid::OnEditorDate);
        SetActiveEditor(calendar);
        // A null or invalid date selects nothing here, so the calendar keeps its own starting
        // date.
        if (item.m_dtValue.status == OleDateValid && item.m_dtValue.value.isValid())
            calendar->setSelectedDate(item.m_dtValue.value.date());
        calendar->resize(calendar->minimumSizeHint().expandedTo(calendar->sizeHint()));
        // Aligns the right edges of calendar and cell. With the band at 300, 150 wide, and a
        // calendar 220 wide, x is 300 + 150 - 220 = 230, so a wide calendar reaches left over the
        // name column.
        calendar->move(band.left() + band.width() - calendar->width(), band.top());
        calendar->show();
        return;
    }

    if (item.m_nType != PropertyItemType::Combo && item.m_nType != PropertyItemType::Bool)
        return;
    auto* combo = new CPropertyGridCombo2(viewport());
    combo->setObjectName(QStringLiteral("ctl0"));
    combo->setFont(m_fontNormal);
    {
        // Filling the list and preselecting an entry would emit change signals; blocking them
        // keeps the setup from looking like a choice by the user.
        const QSignalBlocker quiet(combo);
        if (item.m_nType == PropertyItemType::Bool) {
            // The order matters: OnEditorSelection reads index 0 as true and any other entry as
            // false.
            combo->addItem(m_strTrue);
            combo->addItem(m_strFalse);
            combo->setCurrentIndex(item.m_bUndefined ? -1 : (item.m_bValue ? 0 : 1));
        } else {
            combo->addItems(item.m_options);
            // A combo item's value is the index into its options; -1 leaves the list without a
            // selection.
            combo->setCurrentIndex(item.m_bUndefined ? -1 : item.m_nValue);
        }
        if (item.m_bUndefined)
            combo->setEditText(QString());
    }
    // The width is clamped to 0 in case the gutter lies right of the cell's edge. The height is
    // the combo's own, which may differ from the row's.
    combo->setGeometry(m_nGutterWidth, row - 1, std::max(0, right - m_nGutterWidth), combo->sizeHint().height());
    connect(combo, &CPropertyGridCombo2::SelectionDone, this, &CPropertyGrid::OnEditorSelection);
    SetActiveEditor(combo);
    combo->show();
    // For a read-only item the combo is shown with its value but neither takes the focus nor opens
    // its list.
    if (item.m_bEditable) {
        combo->setFocus(Qt::OtherFocusReason);
        combo->showPopup();
    }
}

// --- storing -----------------------------------------------------------------------

void CPropertyGrid::OnEditorSelection(int index)
{
    CPropertyGridItem* item = FindItem(m_nFocusedItem);
    if (!item || (item->m_nType != PropertyItemType::Bool && item->m_nType != PropertyItemType::Combo))
        return;
    // An index of -1 means nothing was chosen: the editor closes, the value stays and the owner is
    // not told.
    if (index != -1) {
        if (item->m_nType == PropertyItemType::Bool)
            item->m_bValue = index == 0;
        else
            item->m_nValue = index;
        // The owner's handler runs inside this call and may rebuild the content, so the item must
        // not be used after it. The other editor reports keep to the same order.
        NotifyChanged(*item);
    }
    DestroyEditor();
    // Gives the keyboard back to the grid so that its keys work again after the list closes.
    setFocus(Qt::OtherFocusReason);
    Redraw();
}

void CPropertyGrid::OnEditorText(const QString& text)
{
    CPropertyGridItem* item = FindItem(m_nFocusedItem);
    if (!item)
        return;
    bool notify = false;
    switch (item->m_nType) {
    case PropertyItemType::String:
    case PropertyItemType::Text:
    case PropertyItemType::File:
        // Empty text is a proper value for these types, so it is stored and reported, unlike an
        // empty number.
        item->m_strValue = text;
        notify = true;
        break;
    case PropertyItemType::Int:
        // An empty field means "no entry": the old number and the undefined flag stay as they are,
        // and no change is reported.
        if (!text.isEmpty()) {
            item->m_nValue = LeadingInt(text);
            notify = true;
        }
        break;
    case PropertyItemType::IntAuto:
        item->m_nValue = text.isEmpty() ? -1 : LeadingInt(text);
        notify = true;
        break;
    case PropertyItemType::Double:
        if (!text.isEmpty()) {
            item->m_dValue = LeadingDouble(text);
            notify = true;
        }
        break;
    case PropertyItemType::Pair:
        if (!text.isEmpty()) {
            item->m_pairValue.first = LeadingInt(text);
            const qsizetype comma = text.indexOf(u',');
            // For "10, 20" the comma is at index 2, so LeadingInt gets " 20" for the second
            // number. Without a comma the second number becomes 0.
            item->m_pairValue.second = comma < 0 ? 0 : LeadingInt(QStringView(text).mid(comma + 1));
            notify = true;
        }
        break;
    case PropertyItemType::Custom:
        // A custom item parses and keeps its own value; its answer decides whether the owner hears
        // of a change.
        notify = item->m_pCustom && item->m_pCustom->SetStringValue(text);
        break;
    default: return;   // not an in-place type: left alone
    }
    if (notify)
        NotifyChanged(*item);
    DestroyEditor();
    Redraw();
}

void CPropertyGrid::OnEditorDate(const QDate& date)
{
    CPropertyGridItem* item = FindItem(m_nFocusedItem);
    if (!item || item->m_nType != PropertyItemType::Date)
        return;
    // The calendar yields only a day, so the time becomes midnight, while the time spec of the
    // stored value is kept.
    item->m_dtValue.value = QDateTime(date, QTime(0, 0), item->m_dtValue.value.timeSpec());
    item->m_dtValue.status = date.isValid() ? OleDateValid : OleDateInvalid;
    NotifyChanged(*item);
    DestroyEditor();
    Redraw();
}

// --- modal editors -----------------------------------------------------------------

void CPropertyGrid::EditInDialog()
{
    CPropertyGridItem* found = FindItem(m_nFocusedItem);
    if (!found || !found->m_bEditable)
        return;
    // Whatever is needed after a dialog is copied now, since the item found here may be gone by
    // the time the dialog closes.
    const int itemId = found->m_nId;
    const PropertyItemType type = found->m_nType;
    // The first option means something different for each type: the display format of a DateTime
    // item, the filter of a File item, the title for a Folder item.
    const QString option = found->m_options.isEmpty() ? QString() : found->m_options.constFirst();
    QWidget* parent = parentWidget() ? parentWidget() : this;
    // Dialogs run modally: the owner may change the content meanwhile, so the
    // item is looked up again afterwards.
    auto stored = [this, itemId]() { return FindItem(itemId); };
    // Notifying comes last because the owner may remove the item in its handler; the reference is
    // not used after that.
    auto finish = [this](CPropertyGridItem& item) {
        Redraw();
        NotifyChanged(item);
    };

    switch (type) {
    case PropertyItemType::Text: {
        // The dialog edits this copy through the pointer given to the edit control, so leaving it
        // by anything but OK keeps the stored text.
        QString copy = found->m_strValue;
        CDynDialogEx dialog(parent);
        dialog.SetUseSystemButtons(false);
        dialog.SetWindowTitle(found->m_strName);
        dialog.SetFont(m_fontNormal);
        dialog.AddDlgControl(QStringLiteral("EDIT"), copy, 0x503110C4, 0x200, DlgRect{7, 7, 200, 100}, &copy);
        dialog.AddDlgControl(QStringLiteral("BUTTON"), m_strOk, 0x50010000, 0, DlgRect{56, 106, 106, 120},
                             std::monostate(), CDynDialogEx::IDOK);
        dialog.AddDlgControl(QStringLiteral("BUTTON"), m_strCancel, 0x50010000, 0, DlgRect{110, 106, 160, 120},
                             std::monostate(), CDynDialogEx::IDCANCEL);
        if (dialog.DoModal() == CDynDialogEx::IDOK)
            if (CPropertyGridItem* item = stored()) {
                item->m_strValue = copy;
                finish(*item);
            }
        return;
    }
    case PropertyItemType::DateTime: {
        const PropertyDate current = found->m_dtValue;
        const bool isNull = current.status == OleDateNull;
        // A null date has no useful value to start from, so the pickers begin with today's date
        // and midnight.
        QDateTime dateValue = isNull ? QDateTime::currentDateTime() : current.value;
        QDateTime timeValue = isNull ? QDateTime::fromSecsSinceEpoch(0, Qt::UTC) : current.value;
        // A format without a year, such as "%H:%M", shows only a time, so the date picker is
        // disabled and the date passes through unchanged. An empty format leaves it enabled.
        const bool disabled = !option.isEmpty() && !option.contains(QLatin1String("%y"))
                              && !option.contains(QLatin1String("%Y"));
        CDynDialogEx dialog(parent);
        dialog.SetUseSystemButtons(false);
        dialog.SetWindowTitle(found->m_strName);
        dialog.SetFont(m_fontNormal);
        dialog.AddDlgControl(QStringLiteral("STATIC"), m_strDate, 0x50000000, 0, DlgRect{7, 3, 60, 12},
                             std::monostate());
        dialog.AddDlgControl(QStringLiteral("STATIC"), m_strTime, 0x50000000, 0, DlgRect{67, 3, 120, 12},
                             std::monostate());
        dialog.AddDlgControl(QStringLiteral("SysDateTimePick32"), QString(), disabled ? 0x58010020 : 0x50010020, 0,
                             DlgRect{7, 13, 60, 26}, &dateValue);
        dialog.AddDlgControl(QStringLiteral("SysDateTimePick32"), QString(), 0x50010029, 0,
                             DlgRect{67, 13, 120, 26}, &timeValue);
        dialog.AddDlgControl(QStringLiteral("BUTTON"), m_strSetUndefined, 0x50010000, 0, DlgRect{7, 37, 60, 51},
                             std::monostate(), CDynDialogEx::IDSETUNDEFINED);
        dialog.AddDlgControl(QStringLiteral("BUTTON"), m_strOk, 0x50010000, 0, DlgRect{7, 57, 60, 71},
                             std::monostate(), CDynDialogEx::IDOK);
        dialog.AddDlgControl(QStringLiteral("BUTTON"), m_strCancel, 0x50010000, 0, DlgRect{67, 57, 120, 71},
                             std::monostate(), CDynDialogEx::IDCANCEL);
        const int result = dialog.DoModal();
        CPropertyGridItem* item = stored();
        if (!item)
            return;
        if (result == CDynDialogEx::IDOK) {
            // Joins the day of one picker with the time of the other and keeps the stored value's
            // time spec, so both parts are taken as they were shown.
            item->m_dtValue.value = QDateTime(dateValue.date(), timeValue.time(), current.value.timeSpec());
            item->m_dtValue.status = OleDateValid;
            finish(*item);
        } else if (result == CDynDialogEx::IDSETUNDEFINED) {
            // The value becomes a null date ("Undefined"); the item itself
            // stays defined.
            item->m_dtValue.status = OleDateNull;
            finish(*item);
        }
        return;
    }
    case PropertyItemType::Color: {
        ColorRef color = found->m_clrValue;
        if (PickColor(parent, color, false))
            if (CPropertyGridItem* item = stored()) {
                item->m_clrValue = color;
                finish(*item);
            }
        return;
    }
    case PropertyItemType::File: {
        FileDialogRequest request;
        request.open = true;
        // The request works both ways: it carries the current path in and the chosen path out.
        request.fileName = found->m_strValue;
        request.filter = option;
        if (PickFile(parent, request))
            if (CPropertyGridItem* item = stored()) {
                item->m_strValue = request.fileName;
                finish(*item);
            }
        return;
    }
    case PropertyItemType::Folder: {
        // The title is a static member shared by all pickers, so it is set before each call; an
        // item without one thereby clears the title left by the last folder item.
        CPropertyGridDirectoryPicker::s_strTitle = option;
        QString path = found->m_strValue;
        if (CPropertyGridDirectoryPicker::BrowseForFolder(path, parent))
            if (CPropertyGridItem* item = stored()) {
                item->m_strValue = path;
                finish(*item);
            }
        return;
    }
    case PropertyItemType::Font: {
        QFont font = found->m_fontValue;
        if (PickFont(parent, font))
            if (CPropertyGridItem* item = stored()) {
                item->m_fontValue = font;
                finish(*item);
            }
        return;
    }
    case PropertyItemType::Custom:
        // The custom item has already stored its own value, so only the repaint and the report
        // remain, and both are skipped when it says nothing changed.
        if (found->m_pCustom && found->m_pCustom->OnEditDialog())
            if (CPropertyGridItem* item = stored()) {
                Redraw();
                NotifyChanged(*item);
            }
        return;
    // The remaining types are edited in place or in a drop-down and have no dialog.
    default: return;
    }
}
