/*
 * Runs a modal choice of indicators and a target pane. The first show triggers OnInitDialog(),
 * which builds the columns and the pane list, reads the stored state and only then fills the rows,
 * because the stored indicator id decides which row starts selected. On OK, accept() copies the
 * selection into the public members that the opener reads after DoModal() returns. Closing goes
 * through done(), which writes the id, the window's place and the column widths back to the
 * profile once.
 */
#include "historychart/IndicatorsDlg.h"

#include "app/VormlinkApp.h"
#include "controls/ComboBoxAuto.h"
#include "controls/ControlSettings.h"
#include "controls/ListCtrlEx.h"
#include "controls/WindowPlacement.h"
#include "historychart/ChartOptions.h"
#include "historychart/ChartView.h"
#include "historychart/HistoryIndicatorTables.h"
#include "orders/DialogColumns.h"
#include "platform/Profile.h"
#include "resources/HelpTopics.h"
#include "resources/strings/StringTable.h"
#include "session/SlotMessages.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

namespace {

const QString kSection = QStringLiteral("Dialogs\\IndicatorsDlg");
// Built from kSection, so it must stay below it: namespace-scope objects of one source file are
// initialised in the order of their definitions.
const QString kColumnsSection = kSection + QStringLiteral("\\Columns");

struct Column {
    int textId;
    const char* heading;   // when the string table lacks the text
    int width;
};
// A heading holds two texts split by a line break, and InsertColumns() passes them on separately:
// "Name" and "Indicator Name" for the first column. A string table entry needs the same form, or
// the second text comes out empty.
constexpr Column kColumns[] = {{2550, "Name\nIndicator Name", 200}, {2551, "Symbol\nSymbol on Chart", 80}};

// An empty string counts as a missing one. The fallback is read as Latin-1, so UTF-8 text beyond
// ASCII would come out garbled.
QString ResOr(int id, const char* fallback)
{
    const QString text = LoadResString(id);
    return text.isEmpty() ? QString::fromLatin1(fallback) : text;
}

// The designed places (pixels): the list on the left, the buttons and the
// pane list on the right.
constexpr int kListWidth = 310, kHeight = 390, kColumnX = kListWidth + 12, kColumnWidth = 96;

} // namespace

