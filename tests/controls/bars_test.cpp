/*
 * Drives the bars, links, splitter, file dialog and window placement helpers as a user would and
 * checks the results on real widgets. Toolbar and tip tests send mouse events straight to a widget
 * through one helper. Status bar tests share a fixture with four panes, already shown so that the
 * rectangles they compare come from a laid-out window. The link and file dialog tests swap
 * process-wide handlers for lambdas that record calls into local lists, so those handlers have to
 * be put back before the test ends. The placement test turns a window position into bytes and
 * back, then feeds in damaged bytes.
 */
#include "controls/ComboBoxAuto.h"
#include "controls/CommonDialogs.h"
#include "controls/ControlSettings.h"
#include "controls/FileDialogEx.h"
#include "controls/HyperLink.h"
#include "controls/MessageBox.h"
#include "controls/SplitterFrame.h"
#include "controls/StatusBarPanes.h"
#include "controls/ToolBarEx.h"
#include "controls/WindowPlacement.h"
#include "platform/Exceptions.h"

#include "support/WidgetTest.h"
#include "tests/support/Screenshot.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMouseEvent>
#include <QScreen>
#include <QSplitterHandle>
#include <QTest>
#include <QToolButton>
#include <QToolTip>

namespace {

// Takes a global point and derives the local one, so a caller can keep using one fixed point while
// widgets change size under it. sendEvent runs the handler before it returns, so a test can check
// the outcome on the next line.
void Mouse(QWidget* target, QEvent::Type type, const QPoint& global)
{
    const QPointF local = target->mapFromGlobal(QPointF(global));
    // Here buttons is what is held after the event: nothing on a release, the left button on a
    // press or a move. A move itself has no causing button, which is why the constructor gets
    // NoButton there.
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, local, QPointF(global), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

class BarsTest : public WidgetTest {};

// Four commands are added first because a control replaces an existing command, found by its id.
// The test then drags the right edge of the first control and watches both its width and the
// position of the control behind it.
TEST_F(BarsTest, HostedControlsTakeTheirCommandsPlacesAndResizeByTheirGrips)
{
    QMainWindow frame;
    auto* bar = new CToolBarEx(QStringLiteral("Standard"), &frame);
    frame.addToolBar(bar);
    bar->AddCommand(32870, QStringLiteral("New"));
    bar->AddCommand(34062, QStringLiteral("Slot"));
    bar->AddCommand(32871, QStringLiteral("Open"));
    bar->AddCommand(34070, QStringLiteral("Filter"));
    // Two refusals, both answered with null: QObject is no widget class, and 99999 is no command
    // on this bar.
    EXPECT_EQ(bar->InsertControl(&QObject::staticMetaObject, QString(), QRect(0, 0, 80, 22), 34062), nullptr);
    EXPECT_EQ(bar->InsertControl(&QComboBox::staticMetaObject, QString(), QRect(0, 0, 80, 22), 99999), nullptr);
    QWidget* slot = bar->InsertControl(&CComboBoxAuto::staticMetaObject, QString(), QRect(0, 0, 150, 22), 34062);
    QWidget* filter = bar->InsertControl(&QLineEdit::staticMetaObject, QString(), QRect(0, 0, 100, 22), 34070);
    ASSERT_NE(qobject_cast<CComboBoxAuto*>(slot), nullptr);
    ASSERT_NE(qobject_cast<QLineEdit*>(filter), nullptr);
    // The hosted control is named after its command id, so other code can find it with findChild.
    EXPECT_EQ(slot->objectName(), QStringLiteral("ctl34062"));
    frame.resize(600, 200);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    SaveScreenshot(&frame, QStringLiteral("toolbar_with_controls"));

    // x equal to width() is the first column past the control, since its last own column is
    // width() - 1. The grip is the three columns after that: offsets 1 to 3 hit, 0 and 4 miss.
    const QPoint right = slot->mapToGlobal(QPoint(slot->width(), slot->height() / 2));
    for (int dx : {1, 2, 3})
        EXPECT_EQ(bar->GripAt(right + QPoint(dx, 0)), slot) << dx;
    for (int dx : {0, 4})
        EXPECT_EQ(bar->GripAt(right + QPoint(dx, 0)), nullptr) << dx;

    // Read before the drag, as the reference for how far the later control moves.
    const int filterLeft = filter->mapTo(bar, QPoint(0, 0)).x();
    Mouse(bar, QEvent::MouseButtonPress, right + QPoint(2, 0));
    EXPECT_TRUE(bar->IsDragging());
    // The press was at offset 2 and the move is at 42, so the drag covers 40 pixels and the width
    // goes from 150 to 190. The width follows the distance from the press point, not the pointer's
    // position.
    Mouse(bar, QEvent::MouseMove, right + QPoint(42, 0));
    EXPECT_EQ(slot->width(), 190);
    // The neighbour is moved by the layout, which needs a turn of the event loop after the width
    // has changed.
    QCoreApplication::processEvents();
    EXPECT_EQ(filter->mapTo(bar, QPoint(0, 0)).x(), filterLeft + 40);   // the later control follows
    // From the press at offset 2 this is 502 pixels to the left, far more than the 150 the control
    // began with, so the width stops at 0 instead of turning negative.
    Mouse(bar, QEvent::MouseMove, right + QPoint(-500, 0));
    EXPECT_EQ(slot->width(), 0);   // never below nothing
    Mouse(bar, QEvent::MouseButtonRelease, right + QPoint(-500, 0));
    EXPECT_FALSE(bar->IsDragging());
    // A control dragged down to nothing can still be given a width again.
    bar->SetControlWidth(slot, 120, 22);
    EXPECT_EQ(slot->width(), 120);
}

// A disabled widget gets no mouse events from Qt, so its tip has to come from moves over the
// parent. That is why the events go to the dialog and not to the line edit.
TEST_F(BarsTest, AMoveOverAListedChildShowsItsTip)
{
    QWidget dialog;
    dialog.resize(200, 100);
    auto* disabled = new QLineEdit(&dialog);
    disabled->setGeometry(20, 20, 100, 24);
    disabled->setEnabled(false);
    CToolTipCtrlEx tips;
    ASSERT_TRUE(tips.Create(&dialog));
    tips.AddWindowTool(disabled, QStringLiteral("Choose an instrument first"));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // The edit covers x 20 to 119 and y 20 to 43. Point (30, 30) is inside it; (180, 90) below is
    // outside, and there the tip has to become empty again.
    Mouse(&dialog, QEvent::MouseMove, dialog.mapToGlobal(QPoint(30, 30)));
    EXPECT_EQ(tips.CurrentTip(), QStringLiteral("Choose an instrument first"));
    Mouse(&dialog, QEvent::MouseMove, dialog.mapToGlobal(QPoint(180, 90)));
    EXPECT_EQ(tips.CurrentTip(), QString());
}

// Shows a frame whose status bar has four panes: index 0 with id 0, then three panes of fixed
// width. A test may change panes freely, as each one gets a new frame.
class StatusBarTest : public WidgetTest {
protected:
    void SetUp() override
    {
        frame = std::make_unique<QMainWindow>();
        bar = new CPaneStatusBar(frame.get());
        frame->setStatusBar(bar);
        bar->SetIndicators({0, 35002, 35000, 35001});
        // Widths are measured in the bar's own font, so the panes fit their sample texts whatever
        // font the platform picks.
        const QFontMetrics fm(bar->font());
        bar->SetPaneInfo(1, 35002, 0, fm.horizontalAdvance(QStringLiteral("Opening SVR_CONNECTIONS")));
        bar->SetPaneInfo(2, 35000, 0, fm.horizontalAdvance(QStringLiteral("00:00:00.00")));
        bar->SetPaneInfo(3, 35001, 0, 20);
        frame->resize(640, 200);
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    }
    std::unique_ptr<QMainWindow> frame;
    // Owned by the frame, which took it over in setStatusBar; valid only as long as the frame
    // lives.
    CPaneStatusBar* bar = nullptr;
};

// Panes can be reached by index or by command id, and an id that was not listed gives -1. Pane 0
// shows "Ready" although the fixture never sets a text.
TEST_F(StatusBarTest, PanesByIndexAndId)
{
    EXPECT_EQ(bar->GetCount(), 4);
    EXPECT_EQ(bar->CommandToIndex(35000), 2);
    EXPECT_EQ(bar->CommandToIndex(12345), -1);
    EXPECT_EQ(bar->GetPaneText(0), QStringLiteral("Ready"));
    // Fixed panes sit right to left; pane 0 takes what is left.
    EXPECT_LT(bar->GetItemRect(0).right(), bar->GetItemRect(1).left());
    EXPECT_LT(bar->GetItemRect(2).right(), bar->GetItemRect(3).left());
    EXPECT_GT(bar->GetItemRect(0).width(), bar->GetItemRect(1).width());
}

// The progress bar lives inside a block because its destructor is part of the test: the pane's
// text is read again only after the closing brace.
TEST_F(StatusBarTest, AProgressBarTakesItsShareAndGivesTheTextBack)
{
    bar->SetPaneText(1, QStringLiteral("Ready to trade"));
    {
        // With an empty message the bar starts at the left edge of pane 1 and takes 50 percent of
        // its width. The tolerance of 1 covers the rounding of an odd width.
        CProgressBar progress(bar, QString(), 50, 10, true, 1);
        const QRect pane = bar->GetItemRect(1);
        EXPECT_EQ(progress.geometry().left(), pane.left());
        EXPECT_NEAR(progress.width(), pane.width() / 2, 1);
        progress.StepIt();
        EXPECT_EQ(progress.value(), 1);
    }
    EXPECT_EQ(bar->GetPaneText(1), QStringLiteral("Ready to trade"));
    {
        // With a message, pane 0 shows that text and the bar begins further right, leaving room
        // for it.
        CProgressBar progress(bar, QStringLiteral("Exporting..."), 50, 10, false, 0);
        progress.StepIt();
        progress.StepIt();
        EXPECT_EQ(bar->GetPaneText(0), QStringLiteral("Exporting..."));
        EXPECT_GT(progress.geometry().left(), bar->GetItemRect(0).left());
        SaveScreenshot(frame.get(), QStringLiteral("status_bar_progress"));
    }
    EXPECT_EQ(bar->GetPaneText(0), QStringLiteral("Ready"));   // pane 0 gets the idle message
    CProgressBar none;   // no bar: no window, nothing to do
    none.StepIt();
    EXPECT_FALSE(none.HasWindow());
}

// A static is first laid over the whole pane with its id, here 35001 at index 3. PlaceInStatusPane
// then moves it 2 pixels in and narrows it to 16, keeping the pane's top and height.
TEST_F(StatusBarTest, PaneStaticsSitInTheirPanes)
{
    CStatusStatic icon;
    ASSERT_TRUE(icon.Create(bar, 35001));
    EXPECT_EQ(icon.parentWidget(), bar);
    EXPECT_EQ(icon.geometry(), bar->GetItemRect(3));
    PlaceInStatusPane(&icon);
    EXPECT_EQ(icon.geometry(), QRect(bar->GetItemRect(3).left() + 2, bar->GetItemRect(3).top(), 16,
                                     bar->GetItemRect(3).height()));
    // A pane not shown puts the static one pixel beyond the bar.
    bar->SetPaneInfo(2, 35000, 0, 0);
    CStatusStatic hidden;
    ASSERT_TRUE(hidden.Create(bar, 35000));
    // A left edge equal to the bar's width is the first column outside it, so the one-pixel static
    // cannot be seen.
    EXPECT_EQ(hidden.geometry().left(), bar->width());
    EXPECT_EQ(hidden.geometry().width(), 1);
}

// Clicks a link with a replaced opener, first succeeding and then failing. The opener's result
// decides between marking the link visited and showing a message box; the box handler is replaced
// too, so no real box blocks the test.
TEST_F(BarsTest, LinksOpenTheirTargetsAndReportFailures)
{
    EXPECT_EQ(CHyperLink::ErrorText(26), QStringLiteral("A sharing violation occurred. "));
    // A code without a text of its own is reported by its number.
    EXPECT_EQ(CHyperLink::ErrorText(4), QStringLiteral("Unknown Error (4) occurred."));
    EXPECT_EQ(CHyperLink::ErrorText(2), QStringLiteral("The specified file was not found."));

    QStringList boxes;
    const MessageBoxHandler oldBox = SetMessageBoxHandler([&boxes](QWidget*, const QString& t) { boxes << t; });
    QStringList opened;
    // Captured by reference, so changing it later changes what the next click gets: 33 counts as
    // opened, 2 as a failure.
    int answer = 33;
    const CHyperLink::Opener oldOpener = CHyperLink::SetOpener([&](const QString& target) {
        opened << target;
        return answer;
    });
    QWidget dialog;
    auto* link = new CHyperLink(QStringLiteral("https://example.org/"), &dialog);
    link->move(10, 10);
    dialog.resize(300, 60);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(link->GetURL(), QStringLiteral("https://example.org/"));   // an empty target is the text
    EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(link->CurrentColor(), QColor(0, 0, 238));
    QTest::mouseClick(link, Qt::LeftButton);
    EXPECT_EQ(opened, QStringList{QStringLiteral("https://example.org/")});
    EXPECT_TRUE(link->IsVisited());
    EXPECT_EQ(link->CurrentColor(), QColor(85, 26, 139));
    SaveScreenshot(&dialog, QStringLiteral("hyperlink_visited"));

    answer = 2;
    QTest::mouseClick(link, Qt::LeftButton);
    // The failed click takes back the visited mark that the first click had set.
    EXPECT_FALSE(link->IsVisited());
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0], QStringLiteral("Unable to open hyperlink:\n\nThe specified file was not found."));

