/*
 * Shows the fields of one table view as rows and lets the user show, hide, move, resize, sort and
 * request them. SetView binds the dialog to a view; Fill then lays out the rows and UpdateRow
 * writes each from the table and the view's column model. Keys, clicks and editor input arrive
 * through eventFilter, change the table or its header, and end in another Fill, so the list
 * follows the table rather than keeping state of its own. Each row carries its field index, which
 * stays valid however the rows are ordered. A field drag runs from BeginFieldDrag through
 * MoveFieldDrag to DropField, with EndFieldDrag as the common cleanup. The list order, placement,
 * column widths and opacity are kept in the profile.
 */
#include "tableviews/FieldChooserDlg.h"

#include "app/MainFrame.h"
#include "app/VormlinkApp.h"
#include "controls/FlatHeaderCtrl.h"
#include "controls/ListCtrlEx.h"
#include "controls/ColorRef.h"
#include "core/iface/MicexCodes.h"
#include "controls/ListModel.h"
#include "controls/WindowPlacement.h"
#include "platform/Profile.h"
#include "resources/ResourceImages.h"
#include "session/RequestSocket.h"
#include "tablemodel/Columns.h"
#include "tablemodel/TableBase.h"
#include "tableviews/ChildFrame.h"
#include "tableviews/MteView.h"
#include "tableviews/TableListModel.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QHeaderView>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString kSection = QStringLiteral("Dialogs\\FieldChooserDlg");
const QString kCaption = QStringLiteral("Field Chooser");

// The result can be null, so callers in this file test it before use.
CVormlinkApp* App()
{
    return CVormlinkApp::Instance();
}

// The mean of two colours of the palette, component by component.
QColor BlendSysColors(const QPalette& palette, QPalette::ColorGroup firstGroup, QPalette::ColorRole first,
                      QPalette::ColorRole second)
{
    // The colour group applies to the first colour; the second is taken from the active group.
    // Halves are cut off: components 0 and 255 give 127.
    const QColor a = palette.color(firstGroup, first);
    const QColor b = palette.color(QPalette::Active, second);
    return QColor((a.red() + b.red()) / 2, (a.green() + b.green()) / 2, (a.blue() + b.blue()) / 2);
}

// The caption cell of a field says how it comes: blue when received, a
// faint grey when not; the program's own columns in the text colour, the
// always-received ones orange and the key red.
LVCellColors CaptionColours(const BASEFIELD& f, const QPalette& palette, bool orderbook, bool aggregated)
{
    // The tests below run from weakest to strongest and each overwrites the one before. A received
    // field that is also a key goes from blue to red, and an own field that is always loaded ends
    // up orange.
    LVCellColors colours;
    colours.crText = f.loaded ? RgbRef(0, 0, 0xFF)
                              : RefFromColor(BlendSysColors(palette, QPalette::Disabled, QPalette::Text, QPalette::Base));
    if (f.own)
        colours.crText = RefFromColor(palette.color(QPalette::Active, QPalette::Text));
    if (f.alwaysLoaded)
        colours.crText = RgbRef(0xFF, 0xA0, 0);
    if (f.key)
        colours.crText = RgbRef(0xFF, 0, 0);
    // The automatic background stands unless the order book branch below replaces it, so in other
    // tables the text colour alone marks a field.
    colours.crBack = ColorAutomatic;
    if (orderbook) {
        // The fields that differ between plain and aggregated books stand out.
        const int32_t id = f.FieldId();
        // These ids are highlighted while the book is plain, those on the next line while it is
        // aggregated. With aggregated set, 39 gets the pale yellow and 1673 keeps the automatic
        // background.
        const bool plainOnly = id == 1673 || id == 1674 || id == 1675;
        const bool aggregatedOnly = id == 39 || id == 49 || id == 50;
        if ((plainOnly && !aggregated) || (aggregatedOnly && aggregated))
            colours.crBack = RgbRef(0xFF, 0xFF, 0xC0);
    }
    return colours;
}

} // namespace