CIndicatorsDlg::CIndicatorsDlg(CChartView* view) : CResizableDialog(view), m_pView(view)
{
    setObjectName(QStringLiteral("IndicatorsDlg"));
    setWindowTitle(QStringLiteral("Indicators"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    m_pList = new CListCtrlEx(this);
    m_pList->setObjectName(QStringLiteral("ctl%1").arg(IDC_LIST));
    m_pList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_pList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pOk = new QPushButton(ResOr(1000, "OK"), this);
    m_pOk->setObjectName(QStringLiteral("ctl%1").arg(IDOK));
    m_pOk->setDefault(true);
    m_pCancel = new QPushButton(ResOr(1001, "Cancel"), this);
    m_pCancel->setObjectName(QStringLiteral("ctl%1").arg(IDCANCEL));
    m_pInsertLabel = new QLabel(QStringLiteral("Insert Into"), this);
    m_pInsertLabel->setObjectName(QStringLiteral("ctl%1").arg(IDC_INSERT_LABEL));
    m_pPane = new CComboBoxAuto(this);
    m_pPane->setObjectName(QStringLiteral("ctl%1").arg(IDC_PANE));
    m_pPane->setEditable(false);

    m_pList->setGeometry(4, 4, kListWidth, kHeight - 8);
    m_pOk->setGeometry(kColumnX, 4, kColumnWidth, 26);
    m_pCancel->setGeometry(kColumnX, 36, kColumnWidth, 26);
    m_pInsertLabel->setGeometry(kColumnX + 2, 76, kColumnWidth, 18);
    m_pPane->setGeometry(kColumnX, 96, kColumnWidth, 26);
    resize(kColumnX + kColumnWidth + 8, kHeight);

    connect(m_pOk, &QPushButton::clicked, this, &CIndicatorsDlg::accept);
    connect(m_pCancel, &QPushButton::clicked, this, &CIndicatorsDlg::reject);
    // A double click chooses as OK does.
    connect(m_pList, &QAbstractItemView::doubleClicked, this, &CIndicatorsDlg::accept);
}

CIndicatorsDlg::~CIndicatorsDlg() = default;

int CIndicatorsDlg::DoModal()
{
    return RunChartDialog(*this) == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CIndicatorsDlg::showEvent(QShowEvent* event)
{
    if (!m_bInitialised)
        OnInitDialog();
    CResizableDialog::showEvent(event);
}

bool CIndicatorsDlg::OnInitDialog()
{
    // showEvent() tests the same flag, so this may also be called before the first show and the
    // columns are still inserted only once.
    if (m_bInitialised)
        return true;
    m_bInitialised = true;
    CResizableDialog::OnInitDialog();
    ApplyModalDialogOpacity(this);
    AddAnchor(m_pOk, AnchorTopRight);
    AddAnchor(m_pCancel, AnchorTopRight);
    AddAnchor(m_pInsertLabel, AnchorTopRight);
    AddAnchor(m_pPane, AnchorTopRight);
    AddAnchor(m_pList, AnchorTopLeft, AnchorBottomRight);
    InsertColumns();
    FillPaneCombo();
    // Has to run before FillList(), which looks for the row of the indicator id read here.
    LoadState();
    FillList();
    m_pList->SetGridLines(true);
    return true;
}

void CIndicatorsDlg::InsertColumns()
{
    for (int c = 0; c < int(std::size(kColumns)); ++c) {
        const QString text = ResOr(kColumns[c].textId, kColumns[c].heading);
        m_pList->InsertColumn(c, text.section(u'\n', 0, 0), text.section(u'\n', 1), 0, kColumns[c].width, c);
    }
}

void CIndicatorsDlg::FillPaneCombo()
{
    m_pPane->clear();
    // accept() stores the item's data, not its position: -1 here, the pane's own index for the
    // others. With panes 0 and 2 in use the data are -1, 0, 2.
    m_pPane->addItem(ResOr(2291, "New Pane"), -1);
    int selected = 0;
    if (m_pView) {
        const CPlot& plot = m_pView->m_plot;
        for (const CPlotPane& pane : plot.m_panes) {
            if (!pane.m_bInUse)
                continue;
            const int k = pane.m_nIndex;
            const QString text =
                k == 0 ? ResOr(2292, "Main Pane") : ResOr(2293, "Pane %d").replace(QStringLiteral("%d"), QString::number(k));
            // The count before the insertion is the position the new entry will get. When the
            // view's current pane is not in use, the selection stays on the new pane at 0.
            if (k == m_pView->m_nCurrentPane)
                selected = m_pPane->count();
            m_pPane->addItem(text, k);
        }
    }
    m_pPane->setCurrentIndex(selected);
}

void CIndicatorsDlg::LoadState()
{
    const CProfile* profile = AppProfile();
    // Replaces the id the member held before the dialog opened; without a profile or a stored
    // value it becomes -1, for none.
    m_nCurrentIndicator = profile ? profile->GetProfileInt(kSection, QStringLiteral("CurrentIndicator"), -1) : -1;
    RestoreWindowPlacement(kSection, this);
    for (int c = 0; c < int(std::size(kColumns)); ++c)
        m_pList->SetColumnWidth(c, StoredColumnWidth(kColumnsSection, c, kColumns[c].width));
    m_pList->UpdateHeaderTips();
}

void CIndicatorsDlg::FillList()
{
    m_pList->DeleteAllItems();
    // The row count is set from outside; the clamp keeps the index within the table and turns a
    // negative count into an empty list.
    const int rows = std::clamp(m_nRowCount, 0, kHistoryIndicatorRows);
    int current = -1;
    for (int i = 0; i < rows; ++i) {
        const INDPREF& pref = HistoryIndicatorPrefs[i];
        m_pList->SetOrInsertItem(QString::fromUtf16(pref.FullName), i, 0, -1, -1, pref.IndID);
        m_pList->SetItemText(i, 1, QString::fromUtf16(pref.Abbreviation));
        if (pref.IndID == m_nCurrentIndicator)
            current = i;
    }
    if (current >= 0) {
        const QModelIndex index = m_pList->model()->index(current, 0);
        m_pList->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        // NoUpdate moves the keyboard position without disturbing the selection just made.
        m_pList->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        m_pList->scrollTo(index, QAbstractItemView::PositionAtCenter);
    }
    m_pList->FitColumnsToContents();
    m_pList->setFocus();
}

void CIndicatorsDlg::accept()
{
    m_nCurrentIndicator = -1;
    m_chosenIndicators.clear();
    QList<int> rows;
    for (const QModelIndex& index : m_pList->selectionModel()->selectedRows())
        rows.append(index.row());
    // selectedRows() promises no order, so sorting gives list order. With rows 5 and 2 selected,
    // the id of row 2 comes first and that of row 5 ends up as the current indicator; with no row
    // selected it stays -1.
    std::sort(rows.begin(), rows.end());
    for (int row : rows) {
        const int id = m_pList->GetItemData(row).toInt();
        m_chosenIndicators.append(id);
        m_nCurrentIndicator = id;
    }
    // Without a current entry the member keeps its earlier value.
    if (m_pPane->currentIndex() >= 0)
        m_nInsertPane = m_pPane->currentData().toInt();
    CResizableDialog::accept();
}

void CIndicatorsDlg::done(int result)
{
    // Saved before the base class ends the dialog, while the window is still in place. After
    // Cancel the id written is the one loaded, since accept() did not run.
    SaveState();
    CResizableDialog::done(result);
}

void CIndicatorsDlg::SaveState()
{
    // An uninitialised dialog holds default members that would overwrite the stored ones; the
    // other flag stops a second call from writing again.
    if (m_bStateSaved || !m_bInitialised)
        return;
    m_bStateSaved = true;
    CProfile* profile = AppProfile();
    if (!profile)
        return;
    profile->WriteProfileInt(kSection, QStringLiteral("CurrentIndicator"), m_nCurrentIndicator);
    SaveWindowPlacement(kSection, this);
    SaveColumnWidths(kColumnsSection, *m_pList);
}

void CIndicatorsDlg::OnHelp()
{
    if (CVormlinkApp* app = CVormlinkApp::Instance())
        app->ShowHelpTopic(HelpPage(HelpFor::ChartIndicators));
}

void CIndicatorsDlg::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1) {
        OnHelp();
        return;
    }
    CResizableDialog::keyPressEvent(event);
}

bool CIndicatorsDlg::event(QEvent* event)
{
    // Slot messages end here whatever their number. reject() leads to done(), so the state is
    // saved on this way out too.
    if (SlotMessageEvent* m = SlotMessageEvent::From(this, event)) {
        // A new session of the slot ends the dialog as Cancel does.
        if (m->Message() == WM_SLOT_NEWSESSION && isVisible())
            reject();
        return true;
    }
    return CResizableDialog::event(event);
}
