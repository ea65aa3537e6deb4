#pragma once
// A chart window's commands as a trader reaches them: a right-button press
// on the chart where the wanted menu opens (the page, a graph, an
// indicator, the info pane), and the command's item clicked in that menu.
#include "charts/ChartView2.h"
#include "tests/support/RealInput.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

// A point of the chart whose right click opens the named menu ("Pane",
// "Item" over a graph, "Indicator", "InfoOnly"): the first the chart's own
// hit test names so, scanned row by row. The hit test makes the graph or
// indicator under the point the current one, as the right click does;
// `over` (when given) says whether it is the one wanted.
inline std::optional<QPoint> ChartMenuPoint(CChartView2& view, const QString& menu,
                                            const std::function<bool()>& over = {})
{
    const QRect area = view.Chart().rect();
    for (int y = area.top() + 2; y < area.bottom() - 2; y += 3)
        for (int x = area.left() + 2; x < area.right() - 2; x += 3)
            if (view.MenuNameAt(QPoint(x, y)) == menu && (!over || over()))
                return QPoint(x, y);
    return std::nullopt;
}

// The right click where the menu opens, and the command clicked in it.
inline void ChooseInChartMenu(CChartView2& view, const QString& menu, int command,
                              const std::function<bool()>& over = {})
{
    const std::optional<QPoint> at = ChartMenuPoint(view, menu, over);
    ASSERT_TRUE(at.has_value()) << "no place of the chart opens the menu " << menu.toStdString();
    const realinput::MenuResult r = realinput::RightClickAndChoose(&view.Chart(), *at, {command});
    EXPECT_EQ(r.menu, QStringLiteral("menu") + menu);
    EXPECT_TRUE(r.chosen) << command << " in " << r.menu.toStdString() << ": " << r.why.toStdString();
}
