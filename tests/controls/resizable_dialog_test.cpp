/*
 * Checks how a resizable dialog moves its controls as it changes size, and how dialogs too large
 * for the screen are made to fit it. The small helper dialogs set their controls and size first,
 * then call OnInitDialog, then add anchors; the tests resize or show them and compare geometry.
 * Anchors are exercised by control id and by widget pointer. The oversized cases look for a
 * QScrollArea inside the dialog, and the last test checks that a dialog which already fits gets
 * none.
 */
#include "controls/ResizableDialog.h"
#include "controls/WindowUtils.h"
#include "tests/support/EventWait.h"

#include "support/WidgetTest.h"
#include "tests/support/Screenshot.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSizeGrip>
#include <QTest>
#include <QVBoxLayout>

namespace {

// A dialog of 300 × 200 with one control per anchoring case.
class AnchoredDialog : public CResizableDialog {
public:
    QWidget* fixed;
    QWidget* corner;
    QWidget* stretched;
    QWidget* bottomBar;
    QWidget* centred;

    AnchoredDialog()
    {
        // The number in the object name is the only link between a control and the id later given
        // to AddAnchor, so the two must agree.
        auto place = [this](QWidget* w, int id, const QRect& r) {
            w->setObjectName(QStringLiteral("ctl%1").arg(id));
            w->setGeometry(r);
            return w;
        };
        fixed = place(new QLabel(QStringLiteral("Name:"), this), 100, QRect(10, 10, 60, 20));
        stretched = place(new QListWidget(this), 101, QRect(10, 40, 280, 110));
        bottomBar = place(new QLineEdit(this), 102, QRect(10, 160, 180, 24));
        corner = place(new QPushButton(QStringLiteral("Close"), this), 103, QRect(200, 160, 90, 26));
        centred = place(new QPushButton(QStringLiteral("Find"), this), 104, QRect(120, 8, 60, 24));
        // The size must be set before the next calls: 300 x 200 becomes the smallest size the
        // dialog accepts, and the anchors measure their margins against it.
        resize(300, 200);
        OnInitDialog();
        AddAnchor(100, AnchorTopLeft, AnchorTopLeft);
        AddAnchor(101, AnchorTopLeft, AnchorBottomRight);
        AddAnchor(102, AnchorBottomLeft, AnchorBottomRight);
        // With one anchor given, both corners of the control follow the same point, so it moves
        // but keeps its size.
        AddAnchor(103, AnchorBottomRight);
        AddAnchor(104, AnchorTopCenter);
    }
};

class ResizableDialogTest : public WidgetTest {};

TEST_F(ResizableDialogTest, ControlsKeepTheirDistancesToTheirAnchors)
{
    AnchoredDialog dialog;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    dialog.resize(400, 260);   // 100 wider, 60 higher
    struct Case {
        const char* what;
        QWidget* control;
        QRect expected;
    };
    // A corner moves by its anchor's share of the growth. The list's bottom-right corner takes the
    // full 100 and 60, so 280 x 110 becomes 380 x 170. The centred button takes half the width,
    // from 150 to 200, so its left edge goes from 120 to 170.
    for (const Case& c : {Case{"top-left", dialog.fixed, QRect(10, 10, 60, 20)},
                          Case{"stretched both ways", dialog.stretched, QRect(10, 40, 380, 170)},
                          Case{"bottom, stretched across", dialog.bottomBar, QRect(10, 220, 280, 24)},
                          Case{"bottom-right, same size", dialog.corner, QRect(300, 220, 90, 26)},
                          Case{"middle, same size", dialog.centred, QRect(170, 8, 60, 24)}})
        EXPECT_EQ(c.control->geometry(), c.expected) << c.what;
    SaveScreenshot(&dialog, QStringLiteral("resizable_dialog_grown"));
}

TEST_F(ResizableDialogTest, PercentagesTruncate)
{
    AnchoredDialog dialog;
    dialog.show();
    const int x = dialog.centred->x();
    dialog.resize(301, 200);   // the middle of 301 is 150, as of 300
    EXPECT_EQ(dialog.centred->x(), x);
    // 302 / 2 is 151, one more than at the start, so the button moves by one pixel. Rounding up
    // would already have moved it at 301.
    dialog.resize(302, 200);
    EXPECT_EQ(dialog.centred->x(), x + 1);
}

TEST_F(ResizableDialogTest, NeverSmallerThanAtInitialisation)
{
    AnchoredDialog dialog;
    dialog.show();
    dialog.resize(100, 50);
    EXPECT_EQ(dialog.size(), QSize(300, 200));
    EXPECT_EQ(dialog.MinTrackSize(), QSize(300, 200));
    dialog.resize(900, 700);
    EXPECT_EQ(dialog.size(), QSize(900, 700));
}

TEST_F(ResizableDialogTest, GripSitsInTheCornerAndRestsWhileMaximised)
{
    AnchoredDialog dialog;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QSizeGrip* grip = dialog.Grip();
    // QRect::bottomRight is the last pixel inside, (299, 199) for 300 x 200; both sides use it, so
    // equality means the grip is flush with the corner.
    EXPECT_EQ(grip->geometry().bottomRight(), dialog.rect().bottomRight());
    EXPECT_TRUE(grip->isEnabled());
    dialog.showMaximized();
    // The window system may apply the new state later, so the test polls for it before looking at
    // the grip.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.isMaximized(); }, testwait::kHangMs));
    EXPECT_FALSE(grip->isEnabled());
    dialog.showNormal();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.isMaximized(); }, testwait::kHangMs));
    EXPECT_TRUE(grip->isEnabled());
    EXPECT_EQ(grip->geometry().bottomRight(), dialog.rect().bottomRight());
}