CFieldChooserDlg::CFieldChooserDlg(QWidget* parent) : QDialog(parent, Qt::Tool)
{
    setObjectName(QStringLiteral("dlg255"));
    setWindowTitle(kCaption);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    m_pWindows = new QComboBox(this);
    m_pWindows->setObjectName(QStringLiteral("ctl1469"));
    layout->addWidget(m_pWindows);
    m_pList = new CListCtrlEx(this);
    m_pList->setObjectName(QStringLiteral("ctl1462"));
    // UpdateRow colours the ColName cell alone, which needs colours per cell instead of per row.
    m_pList->m_bPerCellColors = true;
    m_pList->SetGridLines(true);
    m_pList->m_bDraggableGridlines = true;
    layout->addWidget(m_pList, 1);
    struct Column {
        const char* heading;
        const char* tip;
        int width;
        int format;
    };
    // Wide enough for their headings; the user's widths come from the profile.
    const Column columns[] = {{"Visible", "Visible", 24, 0},       {"Sort", "Sort Order", 64, 0},
                              {"Name", "Field Name", 110, 0},      {"Position", "Position in header", 56, 1},
                              {"Width", "Column Width", 48, 1},    {"+/-", "Will be added (+) or removed (-)", 30, 0}};
    for (int i = 0; i < int(std::size(columns)); ++i)
        m_pList->InsertColumn(i, QString::fromLatin1(columns[i].heading), QString::fromLatin1(columns[i].tip),
                              columns[i].format, columns[i].width, i);
    m_pList->LoadColumns(kSection);
    // Both objects are watched because Qt sends key presses to the list itself but mouse events to
    // its viewport.
    m_pList->installEventFilter(this);
    m_pList->viewport()->installEventFilter(this);
    // While a field is dragged over the first or last visible row the list
    // scrolls a row every 100 ms.
    m_pScrollUp = new QTimer(this);
    m_pScrollUp->setInterval(100);
    connect(m_pScrollUp, &QTimer::timeout, this, [this] {
        m_pList->verticalScrollBar()->setValue(m_pList->verticalScrollBar()->value() - 1);
    });
    m_pScrollDown = new QTimer(this);
    m_pScrollDown->setInterval(100);
    connect(m_pScrollDown, &QTimer::timeout, this, [this] {
        m_pList->verticalScrollBar()->setValue(m_pList->verticalScrollBar()->value() + 1);
    });
    // activated is emitted for a choice by the user and not for setCurrentIndex, so
    // FillWindowCombo can set the current entry without coming back here.
    connect(m_pWindows, &QComboBox::activated, this, [this](int index) {
        // The combo holds the view as a plain number. It is compared with the views of the present
        // child frames before anything is called on it, so an address that no frame holds any more
        // matches nothing.
        auto* view = reinterpret_cast<CMteView*>(m_pWindows->itemData(index).value<quintptr>());
        for (CChildFrameBase* frame : ChildFrames()) {
            auto* table = dynamic_cast<CChildFrame*>(frame);
            if (table && table->View() == view) {
                table->SetShownFlag(true);
                table->show();
                if (CVormlinkApp* app = App(); app && app->MainFrame())
                    app->MainFrame()->MdiArea()->setActiveSubWindow(table);
                SetView(view);
                return;
            }
        }
    });
    m_pList->ListModel()->SetImageList(LoadResImageStrip(5008, 15));

    const CProfile* profile = AppProfile();
    // SortList is read first; if it is missing, the value of SortByPos serves as its default, and
    // 1 if that is missing too. The destructor writes SortList, so from then on the second key no
    // longer decides.
    m_nListOrder = profile ? profile->GetProfileInt(kSection, QStringLiteral("SortList"),
                                                    profile->GetProfileInt(kSection, QStringLiteral("SortByPos"), 1))
                           : 1;
    // A stored number outside 0 to 2 names no order and falls back to the order by position.
    if (m_nListOrder < 0 || m_nListOrder > 2)
        m_nListOrder = OrderByPosition;
    m_nOpacity = App() ? App()->m_settings.fieldChooserOpacity : 100;
    SetWindowOpacity(this, m_nOpacity);
    if (!RestoreWindowPlacement(kSection, this)) {
        move(200, 150);
        resize(250, 300);
    }
    // Enforces the smallest size after a restore as well: a saved 200 by 500 opens as 250 by 500.
    resize(std::max(width(), 250), std::max(height(), 300));
}

CFieldChooserDlg::~CFieldChooserDlg()
{
    // The drop marker and the drag image are created without a parent, so Qt would not delete them
    // with the dialog. Ending the drag also gives back the mouse grab while the list still exists.
    EndFieldDrag();
    if (CProfile* profile = AppProfile()) {
        profile->WriteProfileInt(kSection, QStringLiteral("SortList"), m_nListOrder);
        SaveWindowPlacement(kSection, this);
        for (int c = 0; c < m_pList->model()->columnCount(); ++c)
            profile->WriteProfileInt(kSection + QStringLiteral("\\Columns"), QStringLiteral("Width%1").arg(c),
                                     m_pList->columnWidth(c));
    }
}

// Null means that no table is bound. The methods that change the table check this first and then
// do nothing.
CTableBase* CFieldChooserDlg::Table() const
{
    return m_pView ? m_pView->Replica() : nullptr;
}

void CFieldChooserDlg::SetView(CMteView* view)
{
    // An open editor remembers a row number of the old list, which would mean another field after
    // the refill, so its text is dropped.
    CommitEditor(false);
    // This must come before m_pView changes: EndFieldDrag finds the header through m_pView and has
    // to clear the divider in the old view's header.
    if (m_bDragging)
        EndFieldDrag();
    // A view without a table counts as no view, so the dialog goes back to its empty state with
    // the plain caption.
    if (!view || !view->Replica()) {
        m_pView = nullptr;
        setWindowTitle(kCaption);
        m_pList->DeleteAllItems();
        m_pWindows->clear();
        return;
    }
    // The view is set before the calls below because FillWindowCombo and Fill both read it.
    m_pView = view;
    FillWindowCombo();
    if (CRequestSocket* s = view->Slot()) {
        const QString title = QStringLiteral("%1: %2").arg(s->GetCaption(), kCaption);
        if (windowTitle() != title)
            setWindowTitle(title);
    }
    Fill(true);
}

void CFieldChooserDlg::FillWindowCombo()
{
    m_pWindows->clear();
    if (!m_pView)
        return;
    for (CChildFrameBase* frame : ChildFrames()) {
        auto* table = dynamic_cast<CChildFrame*>(frame);
        // Lists the windows that share the bound view's slot index and have a table; the rest
        // could not be bound by SetView or belong to another slot.
        if (!table || table->SlotIndex() != m_pView->SlotIndex() || !table->View() || !table->View()->Replica())
            continue;
        QString text = table->View()->Replica()->GetTableCaption();
        // Several order books could carry the same caption, so the security's name is added in
        // brackets, unless the caption already has a bracket.
        if (table->WindowKind() == QLatin1String("ORDERBOOK") && !text.contains(u'('))
            text += QStringLiteral(" (%1)").arg(table->SecurityDisplayName());
        m_pWindows->addItem(text, QVariant::fromValue(quintptr(table->View())));
        if (table->View() == m_pView)
            m_pWindows->setCurrentIndex(m_pWindows->count() - 1);
    }
}

// Translates a row into an index of the table's m_fields. The two differ as soon as the list is
// sorted; -1 stands for a row without data.
int CFieldChooserDlg::FieldOfRow(int row) const
{
    const QVariant data = m_pList->GetItemData(row);
    return data.isValid() ? data.toInt() : -1;
}

// The reverse of FieldOfRow, found by walking the rows. Callers use it after Fill, since a changed
// header can move a field to another row.
int CFieldChooserDlg::RowOfField(int field) const
{
    for (int r = 0; r < m_pList->GetItemCount(); ++r)
        if (FieldOfRow(r) == field)
            return r;
    return -1;
}