    auto* empty = new CHyperLink(QString(), &dialog);
    empty->SetURL(QStringLiteral("update.txt"));
    EXPECT_EQ(empty->text(), QStringLiteral("update.txt"));   // an empty text shows the target
    // Both handlers write into locals of this test, so the old ones must return before those
    // locals go out of scope.
    CHyperLink::SetOpener(oldOpener);
    SetMessageBoxHandler(oldBox);
}

// The splitter starts with one row and gets the second after it is shown, so the signal has to
// work for rows added late. Reports from both splitters go into the same list.
TEST_F(BarsTest, TheSplitterReportsTheSecondRowOnlyWithTwoRows)
{
    QWidget frame;
    auto* splitter = new CSplitterFrame(Qt::Vertical, &frame);
    splitter->addWidget(new QWidget);
    splitter->resize(200, 300);
    std::vector<int> heights;
    QObject::connect(splitter, &CSplitterFrame::SplitterMoved, [&heights](int h) { heights.push_back(h); });
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    EXPECT_TRUE(splitter->opaqueResize());
    splitter->addWidget(new QWidget);
    splitter->setSizes({200, 100});
    // Handle 1 lies between the first and the second widget. Qt's handle 0 stays hidden and cannot
    // be dragged.
    QSplitterHandle* handle = splitter->handle(1);
    QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(5, 1));
    QTest::mouseMove(handle, QPoint(5, -40));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(5, -40));
    // Press, move and release together give one report, and it carries the height of the lower row
    // after the drag.
    ASSERT_EQ(heights.size(), 1u);
    EXPECT_EQ(heights[0], splitter->sizes()[1]);

    auto* columns = new CSplitterFrame(Qt::Horizontal, &frame);
    columns->addWidget(new QWidget);
    columns->addWidget(new QWidget);
    QObject::connect(columns, &CSplitterFrame::SplitterMoved, [&heights](int h) { heights.push_back(h); });
    columns->resize(200, 100);
    columns->show();
    QTest::mouseRelease(columns->handle(1), Qt::LeftButton);
    EXPECT_EQ(heights.size(), 1u);   // one row: no report
}

