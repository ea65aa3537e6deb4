// The saved-charts dialog over a started terminal: it lists the chart
// windows saved in the profile, tells which are open, and opens, creates,
// closes and deletes them. Pictures land under the screenshot folder's
// charteditors/.
#include "tests/tableviews/support/TableFixture.h"
#include "tests/core/support/QStringPrinter.h"

#include "app/AppMessageBox.h"
#include "charteditors/OpenChartDlg.h"
#include "charts/ChartFrame.h"
#include "charts/Chart.h"
#include "charts/ChartPage.h"
#include "charts/ChartView2.h"
#include "controls/CommandIds.h"
#include "controls/ListCtrlEx.h"
#include "tests/support/ModalDialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QItemSelectionModel>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Builds on a started terminal with three saved charts: Alpha and Gamma closed, Beta open. The
// dialog is shown without a modal loop, so a test can click it and look at the main window in
// between.
class OpenChartDialog : public CTableFixture {
protected:
    void SetUp() override
    {
        CTableFixture::SetUp();
        // The profile is written before StartReady so that the terminal starts with these charts
        // saved. Alpha has space 3, Beta space 0 and Gamma none, which separates a real space from
        // the two cases that both show as "*".
        Prepare([](CProfile& p) {
            // An empty name yields the parent key; each chart's settings lie in a subkey named
            // after the chart.
            const QString tree = CVormlinkApp::GetChartKey(QString());
            p.WriteProfileString(tree + QStringLiteral("\\Alpha"), QStringLiteral("Caption"), QStringLiteral("Alpha chart"));
            p.WriteProfileInt(tree + QStringLiteral("\\Alpha"), QStringLiteral("SpaceID"), 3);
            p.WriteProfileString(tree + QStringLiteral("\\Beta"), QStringLiteral("Caption"), QStringLiteral("Beta chart"));
            p.WriteProfileInt(tree + QStringLiteral("\\Beta"), QStringLiteral("SpaceID"), 0);
            p.WriteProfileString(tree + QStringLiteral("\\Gamma"), QStringLiteral("Caption"), QStringLiteral("Gamma chart"));
            // Settings without a caption are no saved window.
            p.WriteProfileInt(tree + QStringLiteral("\\Loose"), QStringLiteral("SpaceID"), 2);
        });
        ASSERT_TRUE(StartReady());
        // Nothing reopens the saved charts at start here: one is opened now.
        for (const QString& name : {QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Gamma")})
            if (CChildFrameBase* frame = Frame().FindChartFrame(name))
                delete frame;
        // Opened before the dialog is created, so Beta is listed as "Opened" from the beginning.
        App().OpenSavedChart(QStringLiteral("Beta"));
        ASSERT_NE(Frame().FindChartFrame(QStringLiteral("Beta")), nullptr);
        m_dlg = std::make_unique<COpenChartDlg>(&Frame(), 0, false);
        // Called by hand, as the fixture shows the dialog instead of running it.
        m_dlg->OnInitDialog();
        m_dlg->show();
    }
    void TearDown() override
    {
        // The dialog was given the main window, so it goes first, before the base fixture takes
        // the terminal down.
        m_dlg.reset();
        CTableFixture::TearDown();
    }

    // Controls are found by object name, "ctl" plus the id, so Button(1) looks for "ctl1", the OK
    // button. An id without a button gives null.
    QPushButton* Button(int id) const { return m_dlg->findChild<QPushButton*>(QStringLiteral("ctl%1").arg(id)); }
    QLineEdit* CaptionEdit() const { return m_dlg->findChild<QLineEdit*>(QStringLiteral("ctl1698")); }
    // Matches column 0, the chart's name, exactly; -1 means it is not listed.
    int Row(const QString& name) const
    {
        CListCtrlEx* list = m_dlg->List();
        for (int row = 0; row < list->GetItemCount(); ++row)
            if (list->GetItemText(row, 0) == name)
                return row;
        return -1;
    }
    // The columns are name, caption, state and space. A name that is not listed gives an empty
    // result, since the loop needs row >= 0 to run at all.
    QStringList RowTexts(const QString& name) const
    {
        const int row = Row(name);
        QStringList texts;
        for (int column = 0; row >= 0 && column < 4; ++column)
            texts << m_dlg->List()->GetItemText(row, column);
        return texts;
    }
    // The rows clicked, the first alone and the others with Ctrl.
    void Select(const QStringList& names)
    {
        // The plain first click replaces whatever was selected before; Ctrl on the later ones adds
        // to it. The count at the end catches a click that missed or toggled a row off.
        Qt::KeyboardModifiers modifiers = Qt::NoModifier;
        for (const QString& name : names) {
            QString why;
            EXPECT_TRUE(realinput::ClickRow(m_dlg->List(), Row(name), 0, modifiers, &why))
                << name.toStdString() << ": " << why.toStdString();
            modifiers = Qt::ControlModifier;
        }
        EXPECT_EQ(m_dlg->List()->selectionModel()->selectedRows().size(), names.size());
    }
    // The caption typed over.
    void TypeCaption(const QString& text)
    {
        // The old text is selected and removed by key before typing, so with an empty text the
        // edit simply ends up blank. Going through the keyboard makes the dialog react as it would
        // to a user.
        ClickControl(CaptionEdit());
        QTest::keyClick(CaptionEdit(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(CaptionEdit(), Qt::Key_Backspace);
        QTest::keyClicks(CaptionEdit(), text);
        EXPECT_EQ(CaptionEdit()->text(), text);
    }
    int ChartWindows() const
    {
        int n = 0;
        // The child frames may be windows of other kinds too, so only those that are chart frames
        // count.
        for (CChildFrameBase* frame : ChildFrames())
            n += dynamic_cast<CChartFrame*>(frame) ? 1 : 0;
        return n;
    }
    void Grab(const QString& name)
    {
        const QString dir = QStringLiteral(VL_SCREENSHOT_DIR "/charteditors");
        QDir().mkpath(dir);
        m_dlg->grab().save(dir + u'/' + name + QStringLiteral(".png"));
    }

    std::unique_ptr<COpenChartDlg> m_dlg;
};

TEST_F(OpenChartDialog, ListsTheSavedChartsWithTheirStateAndSpace)
{
    EXPECT_EQ(m_dlg->windowTitle(), QStringLiteral("Chart Windows"));
    // Loose has a SpaceID but no Caption, so four keys give three rows.
    ASSERT_EQ(m_dlg->List()->GetItemCount(), 3) << "a key without a caption is not listed";
    EXPECT_EQ(Row(QStringLiteral("Loose")), -1);
    EXPECT_EQ(RowTexts(QStringLiteral("Alpha")),
              (QStringList{QStringLiteral("Alpha"), QStringLiteral("Alpha chart"), QString(), QStringLiteral("3")}));
    EXPECT_EQ(RowTexts(QStringLiteral("Beta")),
              (QStringList{QStringLiteral("Beta"), QStringLiteral("Beta chart"), QStringLiteral("Opened"),
                           QStringLiteral("*")}));
    EXPECT_EQ(RowTexts(QStringLiteral("Gamma")).value(3), QStringLiteral("*")) << "no space saved";
    Select({QStringLiteral("Alpha")});
    Grab(QStringLiteral("open_chart_dialog"));
}

TEST_F(OpenChartDialog, TheTypedNameDecidesBetweenOpenAndCreate)
{
    // The flags are the expected states of OK and Create for the typed text. They are never both
    // true in the table: a name is a closed saved chart to open, a new one to make, or neither.
    struct Case {
        QString text;
        bool ok;
        bool create;
    };
    const Case cases[] = {
        {QStringLiteral("Alpha"), true, false},       // a closed saved chart
        {QStringLiteral("  Alpha "), true, false},    // blanks around do not count
        {QStringLiteral("Beta"), false, false},       // saved and open already
        {QStringLiteral("alpha"), false, true},       // names compare exactly
        {QStringLiteral("Delta"), false, true},
        {QString(), false, false},
        {QStringLiteral("   "), false, false},
    };
    // The same edit is typed over for each case, so the buttons must follow the text in both
    // directions. "Beta" greys both: it is saved, so it cannot be created, and its window is open
    // already.
    for (const Case& c : cases) {
        TypeCaption(c.text);
        EXPECT_EQ(Button(1)->isEnabled(), c.ok) << c.text.toStdString();
        EXPECT_EQ(Button(COpenChartDlg::IDC_CREATE)->isEnabled(), c.create) << c.text.toStdString();
    }
    // Selecting one row names it; selecting two empties the edit.
    Select({QStringLiteral("Gamma")});
    EXPECT_EQ(CaptionEdit()->text(), QStringLiteral("Gamma"));
    EXPECT_FALSE(Button(COpenChartDlg::IDC_CLOSE_WINDOWS)->isEnabled());
    Select({QStringLiteral("Gamma"), QStringLiteral("Beta")});
    // Here an empty edit goes with an enabled OK, unlike the empty text above, because the two
    // selected rows now say what to open.
    EXPECT_TRUE(CaptionEdit()->text().isEmpty());
    EXPECT_TRUE(Button(1)->isEnabled()) << "rows are selected";
    EXPECT_TRUE(Button(COpenChartDlg::IDC_CLOSE_WINDOWS)->isEnabled()) << "one of them is open";
    EXPECT_TRUE(Button(COpenChartDlg::IDC_DELETE)->isEnabled());
}

TEST_F(OpenChartDialog, OkActivatesAnOpenChartAndOpensAClosedOne)
{
    // Counting windows tells activation from opening: Beta leaves the number as it was, Alpha
    // raises it by one.
    const int before = ChartWindows();
    Select({QStringLiteral("Beta")});
    ClickControl(Button(1));
    EXPECT_EQ(ChartWindows(), before) << "an open chart is only brought forward";

    Select({QStringLiteral("Alpha")});
    ClickControl(Button(1));
    EXPECT_EQ(ChartWindows(), before + 1);
    auto* alpha = dynamic_cast<CChartFrame*>(Frame().FindChartFrame(QStringLiteral("Alpha")));
    ASSERT_NE(alpha, nullptr);
    EXPECT_EQ(RowTexts(QStringLiteral("Alpha")).value(2), QStringLiteral("Opened"));
    EXPECT_EQ(m_dlg->List()->selectionModel()->selectedRows().size(), 1) << "the chosen rows stay selected";
    EXPECT_TRUE(m_dlg->isVisible()) << "the dialog stays unless told to close";
}

TEST_F(OpenChartDialog, ShowBringsTheOpenChartsForwardAndOpensNone)
{
    // Alpha opened here comes in front of Beta.
    Select({QStringLiteral("Alpha")});
    ClickControl(Button(1));
    CChildFrameBase* alpha = Frame().FindChartFrame(QStringLiteral("Alpha"));
    CChildFrameBase* beta = Frame().FindChartFrame(QStringLiteral("Beta"));
    ASSERT_NE(alpha, nullptr);
    ASSERT_NE(beta, nullptr);
    // Alpha must be in front at this point, otherwise Beta being active after Show would prove
    // nothing.
    ASSERT_EQ(Frame().MdiArea()->activeSubWindow(), alpha);
    // Taken after Alpha was opened, so the equal count at the end covers just the Show clicks.
    const int before = ChartWindows();

    // A closed chart alone has nothing to show.
    Select({QStringLiteral("Gamma")});
    EXPECT_FALSE(Button(COpenChartDlg::IDC_SHOW)->isEnabled());

    Select({QStringLiteral("Beta")});
    ASSERT_TRUE(Button(COpenChartDlg::IDC_SHOW)->isEnabled());
    ClickControl(Button(COpenChartDlg::IDC_SHOW));
    EXPECT_EQ(Frame().MdiArea()->activeSubWindow(), beta);
    EXPECT_TRUE(beta->isVisible());

    // With a closed one among them, only the open one comes forward.
    Select({QStringLiteral("Gamma"), QStringLiteral("Alpha")});
    ASSERT_TRUE(Button(COpenChartDlg::IDC_SHOW)->isEnabled());
    ClickControl(Button(COpenChartDlg::IDC_SHOW));
    EXPECT_EQ(Frame().MdiArea()->activeSubWindow(), alpha);
    EXPECT_EQ(ChartWindows(), before) << "Show opens no window";
    EXPECT_EQ(Frame().FindChartFrame(QStringLiteral("Gamma")), nullptr);
    EXPECT_EQ(m_dlg->List()->selectionModel()->selectedRows().size(), 2) << "the chosen rows stay selected";
    Grab(QStringLiteral("chart_windows_show"));
}

TEST_F(OpenChartDialog, CreateOpensANamedChartThatIsListedAtOnce)
{
    // The blanks matter: the frame, the row and the profile key below are all looked up as
    // "Delta", so the name must be trimmed before use. The name also serves as the caption.
    TypeCaption(QStringLiteral(" Delta "));
    ClickControl(Button(COpenChartDlg::IDC_CREATE));
    auto* delta = dynamic_cast<CChartFrame*>(Frame().FindChartFrame(QStringLiteral("Delta")));
    ASSERT_NE(delta, nullptr);
    EXPECT_EQ(delta->windowTitle(), QStringLiteral("Delta"));
    EXPECT_EQ(RowTexts(QStringLiteral("Delta")),
              (QStringList{QStringLiteral("Delta"), QStringLiteral("Delta"), QStringLiteral("Opened"),
                           QStringLiteral("*")}));
    EXPECT_EQ(AppProfile()->GetProfileString(CVormlinkApp::GetChartKey(QStringLiteral("Delta")),
                                             QStringLiteral("Caption")),
              QStringLiteral("Delta"));
}

TEST_F(OpenChartDialog, CloseWindowsKeepsTheSavedChart)
{
    Select({QStringLiteral("Beta")});
    ClickControl(Button(COpenChartDlg::IDC_CLOSE_WINDOWS));
    EXPECT_EQ(Frame().FindChartFrame(QStringLiteral("Beta")), nullptr);
    EXPECT_EQ(RowTexts(QStringLiteral("Beta")).value(2), QString());
    // Only the window goes: the state cell is empty and the caption is still in the profile, so
    // the chart can be opened again.
    EXPECT_TRUE(AppProfile()->HasEntry(CVormlinkApp::GetChartKey(QStringLiteral("Beta")), QStringLiteral("Caption")));
}

TEST_F(OpenChartDialog, DeleteAsksOnceAndRemovesKeysAndWindows)
{
    // Refused: nothing changes.
    SetAppBoxHandler([this](QWidget*, const AppBox& box) {
        // Caption and text are joined with '|' so that one string records the whole question.
        m_boxes << box.caption + u'|' + box.text;
        return int(kAnswerNo);
    });
    Select({QStringLiteral("Alpha")});
    ClickControl(Button(COpenChartDlg::IDC_DELETE));
    // One row is named in the question; several are only counted, as "2 selected chart windows"
    // shows later.
    ASSERT_EQ(m_boxes.size(), 1);
    EXPECT_EQ(m_boxes[0], QStringLiteral("Confirm Chart Window Delete|Are you sure you want to permanently delete\n"
                                         " the 'Alpha' chart window?"));
    EXPECT_EQ(m_dlg->List()->GetItemCount(), 3);

    // Emptied so that the next size check counts just the questions of the second click.
    m_boxes.clear();
    SetAppBoxHandler([this](QWidget*, const AppBox& box) {
        m_boxes << box.caption + u'|' + box.text;
        return int(kAnswerYes);
    });
    // Alpha is closed and Beta open, so one delete covers both: the sections of both go, and
    // Beta's window with them. Gamma was not selected and remains.
    Select({QStringLiteral("Alpha"), QStringLiteral("Beta")});
    ClickControl(Button(COpenChartDlg::IDC_DELETE));
    ASSERT_EQ(m_boxes.size(), 1) << "one question for both";
    EXPECT_EQ(m_boxes[0], QStringLiteral("Confirm Chart Window Delete|Are you sure you want to permanently delete\n"
                                         " 2 selected chart windows?"));
    EXPECT_EQ(Frame().FindChartFrame(QStringLiteral("Beta")), nullptr) << "the open one is closed";
    for (const QString& name : {QStringLiteral("Alpha"), QStringLiteral("Beta")})
        EXPECT_FALSE(AppProfile()->HasSection(CVormlinkApp::GetChartKey(name))) << name.toStdString();
    EXPECT_TRUE(AppProfile()->HasSection(CVormlinkApp::GetChartKey(QStringLiteral("Gamma"))));
    ASSERT_EQ(m_dlg->List()->GetItemCount(), 1);
    EXPECT_EQ(m_dlg->List()->GetItemText(0, 0), QStringLiteral("Gamma"));
}

// "New Chart..." of the Charts menu runs the dialog over the main window,
// closing it after its action.
class NewChartCommand : public OpenChartDialog {
protected:
    // Finds the item by its command id within the Charts menu, so the test can check the item's
    // caption separately. Returns null when there is no such item.
    QAction* NewChartItem()
    {
        for (QAction* top : Frame().menuBar()->actions())
            if (top->menu() && top->text() == QStringLiteral("&Charts"))
                for (QAction* a : top->menu()->actions())
                    if (CommandId(a) == 34098) {
                        // Its state as the menu shows it once opened.
                        realinput::MenuBarTexts(Frame().menuBar(), QStringLiteral("Charts"));
                        return a;
                    }
        return nullptr;
    }
    // Charts > New Chart... clicked in the menu opened by a click on its title.
    void ChooseNewChart()
    {
        QString why;
        EXPECT_TRUE(realinput::ChooseFromMenuBar(Frame().menuBar(), {QStringLiteral("Charts"), QStringLiteral("New Chart...")},
                                                 realinput::By::Mouse, &why))
            << why.toStdString();
    }
};

TEST_F(NewChartCommand, ATypedCaptionMakesAChartWindowAndAListedOneOpens)
{
    // The fixture's own dialog is dropped so that it does not stand beside the one the command
    // opens.
    m_dlg.reset();
    QAction* item = NewChartItem();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), QStringLiteral("New Chart..."));
    ASSERT_TRUE(item->isEnabled());

    // Registered before ChooseNewChart, because the command runs the dialog modally and the choice
    // returns after it closes. This code therefore runs in the middle of that call.
    WhenModalDialog<COpenChartDlg>([](COpenChartDlg& d) {
        auto* caption = DialogCtl<QLineEdit>(d, COpenChartDlg::IDC_CAPTION);
        // Typed without clearing, as the new dialog is expected to start with an empty caption;
        // the window title "Spot" checks that too.
        QTest::keyClicks(caption, QStringLiteral("Spot"));
        EXPECT_TRUE(DialogCtl<QPushButton>(d, COpenChartDlg::IDC_CREATE)->isEnabled());
        const QString dir = QStringLiteral(VL_SCREENSHOT_DIR "/charteditors");
        QDir().mkpath(dir);
        d.grab().save(dir + QStringLiteral("/new_chart_dialog.png"));
        ClickControl(DialogCtl<QPushButton>(d, COpenChartDlg::IDC_CREATE));
    });
    ChooseNewChart();
    auto* spot = dynamic_cast<CChartFrame*>(Frame().FindChartFrame(QStringLiteral("Spot")));
    ASSERT_NE(spot, nullptr);
    EXPECT_EQ(spot->windowTitle(), QStringLiteral("Spot"));
    // A new chart opens on a page of its own, in the chart pane.
    const CChart& chart = spot->View()->Chart();
    EXPECT_EQ(chart.m_pages.size(), 1u);
    EXPECT_EQ(chart.m_nPaneMode, 0);
    ASSERT_NE(chart.GetCurrentPage(), nullptr);
    EXPECT_EQ(chart.GetCurrentPage()->m_bEnableHistory, 1) << "the history its graphs ask for loads";
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the dialog closed after its action";

    // A saved chart whose window is closed opens again from the list.
    ASSERT_EQ(Frame().FindChartFrame(QStringLiteral("Gamma")), nullptr);
    // The second run of the command gets a handler of its own. It looks for the Gamma row by name,
    // so the test does not depend on the order of the list.
    WhenModalDialog<COpenChartDlg>([](COpenChartDlg& d) {
        auto* list = d.List();
        for (int row = 0; row < list->GetItemCount(); ++row)
            if (list->GetItemText(row, 0) == QStringLiteral("Gamma")) {
                QString why;
                EXPECT_TRUE(realinput::ClickRow(list, row, 0, Qt::NoModifier, &why)) << why.toStdString();
            }
        ClickControl(DialogCtl<QPushButton>(d, 1));
    });
    ChooseNewChart();
    auto* gamma = Frame().FindChartFrame(QStringLiteral("Gamma"));
    ASSERT_NE(gamma, nullptr);
    EXPECT_EQ(gamma->windowTitle(), QStringLiteral("Gamma chart")) << "with its saved caption";
}

TEST_F(OpenChartDialog, ChartBarsListNothingAndGreyOk)
{
    // The new dialog is built before the assignment destroys the fixture's one. Its arguments, 1
    // and true instead of 0 and false, turn it into the "Chart Bars" form.
    m_dlg = std::make_unique<COpenChartDlg>(&Frame(), 1, true);
    m_dlg->OnInitDialog();
    m_dlg->show();
    EXPECT_EQ(m_dlg->windowTitle(), QStringLiteral("Chart Bars"));
    EXPECT_EQ(m_dlg->List()->GetItemCount(), 0);
    EXPECT_TRUE(CaptionEdit()->isReadOnly());
    // Nothing listed, nothing to choose: OK is greyed, and a click on it
    // leaves the dialog open; Escape closes it with no views chosen.
    EXPECT_FALSE(Button(1)->isEnabled());
    // A greyed button ignores the mouse, so the dialog has to be visible still; Escape then has
    // something to close.
    ClickControl(Button(1));
    EXPECT_TRUE(m_dlg->isVisible());
    realinput::Key(m_dlg.get(), Qt::Key_Escape);
    EXPECT_FALSE(m_dlg->isVisible());
    EXPECT_EQ(m_dlg->result(), int(QDialog::Rejected));
    EXPECT_TRUE(m_dlg->m_views.empty());
}

} // namespace