void CFieldChooserDlg::SetListOrder(int order)
{
    m_nListOrder = std::clamp(order, 0, 2);
    Fill(true);
}

// Works out the field order first, then writes it into the rows. With rebuild false and an
// unchanged count the rows are reused and get new contents in place; otherwise they are all
// removed and inserted again.
void CFieldChooserDlg::Fill(bool rebuild)
{
    CTableBase* table = Table();
    if (!table) {
        m_pList->DeleteAllItems();
        return;
    }
    std::vector<int> fields;
    const CTableListModel* model = m_pView->Model();
    if (m_nListOrder == OrderByPosition) {
        // Shown columns by their place in the header, then the hidden fields.
        std::vector<std::pair<int, int>> shown;
        // HeaderColumnOrder is the place on screen and HeaderColumnKey the field index; h itself
        // is neither. Sorting the pairs by place gives the visible order: keys 5, 7, 9 at places
        // 2, 0, 1 come out as 7, 9, 5.
        for (int h = 0; h < model->HeaderColumnCount(); ++h)
            shown.emplace_back(model->HeaderColumnOrder(h), model->HeaderColumnKey(h));
        std::sort(shown.begin(), shown.end());
        for (const auto& [order, key] : shown)
            fields.push_back(key);
        // Hidden fields follow in index order. With six fields and a header showing 4 and then 2,
        // the list reads 4, 2, 0, 1, 3, 5.
        for (int f = 0; f < table->m_fields.GetCount(); ++f)
            if (std::find(fields.begin(), fields.end(), f) == fields.end())
                fields.push_back(f);
    } else {
        for (int f = 0; f < table->m_fields.GetCount(); ++f)
            fields.push_back(f);
        // For OrderUnsorted the index order from the loop above stands. The stable sort keeps
        // fields with equal captions in that order too.
        if (m_nListOrder == OrderByName)
            std::stable_sort(fields.begin(), fields.end(), [table](int a, int b) {
                return table->m_fields[size_t(a)].caption.compare(table->m_fields[size_t(b)].caption, Qt::CaseInsensitive) < 0;
            });
    }
    // Read before the rows may be deleted, which would lose it. It is a row number and not a
    // field, so callers that want to follow a moved field select its new row themselves through
    // RowOfField.
    const int selected = m_pList->currentIndex().row();
    if (rebuild || m_pList->GetItemCount() != int(fields.size())) {
        m_pList->DeleteAllItems();
        for (int i = 0; i < int(fields.size()); ++i)
            m_pList->InsertItem(i, QString());
    }
    for (int i = 0; i < int(fields.size()); ++i) {
        // The field index goes in first because UpdateRow asks FieldOfRow which field the row
        // stands for.
        m_pList->SetItemData(i, fields[size_t(i)]);
        UpdateRow(i);
    }
    if (selected >= 0 && selected < m_pList->GetItemCount())
        m_pList->selectRow(selected);
}

// Rewrites all cells of a row from the field and the header model. A row whose field cannot be
// found is left as it is.
void CFieldChooserDlg::UpdateRow(int row)
{
    CTableBase* table = Table();
    const int index = FieldOfRow(row);
    const BASEFIELD* f = table ? table->m_fields.At(index) : nullptr;
    if (!f)
        return;
    const CTableListModel* model = m_pView->Model();
    // This is the column's index in the model, not its place on screen; -1 means the field is
    // hidden, and its position, width and sort cells are then empty.
    int header = -1;
    for (int h = 0; h < model->HeaderColumnCount(); ++h)
        if (model->HeaderColumnKey(h) == index)
            header = h;
    m_pList->model()->setData(m_pList->model()->index(row, ColVisible), VisibleImage(*f, header >= 0), Qt::DecorationRole);
    QString sort;
    // m_nSortColumn is a header index as well, so a hidden field can show no sort direction. The
    // sign of m_nSortDir gives the direction and 0 means unsorted.
    if (header >= 0 && table->m_nSortDir != 0 && table->m_nSortColumn == header)
        sort = table->m_nSortDir > 0 ? QStringLiteral("Ascending") : QStringLiteral("Descending");
    m_pList->SetItemText(row, ColSort, sort);
    m_pList->SetItemText(row, ColName, f->caption.isEmpty() ? f->fieldName : f->caption);
    m_pList->SetCellColors(row, ColName,
                           CaptionColours(*f, m_pList->palette(), m_pView->TableCode() == TableCode::ORDERBOOK, table->Extended2 != 0));
    m_pList->SetItemText(row, ColPosition, header >= 0 ? QString::number(model->HeaderColumnOrder(header)) : QString());
    // A shown column with a width of 0 or less is listed as 40.
    int width = header >= 0 ? model->HeaderColumnWidth(header) : 0;
    m_pList->SetItemText(row, ColWidth, header >= 0 ? QString::number(width > 0 ? width : 40) : QString());
    // "+": requested and not received yet; "-": received and no longer requested.
    QString requested;
    if (f->loadable && !f->loaded)
        requested = QStringLiteral("+");
    else if (f->loaded && !f->loadable && !f->alwaysLoaded && !f->key)
        requested = QStringLiteral("-");
    m_pList->SetItemText(row, ColRequested, requested);
}

// A special field has its own two pictures, which do not depend on whether it is shown. For the
// others the picture combines both facts: received and shown gives 1, received and hidden 0,
// neither received nor shown 7.
int CFieldChooserDlg::VisibleImage(const BASEFIELD& field, bool shown)
{
    // Indexes into bitmap 5008.
    const bool flagged = field.key || field.loaded || field.alwaysLoaded || field.own;
    if (IsSpecial(field.id))
        return flagged ? 9 : 4;
    if (flagged)
        return shown ? 1 : 0;
    return shown ? 8 : 7;
}