// Opens the dialog at two opacity settings, with slot hooks that record which window is bound to
// which slot.
TEST_F(BarsTest, TheFileDialogIsTranslucentByTheSettingAndBoundToItsSlot)
{
    std::vector<std::pair<int, QWidget*>> windows;
    SetSlotWindowHooks(
        [&](int slot, QWidget* w) {
            // Only slots 0 to 31 are accepted. The false for anything else is what makes the
            // dialog with slot 100 throw further down.
            if (slot < 0 || slot >= 32)
                return false;
            windows.emplace_back(slot, w);
            return true;
        },
        [&](int, QWidget* w) {
            windows.erase(std::remove_if(windows.begin(), windows.end(), [w](const auto& e) { return e.second == w; }),
                          windows.end());
        });
    // The percentage becomes an alpha of 0 to 255: 255 * 80 / 100 = 204, an opacity of 0.8. At 100
    // the alpha is reported as -1 and the window stays opaque.
    for (const auto& [percent, opacity] : {std::pair{80, 204 / 255.0}, std::pair{100, 1.0}}) {
        SetModalDialogsOpacity(percent);
        CFileDialogEx dialog(2, true, QString(), QString(), QStringLiteral("Text files (*.txt)|*.txt||"));
        dialog.OnInitDialog();
        EXPECT_DOUBLE_EQ(dialog.windowOpacity(), opacity) << percent;
        EXPECT_EQ(ModalDialogAlpha(), percent == 80 ? 204 : -1);
        // In the second pass this also relies on the first dialog having removed its entry when it
        // was rejected.
        ASSERT_EQ(windows.size(), 1u);
        EXPECT_EQ(windows[0].first, 2);
        if (percent == 80) {
            dialog.show();
            SaveScreenshot(&dialog, QStringLiteral("file_dialog"));
            dialog.reject();
            EXPECT_TRUE(windows.empty());   // unregistered when it ends
        }
    }
    SetModalDialogsOpacity(100);
    windows.clear();
    // The input is pairs of name and pattern, ended by a double bar, so the "Ignored" pair is
    // dropped. A name that already shows its pattern is kept as it is; "Sheets" gets its pattern
    // appended, with spaces in place of semicolons.
    EXPECT_EQ(QtNameFilters(QStringLiteral("Text files (*.txt)|*.txt|Sheets|*.xls;*.csv||Ignored|*.x")),
              (QStringList{QStringLiteral("Text files (*.txt)"), QStringLiteral("Sheets (*.xls *.csv)")}));
    CFileDialogEx stray(100, true, QString(), QString(), QString());
    EXPECT_THROW(stray.OnInitDialog(), CInvalidArgException);
    // The hooks refer to the local list and must not stay installed after it is gone.
    SetSlotWindowHooks(nullptr, nullptr);
}

