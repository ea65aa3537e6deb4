#pragma once
// Where a printed history chart's title, footer and plot go on the page.
#include <QDateTime>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>

struct PrintPageLayout {
    QPoint origin;        // where the drawing's 0,0 lies on the printable area
    int unit = 0;         // the plot's size unit on paper
    int titleFont = 0;    // pixel heights of the two fonts
    int footerFont = 0;
    QRect title;
    QRect footer;
    QRect plot;
};

// The layout of a page whose printable area is `page` on a sheet `paper`
// (both in device units, the page within the paper): the margins the
// printer cannot reach are kept on both sides, the title goes at the top,
// the footer at the bottom, and the plot fills what lies between down to
// twice the footer's height above the bottom. `measure` gives the extent of
// a text in the print font of a pixel height.
PrintPageLayout layoutPrintPage(const QRect& page, const QRect& paper, const QString& title,
                                const QString& footer, const std::function<QSize(const QString&, int)>& measure);

// "Printed by <program>, <date and time>".
QString PrintFooterText(const QString& program, const QDateTime& now);
