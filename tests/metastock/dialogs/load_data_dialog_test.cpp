// "Select MetaStock Instrument": the folder's securities in ten columns
// (XMASTER's last, numbered on), the buttons by the selection, the folder
// picker and a typed folder, the settings it keeps, one security for the
// chart editors' data item and several, in list order, for "Open MetaStock
// Data...".
#include "support/MsDialogFixture.h"

#include "app/ChartCommands.h"
#include "controls/ListCtrlEx.h"
#include "metastock/dialogs/LoadDataDlg.h"
#include "metastock/dialogs/MetaStockDataItem.h"
#include "metastock/dialogs/MsDialogIds.h"
#include "metastock/dialogs/NewMsSecurityDlg.h"
#include "platform/Profile.h"
#include "tests/support/RealInput.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

using namespace MsDialogIds;
using namespace msfix;

// The profile is pointed at the fixture's folder before each test, so a dialog built afterwards
// starts with that folder's three securities. Tests either build the dialog directly and read its
// list, or queue a handler with WhenModalDialog and then start the code that runs the dialog
// modally. Results are checked where they end up: the dialog's chosen records, the grid item, the
// opened frames, the profile or the data file.
class LoadDataDialog : public msdialogs::Fixture {
protected:
    void SetUp() override
    {
        msdialogs::Fixture::SetUp();
        AppProfile()->WriteProfileString(QStringLiteral("Dialogs\\LoadMsData"), QStringLiteral("MasterDir"),
                                         m_folder.Path());
    }
    static QStringList Row(CListCtrlEx* list, int row)
    {
        QStringList texts;
        for (int c = 0; c < list->GetColumnCount(); ++c)
            texts << list->GetItemText(row, c);
        return texts;
    }
    // Works through the selection model, with no mouse or keyboard. The old selection is cleared
    // first and each row is then added, so {0, 2} ends with both rows selected and row 1 not.
    static void Select(CListCtrlEx* list, std::initializer_list<int> rows)
    {
        list->clearSelection();
        for (int row : rows)
            list->selectionModel()->select(list->model()->index(row, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
};

TEST_F(LoadDataDialog, ListsTheFolderInTenColumnsWithXMasterLast)
{
    const QString columns = QStringLiteral("Dialogs\\LoadMsData\\Columns");
    // Widths are stored under the column's index from 0, so Width1 belongs to "Name". They have to
    // be in the profile before the dialog is initialised.
    AppProfile()->WriteProfileInt(columns, QStringLiteral("Width1"), 150);
    AppProfile()->WriteProfileInt(columns, QStringLiteral("Width2"), 600);   // beyond 500: the first width
    CLoadDataDlg d(0, &Frame());
    ASSERT_TRUE(d.OnInitDialog());
    auto* list = DialogCtl<CListCtrlEx>(d, kLoadList);
    ASSERT_EQ(list->GetColumnCount(), 10);
    QStringList headings, tips;
    for (int c = 0; c < 10; ++c) {
        headings << list->GetColumnText(c);
        // Tips are numbered from 1 and columns from 0: column 0, "N", has tip 1, "Number".
        tips << list->HeaderTipText(c + 1);
    }
    EXPECT_EQ(headings, (QStringList{"N", "Name", "Symbol", "First Date", "Last Date", "Frame", "Interval", "Field Set",
                                     "Fields", "Records"}));
    EXPECT_EQ(tips, (QStringList{"Number", "Issue Name", "Stock Symbol", "First Date", "Last Date", "Time Frame",
                                 "Time Interval", "Field Set", "Number of fields in each record", "Number of records"}));
    EXPECT_EQ(list->GetColumnWidth(1), 150);
    EXPECT_EQ(list->GetColumnWidth(2), 100);

    ASSERT_EQ(list->GetItemCount(), 3);
    EXPECT_EQ(Row(list, 0), (QStringList{"1", "Abcd Inc", "ABCD", "02.01.2024", "10.01.2024", "D", "", "d,o,h,l,c,v",
                                         "6", "3"}));
    EXPECT_EQ(Row(list, 1), (QStringList{"2", "Sberbank", "SBER", "02.01.2024", "10.01.2024", "I", "5",
                                         "d,t,o,h,l,c,v", "7", "-1"}))
        << "no data file: -1 records";
    // The number runs on from the two securities before it. This row also has seven fields, but
    // the seventh is oi, where the intraday row above has t.
    EXPECT_EQ(Row(list, 2), (QStringList{"3", "Extended Security", "XSEC", "02.01.2024", "10.01.2024", "D", "",
                                         "d,o,h,l,c,v,oi", "7", "2"}));

    // OK with a selection, Edit with exactly one row.
    auto* ok = DialogCtl<QPushButton>(d, kOk);
    auto* edit = DialogCtl<QPushButton>(d, kLoadEdit);
    EXPECT_FALSE(ok->isEnabled());
    EXPECT_FALSE(edit->isEnabled());
    Select(list, {1});
    EXPECT_TRUE(ok->isEnabled());
    EXPECT_TRUE(edit->isEnabled());
    Select(list, {0, 2});
    EXPECT_TRUE(ok->isEnabled());
    EXPECT_FALSE(edit->isEnabled());

    d.show();
    msdialogs::Shot(&d, QStringLiteral("load_data"));
    list->SetColumnWidth(4, 90);
    // Rejecting has to write the settings by itself: they are read back below while the dialog
    // object still exists.
    d.reject();
    const CProfile* p = AppProfile();
    EXPECT_EQ(p->GetProfileString(QStringLiteral("Dialogs\\LoadMsData"), QStringLiteral("MasterDir")), m_folder.Path());
    EXPECT_EQ(p->GetProfileInt(columns, QStringLiteral("Width4"), 0), 90) << "widths kept on Cancel too";
    QByteArray placement;
    EXPECT_TRUE(p->GetProfileBinary(QStringLiteral("Dialogs\\LoadMsData"), QStringLiteral("WP"), placement));
}

TEST_F(LoadDataDialog, OtherFoldersByThePickerOrTyped)
{
    Folder other;
    // This folder holds one security and the fixture's holds three, so the row count alone tells
    // which folder is listed.
    other.Write(QStringLiteral("MASTER"), DirectoryFile(53, {MasterRecord(Security())}));
    AppProfile()->WriteProfileString(QStringLiteral("Dialogs\\LoadMsData"), QStringLiteral("MasterDir"),
                                     other.File(QStringLiteral("missing")));
    CLoadDataDlg d(0, &Frame());
    d.OnInitDialog();
    d.show();   // its buttons are clicked
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    auto* list = DialogCtl<CListCtrlEx>(d, kLoadList);
    auto* folder = DialogCtl<QLineEdit>(d, kLoadFolder);
    EXPECT_EQ(list->GetItemCount(), 0) << "an unreadable folder lists nothing";
    EXPECT_TRUE(m_boxes.isEmpty()) << "and says nothing";

    // Cancelled picker: nothing changes.
    m_strPicked.clear();
    ClickControl(DialogCtl<QPushButton>(d, kBrowse));
    // Comparing the whole list also shows that the picker was opened exactly once so far.
    EXPECT_EQ(m_pickerTitles, QStringList{QStringLiteral("Select the folder that contains the desired securities:")});
    EXPECT_EQ(list->GetItemCount(), 0);
    m_strPicked = m_folder.Path();
    ClickControl(DialogCtl<QPushButton>(d, kBrowse));
    EXPECT_EQ(list->GetItemCount(), 3);
    EXPECT_EQ(folder->text(), m_folder.Path());

    // A typed folder lists its own securities, so OK returns records of the folder it names.
    folder->setText(other.Path());
    // QLineEdit sends editingFinished on Return or loss of focus, not on setText, so it is emitted
    // by hand. Without it the list would still show the three rows of the picked folder.
    emit folder->editingFinished();
    ASSERT_EQ(list->GetItemCount(), 1);
    Select(list, {0});
    ClickControl(DialogCtl<QPushButton>(d, kOk));
    // The dialog was opened with show(), so there is no exec() value to look at and the outcome is
    // read from result().
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.m_strFolder, other.Path());
    ASSERT_EQ(d.m_chosenRecords.size(), 1u);
    EXPECT_EQ(d.m_chosenRecords[0].SymbolText(), QStringLiteral("ABCD"));
}

TEST_F(LoadDataDialog, OneSecurityForTheDataItem)
{
    CPropertyGrid grid(&Frame());
    CMetaStockDataItem item;
    const int id = grid.AddCustomItem(grid.AddSection(QStringLiteral("MetaStock")), QStringLiteral("MetaStock Instrument"),
                                      &item);
    QSignalSpy changed(&grid, &CPropertyGrid::PropertyChanged);
    // The handler has to be queued before OnEditDialog, which does not return until the dialog is
    // closed.
    WhenModalDialog<CLoadDataDlg>([&](CLoadDataDlg& d) {
        auto* list = DialogCtl<CListCtrlEx>(d, kLoadList);
        // The data item holds one source, so the list allows one row here; the menu command below
        // gets extended selection from the same dialog.
        EXPECT_EQ(list->selectionMode(), QAbstractItemView::SingleSelection);
        Select(list, {1});
        msdialogs::Shot(&d, QStringLiteral("load_data_single"));
        ClickControl(DialogCtl<QPushButton>(d, kOk));
    });
    ASSERT_TRUE(item.OnEditDialog());
    EXPECT_EQ(item.DisplayText(), QStringLiteral("SBER (I5) from %1").arg(m_folder.Path()));
    // Row 1 is the second security, with file number 2. It can be chosen although it has no data
    // file and lists -1 records.
    EXPECT_EQ(item.Source().m_record.fileNumber, 2);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].toInt(), id);
    EXPECT_TRUE(item.IsChanged());