// Encodes a placement, reads it back, and then checks that each damaged variant is refused as a
// whole.
TEST_F(BarsTest, PlacementsAreReadOnlyWhenWhole)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    WindowPlacement p;
    p.normal = QRect(screen.left() + 10, screen.top() + 20, 300, 200);
    p.showCmd = WindowPlacement::ShowMaximized;
    const QByteArray bytes = EncodeWindowPlacement(p);
    ASSERT_EQ(bytes.size(), 44);
    WindowPlacement back;
    ASSERT_TRUE(DecodeWindowPlacement(bytes, back));
    EXPECT_EQ(back.normal, p.normal);
    EXPECT_EQ(back.showCmd, WindowPlacement::ShowMaximized);

    WindowPlacement offScreen = p;
    offScreen.normal.moveTo(screen.right() + 5000, screen.bottom() + 5000);
    QByteArray longer = bytes + QByteArray(4, '\0');
    QByteArray badLength = bytes;
    // The first byte belongs to the stored length, which no longer agrees with the 44 bytes
    // present.
    badLength[0] = 40;
    WindowPlacement empty = p;
    empty.normal.setWidth(0);
    // Reaching the screen only past the largest window size: the window,
    // cut to that size, would lie far above it.
    WindowPlacement tall = p;
    // setTop moves only the top edge, so the bottom stays on the screen and the height becomes
    // 1895825378 + 220 = 1895825598. That still fits an int, so a plain overlap test with the
    // screen would accept it.
    tall.normal.setTop(screen.top() - 1895825378);
    for (const QByteArray& bad : {bytes.left(10), longer, badLength, EncodeWindowPlacement(offScreen),
                                  EncodeWindowPlacement(empty), EncodeWindowPlacement(tall)}) {
        // A new target for each case; its rectangle still being null shows that a refused decode
        // wrote nothing into it.
        WindowPlacement untouched;
        EXPECT_FALSE(DecodeWindowPlacement(bad, untouched)) << bad.size();
        EXPECT_TRUE(untouched.normal.isNull());
    }
}

} // namespace
