/*
 * Runs a Qt file dialog that is listed under a slot while it is open. The constructor only
 * configures it; DoModal then registers it, blocks in exec and returns exec's result. Closing
 * through done, returning from exec and destruction all call Unregister, where m_bRegistered turns
 * repeats into no-ops.
 */
#include "controls/FileDialogEx.h"

#include "controls/CommonDialogs.h"
#include "controls/ControlSettings.h"
#include "platform/Exceptions.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QDialogButtonBox>

CFileDialogEx::CFileDialogEx(int slot, bool open, const QString& defaultExtension, const QString& fileName,
                             const QString& filter, QWidget* parent)
    : QFileDialog(parent), m_nSlot(slot)
{
    // Our own dialog, not the desktop's: it can be made translucent and closed.
    setOption(QFileDialog::DontUseNativeDialog);
    setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    setFileMode(open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    if (!defaultExtension.isEmpty())
        setDefaultSuffix(defaultExtension);
    const QStringList filters = QtNameFilters(filter);
    if (!filters.isEmpty())
        setNameFilters(filters);
    if (!fileName.isEmpty())
        selectFile(fileName);
}

CFileDialogEx::~CFileDialogEx()
{
    Unregister();
}

void CFileDialogEx::OnInitDialog()
{
    ApplyModalDialogOpacity(this);
    if (!m_bRegistered) {
        // The flag is set only on success, so after the throw exec is never reached and the
        // destructor has nothing to remove.
        if (!RegisterSlotWindow(m_nSlot, this))
            throw CInvalidArgException(QStringLiteral("Invalid slot %1").arg(m_nSlot));
        m_bRegistered = true;
    }
}

int CFileDialogEx::DoModal()
{
    OnInitDialog();
    const int result = exec();
    Unregister();
    return result;
}

void CFileDialogEx::Unregister()
{
    if (!m_bRegistered)
        return;
    // Cleared before the call, so a nested Unregister would return at the check above.
    m_bRegistered = false;
    UnregisterSlotWindow(m_nSlot, this);
}

void CFileDialogEx::done(int result)
{
    // Must precede the base call, which emits finished: its handlers then run with the dialog
    // already unregistered.
    Unregister();
    QFileDialog::done(result);
}

void CFileDialogEx::closeEvent(QCloseEvent* event)
{
    // Closed by the session, not by the user: nothing is to be accepted.
    if (auto* box = findChild<QDialogButtonBox*>())
        for (QAbstractButton* button : box->buttons())
            if (box->buttonRole(button) == QDialogButtonBox::AcceptRole)
                button->hide();
    QFileDialog::closeEvent(event);
}