TEST_F(ResizableDialogTest, AnchorsBeforeInitialisationOrWithoutAControlMoveNothing)
{
    CResizableDialog dialog;
    auto* button = new QPushButton(&dialog);
    button->setGeometry(250, 170, 40, 20);
    // AddAnchor measures from this size, so it has to come first: the button's top-left corner
    // then lies 50 from the right edge and 30 from the bottom.
    dialog.resize(300, 200);
    dialog.AddAnchor(999, AnchorBottomRight);   // no such control: kept, skipped
    dialog.AddAnchor(button, AnchorBottomRight);
    // Stops the test here if an entry is absent, as the next line indexes the list. Entries keep
    // the order of the AddAnchor calls, so the id without a control is first.
    ASSERT_EQ(dialog.Anchors().size(), 2u);
    EXPECT_EQ(dialog.Anchors()[0].hWnd, nullptr);
    dialog.show();
    dialog.resize(400, 300);   // not initialised: nothing follows
    EXPECT_EQ(button->geometry(), QRect(250, 170, 40, 20));
    // Margins were taken at the designed size, 30 from the right and bottom.
    dialog.OnInitDialog();
    dialog.resize(420, 300);
    // 420 - 50 is 370 and 300 - 30 is 270. Had OnInitDialog measured again at 400 x 300, the
    // button would stand at (270, 170) instead.
    EXPECT_EQ(button->geometry(), QRect(370, 270, 40, 20));
}

// Wider and taller than the smallest screen the program supports, 1280 x 800
// (and than the suite's screen).
constexpr QSize kHuge(1900, 1300);

bool OnScreen(const QWidget* w)
{
    // Both rectangles are in global coordinates, and the widget has to lie wholly inside; touching
    // the available area is not enough.
    const QRect room = w->screen()->availableGeometry();
    return room.contains(QRect(w->mapToGlobal(QPoint(0, 0)), w->size()));
}

// A dialog laid out by a layout: a list whose columns need more than the
// screen, many fields, and OK and Cancel below.
struct LaidOutDialog {
    QDialog dialog;
    QListWidget* list = new QListWidget;
    QDialogButtonBox* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);

    LaidOutDialog()
    {
        dialog.setWindowTitle(QStringLiteral("Columns"));
        // The minimum width keeps the layout from squeezing the list, so the dialog is forced
        // wider than the screen; the forty rows below do the same for its height.
        list->setMinimumSize(kHuge.width(), 200);
        auto* form = new QFormLayout;
        for (int i = 0; i < 40; ++i)
            form->addRow(QStringLiteral("Field %1").arg(i + 1), new QLineEdit);
        // Built on the dialog, this layout makes the dialog parent of what is added to it, which
        // is how the raw pointers above get an owner.
        auto* v = new QVBoxLayout(&dialog);
        v->addWidget(list);
        v->addLayout(form);
        v->addWidget(buttons);
    }
};

TEST_F(ResizableDialogTest, ALaidOutDialogLargerThanTheScreenOpensWithinItsRoomAndScrollsInside)
{
    LaidOutDialog d;
    FitToScreen(&d.dialog);
    d.dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d.dialog));
    FitToScreen(&d.dialog);   // as shown, the frame known
    const QRect room = d.dialog.screen()->availableGeometry();
    // frameGeometry includes the title bar and borders, so this is stricter than checking the
    // dialog's own size.
    EXPECT_TRUE(room.contains(d.dialog.frameGeometry())) << "room " << room.width() << "x" << room.height();
    for (QAbstractButton* b : d.buttons->buttons())
        EXPECT_TRUE(OnScreen(b)) << qPrintable(b->text());
    // The list and the fields are all still there, a scroll away.
    auto* scroll = d.dialog.findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    EXPECT_TRUE(scroll->isAncestorOf(d.list));
    EXPECT_FALSE(scroll->isAncestorOf(d.buttons));
    // A scroll bar's maximum is above zero only when the content exceeds the viewport, so this
    // shows that both directions really scroll.
    EXPECT_GT(scroll->horizontalScrollBar()->maximum(), 0);
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
    EXPECT_GE(d.list->width(), kHuge.width());
    SaveScreenshot(&d.dialog, QStringLiteral("resizable_dialog_laid_out_fits_the_screen"));
}