// Handles a click on the picture in the Visible column and returns true when it used the event.
// With false the event goes on, to arm a drag, open an editor or select in the usual way.
bool CFieldChooserDlg::OnVisibleImage(QMouseEvent* mouse)
{
    if (mouse->button() != Qt::LeftButton || !Table())
        return false;
    const QPoint p = mouse->position().toPoint();
    const QModelIndex index = m_pList->indexAt(p);
    if (!index.isValid() || index.column() != ColVisible)
        return false;
    // The picture starts 2 pixels into the cell; the hit zone is 12 pixels from there.
    const int offset = p.x() - (m_pList->visualRect(index).left() + 2);
    // Both ends count: for a cell starting at x = 0 the clicks from 2 to 14 toggle the field.
    if (offset < 0 || offset > 12)
        return false;
    // A click on a row that is already selected keeps the whole selection, so one click can toggle
    // several fields. A click on any other row selects that row alone first.
    if (!m_pList->selectionModel()->isRowSelected(index.row(), QModelIndex())) {
        m_pList->clearSelection();
        m_pList->selectRow(index.row());
    }
    m_pList->setCurrentIndex(index);
    ShowHideSelected();
    return true;
}

// The selection model promises no order, so the rows are sorted to let callers work from top to
// bottom.
QList<int> CFieldChooserDlg::SelectedRows() const
{
    QList<int> rows;
    for (const QModelIndex& i : m_pList->selectionModel()->selectedRows())
        rows << i.row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Walks the selection downwards, hiding shown fields until it meets a hidden one, which it shows
// before stopping. With rows 2 and 7 shown and 5 hidden, 2 is hidden, 5 is shown and 7 is left
// alone. Special fields are skipped.
void CFieldChooserDlg::ShowHideSelected()
{
    CTableBase* table = Table();
    if (!table)
        return;
    const CTableListModel* model = m_pView->Model();
    for (int row : SelectedRows()) {
        const int index = FieldOfRow(row);
        const BASEFIELD* f = table->m_fields.At(index);
        if (!f || IsSpecial(f->id))
            continue;
        // Looked up again for each row, because a HideColumn earlier in this walk has changed the
        // header.
        int header = -1;
        for (int h = 0; h < model->HeaderColumnCount(); ++h)
            if (model->HeaderColumnKey(h) == index)
                header = h;
        if (header >= 0) {
            table->HideColumn(header);
            continue;
        }
        // A hidden field is shown after the nearest shown field above it in the list.
        int position = 0;
        for (int above = row - 1; above >= 0; --above) {
            const int other = FieldOfRow(above);
            int otherHeader = -1;
            for (int h = 0; h < model->HeaderColumnCount(); ++h)
                if (model->HeaderColumnKey(h) == other)
                    otherHeader = h;
            if (otherHeader >= 0) {
                position = model->HeaderColumnOrder(otherHeader) + 1;
                break;
            }
        }
        table->ShowColumn(index, position);
        // When the list is ordered by position the new column moves the field to another row, so
        // the list is refilled before its row is looked up and selected.
        Fill(false);
        const int shownRow = RowOfField(index);
        if (shownRow >= 0) {
            m_pList->clearSelection();
            m_pList->selectRow(shownRow);
            m_pList->scrollTo(m_pList->model()->index(shownRow, 0));
        }
        // The selection was replaced: the walk ends here.
        break;
    }
    Fill(false);
}

// Changes the request flag of the selected fields, not their visibility. Special, key, own and
// always-loaded fields are passed over.
void CFieldChooserDlg::SetLoadableSelected(bool requested)
{
    CTableBase* table = Table();
    if (!table)
        return;
    for (int row : SelectedRows()) {
        BASEFIELD* f = table->m_fields.At(FieldOfRow(row));
        if (!f || IsSpecial(f->id) || f->alwaysLoaded || f->key || f->own)
            continue;
        f->loadable = requested ? 1 : 0;
    }
    // Called once after the loop, so that the field list is built from all the changed flags
    // together.
    table->BuildFieldList();
    Fill(false);
}

// Needs exactly one selected row. A hidden field matches no header column, so the sort then stays
// as it is.
void CFieldChooserDlg::SortSelected(int direction)
{
    CTableBase* table = Table();
    const QList<int> rows = SelectedRows();
    if (!table || rows.size() != 1)
        return;
    const int index = FieldOfRow(rows.first());
    const CTableListModel* model = m_pView->Model();
    for (int h = 0; h < model->HeaderColumnCount(); ++h) {
        if (model->HeaderColumnKey(h) != index)
            continue;
        // Asking for the sort that is already in force does not call SetSort again.
        if (!(table->m_nSortColumn == h && table->m_nSortDir == direction))
            table->SetSort(h, direction);
        break;
    }
    Fill(false);
}

void CFieldChooserDlg::SetUnsorted()
{
    if (CTableBase* table = Table(); table && table->m_nSortDir != 0)
        table->SetSort(-1, 0);
    Fill(false);
}

// Moves a field's column to the given place. A hidden field is shown first, at place 0, because it
// has no header column to move until then.
void CFieldChooserDlg::SetFieldPosition(int row, int position)
{
    CTableBase* table = Table();
    const int index = FieldOfRow(row);
    if (!table || !table->m_fields.At(index) || IsSpecial(table->m_fields.At(index)->id))
        return;
    CTableListModel* model = m_pView->Model();
    int header = -1;
    for (int h = 0; h < model->HeaderColumnCount(); ++h)
        if (model->HeaderColumnKey(h) == index)
            header = h;
    if (header < 0) {
        table->ShowColumn(index, 0);
        // ShowColumn has changed the header, so the index is searched again; if the field is still
        // not there, nothing is moved.
        for (int h = 0; h < model->HeaderColumnCount(); ++h)
            if (model->HeaderColumnKey(h) == index)
                header = h;
    }
    if (header < 0)
        return;
    // The limit is taken after the field was shown, so the count includes it. With 5 columns a
    // typed 9 becomes 4 and -3 becomes 0. The count is at least 1 here, which keeps the clamp
    // range valid.
    const int order = std::clamp(position, 0, model->HeaderColumnCount() - 1);
    model->SetHeaderColumnOrder(header, order);
    // The place is stored in the field as well as in the header model, so that both hold the same
    // value.
    table->m_fields[size_t(index)].order = order;
    Fill(m_nListOrder == OrderByName);
    if (const int r = RowOfField(index); r >= 0)
        m_pList->selectRow(r);
}

// Limits the width to 0 to 255, so a typed 300 becomes 255. The field keeps the width even when it
// is hidden and has no header column to resize.
void CFieldChooserDlg::SetFieldWidth(int row, int width)
{
    CTableBase* table = Table();
    const int index = FieldOfRow(row);
    if (!table || !table->m_fields.At(index))
        return;
    const int clamped = std::clamp(width, 0, 255);
    CTableListModel* model = m_pView->Model();
    for (int h = 0; h < model->HeaderColumnCount(); ++h)
        if (model->HeaderColumnKey(h) == index)
            model->SetHeaderColumnWidth(h, clamped);
    table->m_fields[size_t(index)].width = clamped;
    Fill(false);
}

// Opacity is a percentage kept between 10 and 100; the lower limit stops the window from vanishing
// altogether. From 95, a step of 10 gives 100. The value goes to the settings, which the
// constructor reads, and to the profile at once.
void CFieldChooserDlg::ChangeOpacity(int step)
{
    m_nOpacity = std::clamp(m_nOpacity + step, 10, 100);
    SetWindowOpacity(this, m_nOpacity);
    if (CVormlinkApp* app = App())
        app->m_settings.fieldChooserOpacity = m_nOpacity;
    if (CProfile* profile = AppProfile())
        profile->WriteProfileInt(QStringLiteral("Initialization"), QStringLiteral("FieldChooserOpacity"), m_nOpacity);
}

// Places a line edit over a Position or Width cell; other columns have no editor. An editor that
// is still open is closed first and its text dropped.
void CFieldChooserDlg::OpenEditor(int row, int column)
{
    CommitEditor(false);
    if (column != ColPosition && column != ColWidth)
        return;
    // CommitEditor runs later from an event, so the cell is remembered here.
    m_nEditRow = row;
    m_nEditColumn = column;
    // As a child of the viewport the editor shares the coordinates that visualRect returns.
    m_pEditor = new QLineEdit(m_pList->viewport());
    m_pEditor->setObjectName(QStringLiteral("ctl222"));
    m_pEditor->setAlignment(Qt::AlignRight);
    // Keeps out anything but digits and a sign. Negative numbers may be typed, since
    // SetFieldPosition and SetFieldWidth clamp them to 0.
    m_pEditor->setValidator(new QIntValidator(-99999, 99999, m_pEditor));
    m_pEditor->setText(m_pList->GetItemText(row, column));
    m_pEditor->setGeometry(m_pList->visualRect(m_pList->model()->index(row, column)));
    m_pEditor->selectAll();
    m_pEditor->installEventFilter(this);
    m_pEditor->show();
    m_pEditor->setFocus();
}

// Closes the editor and, if asked, applies its number. It does nothing when no editor is open, so
// a repeated call does no harm.
void CFieldChooserDlg::CommitEditor(bool commit)
{
    if (!m_pEditor)
        return;
    QLineEdit* editor = m_pEditor;
    // Cleared before any other work: moving the focus to the list below makes the editor lose
    // focus, and eventFilter must no longer recognise it or the value would be committed twice.
    m_pEditor = nullptr;
    if (commit && Table()) {
        bool ok = false;
        const int value = editor->text().toInt(&ok);
        // An empty text or a lone minus sign does not convert, and the field then keeps its value.
        if (ok) {
            if (m_nEditColumn == ColPosition)
                SetFieldPosition(m_nEditRow, value);
            else
                SetFieldWidth(m_nEditRow, value);
        }
    }
    // The call can come from the editor's own key event, so the widget has to outlive that event
    // and is deleted later.
    editor->deleteLater();
    m_pList->setFocus();
}

// Returns true when the key is used up and false when the list should handle it itself.
bool CFieldChooserDlg::HandleKey(QKeyEvent* event)
{
    // While the screen is locked all keys are swallowed except Pause, which is passed on.
    if (InputLockedForChooser())
        return event->key() != Qt::Key_Pause;
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    switch (event->key()) {
    case Qt::Key_Space:
        ShowHideSelected();
        return true;
    case Qt::Key_Insert:
        SetLoadableSelected(true);
        return true;
    case Qt::Key_Delete:
        SetLoadableSelected(false);
        return true;
    case Qt::Key_A:
        if (!ctrl)
            return false;
        m_pList->selectAll();
        return true;
    case Qt::Key_Asterisk:
        SetUnsorted();
        return true;
    case Qt::Key_Plus:
        // The plus and minus keys do two jobs: with Ctrl they change the opacity in steps of 10,
        // without it they sort by the selected field.
        if (ctrl)
            ChangeOpacity(10);
        else
            SortSelected(1);
        return true;
    case Qt::Key_Minus:
        if (ctrl)
            ChangeOpacity(-10);
        else
            SortSelected(-1);
        return true;
    default:
        return false;
    }
}

bool CFieldChooserDlg::InputLockedForChooser()
{
    const CVormlinkApp* app = App();
    return app && app->IsScreenLocked();
}

// Receives the events of the editor, the list and its viewport. True stops the event here; a break
// leads on to the base class, and so to the widget's normal handling.
bool CFieldChooserDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_pEditor && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Tab would otherwise move the focus, and Escape would reach the dialog and close it
        // instead of the editor.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Tab) {
            CommitEditor(true);
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            CommitEditor(false);
            return true;
        }
        return false;
    }
    if (watched == m_pEditor && event->type() == QEvent::FocusOut) {
        // Queued so that the focus change is finished before CommitEditor sets the focus itself.
        // Leaving the editor this way keeps the typed value, as Enter does.
        QMetaObject::invokeMethod(this, [this] { CommitEditor(true); }, Qt::QueuedConnection);
        return false;
    }
    if (watched == m_pList && event->type() == QEvent::KeyPress)
        return HandleKey(static_cast<QKeyEvent*>(event));
    if (watched == m_pList->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // The picture is tested before a drag is armed, so a press on it toggles the field and
            // cannot start a drag.
            if (OnVisibleImage(mouse))
                return true;
            // The press is just noted and goes on to the list, so ordinary selection still works.
            // The drag begins in the move branch below.
            m_bDragArmed = mouse->button() == Qt::LeftButton && m_pList->indexAt(mouse->position().toPoint()).isValid();
            m_ptDragStart = mouse->position().toPoint();
            break;
        }
        case QEvent::MouseMove: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (m_bDragging && !(mouse->buttons() & Qt::LeftButton)) {
                // The button went up where no release reached us: the drag ends without a drop.
                EndFieldDrag();
                return true;
            }
            if (m_bDragging) {
                MoveFieldDrag(mouse->globalPosition().toPoint());
                return true;
            }
            // Small movements do not count as a drag. With a start distance of 10, a move of 6
            // right and 3 down makes 9 and is ignored; one more pixel starts the drag.
            if (!m_bDragArmed || !(mouse->buttons() & Qt::LeftButton)
                || (mouse->position().toPoint() - m_ptDragStart).manhattanLength() < QApplication::startDragDistance())
                break;
            // Disarmed before the attempt, so a drag that cannot begin is not tried again until
            // the next press. The row comes from the press point, because the pointer may already
            // be over another one.
            m_bDragArmed = false;
            const QModelIndex index = m_pList->indexAt(m_ptDragStart);
            if (index.isValid() && BeginFieldDrag(index.row())) {
                MoveFieldDrag(mouse->globalPosition().toPoint());
                return true;
            }
            break;
        }
        case QEvent::MouseButtonRelease: {
            m_bDragArmed = false;
            if (!m_bDragging)
                break;
            DropField(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
            return true;
        }
        default:
            break;
        }
    }
    if (watched == m_pList->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Qt reports the second press of a fast pair as a double click and not as a press, so the
        // picture is tested here too and both clicks toggle.
        if (OnVisibleImage(mouse))
            return true;
        const QModelIndex index = m_pList->indexAt(mouse->position().toPoint());
        if (index.isValid() && (index.column() == ColPosition || index.column() == ColWidth)) {
            m_pList->selectRow(index.row());
            OpenEditor(index.row(), index.column());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Builds the menu anew each time, so that its enabled entries fit the present selection and table.
void CFieldChooserDlg::contextMenuEvent(QContextMenuEvent* event)
{
    const bool bound = Table() != nullptr;
    const int selected = int(SelectedRows().size());
    QMenu menu(this);
    // The part of the text after the tab is shown as a shortcut but binds no key; the keys
    // themselves are handled in HandleKey.
    auto add = [&](const QString& text, bool enabled, auto&& action) {
        QAction* a = menu.addAction(text);
        a->setEnabled(enabled);
        connect(a, &QAction::triggered, this, action);
        return a;
    };
    add(QStringLiteral("Show/Hide\tSpace"), bound && selected > 0, [this] { ShowHideSelected(); });
    add(QStringLiteral("Add to loadable\tInsert"), bound && selected > 0, [this] { SetLoadableSelected(true); });
    add(QStringLiteral("Remove from loadable\tDelete"), bound && selected > 0, [this] { SetLoadableSelected(false); });
    menu.addSeparator();
    add(QStringLiteral("Sort Ascending\t+"), bound && selected == 1, [this] { SortSelected(1); });
    add(QStringLiteral("Sort Descending\t-"), bound && selected == 1, [this] { SortSelected(-1); });
    // The test of bound comes first and keeps Table() from being dereferenced when it is null.
    add(QStringLiteral("Set Unsorted\t*"), bound && Table()->m_nSortDir != 0, [this] { SetUnsorted(); });
    QMenu* order = menu.addMenu(QStringLiteral("Sort fields list"));
    const std::pair<const char*, int> orders[] = {{"By position in table", OrderByPosition}, {"By field name", OrderByName},
                                                  {"Unsorted", OrderUnsorted}};
    for (const auto& [text, value] : orders) {
        QAction* a = order->addAction(QString::fromLatin1(text));
        a->setCheckable(true);
        a->setChecked(m_nListOrder == value);
        // A structured binding is captured through a copy: clang 14 (the
        // fuzz build's compiler) captures no bindings.
        connect(a, &QAction::triggered, this, [this, listOrder = value] { SetListOrder(listOrder); });
    }
    menu.exec(event->globalPos());
}

void CFieldChooserDlg::closeEvent(QCloseEvent* event)
{
    // Closing only hides it: the main window keeps it for its whole life.
    hide();
    event->ignore();
}

// --- Dragging a field into the table's header -------------------------------------------------------

CFVDropWnd::CFVDropWnd(const QColor& colour)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus
                           | Qt::WindowTransparentForInput),
      m_colour(colour)
{
    setObjectName(QStringLiteral("fvDropWnd"));
    // The marker appears in the middle of a drag and must not take the focus; together with the
    // input flags above this leaves the pointer and keyboard to the list.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_DeleteOnClose);
    setEnabled(false);
}

// Cuts the window down to two arrows that point at each other from the ends of the row edge. At
// width 200 their tips lie at x = 5 and x = 195, both at y = 5. Below 11 pixels two arrows do not
// fit and the call fails. It can be called again to change the width.
bool CFVDropWnd::Create(int width)
{
    if (width < 11)
        return false;
    resize(width, 11);
    const QPolygon left({QPoint(0, 10), QPoint(5, 5), QPoint(0, 0)});
    const QPolygon right({QPoint(width, 0), QPoint(width - 5, 5), QPoint(width, 10)});
    setMask(QRegion(left).united(QRegion(right)));
    return true;
}

void CFVDropWnd::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The whole rectangle is painted; the mask set in Create leaves just the arrows visible.
    painter.fillRect(QRect(0, 0, width(), 11), m_colour);
}

