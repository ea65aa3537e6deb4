// "New MetaStock Security": the controls a periodicity shows, the grid's
// columns by the field set, rows proposed by the interval (appended,
// inserted), dates and times typed in the user's locale and asked about when
// out of order, deleting rows, saving (Create stays, OK closes, a second save
// updates the same entry, a failure says why), an existing security edited
// and the question before its changes are dropped, and every layout written
// by the dialog read back as typed.
#include "tests/app/support/ModalScript.h"
#include "support/MsDialogFixture.h"

#include "app/AppSettings.h"
#include "app/OptionsPages.h"
#include "app/ShellMessages.h"
#include "controls/CommandIds.h"
#include "controls/GridCtrl.h"
#include "metastock/dialogs/MsDialogIds.h"
#include "metastock/dialogs/NewMsSecurityDlg.h"
#include "platform/Profile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimeEdit>

#include <cmath>

namespace {

using namespace MsDialogIds;
using namespace msfix;

// Settings writes its keys under this section before a dialog is made, so the section and key
// names, the spelling "OpeneningPrices" included, must match what the dialog reads.
const QString kSection = QStringLiteral("Dialogs\\NewMsSecurity");

// Runs the dialog without a modal loop, so a test can type, click and look at the result line by
// line. Settings comes first, then Open, since the stored settings decide which controls and
// columns the new dialog starts with. Questions and messages go through the base fixture: a test
// puts replies into m_answers and finds the texts shown in m_boxes.
class NewSecurity : public msdialogs::Fixture {
protected:
    void TearDown() override
    {
        // The dialog is a child of Frame(). It has to go while the frame still stands: a frame
        // destroyed first would delete its child, and the unique_ptr would then delete it a second
        // time.
        m_dialog.reset();
        // A picker set by a test may hold references to that test's local variables, so it must
        // not outlive the test.
        SetMsRowMenuPicker({});
        msdialogs::Fixture::TearDown();
    }
    // The settings a new dialog starts with, in the empty folder `m_target`.
    void Settings(int periodicity, int interval, bool opening, bool interest, QTime start = QTime(10, 0))
    {
        CProfile* p = AppProfile();
        p->WriteProfileString(QStringLiteral("Dialogs\\LoadMsData"), QStringLiteral("MasterDir"), m_target.Path());
        p->WriteProfileInt(kSection, QStringLiteral("Periodicity"), periodicity);
        p->WriteProfileInt(kSection, QStringLiteral("Interval"), interval);
        p->WriteProfileInt(kSection, QStringLiteral("OpeneningPrices"), opening);
        p->WriteProfileInt(kSection, QStringLiteral("OpenInterest"), interest);
        // The base of every proposed date in these tests: with no rows yet, a daily security
        // proposes the day after it, 11 January 2024.
        WriteProfileDateTime(*p, kSection, QStringLiteral("FirstDate"), QDateTime(QDate(2024, 1, 10), QTime(0, 0)));
        // Intraday rows count from this time: a start of 10:00 with an interval of 5 makes the
        // first proposed row 10:05.
        WriteProfileDateTime(*p, kSection, QStringLiteral("FirstTime"), QDateTime(QDate(2024, 1, 10), start));
        WriteProfileDateTime(*p, kSection, QStringLiteral("EndTime"), QDateTime(QDate(2024, 1, 10), QTime(18, 45)));
    }
    // The reference stays good until m_dialog is reset or replaced. Empty arguments type nothing,
    // which leaves the two boxes as the dialog filled them.
    CNewMsSecurityDlg& Open(const char* name = "Abcd Inc", const char* symbol = "ABCD")
    {
        m_dialog = std::make_unique<CNewMsSecurityDlg>(0, &Frame());
        // Called by hand because the dialog is shown with show() and not run modally; the controls
        // must be set up before anything is typed into them.
        m_dialog->OnInitDialog();
        m_dialog->show();
        Type(kName, QString::fromLatin1(name));
        Type(kSymbol, QString::fromLatin1(symbol));
        return *m_dialog;
    }
    // Looks the control up in the current m_dialog at each call, so it needs an open dialog. The
    // plain QWidget default is enough for checks of visibility and enabling.
    template <class W = QWidget>
    W* C(int id)
    {
        return DialogCtl<W>(*m_dialog, id);
    }
    void Type(int id, const QString& text)
    {
        auto* edit = C<QLineEdit>(id);
        // With the old text selected, the first key replaces it. Key events also make the line
        // edit send textEdited, which setText would not.
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
    CGridCtrl* Grid() { return C<CGridCtrl>(kGrid); }
    QStringList Headings()
    {
        QStringList list;
        // Column 0 is left out: it holds the row number, or " * " for the append row.
        for (int c = 1; c < Grid()->GetColumnCount(); ++c)
            list << Grid()->GetItemText(0, c);
        return list;
    }
    QStringList Column(int col)
    {
        QStringList list;
        // Stops at the last row of the database, so the append row below it is never in the list.
        // The texts are those the grid shows, with its rounding and decimals, not the stored
        // values.
        for (int r = 1; r <= m_dialog->m_database.GetRowCount(); ++r)
            list << Grid()->GetItemText(r, col);
        return list;
    }
    // Starts an edit of the append row the way a click does, and ends it.
    void EditAppendRow()
    {
        // The append row stands one below the last stored row: row 1 of an empty security, row 3
        // after two rows.
        const int row = m_dialog->m_database.GetRowCount() + 1;
        Grid()->SetFocusCell(row, 1);
        Grid()->OnEditCell(row, 1, QPoint(), GridVK::LBUTTON);
        // Nothing is typed in between. Starting and ending the edit is enough to add a row with
        // the proposed date, and time if there is one.
        Grid()->EndEditing();
    }
    // Types a whole row's values into the grid after its date (and time).
    void TypeValues(int row, std::initializer_list<const char*> values)
    {
        // Asks the dialog what each column holds, so one list of values fits both kinds of
        // security: it starts at column 2 for daily rows and at column 3 where a time column
        // follows the date.
        int col = 1;
        while (m_dialog->GetColumnField(col) == MsDate || m_dialog->GetColumnField(col) == MsTime)
            ++col;
        // Values go in from left to right and must follow the order of the headings, which changes
        // with the field boxes: without opening prices the first value is the high.
        for (const char* value : values)
            EXPECT_TRUE(Grid()->ReplaceCellText(row, col++, QString::fromLatin1(value)));
    }
    // The word at the start of MASTER counts its securities. A save that updates an entry must
    // leave it alone; one that adds an entry raises it by one.
    int MasterCount() const { return Word(m_target.Read(QStringLiteral("MASTER")), 0); }

    Folder m_target;
    // Declared after m_target, so that a dialog still open is destroyed before the folder it works
    // in.
    std::unique_ptr<CNewMsSecurityDlg> m_dialog;
};

// Six fields of four bytes make the 24-byte row. The test follows one security from an empty form
// through a first save with Create to a second one with OK, and looks at the files after each.
TEST_F(NewSecurity, DailyWithOpeningPricesSavesTwentyFourByteRows)
{
    Settings(1, 1, true, false);
    CNewMsSecurityDlg& d = Open("", "");
    // Periodicity 1 is daily, and an interval and times of day mean nothing there, so the dialog
    // hides those controls.
    for (int id : {kIntervalLabel, kInterval, kIntervalSpin, kStartTimeLabel, kStartTime, kEndTimeLabel, kEndTime})
        EXPECT_TRUE(C(id)->isHidden()) << id;
    EXPECT_TRUE(C(kBoard)->isHidden()) << "source None";
    EXPECT_FALSE(C(kOk)->isEnabled());
    EXPECT_FALSE(C(kCreate)->isEnabled());
    Type(kName, QStringLiteral("Abcd Inc"));
    EXPECT_FALSE(C(kOk)->isEnabled()) << "a symbol too";
    Type(kSymbol, QStringLiteral("ABCD"));
    EXPECT_TRUE(C(kOk)->isEnabled());
    EXPECT_EQ(C<QPushButton>(kCreate)->text(), QStringLiteral("Create"));
    EXPECT_EQ(d.windowTitle(), QStringLiteral("New MetaStock Security"));
    EXPECT_EQ(C<QDateEdit>(kFirstDate)->text(), QStringLiteral("10/01/2024")) << "the user's locale";

    EXPECT_EQ(Headings(), (QStringList{"Date", "Open", "High", "Low", "Close", "Volume"}));
    // The heading row and the append row; there is no data row yet.
    EXPECT_EQ(Grid()->GetRowCount(), 2);
    EXPECT_EQ(Grid()->GetItemText(1, 0), QStringLiteral(" * "));

    // An empty daily security from 10 January proposes 11 January.
    EditAppendRow();
    ASSERT_EQ(d.m_database.GetRowCount(), 1);
    EXPECT_EQ(Grid()->GetItemText(1, 1), QStringLiteral("11.01.24"));
    EXPECT_EQ(Grid()->GetItemText(1, 0), QStringLiteral("1"));
    EXPECT_EQ(Grid()->GetItemText(2, 0), QStringLiteral(" * "));
    EXPECT_FALSE(C<QLineEdit>(kFolder)->isReadOnly()) << "rows typed: the folder is still to be chosen";
    EXPECT_TRUE(C(kBrowse)->isEnabled());
    EXPECT_FALSE(C(kPeriodicity)->isEnabled()) << "the rows' times follow the periodicity";
    TypeValues(1, {"10.5", "12", "9.25", "11", "1500"});
    EditAppendRow();
    TypeValues(2, {"11", "12.5", "10,5", "12 lots", "oops"});
    // A column shows all its numbers with the same decimals: 10.5 needs one, so 11 reads "11.0";
    // in the Low column 9.25 needs two, so 10.5 reads "10.50".
    EXPECT_EQ(Column(2), (QStringList{"10.5", "11.0"}));
    EXPECT_EQ(Column(4), (QStringList{"9.25", "10.50"})) << "a decimal comma reads too";
    EXPECT_EQ(Column(5), (QStringList{"11", "12"})) << "the number the text starts with";
    EXPECT_EQ(Column(6), (QStringList{"1500", "0"})) << "no number: 0";
    msdialogs::Shot(&d, QStringLiteral("new_security_daily"));

    // Create saves and stays.
    ClickControl(C<QPushButton>(kCreate));
    EXPECT_TRUE(d.isVisible());
    EXPECT_TRUE(m_boxes.isEmpty()) << m_boxes.join(u'\n').toStdString();
    const QByteArray data = m_target.Read(QStringLiteral("F1.DAT"));
    // A header row as long as a data row comes first, then the two rows: 3 times 24 bytes.
    ASSERT_EQ(data.size(), 24 * 3);
    // 24 skips the header row and 4 the first row's date, which leads to its opening price.
    EXPECT_EQ(MbfToIeee(Dword(data, 24 + 4)), 10.5f);
    EXPECT_EQ(MasterCount(), 1);
    EXPECT_EQ(C<QPushButton>(kCreate)->text(), QStringLiteral("Save")) << "in the folder now";
    EXPECT_TRUE(C<QLineEdit>(kFolder)->isReadOnly()) << "a saved security stays in its folder";
    EXPECT_FALSE(C(kBrowse)->isEnabled());
    EXPECT_FALSE(C(kBrowse)->toolTip().isEmpty()) << "the greyed button says why";
    EXPECT_EQ(d.m_database.m_bModified, 0);

    // A second save updates the same entry; OK saves and closes.
    Grid()->ReplaceCellText(2, 6, QStringLiteral("2500"));
    // Taken before the click, because the save moves this number in the MASTER header on by 300000
    // and the check below compares the two.
    const uint32_t counter = Dword(m_target.Read(QStringLiteral("MASTER")), 49);
    ClickControl(C<QPushButton>(kOk));
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(MasterCount(), 1) << "never a second entry";
    EXPECT_EQ(Dword(m_target.Read(QStringLiteral("MASTER")), 49), counter + 300000);
    // The volume of row 2: 48 bytes skip the header row and row 1, and 20 skip the five fields
    // before it.
    EXPECT_EQ(MbfToIeee(Dword(m_target.Read(QStringLiteral("F1.DAT")), 48 + 20)), 2500.0f);
    // MASTER is made of 53-byte records and the first is its header, so the first security starts
    // at byte 53. Once normalized, its dates read as year, month and day in one number.
    const master_record r = NormalizeMasterRecord(0, m_target.Read(QStringLiteral("MASTER")).mid(53, 53));
    EXPECT_EQ(r.lastDate, 20240112) << "the last row's date";
    EXPECT_EQ(AppProfile()->GetProfileInt(kSection, QStringLiteral("Periodicity"), -1), 1);
}

// Periodicity 0 is intraday. A new row takes its time from the row above plus the interval, or
// from the start time when there is no row above.
TEST_F(NewSecurity, IntradayRowsFollowInIntervalSteps)
{
    Settings(0, 5, true, false, QTime(10, 0));
    CNewMsSecurityDlg& d = Open();
    for (int id : {kIntervalLabel, kInterval, kIntervalSpin, kStartTimeLabel, kStartTime, kEndTimeLabel, kEndTime})
        EXPECT_FALSE(C(id)->isHidden()) << id;
    EXPECT_EQ(Headings(), (QStringList{"Date", "Time", "Open", "High", "Low", "Close", "Volume"}));
    EditAppendRow();
    EXPECT_EQ(Column(2), QStringList{QStringLiteral("10:05:00")}) << "after the start time";
    EditAppendRow();
    EditAppendRow();
    EditAppendRow();
    // Each row adds five minutes to the one before it: 10:05, 10:10, 10:15, 10:20.
    EXPECT_EQ(Column(2), (QStringList{"10:05:00", "10:10:00", "10:15:00", "10:20:00"}));
    EXPECT_EQ(Column(1), (QStringList{"10.01.24", "10.01.24", "10.01.24", "10.01.24"}));

    // Grid rows 2 to 4 and Insert: three rows after row 1, in five-minute steps.
    Grid()->SetFocusCell(2, 1);
    Grid()->SetSelectedRange(2, 1, 4, 3);
    QTest::keyClick(Grid(), Qt::Key_Insert);
    // The new rows 2 to 4 count on from row 1, which gives 10:10, 10:15 and 10:20. The old rows
    // move down to 5 to 7 and keep their times, so the same three times now stand twice.
    EXPECT_EQ(Column(2), (QStringList{"10:05:00", "10:10:00", "10:15:00", "10:20:00", "10:10:00", "10:15:00",
                                      "10:20:00"}));
    msdialogs::Shot(&d, QStringLiteral("new_security_intraday"));

    // The same from the row menu; "Clear Selection" only clears.
    int command = kClearSelection;
    // Answers in place of the row menu. It holds `command` by reference, so setting the variable
    // again changes what the next right click picks.
    SetMsRowMenuPicker([&](QWidget*, const QPoint&) { return command; });
    Grid()->SetSelectedRange(1, 1, 1, 2);
    QRect cell;
    ASSERT_TRUE(Grid()->GetCellRect(1, 2, &cell));
    QTest::mouseClick(Grid()->viewport(), Qt::RightButton, {}, cell.center());
    // Still the seven rows from before: the command changed the selection and nothing else.
    EXPECT_EQ(d.m_database.GetRowCount(), 7);
    EXPECT_EQ(Grid()->GetSelectedCount(), 0);
    command = kInsertRow;
    Grid()->SetFocusCell(1, 1);
    QTest::mouseClick(Grid()->viewport(), Qt::RightButton, {}, cell.center());
    // With no selection left, the insert adds a single row at the focused one.
    EXPECT_EQ(d.m_database.GetRowCount(), 8);
    EXPECT_EQ(Column(2).first(), QStringLiteral("10:05:00")) << "a row before row 1 starts after the start time";
}

// A daily row must be later than the row above it; an equal date counts as out of order too. The
// reply to the question decides whether the typed value is stored.
TEST_F(NewSecurity, OutOfOrderDatesAndTimesAreAskedAbout)
{
    Settings(1, 1, true, false);
    CNewMsSecurityDlg& d = Open();
    EditAppendRow();
    EditAppendRow();
    ASSERT_EQ(Column(1), (QStringList{"11.01.24", "12.01.24"}));
    const QString question = QStringLiteral("Record 2 is out of chronological order.\nDo you want to edit this record?");

    // The previous row's date: asked; No keeps the typed value.
    m_answers = {kAnswerNo};
    Grid()->ReplaceCellText(2, 1, QStringLiteral("11/01/2024"));
    EXPECT_EQ(m_boxes, QStringList{question});
    EXPECT_EQ(Column(1), (QStringList{"11.01.24", "11.01.24"}));
    // Yes: the user edits again, the value stays as it was.
    m_answers = {kAnswerYes};
    Grid()->ReplaceCellText(2, 1, QStringLiteral("09.01.24"));
    EXPECT_EQ(Column(1), (QStringList{"11.01.24", "11.01.24"}));
    // In order: no question; the shown form and the locale's both read.
    m_boxes.clear();
    Grid()->ReplaceCellText(2, 1, QStringLiteral("15.01.24"));
    // 15 January is later than row 1's 11 January, so the value is stored with no question.
    // m_boxes was emptied just before, so that any question from here on would show.
    EXPECT_EQ(Column(1), (QStringList{"11.01.24", "15.01.24"}));
    Grid()->ReplaceCellText(2, 1, QStringLiteral("16.01.2024"));
    EXPECT_EQ(Column(1), (QStringList{"11.01.24", "16.01.24"}));
    EXPECT_TRUE(m_boxes.isEmpty());
    // Text that is no date shows as such once kept.
    m_answers = {kAnswerNo};
    // No date can be read from this, so it raises the question as well; No then keeps it as an
    // invalid date.
    Grid()->ReplaceCellText(2, 1, QStringLiteral("soon"));
    EXPECT_EQ(Column(1), (QStringList{"11.01.24", "#INVALID"}));
    EXPECT_EQ(d.m_database.m_bModified, 1);

    EXPECT_EQ(ParseMsCellTime(QStringLiteral("9:30")), QTime(9, 30));
    EXPECT_EQ(ParseMsCellTime(QStringLiteral("23:59:59")), QTime(23, 59, 59));
    EXPECT_FALSE(ParseMsCellTime(QStringLiteral("25:00")).isValid());
    // The day comes first and a two-digit year gets its century: 99 becomes 1999, 03 becomes 2003.
    EXPECT_EQ(ParseMsCellDate(QStringLiteral("31.12.99")), QDate(1999, 12, 31));
    EXPECT_EQ(ParseMsCellDate(QStringLiteral("01.02.03")), QDate(2003, 2, 1));
}

TEST_F(NewSecurity, SpinAndFieldBoxesKeepTheirRules)
{
    Settings(0, 1, false, false);
    Open();
    auto* interval = C<QLineEdit>(kInterval);
    auto* spin = C<CStepUpDown>(kIntervalSpin);
    // From the stored interval of 1 this reaches 0, which is allowed and stands for ticks.
    spin->Step(-1);
    EXPECT_EQ(interval->text(), QStringLiteral("0"));
    spin->Step(-1);
    EXPECT_EQ(interval->text(), QStringLiteral("0")) << "never below 0";
    interval->setText(QStringLiteral("2147483647"));
    spin->Step(1);
    EXPECT_EQ(interval->text(), QStringLiteral("2147483647")) << "a step past the largest interval keeps it";
    // The lowest int added to 2147483647 gives -1, which is below the range and becomes 0.
    spin->Step(std::numeric_limits<int>::min());
    EXPECT_EQ(interval->text(), QStringLiteral("0"));
    // A tick is a single price, so at interval 0 there are no High and Low columns. Any longer
    // interval brings them in, as the step to 15 shows.
    EXPECT_EQ(Headings(), (QStringList{"Date", "Time", "Close", "Volume"})) << "ticks";
    spin->Step(15);
    EXPECT_EQ(interval->text(), QStringLiteral("15"));
    EXPECT_EQ(Headings(), (QStringList{"Date", "Time", "High", "Low", "Close", "Volume"}));

    auto* opening = C<QCheckBox>(kOpeningPrices);
    auto* interest = C<QCheckBox>(kOpenInterest);
    // The two boxes depend on each other in one direction each: ticking open interest also ticks
    // opening prices, and clearing opening prices also clears open interest. The pair "interest
    // without opening" therefore can't be reached by clicks.
    ClickCheck(interest);
    EXPECT_TRUE(interest->isChecked());
    EXPECT_TRUE(opening->isChecked()) << "open interest needs opening prices";
    EXPECT_EQ(Headings(), (QStringList{"Date", "Time", "Open", "High", "Low", "Close", "Volume", "Open-Int"}));
    ClickCheck(opening);
    EXPECT_FALSE(opening->isChecked());
    EXPECT_FALSE(interest->isChecked());
    EXPECT_EQ(Headings(), (QStringList{"Date", "Time", "High", "Low", "Close", "Volume"}));
}

TEST_F(NewSecurity, DeletingRowsAsksFirst)
{
    Settings(1, 1, true, false);
    CNewMsSecurityDlg& d = Open();
    // Four daily rows, 11 to 14 January.
    for (int i = 0; i < 4; ++i)
        EditAppendRow();
    Grid()->SetFocusCell(1, 1);
    Grid()->SetSelectedRange(1, 1, 2, 2);
    m_answers = {kAnswerNo};
    QTest::keyClick(Grid(), Qt::Key_Delete);
    EXPECT_EQ(m_boxes.last(), QStringLiteral("Delete 2 selected rows in range 1...2?"));
    EXPECT_EQ(m_boxKinds.back(), BoxButtons::YesNoDefaultNo);
    EXPECT_EQ(d.m_database.GetRowCount(), 4);
    m_answers = {kAnswerYes};
    // No left both the rows and the selection as they were, so the same key asks about the same
    // two rows again.
    QTest::keyClick(Grid(), Qt::Key_Delete);
    // The two dates left are a Saturday and a Sunday: proposed daily rows follow the calendar and
    // do not skip weekends.
    EXPECT_EQ(Column(1), (QStringList{"13.01.24", "14.01.24"}));

    Grid()->SetFocusCell(2, 3);
    // One selected cell stands for its whole row.
    Grid()->SetSelectedRange(2, 3, 2, 3);
    m_answers = {kAnswerYes};
    QTest::keyClick(Grid(), Qt::Key_Delete);
    EXPECT_EQ(m_boxes.last(), QStringLiteral("Delete selected row 2?"));
    EXPECT_EQ(Column(1), QStringList{QStringLiteral("13.01.24")});
    // The deleted row was the last, so the focus can't stay at row 2; it goes to the first column
    // of the row that is left.
    EXPECT_EQ(Grid()->GetFocusCell(), CCellID(1, 1)) << "the row above";

    // With no selection Delete works on the focused row, and the question says "focused" instead
    // of "selected".
    Grid()->ResetSelectedRange();
    Grid()->SetFocusCell(1, 2);
    m_answers = {kAnswerYes};
    QTest::keyClick(Grid(), Qt::Key_Delete);
    EXPECT_EQ(m_boxes.last(), QStringLiteral("Delete focused row 1?"));
    EXPECT_EQ(d.m_database.GetRowCount(), 0);
    EXPECT_FALSE(C<QLineEdit>(kFolder)->isReadOnly()) << "no rows: the folder may change again";
}

// Each refusal must leave the dialog open, its rows in place and the folder without new files, so
// that the user can put the cause right and save again. The test does this itself: it restores
// each setting before it tries the next cause.
TEST_F(NewSecurity, AFailedSaveSaysWhyAndTheRowLimitHolds)
{
    Settings(1, 1, true, false);
    // A folder under a file cannot be made.
    m_target.Write(QStringLiteral("plain"), "x");
    AppProfile()->WriteProfileString(QStringLiteral("Dialogs\\LoadMsData"), QStringLiteral("MasterDir"),
                                     m_target.File(QStringLiteral("plain/folder")));
    CNewMsSecurityDlg& d = Open();
    EditAppendRow();
    ClickControl(C<QPushButton>(kOk));
    EXPECT_TRUE(d.isVisible()) << "OK stays open after a failure";
    ASSERT_EQ(m_boxes.size(), 1);
    EXPECT_EQ(m_boxes[0],
              QStringLiteral("Could not create the folder '%1'").arg(m_target.File(QStringLiteral("plain/folder"))));
    EXPECT_EQ(C<QPushButton>(kCreate)->text(), QStringLiteral("Create")) << "still a new security";

    // An empty Folder box once meant the root of the file system.
    m_boxes.clear();
    const QString folder = C<QLineEdit>(kFolder)->text();
    // A box with nothing but a space counts as empty.
    C<QLineEdit>(kFolder)->setText(QStringLiteral(" "));
    ClickControl(C<QPushButton>(kOk));
    EXPECT_EQ(m_boxes, QStringList{QStringLiteral("No folder is named for the MetaStock files.")});
    C<QLineEdit>(kFolder)->setText(folder);

    // Stored settings with open interest but no opening prices build no records: refused, not written.
    m_boxes.clear();
    // setChecked sends no clicked signal as a user's click does, so the boxes can be put into the
    // pair that clicking rules out.
    C<QCheckBox>(kOpeningPrices)->setChecked(false);
    C<QCheckBox>(kOpenInterest)->setChecked(true);
    ClickControl(C<QPushButton>(kCreate));
    EXPECT_EQ(m_boxes, QStringList{QStringLiteral("Open interest is kept only together with opening prices.")});
    // Only the file written at the start is there: the refused saves left no directory or data
    // file behind.
    EXPECT_EQ(QDir(m_target.Path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("plain")});
    C<QCheckBox>(kOpeningPrices)->setChecked(true);

    // Fills the table to its limit directly, with copies of the one row added above;
    // UpdateControls then lets the dialog catch up with the new count.
    d.m_database.m_rows.resize(kMaxMsRows, d.m_database.m_rows.back());
    d.UpdateControls();
    m_boxes.clear();
    // An edit of the append row (typed over, so that the grid need not
    // scroll 65,534 rows down first).
    EXPECT_FALSE(Grid()->ReplaceCellText(kMaxMsRows + 1, 1, QStringLiteral("01.01.30")));
    // The data file keeps the number of rows plus one in a 16-bit word: 65534 rows make 65535, the
    // largest it can hold.
    EXPECT_EQ(d.m_database.GetRowCount(), kMaxMsRows);
    EXPECT_EQ(m_boxes, QStringList{QStringLiteral("A MetaStock security holds at most 65534 rows.")});
}

TEST_F(NewSecurity, AnExistingSecurityAsksBeforeItsChangesGo)
{
    CMsDatabase folder;
    ASSERT_TRUE(folder.ReadDirectory(m_folder.Path()));
    const master_record daily = folder.m_directory[0];
    const QByteArray before = m_folder.Read(QStringLiteral("F1.dat"));
    // Yes comes last because it alone changes the file. Cancel and No leave it as it was, so every
    // round opens the same three rows.
    for (const int answer : {kAnswerCancel, kAnswerNo, kAnswerYes}) {
        m_dialog = std::make_unique<CNewMsSecurityDlg>(0, &Frame());
        // The security has to be named before OnInitDialog, which then fills the form and loads
        // its rows.
        m_dialog->SetExistingSecurity(m_folder.Path(), daily);
        m_dialog->OnInitDialog();
        m_dialog->show();
        CNewMsSecurityDlg& d = *m_dialog;
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Edit MetaStock Security"));
        EXPECT_EQ(C<QLineEdit>(kSymbol)->text(), QStringLiteral("ABCD"));
        EXPECT_EQ(C<QComboBox>(kPeriodicity)->currentIndex(), 1);
        EXPECT_TRUE(C<QCheckBox>(kOpeningPrices)->isChecked());
        EXPECT_EQ(C<QPushButton>(kCreate)->text(), QStringLiteral("Save"));
        EXPECT_TRUE(C<QLineEdit>(kFolder)->isReadOnly());
        ASSERT_EQ(Column(1), (QStringList{"02.01.24", "03.01.24", "10.01.24"})) << "its rows from its file";
        // Each column's numbers with the decimals its values need, at most four.
        EXPECT_EQ(Column(2), (QStringList{"10.0", "10.5", "11.0"}));
        EXPECT_EQ(Column(5), (QStringList{"10.50", "11.00", "11.25"}));
        EXPECT_EQ(Column(6), (QStringList{"100", "200", "300"}));
        if (answer == kAnswerCancel)
            msdialogs::Shot(&d, QStringLiteral("new_security_existing"));

        Grid()->ReplaceCellText(3, 5, QStringLiteral("12.75"));
        m_boxes.clear();
        m_answers = {answer};
        // Closing with unsaved changes raises the question: Cancel keeps the dialog open, No
        // closes it and drops the changes, Yes saves and closes.
        d.reject();
        EXPECT_EQ(m_boxes.value(0), QStringLiteral("Save changes to ABCD?"));
        EXPECT_EQ(m_boxKinds.back(), BoxButtons::YesNoCancel);
        EXPECT_EQ(d.isVisible(), answer == kAnswerCancel);
        const QByteArray after = m_folder.Read(QStringLiteral("F1.dat"));
        // The close of row 3: 72 bytes skip the header row and two rows of 24, and 16 skip the
        // date, open, high and low.
        if (answer == kAnswerYes)
            EXPECT_EQ(MbfToIeee(Dword(after, 72 + 16)), 12.75f) << "saved";
        else
            EXPECT_EQ(after, before);
        // After Cancel the dialog is still open; it must be gone before the next round makes its
        // own.
        m_dialog.reset();
    }
    EXPECT_EQ(Word(m_folder.Read(QStringLiteral("Master")), 0), 2) << "updated in place";
}

// The folder as bytes on disk, read here from the file formats alone (not
// through the program's reader): a security's directory records and its
// data file.
struct OnDisk {
    // The -1 stays when the file is missing or too short for the record, so a failed read can't
    // pass for a real count.
    int masterFields = -1;    // MASTER record: byte 4
    int emasterFields = -1;   // EMASTER record: byte 6
    int emasterMask = -1;     // EMASTER record: byte 7
    qsizetype dataSize = -1;
    int rowsPlusOne = -1;     // data file: the word at byte 2
    // The header row is not among them: rows[0] is the first day.
    std::vector<std::vector<double>> rows;  // each row's fields in file order

