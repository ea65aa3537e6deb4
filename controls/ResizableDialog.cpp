#include "controls/ResizableDialog.h"
#include "controls/WindowUtils.h"

#include <QEvent>
#include <QScrollArea>
#include <QSizeGrip>

namespace {

// The page of a scrolled dialog: its controls keep their anchors as the
// page follows the dialog's size (never smaller than designed).
class CAnchorPage : public QWidget {
public:
    explicit CAnchorPage(CResizableDialog* dialog) : m_dialog(dialog) {}

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        if (m_dialog->IsInitDone())
            m_dialog->MoveAnchoredControls();
    }

private:
    CResizableDialog* m_dialog;
};

} // namespace

CResizableDialog::CResizableDialog(QWidget* parent) : QDialog(parent)
{
    m_grip = new QSizeGrip(this);
    m_grip->resize(m_grip->sizeHint());
    setSizeGripEnabled(false);  // our grip, placed with the anchors
}

CResizableDialog::~CResizableDialog()
{
    RemoveAllAnchors();
}

bool CResizableDialog::OnInitDialog()
{
    const QRect room = ScreenRoom(this);
    if (!layout() && !m_page && room.isValid() && (width() > room.width() || height() > room.height()))
        ScrollControls();
    m_minTrackSize = size();
    setMinimumSize(m_minTrackSize);
    FitToScreen(this);
    m_minTrackSize = minimumSize();
    PlaceGrip();
    m_bInitDone = true;
    return true;
}

void CResizableDialog::ScrollControls()
{
    const QSize designed = size();
    m_page = new CAnchorPage(this);
    m_page->setObjectName(QStringLiteral("vlFitContent"));
    for (QObject* child : children()) {
        auto* control = qobject_cast<QWidget*>(child);
        if (!control || control == m_grip || control == m_page || control->isWindow())
            continue;
        // A widget given a new parent is hidden; shown again unless it was hidden before.
        const bool hidden = control->isHidden();
        control->setParent(m_page);
        if (!hidden)
            control->show();
    }
    m_page->setMinimumSize(designed);
    m_page->resize(designed);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("vlFitScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setWidget(m_page);
    m_scroll->setGeometry(rect());
}

void CResizableDialog::PlaceGrip()
{
    const QSize grip = m_grip->size();
    m_grip->move(width() - grip.width(), height() - grip.height());
    // Over the scrolled page, where there is one; under the controls otherwise.
    if (m_scroll)
        m_grip->raise();
    else
        m_grip->lower();
    m_grip->setEnabled(!isMaximized());
}

void CResizableDialog::OnSize()
{
    if (m_scroll)
        m_scroll->setGeometry(rect());
    if (!m_bInitDone)
        return;
    PlaceGrip();
    MoveAnchoredControls();
}

void CResizableDialog::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    OnSize();
}

void CResizableDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The screen and the frame are the window system's once shown.
    if (m_bInitDone) {
        FitToScreen(this);
        m_minTrackSize = minimumSize();
    }
}

void CResizableDialog::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && m_bInitDone)
        PlaceGrip();
}