// Null when no view is bound or its list is of another class, so callers test the result.
CFlatHeaderCtrl* CFieldChooserDlg::Header() const
{
    auto* list = m_pView ? qobject_cast<CListCtrlEx*>(m_pView->List()) : nullptr;
    return list ? list->GetFlatHeader() : nullptr;
}

// Gives the index in the header model, or -1 for a hidden field. The place on screen has to be
// asked for separately through HeaderColumnOrder.
int CFieldChooserDlg::HeaderColumnOfField(int field) const
{
    if (!m_pView)
        return -1;
    const CTableListModel* model = m_pView->Model();
    for (int h = 0; h < model->HeaderColumnCount(); ++h)
        if (model->HeaderColumnKey(h) == field)
            return h;
    return -1;
}

int CFieldChooserDlg::FixedColumns() const
{
    // The mark column and its kin lead the header and stay where they are.
    if (!m_pView)
        return 0;
    // The result is the first place a dragged column may take: 1 as soon as a special field is
    // found in the header, otherwise 0.
    const CTableListModel* model = m_pView->Model();
    for (int h = 0; h < model->HeaderColumnCount(); ++h)
        if (const BASEFIELD* f = model->FieldAt(h); f && IsSpecial(f->id))
            return 1;
    return 0;
}

// Starts the drag of the field in this row and returns false if there is no such field or no
// header to drop it on. Special fields can be picked up, but DropField leaves them where they are.
bool CFieldChooserDlg::BeginFieldDrag(int row)
{
    DestroyDragImage();
    CTableBase* table = Table();
    CFlatHeaderCtrl* header = Header();
    const int field = FieldOfRow(row);
    const BASEFIELD* f = table ? table->m_fields.At(field) : nullptr;
    if (!f || !header)
        return false;
    m_bDragging = true;
    m_nDragField = field;
    // The field's caption follows the pointer as a header item would look.
    FlatHeaderItem record;
    // The caption is cut at 159 characters, and the image is as wide as the text plus the header's
    // spacing on both sides.
    record.text = (f->caption.isEmpty() ? f->fieldName : f->caption).left(159) + QLatin1Char(' ');
    const QFontMetrics metrics(m_pList->font());
    const QSize size(metrics.horizontalAdvance(record.text) + 2 * header->Spacing(), header->height());
    record.width = size.width();
    auto* image = new CFHDragWnd;
    image->setObjectName(QStringLiteral("fieldDragImage"));
    image->Create(QRect(mapToGlobal(QPoint(0, 0)), size), header, -1, record);
    m_pDragImage = image;
    // The list's area in screen coordinates, measured once here; MoveFieldDrag and DropField
    // compare the pointer with it.
    m_rcList = QRect(m_pList->mapToGlobal(QPoint(0, 0)), m_pList->size());
    // -1 means that no divider of the header has been picked yet.
    m_nHeaderDrop = -1;
    // With the mouse grabbed, moves and the release reach the viewport, and so eventFilter, even
    // when the pointer is over the table's window.
    m_pList->viewport()->grabMouse();
    return true;
}