// A resizable dialog designed larger than the screen, its Close button
// anchored to the bottom-right corner and its list to all four edges.
class HugeAnchoredDialog : public CResizableDialog {
public:
    QListWidget* list = new QListWidget(this);
    QPushButton* close = new QPushButton(QStringLiteral("Close"), this);

    HugeAnchoredDialog()
    {
        // The list is 1880 x 1244, leaving 10 at the right and 46 at the bottom. The button starts
        // at (1800, 1264) and ends 10 short of both edges, within that bottom strip.
        list->setGeometry(10, 10, kHuge.width() - 20, kHuge.height() - 56);
        close->setGeometry(kHuge.width() - 100, kHuge.height() - 36, 90, 26);
        resize(kHuge);
        OnInitDialog();
        AddAnchor(list, AnchorTopLeft, AnchorBottomRight);
        AddAnchor(close, AnchorBottomRight);
    }
};

TEST_F(ResizableDialogTest, AnAnchoredDialogLargerThanTheScreenOpensWithinItsRoomItsControlsScrolled)
{
    HugeAnchoredDialog dialog;
    // Nothing here calls FitToScreen: unlike the plain QDialog above, this dialog has to fit
    // itself.
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    const QRect room = dialog.screen()->availableGeometry();
    EXPECT_TRUE(room.contains(dialog.frameGeometry()));
    // As large as the room, and no smaller than that at the trader's hand.
    EXPECT_EQ(dialog.frameGeometry().size(), room.size());
    EXPECT_EQ(dialog.MinTrackSize(), dialog.size());
    EXPECT_EQ(dialog.Grip()->geometry().bottomRight(), dialog.rect().bottomRight());
    EXPECT_TRUE(dialog.Grip()->isVisible());
    // The controls stand where they were designed, on a page the dialog scrolls.
    auto* scroll = dialog.findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    EXPECT_TRUE(scroll->isAncestorOf(dialog.close));
    // Geometry is relative to the parent, so scrolling does not change it. A button following the
    // smaller dialog's corner would have moved up and left.
    EXPECT_EQ(dialog.close->geometry(), QRect(kHuge.width() - 100, kHuge.height() - 36, 90, 26));
    // Scrolling comes before the global check, since the button's designed place is beyond the
    // edge of the screen.
    scroll->ensureWidgetVisible(dialog.close);
    EXPECT_TRUE(OnScreen(dialog.close));
    SaveScreenshot(&dialog, QStringLiteral("resizable_dialog_anchored_fits_the_screen"));
}

TEST_F(ResizableDialogTest, ADialogThatFitsIsLeftAsDesigned)
{
    AnchoredDialog anchored;
    anchored.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&anchored));
    EXPECT_EQ(anchored.size(), QSize(300, 200));
    EXPECT_EQ(anchored.MinTrackSize(), QSize(300, 200));
    EXPECT_EQ(anchored.findChild<QScrollArea*>(), nullptr);
    // The parent is compared as well, because moving the controls to another page would leave
    // their coordinates unchanged.
    EXPECT_EQ(anchored.fixed->parentWidget(), &anchored);

    QDialog laidOut;
    auto* list = new QListWidget;
    list->setMinimumSize(200, 100);
    auto* v = new QVBoxLayout(&laidOut);
    v->addWidget(list);
    v->addWidget(new QDialogButtonBox(QDialogButtonBox::Ok));
    FitToScreen(&laidOut);
    laidOut.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&laidOut));
    // QListWidget derives from QAbstractScrollArea, not QScrollArea, so the list itself cannot be
    // found by this search.
    EXPECT_EQ(laidOut.findChild<QScrollArea*>(), nullptr);
    EXPECT_EQ(list->parentWidget(), &laidOut);
    // Not resized by the fit: it opened at the size its layout asked for.
    EXPECT_FALSE(laidOut.testAttribute(Qt::WA_Resized));
    // A layout by default sets its window's minimum to its own total minimum; equality shows that
    // the fit did not lower it.
    EXPECT_EQ(laidOut.minimumSize(), laidOut.layout()->totalMinimumSize());
}

} // namespace
