#include "controls/ResizableDialog.h"
#include "tests/support/EventWait.h"

#include "support/WidgetTest.h"
#include "tests/support/Screenshot.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSizeGrip>
#include <QTest>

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
        resize(300, 200);
        OnInitDialog();
        AddAnchor(100, AnchorTopLeft, AnchorTopLeft);
        AddAnchor(101, AnchorTopLeft, AnchorBottomRight);
        AddAnchor(102, AnchorBottomLeft, AnchorBottomRight);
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
    EXPECT_EQ(grip->geometry().bottomRight(), dialog.rect().bottomRight());
    EXPECT_TRUE(grip->isEnabled());
    dialog.showMaximized();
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
    dialog.resize(300, 200);
    dialog.AddAnchor(999, AnchorBottomRight);   // no such control: kept, skipped
    dialog.AddAnchor(button, AnchorBottomRight);
    ASSERT_EQ(dialog.Anchors().size(), 2u);
    EXPECT_EQ(dialog.Anchors()[0].hWnd, nullptr);
    dialog.show();
    dialog.resize(400, 300);   // not initialised: nothing follows
    EXPECT_EQ(button->geometry(), QRect(250, 170, 40, 20));
    // Margins were taken at the designed size, 30 from the right and bottom.
    dialog.OnInitDialog();
    dialog.resize(420, 300);
    EXPECT_EQ(button->geometry(), QRect(370, 270, 40, 20));
}

} // namespace
