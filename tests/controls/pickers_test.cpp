/*
 * Plays the user on the colour and line style pickers: opens their pop-ups, moves over the cells
 * by key or mouse, and ends the choice by accepting, cancelling or closing. While a pop-up is open
 * the highlighted value may be tracked by the button, so the main rule checked is that a cancel
 * restores the value held at opening. Recorder keeps the button's signals in order, which lets the
 * tests check that the close comes before its outcome. The same colour pop-up is also tried on its
 * own and from a property grid item.
 */
#include "controls/ColorPicker.h"
#include "controls/CommonDialogs.h"
#include "controls/StylePicker.h"

#include "support/WidgetTest.h"
#include "tests/support/ModalDialog.h"
#include "tests/support/Screenshot.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>

namespace {

// Every message a picker button sends its parent, in order.
struct Recorder {
    // Signal name and value as sent. Colours and line styles both travel as a quint32, so one
    // recorder serves both buttons.
    std::vector<std::pair<QString, quint32>> seen;
    void Watch(CPickerButton* button)
    {
        QObject::connect(button, &CPickerButton::SelChange, [this](quint32 v, int) { seen.emplace_back("change", v); });
        QObject::connect(button, &CPickerButton::DropDown, [this](quint32 v, int) { seen.emplace_back("dropdown", v); });
        QObject::connect(button, &CPickerButton::CloseUp, [this](quint32 v, int) { seen.emplace_back("closeup", v); });
        QObject::connect(button, &CPickerButton::SelEndOk, [this](quint32 v, int) { seen.emplace_back("ok", v); });
        QObject::connect(button, &CPickerButton::SelEndCancel, [this](quint32 v, int) { seen.emplace_back("cancel", v); });
    }
    // Leaves out the opening and the changes, whose number depends on how many cells were passed,
    // and keeps the order of the rest. An ended choice thus gives two entries: "closeup", then
    // "ok" or "cancel".
    std::vector<std::pair<QString, quint32>> Ends() const
    {
        std::vector<std::pair<QString, quint32>> ends;
        for (const auto& e : seen)
            if (e.first == QLatin1String("closeup") || e.first == QLatin1String("ok") || e.first == QLatin1String("cancel"))
                ends.push_back(e);
        return ends;
    }
};

// Sends the release straight to the pop-up even if the point lies outside it, the way a pop-up
// that holds the mouse would get it. The local position may then be negative or beyond its size,
// which is how the pop-up can tell inside from outside.
void Release(QWidget* popup, const QPoint& globalPoint)
{
    const QPointF local = popup->mapFromGlobal(QPointF(globalPoint));
    QMouseEvent release(QEvent::MouseButtonRelease, local, QPointF(globalPoint), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(popup, &release);
}

// Takes a point in the pop-up's own coordinates, unlike Release. No button is held during the
// move, so it highlights without picking.
void Hover(QWidget* popup, const QPoint& local)
{
    QMouseEvent move(QEvent::MouseMove, QPointF(local), popup->mapToGlobal(QPointF(local)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(popup, &move);
}

// A visible host with one button of each kind. The host owns both, so the raw pointers end with it
// in TearDown.
class PickersTest : public WidgetTest {
protected:
    void SetUp() override
    {
        host = std::make_unique<QWidget>();
        host->resize(240, 120);
        auto* layout = new QVBoxLayout(host.get());
        colour = new CColorButton(host.get());
        colour->setObjectName(QStringLiteral("ctl1201"));
        style = new CStyleButton(host.get());
        style->setObjectName(QStringLiteral("ctl1202"));
        layout->addWidget(colour);
        layout->addWidget(style);
        host->move(100, 100);
        host->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
    }
    void TearDown() override { host.reset(); }

    std::unique_ptr<QWidget> host;
    CColorButton* colour = nullptr;
    CStyleButton* style = nullptr;
};

TEST_F(PickersTest, ThePaletteIsTheFortyNamedColours)
{
    ASSERT_EQ(g_colourPalette.size(), 40u);
    EXPECT_EQ(g_colourPalette[0].color, RgbRef(0, 0, 0));
    EXPECT_STREQ(g_colourPalette[1].name, "Brown");
    EXPECT_EQ(g_colourPalette[1].color, RgbRef(165, 42, 0));
    // The string comparison is exact, so dropping the trailing blank from the table would fail
    // here.
    EXPECT_STREQ(g_colourPalette[35].name, "Pale green ");   // with its blank
    EXPECT_EQ(g_colourPalette[35].color, RgbRef(152, 251, 152));
    EXPECT_EQ(g_colourPalette[39].color, RgbRef(255, 255, 255));
    // No colour twice, so a colour always finds its one cell.
    for (size_t i = 0; i < g_colourPalette.size(); ++i)
        for (size_t j = i + 1; j < g_colourPalette.size(); ++j)
            EXPECT_NE(g_colourPalette[i].color, g_colourPalette[j].color) << i << " " << j;
}

TEST_F(PickersTest, OpeningChoosesTheCellOfTheColour)
{
    struct Case {
        const char* what;
        ColorRef color;
        QString autoText, customText;
        int chosen;
    };
    // Cells count from 0; below that, -1 means no cell, -2 the custom box and -3 the automatic
    // box. A box without a caption is not there to be chosen, so a colour without a cell falls
    // back to -1.
    const Case cases[] = {
        {"a palette colour", RgbRef(255, 0, 0), QStringLiteral("Automatic"), QStringLiteral("More..."), 16},
        {"not in the palette, custom box", RgbRef(1, 2, 3), QStringLiteral("Automatic"), QStringLiteral("More..."), -2},
        {"not in the palette, no boxes", RgbRef(1, 2, 3), QString(), QString(), -1},
        {"automatic with its box", ColorAutomatic, QStringLiteral("Automatic"), QString(), -3},
        {"automatic without its box", ColorAutomatic, QString(), QString(), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* popup = new CColourPopup(QPoint(10, 10), c.color, host.get(), QRect(10, 0, 80, 10), c.autoText, c.customText);
        EXPECT_EQ(popup->Chosen(), c.chosen);
        // The chosen cell marks the current value, the highlighted one follows mouse and keys.
        // Opening sets only the first.
        EXPECT_EQ(popup->Highlighted(), -1);
        popup->EndSelection(false);
    }
}

TEST_F(PickersTest, EscapeGivesTheInitialColourBackAfterTracking)
{
    Recorder recorder;
    recorder.Watch(colour);
    colour->SetColor(RgbRef(0, 0, 255));
    ClickControl(colour);
    CPickerPopup* popup = colour->Popup();
    ASSERT_NE(popup, nullptr);
    SaveScreenshot(popup, QStringLiteral("colour_popup"));
    QTest::keyClick(popup, Qt::Key_Right);
    QTest::keyClick(popup, Qt::Key_Right);
    EXPECT_NE(colour->CurrentColor(), RgbRef(0, 0, 255));   // tracked while highlighted
    // A QPointer turns null when its object is destroyed, so it can be asked at the end, when the
    // plain pointer may no longer be used.
    QPointer<CPickerPopup> alive(popup);
    QTest::keyClick(popup, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_EQ(colour->CurrentColor(), RgbRef(0, 0, 255));
    EXPECT_FALSE(colour->IsPopupOpen());
    const auto ends = recorder.Ends();
    ASSERT_EQ(ends.size(), 2u);
    // Both ending signals carry the colour from before the pop-up opened, not the last one
    // tracked.
    EXPECT_EQ(ends[0], std::make_pair(QString("closeup"), quint32(RgbRef(0, 0, 255))));
    EXPECT_EQ(ends[1], std::make_pair(QString("cancel"), quint32(RgbRef(0, 0, 255))));
    EXPECT_EQ(recorder.seen.front().first, QStringLiteral("dropdown"));
    // Deferred deletions are not carried out by the processEvents call above, so they are sent
    // explicitly before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());   // the pop-up deleted itself
}

TEST_F(PickersTest, AReleaseInsideAcceptsTheLastHighlightAndOutsideCancels)
{
    Recorder recorder;
    recorder.Watch(colour);
    // With tracking off, hovering must leave the button's colour alone; the new colour may arrive
    // only with the accepting release.
    colour->SetTrackSelection(false);
    colour->SetColor(RgbRef(0, 0, 0));
    ClickControl(colour);
    CPickerPopup* popup = colour->Popup();
    Hover(popup, popup->CellRect(13).center());   // "Blue"
    EXPECT_EQ(colour->CurrentColor(), RgbRef(0, 0, 0));   // not tracked
    // On the margin, inside the window: the last highlighted colour is taken.
    Release(popup, popup->mapToGlobal(QPoint(1, 1)));
    EXPECT_EQ(colour->CurrentColor(), RgbRef(0, 0, 255));
    auto ends = recorder.Ends();
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_EQ(ends[1].first, QStringLiteral("ok"));
    // The colour changed from what the button held: one more change follows.
    EXPECT_EQ(recorder.seen.back(), std::make_pair(QString("change"), quint32(RgbRef(0, 0, 255))));

    // Cleared so that the ends checked below belong to the second opening alone.
    recorder.seen.clear();
    ClickControl(colour);
    popup = colour->Popup();
    ASSERT_NE(popup, nullptr);
    // Cell 16 is red. It is highlighted when the release comes 30 pixels beyond the corner, and
    // the button still has to stay blue.
    Hover(popup, popup->CellRect(16).center());
    Release(popup, popup->geometry().bottomRight() + QPoint(30, 30));
    EXPECT_EQ(colour->CurrentColor(), RgbRef(0, 0, 255));
    // Asserted first, since back() on an empty vector is undefined.
    ASSERT_FALSE(recorder.Ends().empty());
    EXPECT_EQ(recorder.Ends().back().first, QStringLiteral("cancel"));
}

TEST_F(PickersTest, HoveringTheCustomBoxReportsTheInitialColourAndACancelledDialogCancels)
{
    Recorder recorder;
    recorder.Watch(colour);
    colour->SetColor(RgbRef(0, 147, 0));
    ClickControl(colour);
    CPickerPopup* popup = colour->Popup();
    Hover(popup, popup->CustomRect().center());
    // The custom box has no colour of its own, so highlighting it reports the one the button
    // started with.
    EXPECT_EQ(recorder.seen.back(), std::make_pair(QString("change"), quint32(RgbRef(0, 147, 0))));
    int asked = 0;
    // Stands in for the modal colour dialog, which would otherwise block the test waiting for a
    // user. Returning false plays the cancelled dialog. The hook is global and captures a local
    // variable, so the old one has to be put back before the test ends.
    const ColorPicker old = SetColorPicker([&asked](QWidget*, ColorRef& c, bool fullOpen) {
        ++asked;
        EXPECT_TRUE(fullOpen);
        EXPECT_EQ(c, RgbRef(0, 147, 0));
        return false;
    });
    // Return on the highlighted custom box is what asks for the dialog.
    QTest::keyClick(popup, Qt::Key_Return);
    SetColorPicker(old);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(recorder.Ends().back(), std::make_pair(QString("cancel"), quint32(RgbRef(0, 147, 0))));
}

TEST_F(PickersTest, KeysWrapAroundTheCells)
{
    // Opened without captions, so there are no boxes above or below and the keys can only wrap
    // among the 40 cells.
    auto* popup = new CColourPopup(QPoint(10, 10), RgbRef(1, 2, 3), host.get(), QRect(), QString(), QString());
    // With 8 cells to a row, 36 is row 4, column 4. Down from there goes to cell 0, not to the top
    // of the same column, and Up from the first row goes to 39 in the same way.
    popup->ChangeSelection(36);   // last row
    QTest::keyClick(popup, Qt::Key_Down);
    EXPECT_EQ(popup->Highlighted(), 0);
    popup->ChangeSelection(3);    // first row
    QTest::keyClick(popup, Qt::Key_Up);
    EXPECT_EQ(popup->Highlighted(), 39);
    popup->ChangeSelection(8);    // column 0 of the second row
    QTest::keyClick(popup, Qt::Key_Left);
    EXPECT_EQ(popup->Highlighted(), 7);
    popup->EndSelection(false);
}

TEST_F(PickersTest, PopupsStayOnTheirScreen)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // The owner sits in the bottom right corner of the screen with about 10 pixels below it, so
    // the pop-up fits neither below nor to the right and has to move both ways.
    const QRect owner(screen.right() - 40, screen.bottom() - 30, 40, 20);
    auto* popup = new CColourPopup(QPoint(owner.left(), owner.bottom() + 1), RgbRef(0, 0, 0), host.get(), owner,
                                   QStringLiteral("Automatic"), QStringLiteral("More..."));
    // QRect's right() and bottom() name the last pixel inside, hence the + 1 when the bottom is
    // compared with the owner's top.
    const QRect placed = popup->geometry();
    EXPECT_EQ(placed.right(), screen.right());              // shifted left to the edge
    EXPECT_EQ(placed.bottom() + 1, owner.top());             // above the owner, ending at its top
    popup->EndSelection(false);
}

TEST_F(PickersTest, SwitchingToAnotherApplicationCancels)
{
    Recorder recorder;
    recorder.Watch(colour);
    colour->SetColor(RgbRef(255, 0, 0));
    ClickControl(colour);
    // Moves the highlight off the initial colour first, so that the close has something to undo.
    QTest::keyClick(colour->Popup(), Qt::Key_Down);
    colour->Popup()->close();   // what the platform does to a pop-up when another application activates
    EXPECT_EQ(recorder.Ends().back(), std::make_pair(QString("cancel"), quint32(RgbRef(255, 0, 0))));
    EXPECT_EQ(colour->CurrentColor(), RgbRef(255, 0, 0));
}

TEST_F(PickersTest, TheColourItemShowsItsNumbersAndIsDefinedByThePopup)
{
    CPropertyGrid grid(host.get());
    grid.resize(220, 80);
    CColorItem item;
    const int section = grid.AddSection(QStringLiteral("Look"));
    const int id = grid.AddCustomItem(section, QStringLiteral("Line"), &item);
    item.SetColor(RgbRef(255, 0, 128));
    // The item is drawn into a white image, so a coloured pixel at the swatch can only come from
    // Draw.
    QImage image(200, 20, QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        item.Draw(p, QRect(0, 0, 200, 20), false);
    }
    // The text is "255; 0; 128": check it went through the drawing path.
    EXPECT_EQ(QStringLiteral("%1; %2; %3").arg(RefRed(item.m_crColor)).arg(RefGreen(item.m_crColor)).arg(RefBlue(item.m_crColor)),
              QStringLiteral("255; 0; 128"));
    EXPECT_EQ(image.pixelColor(6, 10), QColor(255, 0, 128));   // the swatch

    // Marks the value as not defined, so that the 1 checked below must have been set by the
    // pop-up.
    item.m_bDefined = 0;
    std::vector<std::pair<int, qint64>> reports;
    QObject::connect(&grid, &CPropertyGrid::PropertyChanged, [&](int i, qint64 v) { reports.emplace_back(i, v); });
    grid.show();
    item.ShowDropDown(QRect(0, 0, 200, 18));
    ASSERT_NE(item.m_pPopup, nullptr);
    // Highlighting alone is enough: the item takes the colour, becomes defined and the grid
    // reports it under the item's id, all before the choice is accepted.
    item.m_pPopup->ChangeSelection(0);   // black
    EXPECT_EQ(item.m_bDefined, 1);
    EXPECT_EQ(item.m_crColor, RgbRef(0, 0, 0));
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back(), std::make_pair(id, qint64(RgbRef(0, 0, 0))));
    QTest::keyClick(item.m_pPopup, Qt::Key_Escape);
    EXPECT_EQ(item.m_crColor, RgbRef(255, 0, 128));   // the cancel reports the initial colour
}

TEST_F(PickersTest, TheStylePopupTable)
{
    ASSERT_EQ(g_lineStyles.size(), 8u);
    // Plain widths stand at the even places and broken lines at the odd ones. The low digits hold
    // the line pattern and the top hex digit the width, so 0x20000000 is a solid line of width 2.
    const std::pair<int32_t, const char*> expected[] = {{0x0, "Solid"},        {0x2, "Dot"},
                                                        {0x20000000, "Solid 2pt"}, {0x1, "Dash"},
                                                        {0x30000000, "Solid 3pt"}, {0x3, "Dash-Dot"},
                                                        {0x40000000, "Solid 4pt"}, {0x4, "Dash-Dot-Dot"}};
    for (size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(g_lineStyles[i].style, expected[i].first) << i;
        EXPECT_STREQ(g_lineStyles[i].name, expected[i].second);
    }
    // Both parts in one value, a combination the table does not list: the top digit 3 gives the
    // width and the low 3 the dash-dot pattern.
    EXPECT_EQ(PenFromStyle(0x30000003, Qt::black).width(), 3);
    EXPECT_EQ(PenFromStyle(0x30000003, Qt::black).style(), Qt::DashDotLine);
}

TEST_F(PickersTest, StylePopupKeysAndTheCustomBoxCancels)
{
    Recorder recorder;
    recorder.Watch(style);
    EXPECT_EQ(style->GetStyle(), 0);
    EXPECT_EQ(style->GetDefaultStyle(), 0);
    style->SetStyle(0x2);
    ClickControl(style);
    CPickerPopup* popup = style->Popup();
    ASSERT_NE(popup, nullptr);
    // 0x2 is "Dot", the second entry of the table, hence cell 1.
    EXPECT_EQ(popup->Chosen(), 1);
    SaveScreenshot(popup, QStringLiteral("style_popup"));
    popup->ChangeSelection(1);   // "Dot"
    QTest::keyClick(popup, Qt::Key_Right);
    EXPECT_EQ(popup->Highlighted(), 2);   // "Solid 2pt"
    QTest::keyClick(popup, Qt::Key_Left);
    EXPECT_EQ(popup->Highlighted(), 1);
    popup->ChangeSelection(0);
    // With an automatic box present, Up from the first cell goes to that box instead of wrapping
    // to the last cell, and Down comes back from it.
    QTest::keyClick(popup, Qt::Key_Up);
    EXPECT_EQ(popup->Highlighted(), CPickerPopup::PosAuto);
    EXPECT_EQ(style->GetStyle(), -1);   // tracked: automatic
    QTest::keyClick(popup, Qt::Key_Down);
    EXPECT_EQ(popup->Highlighted(), 0);

    popup->ChangeSelection(CPickerPopup::PosCustom);
    // Accepting the custom box ends the style pop-up as a cancel, so the button returns to 0x2
    // even though other styles were tracked on the way.
    QTest::keyClick(popup, Qt::Key_Return);
    EXPECT_EQ(style->GetStyle(), 0x2);
    const auto ends = recorder.Ends();
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_EQ(ends[0], std::make_pair(QString("closeup"), quint32(0x2)));
    EXPECT_EQ(ends[1], std::make_pair(QString("cancel"), quint32(0x2)));

    // A width outside the table opens with the custom box chosen.
    style->SetStyle(0x50000000);
    ClickControl(style);
    // 0x50000000 asks for width 5, while the table ends at 4, so no cell matches and the custom
    // box is marked instead.
    EXPECT_EQ(style->Popup()->Chosen(), CPickerPopup::PosCustom);
    QTest::keyClick(style->Popup(), Qt::Key_Escape);
}

TEST_F(PickersTest, ButtonsShowTheirValues)
{
    colour->SetColor(RgbRef(0, 0, 255));
    style->SetStyle(0x20000000);
    SaveScreenshot(host.get(), QStringLiteral("picker_buttons"));
    const QImage shot = host->grab().toImage();
    const QRect c = colour->geometry();
    // The picture is of the host, so the button's geometry within it gives the right pixel. The
    // point lies 10 pixels left of the centre, inside the coloured area.
    EXPECT_EQ(shot.pixelColor(c.center() - QPoint(10, 0)), QColor(0, 0, 255));
    colour->SetColor(ColorAutomatic);
    // Automatic is a marker and not a colour to paint with, so GetColor answers with the default
    // colour in its place.
    EXPECT_EQ(colour->GetColor(), colour->GetDefaultColor());
}

} // namespace