    // The MBF single at `at`: exponent byte 3 (0: zero), sign bit 7 of
    // byte 2, mantissa the rest with its leading 1 implied, bias 129.
    static double Mbf(const QByteArray& b, qsizetype at)
    {
        // Worked through for 10.5, stored as 00 00 28 84: the exponent byte 0x84 is 132, less 129
        // is 3; the mantissa 0x280000 over 8388608 is 0.3125; 1.3125 times 2 to the 3rd is 10.5. A
        // double holds every such value exactly, so the tests may compare with EXPECT_EQ.
        const int exponent = uint8_t(b[at + 3]);
        if (exponent == 0)
            return 0;
        const uint32_t mantissa = uint32_t(uint8_t(b[at + 2]) & 0x7F) << 16 | uint32_t(uint8_t(b[at + 1])) << 8
                                  | uint8_t(b[at]);
        const double value = std::ldexp(1.0 + mantissa / 8388608.0, exponent - 129);
        return (uint8_t(b[at + 2]) & 0x80) ? -value : value;
    }
    // A file of the folder by its name in any case of its letters.
    static QByteArray File(const Folder& folder, const QString& name)
    {
        // The names on disk differ in case, "F1.dat" here and "F1.DAT" there, which matters on a
        // file system that tells them apart. No match gives an empty array, which Read takes as a
        // file that is too short.
        for (const QString& entry : QDir(folder.Path()).entryList(QDir::Files))
            if (entry.compare(name, Qt::CaseInsensitive) == 0)
                return folder.Read(entry);
        return QByteArray();
    }
    static OnDisk Read(const Folder& folder, int record, const QString& dataFile)
    {
        OnDisk d;
        const QByteArray master = File(folder, QStringLiteral("Master"));
        const QByteArray emaster = File(folder, QStringLiteral("EMaster"));
        const QByteArray data = File(folder, dataFile);
        // Records count from 0 and follow a header record of the same size, so record 0 needs two
        // records' worth of bytes: 106 in MASTER, 384 in EMASTER.
        if (master.size() >= 53 * (record + 2))
            d.masterFields = uint8_t(master[53 * (record + 1) + 4]);
        if (emaster.size() >= 192 * (record + 2)) {
            d.emasterFields = uint8_t(emaster[192 * (record + 1) + 6]);
            d.emasterMask = uint8_t(emaster[192 * (record + 1) + 7]);
        }
        d.dataSize = data.size();
        if (data.size() >= 4)
            d.rowsPlusOne = uint8_t(data[2]) | uint8_t(data[3]) << 8;
        // Rows as long as the directory's field count says.
        const int length = 4 * d.masterFields;
        // Starting at `length` steps over the header row, and a cut-off row at the end is left
        // out. The test for a length above 0 matters: a field count of 0 would never move `at`,
        // and -1 would make it run backwards.
        for (qsizetype at = length; length > 0 && at + length <= data.size(); at += length) {
            std::vector<double> row;
            for (int f = 0; f < d.masterFields; ++f)
                row.push_back(Mbf(data, at + 4 * f));
            d.rows.push_back(row);
        }
        return d;
    }
    std::string Bytes() const
    {
        return QStringLiteral("MASTER fields %1, EMASTER fields %2 mask 0x%3, data %4 bytes, row count word %5")
            .arg(masterFields)
            .arg(emasterFields)
            .arg(emasterMask, 2, 16, QLatin1Char('0'))
            .arg(dataSize)
            .arg(rowsPlusOne)
            .toStdString();
    }
};

// A change of a security's fields rewrites its rows in the layout its
// directory records then name: a new security saved, then saved again with
// opening prices ticked, and an existing one opened through its folder with
// open interest ticked or opening prices unticked. Each time the bytes on
// disk agree: the field count in MASTER and EMASTER, the row length of the
// data file and the rows' values where the fields now stand.
TEST_F(NewSecurity, AChangeOfFieldsRewritesTheRowsInTheLayoutTheDirectoryNames)
{
    // C looks in m_dialog at the time of the click, so these stay usable for each dialog opened
    // later in the test.
    auto click = [this](int id) { QTest::mouseClick(C(id), Qt::LeftButton); };
    auto clickButton = click;

    // New, daily, without opening prices: five fields, then six.
    Settings(1, 1, false, false);
    Open();
    for (int row = 1; row <= 2; ++row) {
        EditAppendRow();
        // Four values, as there is no Open column yet: high, low, close, volume.
        TypeValues(row, {"12", "9.5", "11", "1500"});
    }
    clickButton(kCreate);
    ASSERT_TRUE(m_boxes.isEmpty()) << m_boxes.join(u'\n').toStdString();
    OnDisk first = OnDisk::Read(m_target, 0, QStringLiteral("F1.dat"));
    std::printf("new, saved once: %s\n", first.Bytes().c_str());
    EXPECT_EQ(first.masterFields, 5);
    // Five fields of four bytes, for a header row and two rows.
    EXPECT_EQ(first.dataSize, 20 * 3);
    click(kOpeningPrices);
    ASSERT_TRUE(C<QCheckBox>(kOpeningPrices)->isChecked());
    EXPECT_EQ(Headings(), (QStringList{"Date", "Open", "High", "Low", "Close", "Volume"}));
    // The same button now saves over the entry made above, and must rewrite the whole data file
    // because every row grows from 20 to 24 bytes.
    clickButton(kCreate);
    ASSERT_TRUE(m_boxes.isEmpty()) << m_boxes.join(u'\n').toStdString();
    OnDisk again = OnDisk::Read(m_target, 0, QStringLiteral("F1.dat"));
    std::printf("new, saved again with opening prices: %s\n", again.Bytes().c_str());
    EXPECT_EQ(again.masterFields, 6);
    EXPECT_EQ(again.emasterFields, 6);
    // One bit for each field of the row: six fields set the six lowest bits. Below, seven fields
    // give 0x7F and five give 0x1F.
    EXPECT_EQ(again.emasterMask, 0x3F);
    EXPECT_EQ(again.dataSize, 24 * 3) << "rows of six fields";
    EXPECT_EQ(again.rowsPlusOne, 3);
    ASSERT_EQ(again.rows.size(), 2u);
    for (const auto& row : again.rows) {
        // date, open, high, low, close, volume
        EXPECT_EQ(row[1], 0.0) << "no opening price typed";
        EXPECT_EQ(row[2], 12.0);
        EXPECT_EQ(row[3], 9.5);
        EXPECT_EQ(row[4], 11.0);
        EXPECT_EQ(row[5], 1500.0);
    }
    // Dates are stored as the years since 1900, then month and day: 124, 01, 11.
    EXPECT_EQ(again.rows[0][0], 1240111.0) << "11 January 2024";
    m_dialog.reset();

    // ABCD of the fixture's folder: daily, six fields, three rows.
    struct Case {
        int box;            // the box clicked
        int fields;
        int mask;
        std::vector<int> keptAt;  // where high, low, close and volume stand in a row
    };
    // With open interest added at the end of the row, the high stays at place 2, after date and
    // open. Without the opening price the later fields each move one place forward, so the high is
    // at place 1.
    const Case cases[] = {{kOpenInterest, 7, 0x7F, {2, 3, 4, 5}}, {kOpeningPrices, 5, 0x1F, {1, 2, 3, 4}}};
    const QByteArray fixture = m_folder.Read(QStringLiteral("F1.dat"));
    const QByteArray master = m_folder.Read(QStringLiteral("Master"));
    const QByteArray emaster = m_folder.Read(QStringLiteral("EMaster"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        // The case before saved into this folder, so all three files go back to their first bytes;
        // the directory is read only after that.
        m_folder.Write(QStringLiteral("F1.dat"), fixture);
        m_folder.Write(QStringLiteral("Master"), master);
        m_folder.Write(QStringLiteral("EMaster"), emaster);
        CMsDatabase folder;
        ASSERT_TRUE(folder.ReadDirectory(m_folder.Path()));
        m_dialog = std::make_unique<CNewMsSecurityDlg>(0, &Frame());
        m_dialog->SetExistingSecurity(m_folder.Path(), folder.m_directory[0]);
        m_dialog->OnInitDialog();
        m_dialog->show();
        ASSERT_EQ(m_dialog->m_database.GetRowCount(), 3);
        click(c.box);
        m_boxes.clear();
        clickButton(kCreate);
        ASSERT_TRUE(m_boxes.isEmpty()) << m_boxes.join(u'\n').toStdString();
        const OnDisk d = OnDisk::Read(m_folder, 0, QStringLiteral("F1.dat"));
        std::printf("existing ABCD, %d fields: %s\n", c.fields, d.Bytes().c_str());
        EXPECT_EQ(d.masterFields, c.fields);
        EXPECT_EQ(d.emasterFields, c.fields);
        EXPECT_EQ(d.emasterMask, c.mask);
        // Four rows in all: 112 bytes with seven fields, 80 with five.
        EXPECT_EQ(d.dataSize, 4 * c.fields * 4) << "a header row and three rows of the new length";
        EXPECT_EQ(d.rowsPlusOne, 4);
        ASSERT_EQ(d.rows.size(), 3u);
        // The fixture's rows: high, low, close, volume as they were.
        const double kept[3][4] = {{11, 9, 10.5, 100}, {12, 10, 11, 200}, {11.5, 10.5, 11.25, 300}};
        for (int r = 0; r < 3; ++r) {
            // The rows are for 2, 3 and 10 January, hence the steps of 0, 1 and 8 from 1240102.
            EXPECT_EQ(d.rows[size_t(r)][0], 1240102.0 + (r == 2 ? 8 : r));
            for (int f = 0; f < 4; ++f)
                EXPECT_EQ(d.rows[size_t(r)][size_t(c.keptAt[size_t(f)])], kept[r][f]) << r << " " << f;
        }
        // The program's own reader reads the same rows back.
        CMsDatabase after;
        ASSERT_TRUE(after.ReadDirectory(m_folder.Path()));
        // ReadData takes the security to load from m_current, so the record is set first.
        after.m_current = after.m_directory[0];
        ASSERT_TRUE(after.ReadData());
        EXPECT_EQ(after.m_rows[2].close, 11.25f);
        if (c.box == kOpenInterest)
            msdialogs::Shot(m_dialog.get(), QStringLiteral("new_security_existing_open_interest"));
        m_dialog.reset();
    }
}

// A window that records the notices its view gets.
struct Notice {
    // Holds copies of what the payload's database said at that moment, so the checks need not
    // reach into it after the save is over.
    int message;
    QString symbol;
    QString folder;
    int rows;
};
// Global because the windows are made by the factory and the test has no pointer to them. It is
// shared by all of them, so the test empties it before it starts.
std::vector<Notice> g_notices;

class CNoticeFrame : public CFakeTableFrame {
public:
    using CFakeTableFrame::CFakeTableFrame;
    void OnSlotNotice(int message, int, int, const CSlotPayload* payload) override
    {
        // Lets notices with another payload, or none, go by: the cast then gives null.
        if (const auto* saved = dynamic_cast<const CMsDatabasePayload*>(payload))
            g_notices.push_back({message, saved->m_object->m_strSymbol, saved->m_object->m_strFolder,
                                 saved->m_object->GetRowCount()});
    }
};

TEST_F(NewSecurity, EveryWindowHearsOfTheSavedDatabase)
{
    g_notices.clear();
    // Must be registered before the two windows are opened, since they have to be of the recording
    // kind.
    RegisterWindowFactory(QString(), [](QMdiArea* area, int slot, const PendingWindowParams& params) -> CChildFrameBase* {
        return new CNoticeFrame(slot, params, area);
    });
    // Two windows, so that the test can tell a notice sent to all from one sent to a single
    // window.
    App().OpenTableWindow(QStringLiteral("SECURITIES"), 0, 0, 0, 1);
    App().OpenTableWindow(QStringLiteral("ALL_TRADES"), 0, 0, 0, 1);
    Settings(1, 1, true, false);
    Open();
    EditAppendRow();
    ClickControl(C<QPushButton>(kCreate));
    // Stands before the ASSERT, which would end the test at once and leave the recording factory
    // registered.
    RegisterFakeTableWindows();
    // One notice from each window, for the one save.
    ASSERT_EQ(g_notices.size(), 2u);
    for (const Notice& n : g_notices) {
        EXPECT_EQ(n.message, WM_METASTOCK_SECURITYADDED);
        EXPECT_EQ(n.symbol, QStringLiteral("ABCD"));
        EXPECT_EQ(n.folder, m_target.Path());
        EXPECT_EQ(n.rows, 1);
    }
}

// Each row layout the dialog makes, saved and read back through the
// directory record's mask as typed.
TEST_F(NewSecurity, EveryLayoutRoundTripsAsTyped)
{
    struct Case {
        int periodicity, interval;
        bool opening, interest;
        const char* fields;
    };
    // Periodicity 0 adds a time to the date; 1, 2 and 3 have the date alone. An interval of 0
    // leaves out high and low, and open interest appears only where opening prices do.
    const Case cases[] = {{0, 0, false, false, "d,t,c,v"},        {1, 1, false, false, "d,h,l,c,v"},
                          {0, 5, false, false, "d,t,h,l,c,v"},    {2, 1, true, false, "d,o,h,l,c,v"},
                          {0, 15, true, false, "d,t,o,h,l,c,v"},  {3, 1, true, true, "d,o,h,l,c,v,oi"},
                          {0, 1, true, true, "d,t,o,h,l,c,v,oi"}};
    int n = 0;
    for (const Case& c : cases) {
        Settings(c.periodicity, c.interval, c.opening, c.interest);
        // All cases save into the same folder, so each needs its own symbol, LAY1 to LAY7, to be
        // found again below.
        const QByteArray symbol = "LAY" + QByteArray::number(++n);
        CNewMsSecurityDlg& d = Open("Layout", symbol.constData());
        for (int row = 1; row <= 2; ++row) {
            EditAppendRow();
            // The date and time keep their proposed values; the other cells get a number that
            // tells its place, such as 203.25 for row 2, column 3. A quarter is exact in binary,
            // so the change to the file's number format and back loses nothing.
            for (int col = 1; col < Grid()->GetColumnCount(); ++col)
                if (d.GetColumnField(col) > MsTime)
                    Grid()->ReplaceCellText(row, col, QString::number(100 * row + col) + QStringLiteral(".25"));
        }
        // Copied before OK, as the rows the user entered are what the file must give back.
        const std::vector<UNIDATA> typed = d.m_database.m_rows;
        ClickControl(C<QPushButton>(kOk));
        ASSERT_FALSE(d.isVisible()) << m_boxes.join(u'\n').toStdString();

        CMsDatabase reader;
        ASSERT_TRUE(reader.ReadDirectory(m_target.Path()));
        master_record found;
        // The symbol is looked up together with the interval, time base and field count the dialog
        // saved, so a directory record with a wrong layout is not found.
        ASSERT_TRUE(reader.FindSecurity(QString::fromLatin1(symbol), d.m_database.m_cInterval,
                                        d.m_database.m_nTimeBase, d.m_database.m_nFieldCount, found));
        EXPECT_EQ(MsFieldSetText(found.fieldMask), QString::fromLatin1(c.fields));
        QFile file(reader.GetDataFilePath(found));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        std::vector<UNIDATA> rows;
        // The rows are split by the mask from the directory record, not by the dialog's own
        // layout; returning true asks for the next row.
        ReadMsDataRows(file, found.fieldMask, [&](const UNIDATA& r) { rows.push_back(r); return true; });
        EXPECT_EQ(rows, typed) << c.fields;
        m_dialog.reset();
    }
}

} // namespace

namespace {

TEST_F(NewSecurity, NewSecurityOfTheChartsMenuEntersTheSecurityIntoTheFolder)
{
    Settings(1, 1, true, false);
    // The Charts menu carries it, enabled.
    QAction* item = nullptr;
    // Finds the item by its command number, so the check of its text below is a check of its own.
    for (QAction* top : Frame().menuBar()->actions())
        if (top->menu() && top->text() == QStringLiteral("&Charts"))
            for (QAction* a : top->menu()->actions())
                if (CommandId(a) == 33958)
                    item = a;
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), QStringLiteral("New Security"));
    ASSERT_TRUE(App().Commands().State(33958).enabled);

