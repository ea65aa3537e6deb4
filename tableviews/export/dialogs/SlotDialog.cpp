/*
 * Ties a modal dialog to a slot's session and steps the numbers in its edits. DoModal calls the
 * virtual OnInitDialog, which registers the window, and starts the event loop only if that
 * succeeded. The end of the dialog, the return from the loop and the destructor all go through
 * Unregister, where a flag lets only the first of them act.
 */
#include "tableviews/export/dialogs/SlotDialog.h"

#include "controls/ControlSettings.h"
#include "session/RequestSocket.h"
#include "session/SessionHost.h"
#include "session/SlotArray.h"

#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

QString SlotDialogCaption(int slot, const QString& title)
{
    const CRequestSocket* socket = GetSlot(slot);
    return socket ? QStringLiteral("%1: %2").arg(socket->GetCaption(), title) : title;
}

CSlotDialog::CSlotDialog(int slot, const QString& title, QWidget* parent)
    : QDialog(parent), m_nSlot(slot), m_strTitle(title)
{
    setWindowTitle(title);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
}

CSlotDialog::~CSlotDialog()
{
    // Covers a dialog destroyed without passing through done(), so that the slot keeps no pointer
    // to a dead window.
    Unregister();
    if (m_bBecomesCurrent) {
        if (ISessionHost* host = GetSessionHost()) {
            host->SetCurrentSlot(m_nSlot);
            host->RefillSlotCombo();
        }
    }
}

bool CSlotDialog::OnInitDialog()
{
    ApplyModalDialogOpacity(this);
    // The flag keeps a repeated call from registering the same window twice.
    if (!m_bRegistered)
        m_bRegistered = RegisterSlotWindow(m_nSlot, this);
    setWindowTitle(SlotDialogCaption(m_nSlot, m_strTitle));
    return m_bRegistered;
}

int CSlotDialog::DoModal()
{
    // A slot that refuses the window has no session to hold it: the dialog
    // is not shown.
    if (!OnInitDialog())
        return QDialog::Rejected;
    const int result = exec();
    Unregister();
    return result;
}

void CSlotDialog::done(int result)
{
    Unregister();
    QDialog::done(result);
}

void CSlotDialog::Unregister()
{
    if (!m_bRegistered)
        return;
    // Cleared before the call, so a nested Unregister returns at once.
    m_bRegistered = false;
    UnregisterSlotWindow(m_nSlot, this);
}

// --- Up-down buttons ---------------------------------------------------------------------------

int EditNumber(const QLineEdit* edit)
{
    bool ok = false;
    // Null, empty, non-numeric and too large input all give 0; " 12 " gives 12.
    const int value = edit ? edit->text().trimmed().toInt(&ok) : 0;
    return ok ? value : 0;
}

CUpDown::CUpDown(QLineEdit* buddy, int id, QWidget* parent) : QWidget(parent), m_pBuddy(buddy)
{
    setObjectName(QStringLiteral("ctl%1").arg(id));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_pUp = new QToolButton(this);
    m_pDown = new QToolButton(this);
    m_pUp->setObjectName(QStringLiteral("up"));
    m_pDown->setObjectName(QStringLiteral("down"));
    for (QToolButton* b : {m_pUp, m_pDown}) {
        b->setAutoRepeat(true);
        // Clicking an arrow leaves the keyboard focus where it was.
        b->setFocusPolicy(Qt::NoFocus);
        b->setIconSize(QSize(7, 7));
        // Each arrow gets half the edit's height: 22 pixels make two of 11.
        b->setFixedSize(16, buddy ? std::max(9, buddy->sizeHint().height() / 2) : 11);
        layout->addWidget(b);
    }
    m_pUp->setArrowType(Qt::UpArrow);
    m_pDown->setArrowType(Qt::DownArrow);
    connect(m_pUp, &QToolButton::clicked, this, [this] { Step(1); });
    connect(m_pDown, &QToolButton::clicked, this, [this] { Step(-1); });
}

void CUpDown::Step(int step)
{
    if (!m_pBuddy)
        return;
    // Counted in 64 bits because 2147483647 + 1 would overflow an int; the result is cut back to
    // 2147483647. Stepping down from 0 gives -1, shown as 0.
    const int64_t value = int64_t(EditNumber(m_pBuddy)) + step;
    m_pBuddy->setText(value < 0 ? QStringLiteral("0") : QString::number(std::min<int64_t>(value, INT32_MAX)));
}
