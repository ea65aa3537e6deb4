/*
 * Checks the header that a CListCtrlEx hands out: its sort arrow, column widths and limits,
 * properties, drop marker and tooltips. The fixture builds a list with four columns of 100 pixels
 * and takes the header pointer from it; many positions in the tests rest on these widths. Extended
 * settings go in through SetItemEx, which applies width limits straight away, and come back
 * through GetItemEx. Drawing is judged by comparing pictures, and tests that need the list on
 * screen call Show first.
 */
#include "controls/FlatHeaderCtrl.h"
#include "controls/ListCtrlEx.h"

#include "support/WidgetTest.h"
#include "tests/support/Screenshot.h"

#include <QHelpEvent>
#include <QLabel>
#include <QPainter>
#include <QTest>
#include <QToolTip>

namespace {

class FlatHeaderTest : public WidgetTest {
protected:
    void SetUp() override
    {
        list = std::make_unique<CListCtrlEx>();
        list->resize(500, 200);
        for (int i = 0; i < 4; ++i)
            list->InsertColumn(i, QStringLiteral("Column %1").arg(i), std::nullopt, 0, 100, i);
        header = list->GetFlatHeader();
    }
    void Show()
    {
        list->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(list.get()));
    }
    QImage Picture() { return header->viewport()->grab().toImage(); }
    // The x range of the pixels that differ between two pictures.
    static std::pair<int, int> ChangedColumns(const QImage& a, const QImage& b)
    {
        int first = -1, last = -1;
        for (int x = 0; x < a.width(); ++x)
            for (int y = 0; y < a.height(); ++y)
                if (a.pixel(x, y) != b.pixel(x, y)) {
                    if (first < 0)
                        first = x;
                    last = x;
                }
        return {first, last};
    }
    QRect SectionRect(int item)
    {
        return QRect(header->sectionViewportPosition(item), 0, header->sectionSize(item), header->height());
    }

    std::unique_ptr<CListCtrlEx> list;
    CFlatHeaderCtrl* header = nullptr;
};

TEST_F(FlatHeaderTest, SortArrowChangesOnlyItsOwnItemWhereverItIsShown)
{
    Show();
    for (int position : {2, 0}) {
        // moveSection wants display positions, so the current place of item 2 is looked up afresh
        // in each pass. Sorting by -1 then removes the arrow and gives the picture to compare
        // against.
        header->moveSection(header->visualIndex(2), position);
        header->SetSortColumn(-1, true);
        const QImage plain = Picture();
        header->SetSortColumn(2, true);
        const QImage sorted = Picture();
        const auto [first, last] = ChangedColumns(plain, sorted);
        ASSERT_GE(first, 0) << "no arrow drawn at position " << position;
        const QRect item = SectionRect(2);
        EXPECT_GE(first, item.left()) << position;
        EXPECT_LE(last, item.right()) << position;
    }
    SaveScreenshot(header, QStringLiteral("flat_header_sorted"));
}

TEST_F(FlatHeaderTest, ArrowNeedsItsFullWidth)
{
    // An item 6 pixels wide has no room for the 8-pixel arrow; 8 has.
    FlatHeaderItem item;
    // With no text, the arrow is what could still change the grey image, so a difference from the
    // copy means that it was drawn.
    item.text.clear();
    for (const auto& [width, drawn] : std::vector<std::pair<int, bool>>{{6, false}, {7, false}, {8, true}}) {
        QImage image(20, 20, QImage::Format_ARGB32);
        image.fill(Qt::gray);
        const QImage before = image;
        QPainter dc(&image);
        header->PaintItem(dc, QRect(0, 0, width, 20), item, true, false);
        dc.end();
        EXPECT_EQ(image != before, drawn) << width;
    }
}

TEST_F(FlatHeaderTest, FitsColumnsToTheParentInProportion)
{
    QWidget parent;
    parent.resize(800, 100);
    auto* lone = new CListCtrlEx(&parent);
    CFlatHeaderCtrl* h = lone->GetFlatHeader();
    h->setParent(&parent);   // measured against a plain parent 800 wide
    const int widths[] = {100, 100, 200};
    for (int i = 0; i < 3; ++i)
        lone->InsertColumn(i, QStringLiteral("c%1").arg(i), std::nullopt, 0, widths[i], i);

    // -1 means that no item is held fixed. The widths 100, 100 and 200 add up to 400, so each is
    // scaled by 800 / 400 and becomes 200, 200 and 400.
    h->FitColumnsToWidth(-1);
    EXPECT_EQ(std::vector<int>({h->sectionSize(0), h->sectionSize(1), h->sectionSize(2)}), std::vector<int>({200, 200, 400}));

    for (int i = 0; i < 3; ++i)
        h->resizeSection(i, widths[i]);
    _HDITEMEX limited;
    limited.iMaxWidth = 150;
    ASSERT_TRUE(h->SetItemEx(0, limited));
    // By proportion item 0 would get 200; its limit stops it at 150, and the remaining 650 pixels
    // go to the other two.
    h->FitColumnsToWidth(-1);
    EXPECT_EQ(h->sectionSize(0), 150);
    EXPECT_EQ(h->sectionSize(0) + h->sectionSize(1) + h->sectionSize(2), 800);   // the rest went to the others

    // After a fixed item only the items after it share what is left of it.
    h->SetItemEx(0, _HDITEMEX());
    for (int i = 0; i < 3; ++i)
        h->resizeSection(i, widths[i]);
    // Item 0 keeps 100 and leaves 700 in the ratio 1 to 2, about 233 and 467. The tolerance of 2
    // below allows for rounding to whole pixels.
    h->FitColumnsToWidth(0);
    EXPECT_EQ(h->sectionSize(0), 100);
    EXPECT_EQ(h->sectionSize(1) + h->sectionSize(2), 700);
    EXPECT_NEAR(h->sectionSize(2), 2 * h->sectionSize(1), 2);
}