    // Cancel changes nothing.
    item.OnAcceptChanges();
    WhenModalDialog<CLoadDataDlg>([](CLoadDataDlg& d) { d.reject(); });
    EXPECT_FALSE(item.OnEditDialog());
    EXPECT_FALSE(item.IsChanged());
    EXPECT_EQ(changed.count(), 1);
}

// What a history chart window would register: a frame that records the
// MetaStock source it was opened with.
struct Opened {
    QString folder;
    QString symbol;
    int metastock;
};
// Filled by frames that are created inside the command, out of the test's reach. It outlives a
// single test, so the test clears it before use.
std::vector<Opened> g_opened;

// Copies the application's MetaStock fields while it is being constructed. The application has one
// folder and one record for all windows, so with two securities opened in turn, a later look could
// not tell what each window was given.
class CSourceFrame : public CChildFrameBase {
public:
    void UpdateCommandStates() override {}
    CSourceFrame(int slot, const PendingWindowParams& params, QMdiArea* area) : CChildFrameBase(slot, params)
    {
        const CVormlinkApp* app = CVormlinkApp::Instance();
        // Relies on the application's fields being set before the window factory is called.
        g_opened.push_back({app->m_strMetastockFolder, app->m_masterRecord.SymbolText(), app->m_bMetastock});
        setWidget(new QLabel(params.kind));
        area->addSubWindow(this);
    }
};

