/*
 * Asks whether a workbook fed by a slot's export may close, and passes the order to stop that
 * export on to a callback. AskCloseWorkbook runs the dialog for one question and turns Yes into
 * true. StopQuoteExport is a separate call, so asking alone stops nothing.
 */
#include "tableviews/export/dialogs/WbBeforeCloseDlg.h"

#include "tableviews/export/dialogs/DialogIds.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

using namespace ExportDialogIds;

CWbBeforeCloseDlg::CWbBeforeCloseDlg(int slot, QWidget* parent)
    : CSlotDialog(slot, QStringLiteral("Close Workbook"), parent)
{
    SetBecomesCurrentSlot(true);
    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
    icon->setAlignment(Qt::AlignTop);
    auto* text = new QLabel(QStringLiteral("Updating of your export data will be stopped if you close the workbook.\n\n"
                                           "Do you want still to close the workbook?"),
                            this);
    text->setObjectName(QStringLiteral("ctl%1").arg(kCloseWorkbookText));
    text->setWordWrap(true);
    text->setMinimumWidth(300);
    m_pApplyToAll = new QCheckBox(QStringLiteral("Apply to all slots"), this);
    m_pApplyToAll->setObjectName(QStringLiteral("ctl%1").arg(kApplyToAllSlots));

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* yes = buttons->addButton(QStringLiteral("&Yes"), QDialogButtonBox::AcceptRole);
    QPushButton* no = buttons->addButton(QStringLiteral("&No"), QDialogButtonBox::RejectRole);
    yes->setObjectName(QStringLiteral("ctl%1").arg(kOk));
    no->setObjectName(QStringLiteral("ctl%1").arg(kCancel));
    // Enter means Yes.
    yes->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* top = new QHBoxLayout;
    top->addWidget(icon);
    top->addSpacing(8);
    top->addWidget(text, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addSpacing(6);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_pApplyToAll);
    bottom->addStretch(1);
    bottom->addWidget(buttons);
    layout->addLayout(bottom);
    // The window keeps the size its layout asks for and cannot be resized by the user.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

bool CWbBeforeCloseDlg::OnInitDialog()
{
    const bool registered = CSlotDialog::OnInitDialog();
    m_pApplyToAll->setChecked(m_bApplyToAll != 0);
    // Centred over its owner.
    adjustSize();
    // Needs the final size from adjustSize. Over an 800 x 600 owner a 300 x 100 dialog lands at
    // (399 - 149, 299 - 49) = (250, 250) from the owner's corner.
    if (QWidget* owner = parentWidget())
        move(owner->mapToGlobal(owner->rect().center()) - rect().center());
    return registered;
}

void CWbBeforeCloseDlg::done(int result)
{
    // Yes, No and Escape all end here, so the check box is kept whichever way the dialog closes.
    m_bApplyToAll = m_pApplyToAll->isChecked() ? 1 : 0;
    CSlotDialog::done(result);
}

bool CWorkbookCloseQuestion::AskCloseWorkbook(int slot)
{
    CWbBeforeCloseDlg dialog(slot, m_pMainWindow);
    // A slot that refuses the window also gives Rejected, so the answer is then the same as No.
    return dialog.DoModal() == QDialog::Accepted;
}

void CWorkbookCloseQuestion::StopQuoteExport(int slot)
{
    // Calling an empty std::function would throw, so a missing callback is simply passed over.
    if (m_stopExport)
        m_stopExport(slot);
}
