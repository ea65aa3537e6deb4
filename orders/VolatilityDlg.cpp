/*
 * Lets the user pick the volatility source, type or step a value and choose a background colour.
 * The public members carry the state: showEvent copies them into the widgets, and the handlers
 * write edits back while the window is open. UpdateData moves the source and text between members
 * and widgets, UpdateStates locks the value unless the source is 1, and accept collects the
 * colour. The text and its number in hundredths are kept side by side, so a change to one has to
 * update the other.
 */
#include "orders/VolatilityDlg.h"

#include "controls/ColorPicker.h"
#include "controls/ControlSettings.h"
#include "core/ScaledDecimal.h"
#include "orders/DealWindow.h"
#include "platform/Exceptions.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace {

template <class W>
W* Named(W* widget, int id)
{
    // The id becomes the object name, so 1641 gives "ctl1641", by which findChild can reach the
    // widget.
    widget->setObjectName(QStringLiteral("ctl%1").arg(id));
    return widget;
}

int32_t ParseVolatility(const QString& text)
{
    try {
        const int64_t v = ParseScaledDecimal(text, 2);
        // Clamped while still 64 bits wide; narrowing first could wrap a huge entry into an
        // unrelated value.
        return int32_t(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
    } catch (const CInvalidArgException&) {
        // Text the parser rejects counts as 0, which keeps this exception from escaping through
        // the textChanged handler while the user is still typing.
        return 0;
    }
}

} // namespace

CVolatilityDlg::CVolatilityDlg(int slot, const QString& slotCaption, QWidget* parent)
    : QDialog(parent), m_nSlot(slot), m_strCaption(slotCaption)
{
    setObjectName(QStringLiteral("VolatilityDlg"));
    m_fromSystem = Named(new QRadioButton(QStringLiteral("From Trade System"), this), 1639);
    m_byUser = Named(new QRadioButton(QStringLiteral("Specified by User"), this), 1640);
    // Both radios may stay clear (a mixed selection): no exclusive group
    // would allow that once one was checked, so the group is handled here.
    m_fromSystem->setAutoExclusive(false);
    m_byUser->setAutoExclusive(false);
    m_edit = Named(new QLineEdit(this), 1641);
    m_edit->setAlignment(Qt::AlignRight);
    m_spin = MakeStepSpin(this, 1642, [this](int delta) { OnStep(delta); });
    m_colour = Named(new CColorButton(this), 1371);
    m_colour->setMinimumWidth(90);

    auto* grid = new QGridLayout;
    grid->addWidget(m_fromSystem, 0, 0, 1, 2);
    grid->addWidget(m_byUser, 1, 0, 1, 2);
    auto* valueRow = new QHBoxLayout;
    valueRow->setSpacing(0);
    valueRow->addWidget(m_edit, 1);
    valueRow->addWidget(m_spin);
    valueRow->addSpacing(4);
    valueRow->addWidget(new QLabel(QStringLiteral("%"), this));
    grid->addWidget(new QLabel(QStringLiteral("Volatility:"), this), 0, 2);
    grid->addLayout(valueRow, 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("Background:"), this), 1, 2);
    grid->addWidget(m_colour, 1, 3);

    auto* ok = Named(new QPushButton(QStringLiteral("OK"), this), 1);
    auto* cancel = Named(new QPushButton(QStringLiteral("Cancel"), this), 2);
    ok->setDefault(true);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    auto* outer = new QHBoxLayout(this);
    outer->addLayout(grid, 1);
    outer->addSpacing(8);
    outer->addLayout(buttons);
    outer->setSizeConstraint(QLayout::SetFixedSize);

    connect(ok, &QPushButton::clicked, this, [this] { accept(); });
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
    // Without auto-exclusion a click on a checked radio clears it; UpdateData(false) sets both
    // again from m_nSource, so the clicked one stays checked.
    connect(m_fromSystem, &QRadioButton::clicked, this, [this] {
        m_nSource = 0;
        UpdateData(false);
        UpdateStates();
    });
    connect(m_byUser, &QRadioButton::clicked, this, [this] {
        m_nSource = 1;
        UpdateData(false);
        UpdateStates();
    });
    connect(m_edit, &QLineEdit::textChanged, this, [this] {
        UpdateData(true);
        m_nVolatility = ParseVolatility(m_strVolatility);
    });
    setWindowTitle(QStringLiteral("Volatility"));
}

CVolatilityDlg::~CVolatilityDlg()
{
    // A dialog that was never shown was never registered.
    if (m_bOpened)
        UnregisterSlotDialog(this, m_nSlot);
}

void CVolatilityDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A dialog hidden and shown again gets a second show event; registering and loading the
    // widgets happen on the first one only.
    if (m_bOpened)
        return;
    m_bOpened = true;
    ApplyModalDialogOpacity(this);
    RegisterSlotDialog(this, m_nSlot);
    m_colour->SetDefaultColor(RefFromColor(QApplication::palette().color(QPalette::Base)));
    m_colour->SetColor(m_crBackground);
    setWindowTitle(QStringLiteral("%1: %2").arg(m_strCaption, QStringLiteral("Volatility")));
    UpdateData(false);
    UpdateStates();
}

void CVolatilityDlg::UpdateData(bool save)
{
    if (save) {
        m_strVolatility = m_edit->text();
        return;
    }
    {
        const QSignalBlocker quiet(m_fromSystem), quietUser(m_byUser);
        m_fromSystem->setChecked(m_nSource == 0);
        m_byUser->setChecked(m_nSource == 1);
    }
    // Equal text is left alone because setText would move the cursor to the end and drop the undo
    // history.
    if (m_edit->text() != m_strVolatility) {
        // Unblocked, textChanged would parse the text again and overwrite m_nVolatility, including
        // the number the caller passed in.
        const QSignalBlocker quiet(m_edit);
        m_edit->setText(m_strVolatility);
    }
}

void CVolatilityDlg::UpdateStates()
{
    const bool byUser = m_nSource == 1;
    m_edit->setReadOnly(!byUser);
    m_spin->setEnabled(byUser);
}

void CVolatilityDlg::OnStep(int delta)
{
    UpdateData(true);
    // Added in 64 bits so a step at the int32_t maximum can't overflow; 1250 with delta 1 becomes
    // 1251, and 0 with delta -1 stays 0.
    const int64_t next = int64_t(m_nVolatility) + delta;
    m_nVolatility = int32_t(std::clamp<int64_t>(next, 0, std::numeric_limits<int32_t>::max()));
    m_strVolatility = FormatScaledInt(m_nVolatility, 2, true, true);
    UpdateData(false);
}

void CVolatilityDlg::accept()
{
    // The colour is read only here, so Cancel leaves the caller's m_crBackground as it was.
    m_crBackground = m_colour->CurrentColor();
    UpdateData(true);
    QDialog::accept();
}