TEST_F(FlatHeaderTest, FixedItemKeepsItsWidthAndItsDividerIsNoDivider)
{
    Show();
    _HDITEMEX fixed;
    fixed.nStyle = HDF_EX_FIXEDWIDTH;
    // The requested minimum does not take effect: a fixed item gets its present width, 100, as
    // both limits, which is what GetItemEx reads back.
    fixed.iMinWidth = 500;
    ASSERT_TRUE(header->SetItemEx(0, fixed));
    EXPECT_EQ(header->sectionSize(0), 100);
    _HDITEMEX read;
    ASSERT_TRUE(header->GetItemEx(0, read));
    EXPECT_EQ(read.iMinWidth, 100);
    EXPECT_EQ(read.iMaxWidth, 100);

    const int y = header->height() / 2;
    // x = 99 is the last pixel of item 0 and x = 199 the last of item 1. Both lie at a divider,
    // but the one of the fixed item shows no resize cursor.
    QTest::mouseMove(header->viewport(), QPoint(99, y));
    EXPECT_EQ(header->cursor().shape(), Qt::ArrowCursor);
    QTest::mouseMove(header->viewport(), QPoint(199, y));
    EXPECT_EQ(header->cursor().shape(), Qt::SplitHCursor);

    // Neither dragging nor a double-click changes it.
    QTest::mouseDClick(header->viewport(), Qt::LeftButton, {}, QPoint(99, y));
    QTest::mousePress(header->viewport(), Qt::LeftButton, {}, QPoint(99, y));
    QTest::mouseMove(header->viewport(), QPoint(160, y));
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, QPoint(160, y));
    EXPECT_EQ(header->sectionSize(0), 100);
}

TEST_F(FlatHeaderTest, ContentWidthAndLimitsShapeAnItem)
{
    _HDITEMEX ex;
    ex.nStyle = HDF_EX_AUTOWIDTH;
    ASSERT_TRUE(header->SetItemEx(1, ex));
    // The second argument says whether room for the sort arrow is counted. With it, the arrow's 8
    // pixels and another 4 of spacing are added, 12 in all.
    const int content = header->GetItemWidth(header->GetItem(1), false);
    EXPECT_EQ(header->sectionSize(1), content);
    // Spacing, the text, spacing; no images without an image list.
    EXPECT_EQ(content, 4 + header->fontMetrics().horizontalAdvance(QStringLiteral("Column 1")) + 4);
    EXPECT_EQ(header->ImageSize(), QSize(0, 0));
    EXPECT_EQ(header->GetItemWidth(header->GetItem(1), true), content + 8 + 4);

    ex.nStyle = HDF_EX_AUTOWIDTH | HDF_EX_INCLUDESORT;
    // Limits win over the content width: the minimum of 300 widens the item. The maximum of 50 set
    // next narrows it, even though that call no longer asks for automatic width.
    ex.iMinWidth = 300;
    header->SetItemEx(1, ex);
    EXPECT_EQ(header->sectionSize(1), 300);
    ex = _HDITEMEX();
    ex.iMaxWidth = 50;
    header->SetItemEx(1, ex);
    EXPECT_EQ(header->sectionSize(1), 50);

    EXPECT_FALSE(header->SetItemEx(4, ex));
    EXPECT_FALSE(header->GetItemEx(-1, ex));
}

TEST_F(FlatHeaderTest, OnlyTheEightPropertiesExist)
{
    // Property 2 packs the arrow's size into one number, height in the upper 16 bits and width in
    // the lower, so it gets its own value and comes back as 12 by 10.
    for (unsigned p = 1; p <= 8; ++p)
        EXPECT_TRUE(header->SetProperty(p, p == 2 ? (10u << 16) | 12u : 5u)) << p;
    EXPECT_EQ(header->ArrowSize(), QSize(12, 10));
    EXPECT_EQ(header->Spacing(), 5);
    EXPECT_EQ(header->GetProperty(CFlatHeaderCtrl::FH_PROPERTY_DRAGCURSOR), 5u);
    EXPECT_FALSE(header->SetProperty(9, 77));
    EXPECT_FALSE(header->SetProperty(0, 77));
    EXPECT_EQ(header->Spacing(), 5);
}

