/*
 * Turns a label into a link: the mouse handlers keep a hover flag, a left release inside the label
 * calls the opener with the target, and the number it returns decides between the visited mark and
 * an error box. One opener serves all links of the process, so replacing it affects each of them.
 * The text is painted here instead of by QLabel, in the colour that the hover and visited flags
 * select.
 */
#include "controls/HyperLink.h"

#include "controls/MessageBox.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>

namespace {

// A target without a scheme, such as readme.txt, is taken as a local path even when nothing is
// there, so a missing file gives 2 and a missing folder 3. The results 33 and 31 lie on either
// side of the limit 32 tested in OnClicked.
int PlatformOpen(const QString& target)
{
    const QUrl url = QUrl::fromUserInput(target, QDir::currentPath(), QUrl::AssumeLocalFile);
    if (url.isLocalFile()) {
        const QFileInfo file(url.toLocalFile());
        if (!file.exists())
            return file.dir().exists() ? 2 : 3;
    }
    return QDesktopServices::openUrl(url) ? 33 : 31;
}

CHyperLink::Opener& CurrentOpener()
{
    static CHyperLink::Opener opener = PlatformOpen;
    return opener;
}

} // namespace

CHyperLink::CHyperLink(const QString& text, QWidget* parent)
    : QLabel(text, parent), m_crHoverColour(QApplication::palette().color(QPalette::Highlight))
{
    // Prepared as a link: the text shows the target when it has none, and
    // the other way round.
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
    QFont link = font();
    link.setUnderline(m_bUnderline & 0xFF);
    setFont(link);
    m_strURL = text;
    setToolTip(m_strURL);
    PositionWindow();
}

CHyperLink::~CHyperLink() = default;

// Returns the opener in force before, so that a caller can put it back. An empty function selects
// PlatformOpen again, so OnClicked can call the stored one without a check.
CHyperLink::Opener CHyperLink::SetOpener(Opener opener)
{
    Opener previous = std::move(CurrentOpener());
    CurrentOpener() = opener ? std::move(opener) : Opener(PlatformOpen);
    return previous;
}

void CHyperLink::SetURL(const QString& target)
{
    m_strURL = target;
    // A label that has a text keeps it. The size is taken after this choice because the text may
    // just have changed.
    if (text().isEmpty())
        setText(target);
    else if (m_strURL.isEmpty())
        m_strURL = text();
    PositionWindow();
    setToolTip(m_strURL);
}

void CHyperLink::SetVisited(bool visited)
{
    m_bVisited = visited ? 1 : 0;
    update();
}

QColor CHyperLink::CurrentColor() const
{
    if (m_bOverControl)
        return m_crHoverColour;
    return m_bVisited ? m_crVisitedColour : m_crLinkColour;
}

// Fits the label to its text while the left edge, right edge or centre named by the alignment
// stays put. Centred vertically, a label 30 high at top 10 with a text 16 high moves to 10 + 14 /
// 2 = 17.
void CHyperLink::PositionWindow()
{
    if (!m_bAdjustToFit)
        return;
    const QFontMetrics fm(font());
    const QSize textSize(fm.horizontalAdvance(text()), fm.height());
    QRect r = geometry();
    const Qt::Alignment align = alignment();
    QRect placed = r;
    placed.setHeight(textSize.height());
    if (align & Qt::AlignVCenter)
        placed.moveTop(r.top() + (r.height() - textSize.height()) / 2);
    placed.setWidth(textSize.width());
    if (align & Qt::AlignHCenter)
        placed.moveLeft(r.left() + (r.width() - textSize.width()) / 2);
    else if (align & Qt::AlignRight)
        placed.moveRight(r.right());
    setGeometry(placed);
}

void CHyperLink::SetOver(bool over)
{
    if (over == (m_bOverControl != 0))
        return;
    m_bOverControl = over ? 1 : 0;
    repaint();
}

void CHyperLink::enterEvent(QEnterEvent* event)
{
    QLabel::enterEvent(event);
    SetOver(true);
}

void CHyperLink::leaveEvent(QEvent* event)
{
    QLabel::leaveEvent(event);
    SetOver(false);
}

// While a button is held, moves from outside the label still arrive here, so the hover colour
// follows the position and not only enter and leave.
void CHyperLink::mouseMoveEvent(QMouseEvent* event)
{
    QLabel::mouseMoveEvent(event);
    SetOver(rect().contains(event->position().toPoint()));
}

void CHyperLink::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        OnClicked();
}

void CHyperLink::OnClicked()
{
    const int result = CurrentOpener()(m_strURL);
    // A failed open also takes away an earlier visited mark.
    m_bVisited = result > 32 ? 1 : 0;
    if (result > 32) {
        SetVisited(true);
        return;
    }
    update();
    QApplication::beep();
    ReportError(result);
}

// PlatformOpen fails with 2, 3 or 31; the other numbers can come from a replaced opener or a
// direct ReportError call.
QString CHyperLink::ErrorText(int code)
{
    switch (code) {
    case 0: return QStringLiteral("The operating system is out\nof memory or resources.");
    case 2: return QStringLiteral("The specified file was not found.");
    case 3: return QStringLiteral("The specified path was not found.");
    case 5: return QStringLiteral("The operating system denied\naccess to the specified file.");
    case 8: return QStringLiteral("There was not enough memory to complete the operation.");
    case 11: return QStringLiteral("The .EXE file is invalid\n(non-Win32 .EXE or error in .EXE image).");
    case 26: return QStringLiteral("A sharing violation occurred. ");
    case 27: return QStringLiteral("The filename association is\nincomplete or invalid.");
    case 28: return QStringLiteral("The DDE transaction could not\nbe completed because the request timed out.");
    case 29: return QStringLiteral("The DDE transaction failed.");
    case 30:
        return QStringLiteral("The DDE transaction could not\nbe completed because other DDE transactions\nwere being "
                              "processed.");
    case 31: return QStringLiteral("There is no application associated\nwith the given filename extension.");
    case 32: return QStringLiteral("The specified dynamic-link library was not found.");
    default: return QStringLiteral("Unknown Error (%1) occurred.").arg(code);
    }
}

void CHyperLink::ReportError(int code)
{
    MessageBoxOk(this, QStringLiteral("Unable to open hyperlink:\n\n") + ErrorText(code));
}

void CHyperLink::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setFont(font());
    p.setPen(CurrentColor());
    p.drawText(rect(), int(alignment()) | Qt::TextSingleLine, text());
}