// Updates the feedback for a new pointer position: the scroll timers, then the row marker or the
// header divider, then the image.
void CFieldChooserDlg::MoveFieldDrag(const QPoint& globalPoint)
{
    if (!m_bDragging)
        return;
    QWidget* viewport = m_pList->viewport();
    const int row = m_pList->rowAt(viewport->mapFromGlobal(globalPoint).y());
    const int top = m_pList->rowAt(0);
    const int bottom = m_pList->rowAt(viewport->height() - 1);
    // Scrolling runs just while there is something to scroll to. With rows 4 to 12 of 20 visible,
    // row 4 scrolls up and row 12 down; row 0 at the top does not scroll. If the rows do not fill
    // the viewport, bottom is -1 and matches no row.
    if (row >= 0 && row == top && row > 0)
        m_pScrollUp->start();
    else
        m_pScrollUp->stop();
    if (row >= 0 && row == bottom && row < m_pList->GetItemCount() - 1)
        m_pScrollDown->start();
    else
        m_pScrollDown->stop();
    CFlatHeaderCtrl* header = Header();
    if (m_rcList.contains(globalPoint)) {
        // The edge between two rows stands for a place in the header just when the rows are
        // ordered by position, so in the other orders no marker is shown.
        if (m_nListOrder == OrderByPosition)
            ShowDropMarker(globalPoint);
        else
            delete m_pDropMarker.data();
        if (header)
            header->SetHotDivider(-1);
    } else {
        delete m_pDropMarker.data();
        // The divider nearest to hand is both highlighted and remembered; DropField later uses
        // this number as the target.
        m_nHeaderDrop = header ? header->SetHotDividerAt(globalPoint) : -1;
    }
    if (m_pDragImage) {
        // Set 8 pixels off in both directions so that the image does not cover the spot under the
        // pointer.
        m_pDragImage->move(globalPoint + QPoint(8, 8));
        m_pDragImage->raise();
    }
}