TEST_F(FlatHeaderTest, DropMarkerStandsOnTheDividerAndGoesAway)
{
    Show();
    header->moveSection(header->visualIndex(3), 0);   // display order 3, 0, 1, 2
    const int last = header->logicalIndex(3);
    // Dividers are numbered by display position, so four items have dividers 0 to 4, and 4 is the
    // right edge of the item shown last. The marker's left side lies 6 pixels before the place it
    // marks.
    EXPECT_EQ(header->SetHotDivider(4), 4);
    ASSERT_TRUE(header->DropMarker());
    const QPoint rightEdge =
        header->viewport()->mapToGlobal(QPoint(header->sectionViewportPosition(last) + header->sectionSize(last), 0));
    EXPECT_EQ(header->DropMarker()->x() + 6, rightEdge.x());
    EXPECT_EQ(header->DropMarker()->height(), header->viewport()->height() + 20);

    // Before the item shown second: its left edge less one.
    header->SetHotDivider(1);
    const int second = header->logicalIndex(1);
    EXPECT_EQ(header->DropMarker()->x() + 6,
              header->viewport()->mapToGlobal(QPoint(header->sectionViewportPosition(second) - 1, 0)).x());

    // A point right of an item's middle drops after it.
    const QPoint overFirst = header->viewport()->mapToGlobal(QPoint(80, header->height() / 2));
    // The first item shown covers x from 0 to 99. 80 is past its middle, so the divider behind it,
    // 1, is chosen.
    EXPECT_EQ(header->SetHotDividerAt(overFirst), 1);

    EXPECT_EQ(header->SetHotDivider(-1), -1);
    QCoreApplication::processEvents();
    EXPECT_EQ(header->DropMarker(), nullptr);
}

TEST_F(FlatHeaderTest, ExtendedDataFollowsColumnsInsertedAndRemoved)
{
    _HDITEMEX ex;
    ex.strToolTip = QStringLiteral("third");
    ASSERT_TRUE(header->SetItemEx(2, ex));
    // An index beyond the columns appends.
    EXPECT_EQ(list->InsertColumn(1000, QStringLiteral("late"), std::nullopt, 0, 60, 9), 4);
    EXPECT_EQ(header->ExtendedCount(), 5);
    EXPECT_TRUE(header->GetItemEx(4, ex));
    EXPECT_TRUE(ex.strToolTip.isEmpty());

    // Removing column 0 moves the others down by one, so the data set at index 2 must now be found
    // at 1.
    ASSERT_TRUE(list->DeleteColumn(0));
    EXPECT_EQ(header->ExtendedCount(), 4);
    ASSERT_TRUE(header->GetItemEx(1, ex));
    EXPECT_EQ(ex.strToolTip, QStringLiteral("third"));
}

TEST_F(FlatHeaderTest, ExtraTextIsTheTooltipAtMostSeventyNineCharacters)
{
    Show();
    header->SetProperty(CFlatHeaderCtrl::FH_PROPERTY_ENABLETOOLTIPS, 1);
    _HDITEMEX ex;
    ex.strToolTip = QString(90, u'x');
    header->SetItemEx(0, ex);
    const QPoint at(30, header->height() / 2);
    // Sending the help event directly spares the test the hover delay.
    QHelpEvent help(QEvent::ToolTip, at, header->viewport()->mapToGlobal(at));
    QApplication::sendEvent(header->viewport(), &help);
    EXPECT_EQ(QToolTip::text(), QString(79, u'x'));
    QToolTip::hideText();
}

TEST_F(FlatHeaderTest, PicturesOfAnArrowAMarkerAndADraggedItem)
{
    header->SetSortColumn(1, false);
    header->SetColumnTextColor(2, RgbRef(0, 0, 160));
    Show();
    header->SetHotDivider(2);
    ASSERT_TRUE(header->DropMarker());
    QCoreApplication::processEvents();

    // The marker is a window of its own: put its shape over the header's picture.
    QPixmap picture(header->width(), header->height() + 40);
    picture.fill(Qt::white);
    QPainter dc(&picture);
    dc.drawPixmap(0, 20, header->grab());
    // The marker is taller than the header, so the picture has 20 spare pixels above and below.
    // The header was drawn 20 pixels down, and the marker's position has to be shifted by the same
    // amount.
    const QPoint marker = header->mapFromGlobal(header->DropMarker()->pos()) + QPoint(0, 20);
    const QRegion mask = header->DropMarker()->mask();
    ASSERT_FALSE(mask.isEmpty());
    dc.setClipRegion(mask.translated(marker));
    dc.fillRect(QRect(marker, header->DropMarker()->size()), QColor(255, 0, 0));
    dc.end();
    QLabel composed;
    composed.setPixmap(picture);
    composed.resize(picture.size());
    EXPECT_FALSE(SaveScreenshot(&composed, QStringLiteral("flat_header_marker")).isEmpty());
    header->SetHotDivider(-1);

    auto* drag = new CFHDragWnd;
    ASSERT_TRUE(drag->Create(QRect(100, 100, 120, header->height()), header, 1, header->GetItem(1)));
    EXPECT_FALSE(SaveScreenshot(drag, QStringLiteral("flat_header_drag_image")).isEmpty());
    drag->close();   // closing deletes it
}

} // namespace
