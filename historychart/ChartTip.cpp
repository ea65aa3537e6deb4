/*
 * Runs a frameless tip window around one rich-text label and decides when it comes and goes. Relay
 * takes the plot's input: a move of the tool notes the pointer and restarts a single-shot delay,
 * and its timeout calls Pop. Pop shows the window if the tip is active, has text and its tool is
 * visible, then starts the second timer, which hides it. SetText and Activate change or withdraw
 * what is shown, but neither brings a hidden window up.
 */
#include "historychart/ChartTip.h"

#include "controls/TipTable.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QStyleOptionFrame>
#include <QStylePainter>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>

CChartTip::CChartTip(QWidget* tool) : QWidget(tool, Qt::ToolTip | Qt::BypassGraphicsProxyWidget), m_pTool(tool)
{
    setObjectName(QStringLiteral("chartTip"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setForegroundRole(QPalette::ToolTipText);
    setBackgroundRole(QPalette::ToolTipBase);
    setPalette(QToolTip::palette());
    m_pLabel = new QLabel(this);
    // Names and values in two columns, aligned in any font.
    m_pLabel->setTextFormat(Qt::RichText);
    m_pLabel->setForegroundRole(QPalette::ToolTipText);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->addWidget(m_pLabel);
    m_initial.setSingleShot(true);
    m_initial.setInterval(kInitialDelay);
    m_autoPop.setSingleShot(true);
    m_autoPop.setInterval(kAutoPop);
    connect(&m_initial, &QTimer::timeout, this, &CChartTip::Pop);
    connect(&m_autoPop, &QTimer::timeout, this, &QWidget::hide);
}

CChartTip::~CChartTip() = default;

void CChartTip::paintEvent(QPaintEvent* event)
{
    (void)event;
    // The panel of the style's own tips: its colour and its frame.
    QStylePainter painter(this);
    QStyleOptionFrame option;
    option.initFrom(this);
    painter.drawPrimitive(QStyle::PE_PanelTipLabel, option);
}

void CChartTip::Relay(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseMove:
        // Moves count from the tool alone, while a press, key, wheel turn or leave relayed from
        // whatever object hides the tip.
        if (watched == m_pTool) {
            m_ptGlobal = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
            // The tip comes once the pointer rests; one on show stays.
            if (!isVisible())
                m_initial.start();
        }
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::Leave:
        m_initial.stop();
        hide();
        break;
    default: break;
    }
}

void CChartTip::Activate(bool active)
{
    m_bActive = active;
    if (!active) {
        m_initial.stop();
        hide();
    }
}

void CChartTip::SetText(const QString& text)
{
    // Counted for empty texts too. A pending delay is not stopped by an empty text: Pop finds
    // nothing to show and returns.
    ++m_nTextsGiven;
    m_strText = text;
    m_pLabel->setText(text.isEmpty() ? QString() : TipTableHtml(text));
    if (text.isEmpty()) {
        hide();
        return;
    }
    if (isVisible())
        Place();
}

void CChartTip::Pop()
{
    if (!m_bActive || m_strText.isEmpty() || !m_pTool->isVisible())
        return;
    Place();
    show();
    raise();
    m_autoPop.start();
}

void CChartTip::Place()
{
    // The size must fit the current text before the edges are checked. With the screen's bottom at
    // 1079, the pointer at y 1060 and a height of 50, 1080 + 50 passes the edge, so the tip goes
    // above the pointer, to 1006.
    adjustSize();
    // Below the pointer's tip, kept on the screen.
    QPoint at = m_ptGlobal + QPoint(2, 20);
    if (const QScreen* screen = m_pTool->screen()) {
        const QRect area = screen->availableGeometry();
        if (at.x() + width() > area.right())
            at.setX(std::max(area.left(), area.right() - width()));
        if (at.y() + height() > area.bottom())
            at.setY(std::max(area.top(), m_ptGlobal.y() - height() - 4));
    }
    move(at);
}