    // Has to be set up before Execute, which does not return until the dialog has closed.
    WhenModalDialog<CNewMsSecurityDlg>([this](CNewMsSecurityDlg& d) {
        for (auto [id, text] : {std::pair{kName, "Brenvik Shipyards"}, std::pair{kSymbol, "BRVK"}}) {
            // Uses the dialog passed in: the fixture's Type works on m_dialog, which is empty here
            // because the command makes its own dialog.
            auto* edit = DialogCtl<QLineEdit>(d, id);
            edit->selectAll();
            QTest::keyClicks(edit, QString::fromLatin1(text));
        }
        msdialogs::Shot(&d, QStringLiteral("new_security_from_menu"));
        ClickControl(DialogCtl<QPushButton>(d, kOk));
    });
    App().Commands().Execute(33958);
    EXPECT_TRUE(m_boxes.isEmpty()) << m_boxes.join(u'\n').toStdString();
    EXPECT_EQ(App().m_strMetastockFolder, m_target.Path()) << "the application remembers the folder";
    CMsDatabase folder;
    ASSERT_TRUE(folder.ReadDirectory(m_target.Path()));
    ASSERT_EQ(folder.m_directory.size(), 1u);
    EXPECT_EQ(folder.m_directory[0].SymbolText(), QStringLiteral("BRVK"));
    // The stored periodicity 1 arrives in the directory as 'D'.
    EXPECT_EQ(folder.m_directory[0].interval, 'D');

    // Cancelled: nothing is remembered.
    App().m_strMetastockFolder.clear();
    WhenModalDialog<CNewMsSecurityDlg>([](CNewMsSecurityDlg& d) { d.reject(); });
    App().Commands().Execute(33958);
    EXPECT_TRUE(App().m_strMetastockFolder.isEmpty());
}

} // namespace
