// Printing and print preview of the history chart: one page with the
// window's caption on top, the plot, and a footer naming the program and
// the time of printing.
#include "historychart/ChartPrint.h"

#include "historychart/ChartView.h"
#include "resources/strings/StringTable.h"

#include <QDateTime>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include <algorithm>

namespace {

// The program's name and version as the footer names it.
constexpr int kProgramNameString = 1014;

// The face of the printed texts; the system's sans-serif stands in where it
// is not installed.
QFont PrintFont(int pixelHeight)
{
    QFont font(QStringLiteral("Arial"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(std::max(pixelHeight, 1));
    return font;
}

} // namespace

PrintPageLayout layoutPrintPage(const QRect& page, const QRect& paper, const QString& title,
                                const QString& footer, const std::function<QSize(const QString&, int)>& measure)
{
    PrintPageLayout layout;
    const int ox = std::max(page.left() - paper.left(), 0);
    const int oy = std::max(page.top() - paper.top(), 0);
    layout.origin = QPoint(ox, oy);
    // What the printer cannot reach on one side is kept free on the other.
    int left = 0, top = 0;
    const int right = page.width() - 2 * ox;
    int bottom = page.height() - 2 * oy;
    layout.unit = std::max(right - left, bottom - top) * 13 / 1600;
    layout.titleFont = 2 * layout.unit;
    layout.footerFont = layout.unit;

    const QSize t = measure(title, layout.titleFont);
    layout.title = QRect(left, top, t.width(), t.height());
    top += t.height();
    const QSize f = measure(footer, layout.footerFont);
    layout.footer = QRect(left, bottom - f.height(), f.width(), f.height());
    bottom -= 2 * f.height();
    layout.plot = QRect(QPoint(left, top), QPoint(right, bottom));
    return layout;
}

QString PrintFooterText(const QString& program, const QDateTime& now)
{
    return QStringLiteral("Printed by %1, %2").arg(program, now.toString(QStringLiteral("dd.MM.yyyy  HH:mm:ss")));
}

// --- The view's printing -------------------------------------------------------------------------------------------

void CChartView::OnPreparePrinting(QPrinter& printer, bool& accepted)
{
    printer.setFromTo(1, 1);
    QPrintDialog dialog(&printer, this);
    dialog.setMinMax(1, 1);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    accepted = dialog.exec() == QDialog::Accepted;
}

void CChartView::OnBeginPrinting()
{
    // The window does not repaint while the plot draws with the print unit.
    setUpdatesEnabled(false);
}

void CChartView::OnPrint(QPainter* dc, const QRect& page, const QRect& paper, const QDateTime& now)
{
    const QString program = LoadResString(kProgramNameString);
    const QString title = BuildCaption();
    const QString footer = PrintFooterText(program, now);
    QPaintDevice* device = dc->device();
    const auto measure = [device](const QString& text, int height) {
        const QFontMetrics metrics(PrintFont(height), device);
        return QSize(metrics.horizontalAdvance(text), metrics.height());
    };
    m_printLayout = layoutPrintPage(page, paper, title, footer, measure);
    const PrintPageLayout& l = m_printLayout;

    dc->save();
    dc->translate(l.origin);
    dc->setPen(Qt::black);
    dc->setFont(PrintFont(l.titleFont));
    dc->drawText(l.title, Qt::AlignLeft | Qt::AlignTop, title);
    dc->setFont(PrintFont(l.footerFont));
    dc->drawText(l.footer, Qt::AlignLeft | Qt::AlignTop, footer);

    // The plot keeps the print unit and font until it next paints itself.
    m_plot.m_nFontHeight = l.unit;
    m_plot.m_font = PrintFont(l.unit);
    m_plot.m_rcDraw = Edges(l.plot.left(), l.plot.top(), l.plot.right() + 1, l.plot.bottom() + 1);
    OnDraw(dc, true);
    dc->restore();
}

void CChartView::OnDraw(QPainter* dc, bool printing)
{
    // On the screen the plot paints itself.
    if (printing)
        m_plot.Draw(dc, true);
}

void CChartView::OnEndPrinting()
{
    // The axes were measured with the print font: the screen measures again.
    m_plot.m_nLeftAxisWidth = 0;
    m_plot.m_nRightAxisWidth = 0;
    setUpdatesEnabled(true);
    update();
    m_plot.update();
}

void CChartView::PrintTo(QPrinter& printer, const QDateTime& now)
{
    OnBeginPrinting();
    QPainter painter;
    if (painter.begin(&printer)) {
        OnPrint(&painter, printer.pageLayout().paintRectPixels(printer.resolution()),
                printer.pageLayout().fullRectPixels(printer.resolution()), now);
        painter.end();
    }
    OnEndPrinting();
}

void CChartView::OnFilePrint()
{
    QPrinter printer(QPrinter::HighResolution);
    bool accepted = false;
    OnPreparePrinting(printer, accepted);
    if (accepted)
        PrintTo(printer, QDateTime::currentDateTime());
}

void CChartView::OnFilePrintDirect()
{
    QPrinter printer(QPrinter::HighResolution);
    PrintTo(printer, QDateTime::currentDateTime());
}

QPrintPreviewDialog* CChartView::CreatePrintPreview(QPrinter& printer)
{
    auto* preview = new QPrintPreviewDialog(&printer, this);
    preview->setObjectName(QStringLiteral("printPreview"));
    preview->setWindowTitle(QStringLiteral("Print Preview"));
    connect(preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* target) {
        OnBeginPrinting();
        QPainter painter;
        if (painter.begin(target)) {
            OnPrint(&painter, target->pageLayout().paintRectPixels(target->resolution()),
                    target->pageLayout().fullRectPixels(target->resolution()), QDateTime::currentDateTime());
            painter.end();
        }
        OnEndPrinting();
    });
    connect(preview, &QDialog::finished, this, [this] { OnEndPrintPreview(); });
    return preview;
}

void CChartView::OnFilePrintPreview()
{
    QPrinter printer(QPrinter::HighResolution);
    QPrintPreviewDialog* preview = CreatePrintPreview(printer);
    preview->exec();
    delete preview;
}

void CChartView::OnEndPrintPreview()
{
    m_plot.m_nLeftAxisWidth = 0;
    m_plot.m_nRightAxisWidth = 0;
    m_plot.update();
}
