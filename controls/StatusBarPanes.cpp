/*
 * Draws a status bar as a row of panes and lays widgets over them: a progress bar and labels.
 * SetIndicators builds the pane list, Layout gives each pane its rectangle and paintEvent draws
 * from those rectangles, so the list must be set before a widget asks for its pane. The widgets
 * find their place through GetItemRect, and the progress bar filters the bar's events to follow
 * its size. Panes are addressed by index, which CommandToIndex finds from an id.
 */
#include "controls/StatusBarPanes.h"

#include "controls/ControlMessages.h"
#include "controls/Edge3D.h"
#include "resources/strings/StringTable.h"

#include <QEvent>
#include <QPainter>

namespace {
constexpr int Gap = 2;          // between panes and at the bar's ends
constexpr int TextInset = 3;    // text inside its pane
} // namespace

CPaneStatusBar::CPaneStatusBar(QWidget* parent) : QStatusBar(parent)
{
    setObjectName(QStringLiteral("ctl59393"));
    setSizeGripEnabled(false);
}

CPaneStatusBar::~CPaneStatusBar() = default;

QString CPaneStatusBar::IdleMessage()
{
    return LoadResString(IdleMessageId);
}

// Replaces all panes. The first one stretches and shows the idle message; the others start as wide
// as one "0" until SetPaneInfo gives them a width.
bool CPaneStatusBar::SetIndicators(const std::vector<int>& ids)
{
    m_panes.clear();
    const int zero = fontMetrics().horizontalAdvance(QStringLiteral("0"));
    for (size_t i = 0; i < ids.size(); ++i) {
        Pane pane;
        pane.id = ids[i];
        pane.width = zero;
        if (i == 0) {
            pane.style = Stretch | NoBorders;
            pane.text = IdleMessage();
        }
        m_panes.push_back(pane);
    }
    Layout();
    return true;
}

// The first pane with the id wins. The -1 for an unknown id may be passed on: the methods that
// take an index treat it as out of range.
int CPaneStatusBar::CommandToIndex(int id) const
{
    for (size_t i = 0; i < m_panes.size(); ++i)
        if (m_panes[i].id == id)
            return int(i);
    return -1;
}

int CPaneStatusBar::GetItemID(int index) const
{
    return index >= 0 && index < GetCount() ? m_panes[size_t(index)].id : 0;
}

QRect CPaneStatusBar::GetItemRect(int index) const
{
    return index >= 0 && index < GetCount() ? m_panes[size_t(index)].rect : QRect();
}

bool CPaneStatusBar::SetPaneText(int index, const QString& text, bool doUpdate)
{
    if (index < 0 || index >= GetCount())
        return false;
    m_panes[size_t(index)].text = text;
    // repaint draws before it returns, so the text shows even while a long task keeps the event
    // loop waiting; update waits for that loop.
    if (doUpdate)
        repaint(m_panes[size_t(index)].rect);
    else
        update(m_panes[size_t(index)].rect);
    return true;
}

QString CPaneStatusBar::GetPaneText(int index) const
{
    return index >= 0 && index < GetCount() ? m_panes[size_t(index)].text : QString();
}

void CPaneStatusBar::SetPaneInfo(int index, int id, unsigned style, int width)
{
    if (index < 0 || index >= GetCount())
        return;
    Pane& pane = m_panes[size_t(index)];
    pane.id = id;
    pane.style = style;
    pane.width = std::max(0, width);
    Layout();
    update();
}

// An index out of range leaves the outputs untouched, so the caller must set them beforehand.
void CPaneStatusBar::GetPaneInfo(int index, int& id, unsigned& style, int& width) const
{
    if (index < 0 || index >= GetCount())
        return;
    const Pane& pane = m_panes[size_t(index)];
    id = pane.id;
    style = pane.style;
    width = pane.width;
}

void CPaneStatusBar::Layout()
{
    // Fixed panes from the right; the stretching ones share what is left.
    const QRect area = rect().adjusted(Gap, Gap, -Gap, -Gap);
    int right = area.right() + 1;
    int stretchers = 0;
    for (auto it = m_panes.rbegin(); it != m_panes.rend(); ++it) {
        if (it->style & Stretch) {
            ++stretchers;
            continue;
        }
        // Width 0 hides a fixed pane and takes no gap. In a bar 300 wide, right starts at 298; a
        // pane of width 50 takes 56, from 242 to 298, and right becomes 240. A single stretching
        // pane then gets w = 238 and is 236 wide from 2.
        const int outer = it->width == 0 ? 0 : it->width + 2 * TextInset;
        it->rect = outer == 0 ? QRect() : QRect(right - outer, area.top(), outer, area.height());
        right -= outer + (outer ? Gap : 0);
    }
    int left = area.left();
    const int free = std::max(0, right - left);
    for (Pane& pane : m_panes) {
        if (!(pane.style & Stretch))
            continue;
        const int w = stretchers ? free / stretchers : 0;
        pane.rect = QRect(left, area.top(), std::max(0, w - Gap), area.height());
        left += w;
    }
    emit PanesLaidOut();
}

QSize CPaneStatusBar::sizeHint() const
{
    return QSize(QStatusBar::sizeHint().width(), fontMetrics().height() + 2 * Gap + 6);
}

void CPaneStatusBar::resizeEvent(QResizeEvent* event)
{
    QStatusBar::resizeEvent(event);
    Layout();
}

void CPaneStatusBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Window));
    const QString message = currentMessage();
    for (size_t i = 0; i < m_panes.size(); ++i) {
        const Pane& pane = m_panes[i];
        if (pane.rect.isEmpty())
            continue;
        if (!(pane.style & NoBorders))
            DrawEdge3D(p, pane.rect, (pane.style & PopOut) ? Edge3D::RaisedInner : Edge3D::SunkenOuter, palette());
        // A temporary message covers the first pane's own text, which stays stored and returns
        // when the message is cleared.
        const QString text = i == 0 && !message.isEmpty() ? message : pane.text;
        p.setPen(palette().color((pane.style & Disabled) ? QPalette::Disabled : QPalette::Active, QPalette::WindowText));
        p.drawText(pane.rect.adjusted(TextInset, 0, -TextInset, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   text);
    }
}

// --- progress bar ------------------------------------------------------------------------

CProgressBar::CProgressBar() : QProgressBar(nullptr) {}

CProgressBar::CProgressBar(CPaneStatusBar* bar, const QString& message, int size, int maxValue, bool smooth, int pane)
    : QProgressBar(bar)
{
    if (!bar)
        return;
    m_pStatusBar = bar;
    setObjectName(QStringLiteral("ctl1"));
    setTextVisible(false);
    setProperty("smooth", smooth);
    setGeometry(bar->GetItemRect(pane));
    setRange(0, maxValue);
    setValue(0);
    m_strMessage = message;
    m_nSize = size;
    m_nPane = pane;
    // Read before Resize writes the message into the pane, or the destructor would restore the
    // message itself.
    m_strPrevText = bar->GetPaneText(pane);
    // Resize writes the message only while the control is visible, so show comes first.
    show();
    bar->installEventFilter(this);
    Resize();
}

CProgressBar::~CProgressBar()
{
    if (!m_pStatusBar)
        return;
    m_pStatusBar->removeEventFilter(this);
    hide();
    m_pStatusBar->SetPaneText(m_nPane, m_nPane != 0 ? m_strPrevText : CPaneStatusBar::IdleMessage());
    m_pStatusBar->repaint();
}

void CProgressBar::StepIt()
{
    if (!m_pStatusBar)
        return;
    show();
    // Stays at the maximum instead of starting over, as setValue ignores a value outside the
    // range.
    setValue(std::min(maximum(), value() + 1));
}

void CProgressBar::Resize()
{
    if (!m_pStatusBar)
        return;
    if (isVisible()) {
        m_pStatusBar->SetPaneText(m_nPane, m_strMessage, true);
    }
    const QFontMetrics fm(m_pStatusBar->font());
    const int messageWidth = fm.horizontalAdvance(m_strMessage);
    const int blank = fm.horizontalAdvance(QStringLiteral(" "));
    QRect r = m_pStatusBar->GetItemRect(m_nPane);
    int left = r.left();
    int right = r.left() + r.width();
    if (!m_strMessage.isEmpty())
        left += messageWidth + 4 * blank;
    // Keeps m_nSize percent of the room after the message. For a pane from 10 to 210, a 60-pixel
    // message and 3-pixel blanks, left is 82; at 75 percent right drops by 32 to 178.
    right -= (right - left) * (100 - m_nSize) / 100;
    // A message wider than the pane puts right before left; the control then gets width 0.
    right = std::max(right, left);
    const int inset = r.height() / 10;
    const QRect placed(left, r.top() + inset, right - left, std::max(0, r.height() - 2 * inset));
    if (placed != m_rcLast) {
        setGeometry(placed);
        m_rcLast = placed;
    }
}

bool CProgressBar::eventFilter(QObject* watched, QEvent* event)
{
    // The bar repaints after every change of its panes: the control follows.
    if (watched == m_pStatusBar && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
        Resize();
    return QProgressBar::eventFilter(watched, event);
}

// --- pane statics ------------------------------------------------------------------------

CStatusStatic::CStatusStatic() : QLabel(nullptr) {}

CStatusStatic::~CStatusStatic() = default;

// False only for a null bar. An unknown pane id still succeeds, with the label parked beyond the
// bar.
bool CStatusStatic::Create(CPaneStatusBar* bar, int paneId, unsigned style)
{
    if (!bar)
        return false;
    const int index = bar->CommandToIndex(paneId);
    QRect rect = bar->GetItemRect(index);
    bar->SetPaneText(index, QString());
    if (rect.isEmpty())
        rect = QRect(bar->width(), 0, 1, bar->height());   // a pane not shown: just beyond the bar
    setParent(bar);
    setProperty("style", style);
    setObjectName(QStringLiteral("ctl%1").arg(paneId));
    setAlignment(Qt::AlignCenter);
    setGeometry(rect);
    setFont(bar->font());
    show();
    return true;
}

// Acts only on a direct child of the bar. An unknown pane gives an empty rectangle, so the control
// gets height 0 and nothing of it shows.
void PlaceInStatusPane(QWidget* control)
{
    if (!control)
        return;
    auto* bar = qobject_cast<CPaneStatusBar*>(control->parentWidget());
    if (!bar)
        return;
    const QRect pane = bar->GetItemRect(bar->CommandToIndex(ControlIdOf(control)));
    control->setGeometry(pane.left() + 2, pane.top(), 16, pane.height());
    control->raise();
}