TEST_F(LoadDataDialog, OpenMetaStockDataOpensTheChosenSecuritiesInListOrder)
{
    g_opened.clear();
    // Takes the place of the chart window factory while the command runs. The empty factory
    // registered afterwards keeps later tests from creating these frames.
    RegisterWindowFactory(QString::fromLatin1(kKindChart),
                          [](QMdiArea* area, int slot, const PendingWindowParams& params) -> CChildFrameBase* {
                              return new CSourceFrame(slot, params, area);
                          });
    WhenModalDialog<CLoadDataDlg>([](CLoadDataDlg& d) {
        auto* list = DialogCtl<CListCtrlEx>(d, kLoadList);
        EXPECT_EQ(list->selectionMode(), QAbstractItemView::ExtendedSelection);
        // Chosen from the bottom up: the windows still open top down.
        list->selectionModel()->select(list->model()->index(2, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
        list->selectionModel()->select(list->model()->index(0, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
        ClickControl(DialogCtl<QPushButton>(d, kOk));
    });
    ASSERT_TRUE(App().Commands().State(33957).enabled);
    // The chosen windows must exist when Execute returns, since the records are checked at once
    // without pumping events.
    ASSERT_TRUE(App().Commands().Execute(33957));
    RegisterWindowFactory(QString::fromLatin1(kKindChart), {});
    ASSERT_EQ(g_opened.size(), 2u);
    // Rows 2 and 0 were selected in that order, yet row 0, ABCD, opens first. SBER in row 1 was
    // not selected and must not appear.
    EXPECT_EQ(g_opened[0].symbol, QStringLiteral("ABCD"));
    EXPECT_EQ(g_opened[1].symbol, QStringLiteral("XSEC"));
    for (const Opened& o : g_opened) {
        EXPECT_EQ(o.folder, m_folder.Path());
        EXPECT_EQ(o.metastock, 1);
    }
}

// Edit, with one security selected, opens that security's data in its
// editor (it used to do nothing); what the editor saved shows in the list,
// the same row still selected. XMASTER's securities, which the editor
// cannot write, leave Edit grey and say why.
TEST_F(LoadDataDialog, EditOpensTheSelectedSecuritysDataAndTheListShowsWhatItSaved)
{
    // Both flags are set inside handlers. An ASSERT that fails there leaves only the lambda, so
    // done stays false and the wait at the end of the test fails too.
    bool edited = false, done = false;
    QStringList before, after;
    WhenModalDialog<CLoadDataDlg>([&](CLoadDataDlg& d) {
        auto* list = DialogCtl<CListCtrlEx>(d, kLoadList);
        auto* edit = DialogCtl<QPushButton>(d, kLoadEdit);
        ASSERT_TRUE(list && edit);
        ASSERT_EQ(list->GetItemCount(), 3);
        before = Row(list, 0);
        ClickListRow(list, 0);
        ASSERT_TRUE(edit->isEnabled());
        // Queued inside the outer handler and before Edit is clicked, because that click returns
        // only once the editor has closed.
        WhenModalDialog<CNewMsSecurityDlg>([&](CNewMsSecurityDlg& editor) {
            EXPECT_EQ(editor.windowTitle(), QStringLiteral("Edit MetaStock Security"));
            EXPECT_EQ(DialogCtl<QLineEdit>(editor, kSymbol)->text(), QStringLiteral("ABCD"));
            auto* grid = DialogCtl<CGridCtrl>(editor, kGrid);
            ASSERT_NE(grid, nullptr);
            ASSERT_EQ(editor.m_database.GetRowCount(), 3) << "the security's rows from its file";
            // Grid row 0 is the heading, so row 3 is the last of the three days and row 4 is the
            // append row used below.
            EXPECT_EQ(grid->GetItemText(3, 1), QStringLiteral("10.01.24"));
            // A fourth day typed into the append row, then OK.
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
            // The values follow the field order d,o,h,l,c,v: open 11.25, high 12, low 11, close
            // 11.75, volume 400.
            msdialogs::TypeRow(*grid, 4, {"11.01.2024", "11.25", "12", "11", "11.75", "400"});
            msdialogs::Shot(&editor, QStringLiteral("load_data_edit"));
            edited = true;
            ClickControl(DialogCtl<QPushButton>(editor, kOk));
            // An editor that refused OK would keep the click on Edit from returning and hang the
            // test. It is reported with the messages it showed, then rejected.
            if (editor.isVisible()) {
                ADD_FAILURE() << "the editor stayed open: " << m_boxes.join(u'\n').toStdString();
                editor.reject();
            }
        });
        ClickControl(edit);
        EXPECT_TRUE(edited) << "Edit opened no editor";
        // Read after the editor has closed, from the same dialog, so the list must have refreshed
        // itself without being reopened.
        after = Row(list, 0);
        const QModelIndexList selected = list->selectionModel()->selectedRows();
        EXPECT_EQ(selected.size(), 1);
        EXPECT_TRUE(!selected.isEmpty() && selected[0].row() == 0) << "the edited security stays selected";
        EXPECT_TRUE(edit->isEnabled());

        // XMASTER's security: Edit grey, and its tip says why.
        ClickListRow(list, 2);
        EXPECT_FALSE(edit->isEnabled());
        EXPECT_EQ(edit->toolTip(), QStringLiteral("Securities listed in XMASTER can be opened, not edited"));
        msdialogs::Shot(&d, QStringLiteral("load_data_after_edit"));
        EscapeFrom(d);
        done = true;
    });
    QString why;
    ASSERT_TRUE(realinput::ChooseFromMenuBar(Frame().menuBar(),
                                             {QStringLiteral("Charts"), QStringLiteral("Open MetaStock Data...")},
                                             realinput::By::Mouse, &why))
        << why.toStdString();
    // done is set while the dialog's handler is still running, so the wait also needs the last
    // modal window to be gone before the results are checked.
    ASSERT_TRUE(PumpUntil([&] { return done && !QApplication::activeModalWidget(); }));
    EXPECT_TRUE(m_boxes.isEmpty()) << m_boxes.join(u'\n').toStdString();
    // mid(1) drops the number column, and the empty interval of a daily security shows as two bars
    // in a row. After the edit only the last date and the record count differ, 3 becoming 4.
    EXPECT_EQ(before.mid(1).join(u'|').toStdString(), "Abcd Inc|ABCD|02.01.2024|10.01.2024|D||d,o,h,l,c,v|6|3");
    EXPECT_EQ(after.mid(1).join(u'|').toStdString(), "Abcd Inc|ABCD|02.01.2024|11.01.2024|D||d,o,h,l,c,v|6|4")
        << "the row as the editor saved it";
    const QByteArray data = m_folder.Read(QStringLiteral("F1.dat"));
    // Six fields of 4 bytes make 24 bytes a record. A header record comes before the four days, so
    // the file has 5 records, 120 bytes.
    ASSERT_EQ(data.size(), 24 * 5);
    // Record 4 is the added day, as record 0 is the header. Its close is the fifth field, 16 bytes
    // in, so it is read at 96 + 16 = 112. 11.75 has an exact binary form, so the floats can be
    // compared directly.
    EXPECT_EQ(MbfToIeee(Dword(data, 24 * 4 + 16)), 11.75f) << "the typed close";
}

} // namespace