// Puts the marker on the upper edge of the row under the pointer, or under the last row when the
// pointer is below it.
void CFieldChooserDlg::ShowDropMarker(const QPoint& globalPoint)
{
    QWidget* viewport = m_pList->viewport();
    const int y = viewport->mapFromGlobal(globalPoint).y();
    const int row = m_pList->rowAt(y);
    int edge;
    if (row >= 0) {
        edge = m_pList->rowViewportPosition(row);
    } else {
        // Below the last row the marker lies under it.
        const int last = m_pList->GetItemCount() - 1;
        const int lastBottom = last >= 0 ? m_pList->rowViewportPosition(last) + m_pList->rowHeight(last) : -1;
        // No row is found above the first row either, so the height is compared with the lower end
        // of the last one. An empty list or a pointer that is not below the rows gets no marker.
        if (last < 0 || y < lastBottom) {
            delete m_pDropMarker.data();
            return;
        }
        edge = lastBottom;
    }
    // The marker spans the columns but does not reach beyond the visible part of the list.
    const int width = std::min(m_pList->horizontalHeader()->length(), viewport->width());
    if (!m_pDropMarker) {
        m_pDropMarker = new CFVDropWnd(QColor(255, 0, 0));
        // Create refuses a width under 11; the window is then deleted, and a later move tries
        // again.
        if (!m_pDropMarker->Create(width)) {
            delete m_pDropMarker.data();
            return;
        }
    } else if (m_pDropMarker->width() != width) {
        m_pDropMarker->Create(width);
    }
    // The arrow tips lie 5 pixels down in the window. For a row starting at 40 the window starts
    // at 34 and the tips fall on 39, the last pixel of the row above.
    m_pDropMarker->move(viewport->mapToGlobal(QPoint(0, edge - 6)));
    m_pDropMarker->show();
    m_pDropMarker->raise();
}

