/*
 * Builds and shows the context menu of a scroll bar. InstallScrollBarMenu turns a right click into
 * a call of CreateScrollBarMenu, which works out the state of the bar once, adds the moves with
 * their enabled state and ties each to the bar through a guarded pointer.
 */
#include "tableviews/ScrollBarMenu.h"


#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>
#include <functional>

namespace {

// Where a click along the bar puts it: its share of the bar's length.
int ValueAt(const QScrollBar& bar, const QPoint& pos)
{
    const bool horizontal = bar.orientation() == Qt::Horizontal;
    const int span = horizontal ? bar.width() : bar.height();
    const int at = horizontal ? pos.x() : pos.y();
    // The click is measured over the whole length of the bar: with a range of 0 to 100 on a bar
    // 200 pixels long, a click at 50 gives 25. An inverted bar counts from the other end.
    return QStyle::sliderValueFromPosition(bar.minimum(), bar.maximum(), at, std::max(span, 1), bar.invertedAppearance());
}

} // namespace

QMenu* CreateScrollBarMenu(QScrollBar& bar, const QPoint& pos, QWidget* parent)
{
    const bool horizontal = bar.orientation() == Qt::Horizontal;
    // A bar with nothing to scroll has equal limits, so it is at both ends at once and every move
    // is disabled.
    const bool atStart = bar.value() <= bar.minimum();
    const bool atEnd = bar.value() >= bar.maximum();
    const QString startWhy = horizontal ? QStringLiteral("Already at the left edge") : QStringLiteral("Already at the top");
    const QString endWhy = horizontal ? QStringLiteral("Already at the right edge") : QStringLiteral("Already at the bottom");
    // Fixed when the menu is built: "Scroll here" goes to the clicked place even if the bar moves
    // while the menu is open.
    const int here = ValueAt(bar, pos);
    auto* menu = new QMenu(parent);
    menu->setToolTipsVisible(true);
    // The menu can have another parent and outlive the bar; a chosen move then does nothing.
    QPointer<QScrollBar> target(&bar);
    auto add = [&](const QString& text, bool dead, const QString& why, std::function<void(QScrollBar&)> move) {
        QAction* a = menu->addAction(text);
        a->setEnabled(!dead);
        if (dead) {
            a->setToolTip(why);
            a->setStatusTip(why);
        }
        // Copies the pointer and the move, as the connection outlives this function and its
        // locals.
        QObject::connect(a, &QAction::triggered, menu, [target, move] {
            if (target)
                move(*target);
        });
    };
    // The bar applies its own page and step sizes and keeps the value within its range.
    auto step = [](QAbstractSlider::SliderAction action) {
        return [action](QScrollBar& b) { b.triggerAction(action); };
    };
    add(QStringLiteral("Scroll here"), here == bar.value(), QStringLiteral("The bar is there already"),
        [here](QScrollBar& b) { b.setValue(here); });
    menu->addSeparator();
    add(horizontal ? QStringLiteral("Left edge") : QStringLiteral("Top"), atStart, startWhy,
        step(QAbstractSlider::SliderToMinimum));
    add(horizontal ? QStringLiteral("Right edge") : QStringLiteral("Bottom"), atEnd, endWhy,
        step(QAbstractSlider::SliderToMaximum));
    menu->addSeparator();
    add(horizontal ? QStringLiteral("Page left") : QStringLiteral("Page up"), atStart, startWhy,
        step(QAbstractSlider::SliderPageStepSub));
    add(horizontal ? QStringLiteral("Page right") : QStringLiteral("Page down"), atEnd, endWhy,
        step(QAbstractSlider::SliderPageStepAdd));
    menu->addSeparator();
    add(horizontal ? QStringLiteral("Scroll left") : QStringLiteral("Scroll up"), atStart, startWhy,
        step(QAbstractSlider::SliderSingleStepSub));
    add(horizontal ? QStringLiteral("Scroll right") : QStringLiteral("Scroll down"), atEnd, endWhy,
        step(QAbstractSlider::SliderSingleStepAdd));
    return menu;
}

void InstallScrollBarMenu(QScrollBar* bar)
{
    if (!bar)
        return;
    bar->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(bar, &QWidget::customContextMenuRequested, bar, [bar](const QPoint& pos) {
        // A window deleted outright takes the menu, a child of the bar, with it.
        const QPointer<QMenu> menu(CreateScrollBarMenu(*bar, pos, bar));
        // Blocks until the menu closes. The bar may be gone by then, so nothing after this touches
        // it.
        menu->exec(bar->mapToGlobal(pos));
        delete menu.data();
    });
}
