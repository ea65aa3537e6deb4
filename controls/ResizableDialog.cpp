#include "controls/ResizableDialog.h"

#include <QEvent>
#include <QSizeGrip>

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
    m_minTrackSize = size();
    setMinimumSize(m_minTrackSize);
    PlaceGrip();
    m_bInitDone = true;
    return true;
}

void CResizableDialog::PlaceGrip()
{
    const QSize grip = m_grip->size();
    m_grip->move(width() - grip.width(), height() - grip.height());
    m_grip->lower();
    m_grip->setEnabled(!isMaximized());
}

void CResizableDialog::OnSize()
{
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

void CResizableDialog::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && m_bInitDone)
        PlaceGrip();
}