// Ends the drag and applies it: depending on where the button was released, the column is moved,
// shown, hidden or left alone.
void CFieldChooserDlg::DropField(const QPoint& globalPoint)
{
    if (!m_bDragging)
        return;
    m_pList->viewport()->releaseMouse();
    // The grab is already released, so clearing the flag here keeps EndFieldDrag from releasing it
    // a second time.
    m_bDragging = false;
    CTableBase* table = Table();
    const int fixed = FixedColumns();
    const BASEFIELD* f = table ? table->m_fields.At(m_nDragField) : nullptr;
    if (f && !IsSpecial(f->id) && m_nDragField >= fixed) {
        const int field = m_nDragField;
        const int header = HeaderColumnOfField(field);
        const int from = header >= 0 ? m_pView->Model()->HeaderColumnOrder(header) : -1;
        // For a column at place 2 dropped on divider 5 the target becomes 4; from place 5 to
        // divider 2 it stays 2. A hidden field has no old place and takes the divider's number as
        // it is.
        const int to = m_nHeaderDrop;
        // The column leaves its place first: a divider right of it lies one further left then.
        const int place = from >= 0 && from < to ? to - 1 : to;
        bool changed = false;
        if (m_rcList.contains(globalPoint)) {
            if (m_nListOrder == OrderByPosition && to >= fixed && place != from && place >= fixed) {
                if (header >= 0)
                    table->HideColumn(header);
                table->ShowColumn(field, place);
                changed = true;
            }
        } else if (to < fixed) {
            // Released outside the list and away from a usable divider: a shown column is taken
            // out of the header, and a hidden field stays hidden.
            if (header >= 0)
                changed = table->HideColumn(header);
        } else {
            // Hidden before it is shown again, because the place was worked out for a header
            // without this column.
            if (header >= 0)
                table->HideColumn(header);
            table->ShowColumn(field, place);
            changed = true;
        }
        if (changed) {
            // The field's row may have moved, so it is looked up after the refill and then
            // selected and scrolled into view.
            Fill(false);
            if (const int row = RowOfField(field); row >= 0) {
                m_pList->clearSelection();
                m_pList->selectRow(row);
                m_pList->scrollTo(m_pList->model()->index(row, 0));
            }
            if (m_pView)
                m_pView->UpdateTitle();
        }
    }
    // Runs after each drop, whether or not it changed anything, to remove the marker and the image
    // and stop the timers.
    EndFieldDrag();
}

// Brings everything belonging to a drag back to rest. It also serves when the button went up
// unseen, the view changes or the dialog is destroyed, and it may be called when no drag is
// running.
void CFieldChooserDlg::EndFieldDrag()
{
    if (m_bDragging) {
        m_pList->viewport()->releaseMouse();
        m_bDragging = false;
    }
    if (CFlatHeaderCtrl* header = Header())
        header->SetHotDivider(-1);
    // Deleting is repeated freely here and in MoveFieldDrag; this relies on m_pDropMarker reading
    // null once its window is gone, as deleting null does nothing.
    delete m_pDropMarker.data();
    DestroyDragImage();
    if (m_pScrollUp)
        m_pScrollUp->stop();
    if (m_pScrollDown)
        m_pScrollDown->stop();
    m_nDragField = -1;
}

void CFieldChooserDlg::DestroyDragImage()
{
    if (m_pDragImage)
        m_pDragImage->close();
    // Cleared so that a second call finds nothing to close; BeginFieldDrag calls this up front
    // without knowing whether an image is left.
    m_pDragImage = nullptr;
}

// Refreshes the chooser after a change in a view. Nothing happens if the chooser does not exist or
// is bound to a different view.
void NotifyFieldChooser(CMteView* view)
{
    CVormlinkApp* app = App();
    if (!app || !app->MainFrame())
        return;
    // The cast also covers a tool window that was not created: a null pointer stays null and is
    // caught by the next test.
    auto* chooser = dynamic_cast<CFieldChooserDlg*>(app->MainFrame()->ToolWindowOf(ToolWindow::FieldChooser));
    if (chooser && chooser->BoundView() == view)
        chooser->Refresh(0);
}

namespace {

// Constructed during static initialisation, before main runs. It hands over a factory instead of a
// dialog, so the widget is made when the factory is called, and Qt deletes it together with the
// frame it is given as parent.
const CShellRegistrar registrar([] {
    RegisterToolWindow(ToolWindow::FieldChooser, [](QWidget* frame) -> QWidget* { return new CFieldChooserDlg(frame); });
});

} // namespace
