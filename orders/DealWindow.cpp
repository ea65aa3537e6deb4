/*
 * Runs a dialog in which a trader enters a new deal or changes, accepts or prepares a loaded one.
 * The constructor builds empty controls; the first show calls Open(), which fills the lists from
 * the rows in m_ctx, shows the values and, for a change, withdraws the old deal first. User
 * actions update the members, from which the field and button states are worked out again; on
 * sending, CollectEntry() gathers the controls and Execute() passes them on. Combo items hold bare
 * row pointers, so many methods start with RowsGone(). m_bReady, m_bEnded and m_bOwesDeal record
 * whether the window may act, has finished, or must re-enter a withdrawn deal.
 */
#include "orders/DealWindow.h"

#include "controls/ComboBoxAuto.h"
#include "controls/ControlSettings.h"
#include "controls/NumEdit.h"
#include "controls/WindowPlacement.h"
#include "controls/WindowUtils.h"
#include "core/TextHelpers.h"
#include "orders/EnumValues.h"
#include "orders/OrderStrings.h"
#include "orders/RowsGoneGuard.h"
#include "platform/Profile.h"
#include "resources/HelpTopics.h"
#include "resources/strings/StringTable.h"
#include "tables/rows/AccountRows.h"
#include "tables/rows/BoardRows.h"
#include "tables/rows/Reference.h"
#include "tables/rows/Security.h"
#include "tables/rows/Settlement.h"

#include <QApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QButtonGroup>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include <limits>

namespace {

// The withdrawing transaction. Open() sends it before a deal can be changed, and OnExit() sends it
// when an offered deal is turned down.
const QString kWdNegDeal = QStringLiteral("WD_NEGDEAL");
// Half of the spin range 0..32767, rounded down, which leaves room to step either way.
constexpr int kSpinMiddle = 16383;
// Marks a discount that the deal does not carry. Zero cannot serve, because it is shown as a
// value; ApplyLoaded() turns this marker into an empty edit.
constexpr int32_t kAbsentDiscount = std::numeric_limits<int32_t>::min();

enum : int {
    IDS_INFORMATION = 2697,
    IDS_ERROR = 2698,
    IDS_RESTORE = 2699,
    IDS_CANCEL = 2677,
};

// Control ids of the window.
enum : int {
    kIdBoard = 1228,
    kIdSecurity = 1030,
    kIdBuy = 1019,
    kIdSell = 1020,
    kIdIssue = 1551,
    kIdAmount = 1113,
    kIdPrice = 1115,
    kIdPrice2 = 1116,
    kIdRepoRate = 1130,
    kIdRefundRate = 1131,
    kIdRepoValue = 1132,
    kIdRepoTerm = 1133,
    kIdStartDiscount = 1134,
    kIdLowerDiscount = 1135,
    kIdUpperDiscount = 1136,
    kSpinOffset = 100,        // the spin of an edit: the edit's id + 100
    kIdClient = 1278,
    kIdSlash = 1125,
    kIdComment = 1127,
    kIdTradeAccount = 1496,
    kIdConfirmator = 1124,
    kIdSettleCode = 1126,
    kIdMatchRef = 1128,
    kIdExit = 1140,
};

const char* const kBuyStyle = "background-color: #E0FFE0;";
const char* const kSellStyle = "background-color: #FFE0E0;";

// Gives the widget an object name made from its id, such as "ctl1228" for the board list, and
// hands back the same pointer with its concrete type, so creation, naming and assignment fit in
// one expression.
template <class W>
W* Named(W* widget, int id)
{
    widget->setObjectName(QStringLiteral("ctl%1").arg(id));
    return widget;
}

// The buddy is what makes the ampersand in a label work: the mnemonic of "S&ecurity:" moves the
// focus to the security list.
QLabel* Label(const QString& text, QWidget* buddy, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

// The item data is an untyped pointer, so Row must be the type that the filling method stored in
// that combo; nothing checks it. The result is null for an index outside the list, including the
// -1 of no selection, and for the "*" entries, which carry a null row.
template <class Row>
const Row* RowOf(const QComboBox* combo, int index)
{
    if (index < 0 || index >= combo->count())
        return nullptr;
    return static_cast<const Row*>(combo->itemData(index).value<void*>());
}

} // namespace

namespace {

// Arrows only: the position is the middle of the range between steps and
// means nothing to show.
class CStepSpin : public QSpinBox {
public:
    explicit CStepSpin(QWidget* parent) : QSpinBox(parent)
    {
        // The blank text part must not take typing: a typed number would change the value and
        // arrive at the handler as a huge step.
        lineEdit()->setReadOnly(true);
        lineEdit()->setFocusPolicy(Qt::NoFocus);
    }

protected:
    QString textFromValue(int) const override { return QString(); }
};

} // namespace

// Makes a pair of arrows that holds no value of its own. Each change is measured from the middle,
// the spin is put back, and the difference goes to onStep: one click up moves 16383 to 16384 and
// reports 1, one click down reports -1. Because of the reset the arrows do not run into the end of
// the range.
QSpinBox* MakeStepSpin(QWidget* parent, int id, const std::function<void(int delta)>& onStep)
{
    auto* spin = Named<QSpinBox>(new CStepSpin(parent), id);
    spin->setRange(0, 32767);
    spin->setValue(kSpinMiddle);
    spin->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    spin->setFixedWidth(18);
    spin->setFocusPolicy(Qt::NoFocus);
    QObject::connect(spin, &QSpinBox::valueChanged, spin, [spin, onStep](int value) {
        if (value == kSpinMiddle)
            return;
        {
            // Putting the middle back would emit valueChanged again from inside its own handler.
            // The reset comes before onStep, so the spin is already centred whatever the callback
            // does.
            const QSignalBlocker quiet(spin);
            spin->setValue(kSpinMiddle);
        }
        if (onStep)
            onStep(value - kSpinMiddle);
    });
    return spin;
}

// Only builds the controls. Lists and values wait for Open(), so the opener can still call
// LoadOrder() between construction and the first show; until Open() has finished, the title shows
// the waiting text.
COrderDlg2::COrderDlg2(DealWindowContext context, QWidget* parent) : QDialog(parent), m_ctx(std::move(context))
{
    setObjectName(QStringLiteral("OrderDlg2"));
    BuildControls();
    setWindowTitle(QStringLiteral("%1: %2").arg(m_ctx.slotCaption, LoadResString(IDS_WAITING)));
}

// Only an opened window has registered itself for the slot and holds settings worth keeping. One
// that was built but not shown must not overwrite the saved values with its empty fields.
COrderDlg2::~COrderDlg2()
{
    if (m_bOpened) {
        SaveSettings();
        UnregisterSlotDialog(this, m_ctx.slot);
    }
}

// Each slot has its own section, with the number padded to two digits: slot 3 gives
// "Dialogs\OrderDlg2\03". Loading and saving both go through here, so the two cannot drift apart.
QString COrderDlg2::SettingsSection() const
{
    return QStringLiteral("Dialogs\\OrderDlg2\\%1").arg(m_ctx.slot, 2, 10, QLatin1Char('0'));
}

// True means that the row pointers held by the combos and by m_pSecurity must no longer be
// followed, so callers return at once. Before Open() creates the guard the answer is false.
bool COrderDlg2::RowsGone()
{
    return m_rowsGuard && m_rowsGuard->EndIfGone();
}

// Saved values fill only what is still empty, so anything taken from a loaded deal or set
// beforehand wins over the last session's choice. It has to run before the lists are filled,
// because they select their entries by these members.
void COrderDlg2::LoadSettings()
{
    const CProfile* profile = AppProfile();
    if (profile) {
        const QString section = SettingsSection();
        RestoreWindowPlacement(section, this);
        if (m_strBoard.isEmpty())
            m_strBoard = profile->GetProfileString(section, QStringLiteral("SecBoard"));
        if (m_strSecCode.isEmpty())
            m_strSecCode = profile->GetProfileString(section, QStringLiteral("SecCode"));
        // When accepting, the firm must come from the offered deal, even if that leaves it empty.
        // SaveSettings() skips the same key, so the firm of an offer does not replace the one
        // remembered for entering deals.
        if (!m_bAcceptMode && m_strCpFirmId.isEmpty())
            m_strCpFirmId = profile->GetProfileString(section, QStringLiteral("CpFirmID"));
    }
    // LoadOrder() copied these two from the offered deal. They are emptied so that the accepting
    // side uses its own: FillTradeAccounts() then falls back to the session's default account.
    if (m_bAcceptMode) {
        m_strClientCode.clear();
        m_strTradeAccount.clear();
    }
}

void COrderDlg2::SaveSettings()
{
    CProfile* profile = AppProfile();
    if (!profile)
        return;
    const QString section = SettingsSection();
    SaveWindowPlacement(section, this);
    profile->WriteProfileString(section, QStringLiteral("SecBoard"), m_strBoard);
    profile->WriteProfileString(section, QStringLiteral("SecCode"), m_strSecCode);
    if (!m_bAcceptMode)
        profile->WriteProfileString(section, QStringLiteral("CpFirmID"), m_strCpFirmId);
    profile->WriteProfileString(section, QStringLiteral("SettleCode"), m_strSettleCode);
    profile->WriteProfileInt(section, QStringLiteral("ClientID"), 0);
    profile->WriteProfileString(section, QStringLiteral("TrdAccID"), m_strTradeAccount);
    profile->WriteProfileString(section, QStringLiteral("BrokerRef"), m_client->currentText().trimmed());
    profile->WriteProfileString(section, QStringLiteral("MatchRef"), m_matchRef->text());
}

void COrderDlg2::BuildControls()
{
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);

    m_board = Named(new CComboBoxAuto(this), kIdBoard);
    m_board->setMinimumWidth(90);
    m_security = Named(new CComboBoxAuto(this), kIdSecurity);
    m_security->setMinimumWidth(200);
    grid->addWidget(Label(QStringLiteral("Board:"), m_board, this), 0, 0);
    grid->addWidget(m_board, 0, 1, 1, 2);
    grid->addWidget(Label(QStringLiteral("S&ecurity:"), m_security, this), 1, 0);
    grid->addWidget(m_security, 1, 1, 1, 5);

    m_buy = Named(new QRadioButton(QStringLiteral("&Buy"), this), kIdBuy);
    m_sell = Named(new QRadioButton(QStringLiteral("&Sell"), this), kIdSell);
    auto* sides = new QButtonGroup(this);
    sides->addButton(m_buy, kSideBuy);
    sides->addButton(m_sell, kSideSell);
    m_issueLabel = new QLabel(this);
    m_issue = Named(new CComboBoxAuto(this), kIdIssue);
    m_issue->setMinimumWidth(90);
    auto* sideRow = new QHBoxLayout;
    sideRow->addWidget(m_buy);
    sideRow->addWidget(m_sell);
    sideRow->addSpacing(12);
    sideRow->addWidget(m_issueLabel);
    sideRow->addWidget(m_issue);
    sideRow->addStretch(1);
    grid->addLayout(sideRow, 2, 0, 1, 6);

    // The numeric fields in two columns, each edit with its up-down control.
    struct Field {
        // The address of the member, so that the loop below can create the edit and store it in
        // the right place in one pass.
        CNumEdit** edit;
        const char* label;
        int id;
        int row, column;
    };
    const Field fields[] = {
        {&m_price, "&Price:", kIdPrice, 3, 0},           {&m_amount, "&Amount:", kIdAmount, 3, 3},
        {&m_price2, "Price 2:", kIdPrice2, 4, 0},        {&m_repoRate, "Repo Rate:", kIdRepoRate, 4, 3},
        {&m_refundRate, "Refund Rate:", kIdRefundRate, 5, 0}, {&m_repoValue, "Repo Value:", kIdRepoValue, 5, 3},
        {&m_repoTerm, "Repo Term:", kIdRepoTerm, 6, 0},  {&m_startDiscount, "Start Discount:", kIdStartDiscount, 6, 3},
        {&m_lowerDiscount, "Lower Discount:", kIdLowerDiscount, 7, 0},
        {&m_upperDiscount, "Upper Discount:", kIdUpperDiscount, 7, 3},
    };
    for (const Field& f : fields) {
        CNumEdit* edit = Named(new CNumEdit(this), f.id);
        edit->setMinimumWidth(110);
        *f.edit = edit;
        // The edit keeps the real value and the spin only passes on the direction. The OK button
        // is checked here because Qt emits textEdited for the user's typing, not for changes made
        // by code.
        QSpinBox* spin = MakeStepSpin(this, f.id + kSpinOffset, [this, edit](int delta) {
            edit->Step(delta);
            UpdateOkButton();
        });
        // The pairing lets later code lock the arrows together with their edit, and gives it one
        // list to walk over the numeric fields.
        m_spins.emplace_back(edit, spin);
        auto* cell = new QHBoxLayout;
        cell->setSpacing(0);
        cell->addWidget(edit, 1);
        cell->addWidget(spin);
        grid->addWidget(Label(QString::fromLatin1(f.label), edit, this), f.row, f.column);
        grid->addLayout(cell, f.row, f.column + 1, 1, 2);
    }

    m_client = Named(new CComboBoxAuto(this), kIdClient);
    m_client->setEditable(true);
    m_slash = Named(new QLabel(QStringLiteral("/"), this), kIdSlash);
    m_comment = Named(new QLineEdit(this), kIdComment);
    auto* accountRow = new QHBoxLayout;
    accountRow->addWidget(m_client, 1);
    accountRow->addWidget(m_slash);
    accountRow->addWidget(m_comment, 1);
    grid->addWidget(Label(QStringLiteral("A&ccount:"), m_client, this), 8, 0);
    grid->addLayout(accountRow, 8, 1, 1, 5);
    m_tradeAccount = Named(new CComboBoxAuto(this), kIdTradeAccount);
    m_tradeAccount->setEditable(true);
    grid->addWidget(Label(QStringLiteral("Account &ID:"), m_tradeAccount, this), 9, 0);
    grid->addWidget(m_tradeAccount, 9, 1, 1, 5);
    m_confirmator = Named(new CComboBoxAuto(this), kIdConfirmator);
    m_confirmator->setEditable(true);
    grid->addWidget(Label(QStringLiteral("Con&firmator:"), m_confirmator, this), 10, 0);
    grid->addWidget(m_confirmator, 10, 1, 1, 5);
    m_settleCode = Named(new QComboBox(this), kIdSettleCode);
    grid->addWidget(Label(QStringLiteral("Se&ttle Code:"), m_settleCode, this), 11, 0);
    grid->addWidget(m_settleCode, 11, 1, 1, 2);
    m_matchRef = Named(new QLineEdit(this), kIdMatchRef);
    m_matchRef->setMaxLength(10);
    grid->addWidget(Label(QStringLiteral("Match &Ref:"), m_matchRef, this), 11, 3);
    grid->addWidget(m_matchRef, 11, 4, 1, 2);

    m_ok = Named(new QPushButton(QStringLiteral("OK"), this), 1);
    m_restore = Named(new QPushButton(LoadResString(IDS_CANCEL), this), 2);
    m_exit = Named(new QPushButton(QStringLiteral("Exit"), this), kIdExit);
    m_ok->setDefault(true);
    // The three buttons stay off until Open() sets m_bReady and UpdateOkButton() decides on each
    // of them.
    m_ok->setEnabled(false);
    m_restore->setEnabled(false);
    m_exit->setEnabled(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_restore);
    buttons->addWidget(m_exit);

    auto* outer = new QVBoxLayout(this);
    // The window follows the size its layout asks for and cannot be resized by hand. It therefore
    // shrinks and grows when UpdateModeControls() hides or shows the comment and issue fields.
    outer->setSizeConstraint(QLayout::SetFixedSize);
    outer->addLayout(grid);
    outer->addLayout(buttons);

    for (const auto& [edit, spin] : m_spins)
        connect(edit, &CNumEdit::Changed, this, [this] { UpdateOkButton(); });
    for (CNumEdit* e : {m_price, m_amount, m_repoValue, m_startDiscount})
        connect(e, &QLineEdit::textEdited, this, [this] { UpdateOkButton(); });
    // Qt emits activated only when the user picks an entry, so filling a list from code does not
    // run these handlers. Code that changes a selection must call the follow-up method itself.
    connect(m_board, &QComboBox::activated, this, [this] { OnBoardChanged(); });
    connect(m_security, &QComboBox::activated, this, [this] { OnSecurityChanged(); });
    connect(m_buy, &QRadioButton::clicked, this, [this] { OnDirectionClicked(); });
    connect(m_sell, &QRadioButton::clicked, this, [this] { OnDirectionClicked(); });
    connect(m_issue, &QComboBox::activated, this, [this](int index) {
        // The "*" entry has no row, so picking it empties the issue code, which stands for no
        // particular issue.
        const CLIssue* row = RowOf<CLIssue>(m_issue, index);
        m_strIssueCode = row ? row->ISSUECODE : QString();
    });
    connect(m_settleCode, &QComboBox::activated, this, [this](int index) {
        if (const CLSettleCode* row = RowOf<CLSettleCode>(m_settleCode, index)) {
            m_pSettleCode = row;
            m_strSettleCode = row->SETTLECODE;
        }
        UpdateModeControls();
        UpdateOkButton();
    });
    connect(m_client, &QComboBox::editTextChanged, this, [this] {
        // Unlike activated, this signal also comes from changes made by code, so the flag keeps it
        // quiet while Open() is filling the lists and the rest of the window is not yet
        // consistent.
        if (m_bUpdating)
            return;
        UpdateModeControls();
        UpdateOkButton();
    });
    connect(m_confirmator, &QComboBox::activated, this, [this](int index) {
        if (const CLFirm* row = RowOf<CLFirm>(m_confirmator, index)) {
            m_pConfirmator = row;
            m_strCpFirmId = row->FIRMID;
        }
        UpdateModeControls();
        UpdateOkButton();
    });
    connect(m_confirmator, &QComboBox::editTextChanged, this, [this](const QString& text) {
        // An empty text is a prefix of every entry and would pick the first firm, so clearing the
        // field is ignored here.
        if (m_bUpdating || text.isEmpty())
            return;
        // The typed text picks the first entry it begins.
        for (int i = 0; i < m_confirmator->count(); ++i) {
            if (m_confirmator->itemText(i).startsWith(text, Qt::CaseInsensitive)) {
                if (const CLFirm* row = RowOf<CLFirm>(m_confirmator, i)) {
                    m_pConfirmator = row;
                    m_strCpFirmId = row->FIRMID;
                }
                break;
            }
        }
        UpdateOkButton();
    });
    connect(m_tradeAccount, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (m_bUpdating)
            return;
        if (index >= 0)
            m_strTradeAccount = m_tradeAccount->itemText(index);
        UpdateOkButton();
    });
    connect(m_tradeAccount, &QComboBox::editTextChanged, this, [this] {
        if (!m_bUpdating)
            UpdateOkButton();
    });
    connect(m_ok, &QPushButton::clicked, this, [this] { OnOk(); });
    connect(m_restore, &QPushButton::clicked, this, [this] { reject(); });
    connect(m_exit, &QPushButton::clicked, this, [this] { OnExit(); });
}

// Takes a deal as the window's starting values. Only a pointer to the deal is kept, so the
// caller's order must outlive its use here, except for an offered deal, which is worked on as a
// copy. Before opening this just stores members; once open it also overwrites the edits, which is
// how reject() and SettleOwed() bring back the original.
void COrderDlg2::LoadOrder(const CLOrder& deal)
{
    const CLSecurity* security = nullptr;
    // The board must match exactly, the code apart from surrounding blanks. If nothing matches,
    // LoadDealEntry() is given a null security.
    for (const CLSecurity* s : m_ctx.securities)
        if (s && s->SECBOARD == deal.SECBOARD && CompareTrimmed(s->SECCODE, deal.SECCODE) == 0)
            security = s;
    m_loaded = LoadDealEntry(deal, m_bCcpMode, m_ctx.session, security);
    m_bLoaded = true;
    m_pSource = &deal;
    const int position = OrderValuePosition(m_ctx.session, QStringLiteral("ORDER"), QStringLiteral("BUYSELL"), deal.BUYSELL);
    m_nDirection = LoadedDealDirection(position, m_bCcpMode);
    m_strBoard = m_loaded.board;
    m_strSecCode = m_loaded.secCode;
    m_strTradeAccount = m_loaded.tradeAccount;
    m_strClientCode = m_loaded.entry.clientCode;
    m_strComment = m_loaded.entry.comment;
    m_strMatchRef = m_loaded.entry.matchRef;
    if (m_loaded.offered) {
        // For an offered deal both source pointers are turned to m_working, the copy owned by the
        // window, so that they stay valid as long as the window does. m_bAcceptMode also makes
        // Mode() report Accept.
        m_working = m_loaded.working;
        m_pSource = &m_working;
        m_loaded.entry.sourceOrder = &m_working;
        m_bAcceptMode = true;
    }
    m_strCpFirmId = m_loaded.confirmatorFirmId;
    // Before opening, the edits do not yet have the decimals of the security. Open() calls
    // ApplyLoaded() itself once the security is known.
    if (m_bOpened)
        ApplyLoaded(m_loaded);
}

// Sets the raw values first and then refreshes the text of each edit. The decimals must already be
// set, which SetDecimals() does while the security list is being filled.
void COrderDlg2::ApplyLoaded(const LoadedDeal& l)
{
    const DealEntry& e = l.entry;
    m_amount->m_nValue = e.amount;
    m_price->m_nValue = e.price;
    m_price2->m_nValue = e.price2;
    m_repoRate->m_nValue = e.repoRate;
    m_refundRate->m_nValue = e.refundRate;
    m_repoTerm->m_nValue = e.repoTerm;
    m_repoValue->m_nValue = e.repoValue;
    m_startDiscount->m_nValue = e.startDiscount;
    m_lowerDiscount->m_nValue = e.lowerDiscount;
    m_upperDiscount->m_nValue = e.upperDiscount;
    for (const auto& [edit, spin] : m_spins) {
        // Only the three discounts can be absent. They show an empty field instead of the marker
        // number, and CollectEntry() then passes an empty text for them.
        const bool absent = (edit == m_startDiscount || edit == m_lowerDiscount || edit == m_upperDiscount)
                            && edit->m_nValue == kAbsentDiscount;
        if (absent) {
            const QSignalBlocker quiet(edit);
            edit->clear();
        } else {
            edit->DisplayValue();
        }
    }
}

void COrderDlg2::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        if (m_ctx.showHelp)
            m_ctx.showHelp(HelpPage(HelpFor::AddressOrder));
        return;
    }
    // Other keys keep their usual meaning in a dialog; Esc, for one, ends up in reject().
    QDialog::keyPressEvent(event);
}

void COrderDlg2::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A window can be shown more than once, but it is opened once. Open() may let messages through
    // that end the window before it returns, so that case is dealt with straight after it.
    if (!m_bOpened) {
        Open();
        EndIfEndedWhileOpening(this);
    }
}

// The order of the tests matters: an accepted deal has a source too, so it must be caught before
// the flag is looked at. m_bPrepareOnly plays no part here, and callers that must not send
// anything test it separately.
DealWindowMode COrderDlg2::Mode() const
{
    if (!m_pSource)
        return DealWindowMode::Add;
    if (m_bAcceptMode)
        return DealWindowMode::Accept;
    if (m_pSource->DialogFlag1 != 0)
        return DealWindowMode::Change;
    return DealWindowMode::Prepared;
}

// The order is fixed by what each step reads. Settings supply the codes to select; the board
// limits the securities; the security decides the issues, the settle kind and the decimals; the
// values are shown last. m_bOpened is set first, so a second show event during the work returns at
// once.
void COrderDlg2::Open()
{
    if (m_bOpened)
        return;
    m_bOpened = true;
    ApplyModalDialogOpacity(this);
    RegisterSlotDialog(this, m_ctx.slot);
    // Created before any list is filled, so that RowsGone() can answer from then on. It closes
    // through QDialog::done() and not reject(), because reject() may send a deal.
    m_rowsGuard = new CRowsGoneGuard(*this, m_ctx.rowsGone, [this] { QDialog::done(QDialog::Rejected); });
    LoadSettings();
    for (CNumEdit* e : {m_refundRate, m_repoValue})
        e->m_nDecimals = 2;
    m_bUpdating = true;
    FillBoardList();
    FillClientCodes();
    FillTradeAccounts();
    FillSecurityList();
    m_bUpdating = false;
    if (!m_pSource) {
        // OnSecurityChanged() puts the security's own price in the edit, so a price preset by the
        // opener is written after it. This applies to a new deal only; a loaded one brings its own
        // price.
        const int64_t preset = m_nPrice;
        OnSecurityChanged();
        if (m_bPricePreset) {
            m_price->m_nValue = preset;
            m_price->DisplayValue();
        }
    }
    m_bUpdating = true;
    FillIssues();
    FillSettleCodes();
    FillFirms();
    m_matchRef->setText(m_strMatchRef);
    m_bUpdating = false;

    if (!m_pSource) {
        m_amount->m_nValue = 0;
    } else {
        ApplyLoaded(m_loaded);
        // The result starts as the given order and is replaced once Execute() has a filled record.
        if (m_bPrepareOnly)
            m_lastBuilt = *m_pSource;
        if (m_bAcceptMode) {
            const int position =
                OrderValuePosition(m_ctx.session, QStringLiteral("ORDER"), QStringLiteral("BUYSELL"), m_pSource->BUYSELL);
            // Replaces the side that LoadOrder() worked out: for an accepted deal the side comes
            // from a mapping of its own, applied to the same BUYSELL value.
            m_nDirection = AcceptedDealDirection(position, m_bCcpMode);
            m_client->setFocus();
        }
    }
    {
        const QSignalBlocker quietBuy(m_buy), quietSell(m_sell);
        (m_nDirection == kSideSell ? m_sell : m_buy)->setChecked(true);
    }
    // A change begins by withdrawing the existing deal. The controls are updated first, while
    // m_bReady is still false, so the buttons are off during the wait. If the withdrawal fails,
    // m_bReady stays false: the window shows the deal but cannot send it, and closing it sends
    // nothing.
    if (Mode() == DealWindowMode::Change && !m_bPrepareOnly) {
        UpdateValueFields();
        UpdateOkButton();
        UpdateModeControls();
        PumpMessages();
        // A new session let through closed the window: it withdraws nothing.
        if (!isVisible())
            return;
        const OrderExecution x = Execute(kWdNegDeal);
        if (x.result < 0) {
            ShowBox(LoadResString(IDS_ERROR), x.text, OrderBoxIcon::Error);
            UpdateOkButton();
            return;
        }
        // Owed even when the window ended while the withdrawal waited.
        m_bOwesDeal = true;
    }
    // Must come before the updates below, because the caption and all three buttons depend on it.
    m_bReady = true;
    UpdateCaption();
    UpdateValueFields();
    UpdateOkButton();
    UpdateModeControls();
    if (!m_pSource) {
        // A new deal starts with an empty amount field, whereas UpdateValueFields() has just shown
        // the value 0.
        const QSignalBlocker quiet(m_amount);
        m_amount->clear();
    }
}

// --- Lists ------------------------------------------------------------------------------------------

void COrderDlg2::FillBoardList()
{
    const QSignalBlocker quiet(m_board);
    // Two filters, one in use at a time: CCP mode offers the boards named by the session, the
    // other mode those of the configured markets. The unused one is passed empty.
    const QString markets = m_bCcpMode ? QString() : m_ctx.negDealMarkets.trimmed().toUpper();
    const QString filter = m_bCcpMode ? m_ctx.session.ccpNegDealBoards : QString();
    m_board->clear();
    m_board->addItem(QStringLiteral("*"), ComboRowData(nullptr));
    // An empty board code means the "*" entry at index 0. A code that is not offered leaves -1, so
    // that no other board appears as chosen.
    int selected = m_strBoard.isEmpty() ? 0 : -1;
    for (const CLBoard* b : m_ctx.boards) {
        if (!b || !BoardOffered(*b, markets, filter))
            continue;
        m_board->addItem(b->BOARDID, ComboRowData(b));
        if (b->BOARDID == m_strBoard)
            selected = m_board->count() - 1;
    }
    m_board->setCurrentIndex(selected);
}

void COrderDlg2::FillSecurityList()
{
    const QSignalBlocker quiet(m_security);
    const QString markets = m_bCcpMode ? QString() : m_ctx.negDealMarkets.trimmed().toUpper();
    const QString filter = m_bCcpMode ? m_ctx.session.ccpNegDealBoards : QString();
    m_security->clear();
    m_security->setEditText(QString());
    int selected = -1;
    for (const CLSecurity* s : m_ctx.securities) {
        if (!s || !SecurityOffered(*s, markets, filter, m_strBoard))
            continue;
        m_security->addItem(SecurityItemText(*s).trimmed(), ComboRowData(s));
        // The same code can occur on several boards when no board is set; the first one listed is
        // taken.
        if (selected < 0 && CompareTrimmed(s->SECCODE, m_strSecCode) == 0)
            selected = m_security->count() - 1;
    }
    m_security->setCurrentIndex(selected);
    SetComboReadOnly(m_security, m_security->count() == 0);
    m_security->setEnabled(m_security->count() > 0);
    // The old m_pSecurity may name a security that is no longer listed, and no signal reports the
    // new selection, so it is set again here.
    SelectSecurity();
}

const CLSecurity* COrderDlg2::SecurityAt(int index) const
{
    return RowOf<CLSecurity>(m_security, index);
}

void COrderDlg2::SelectSecurity()
{
    if (RowsGone())
        return;
    // A loaded deal dictates the security. It is looked up among all rows of m_ctx and not in the
    // combo, so it is found even if the filters keep it out of the list; the combo is then only
    // made to agree. Without a source the combo decides.
    if (m_pSource) {
        m_pSecurity = nullptr;
        for (const CLSecurity* s : m_ctx.securities)
            if (s && s->SECBOARD == m_pSource->SECBOARD && CompareTrimmed(s->SECCODE, m_pSource->SECCODE) == 0)
                m_pSecurity = s;
        if (m_pSecurity) {
            const QSignalBlocker quiet(m_security);
            for (int i = 0; i < m_security->count(); ++i)
                if (const CLSecurity* s = SecurityAt(i); s && CompareTrimmed(s->SECCODE, m_pSecurity->SECCODE) == 0)
                    m_security->setCurrentIndex(i);
        }
    } else {
        m_pSecurity = SecurityAt(m_security->currentIndex());
    }
    SetDecimals(false);
    DetermineSettleKind();
}

// Without a security the prices get 2 decimals and the amount none. withSteps is true only when
// the security has just been chosen, and then the arrow steps are set again as well.
void COrderDlg2::SetDecimals(bool withSteps)
{
    const CLSecurity* s = m_pSecurity;
    const int decimals = s ? s->DECIMALS : 2;
    m_amount->m_nDecimals = s ? s->LOTDECIMALS : 0;
    m_price->m_nDecimals = decimals;
    m_price2->m_nDecimals = decimals;
    for (CNumEdit* e : {m_repoRate, m_startDiscount, m_lowerDiscount, m_upperDiscount})
        e->m_nDecimals = s ? s->DECIMALS : 0;
    m_refundRate->m_nDecimals = 2;
    m_repoValue->m_nDecimals = 2;
    m_repoTerm->m_nDecimals = 0;
    if (!withSteps)
        return;
    for (const auto& [edit, spin] : m_spins)
        edit->m_nStep = 1;
    // The price arrows move by the security's MINSTEP, but by at least 1: a MINSTEP of 5 gives 5,
    // and 0 gives 1, so that the arrows still do something.
    const int step = s ? qMax(1, int(s->MINSTEP)) : 1;
    m_price->m_nStep = step;
    m_price2->m_nStep = step;
}

// Called both for the user's choice and by code that has changed the list. The price is replaced
// by that of the new security. Decimals and settle kind are set before UpdateValueFields(), which
// formats the values and picks the field states from them.
void COrderDlg2::OnSecurityChanged()
{
    if (RowsGone())
        return;
    m_pSecurity = SecurityAt(m_security->currentIndex());
    if (m_pSecurity) {
        m_price->m_nValue = DealPriceOfSecurity(*m_pSecurity);
        m_strSecCode = m_pSecurity->SECCODE;
    } else {
        m_price->m_nValue = 0;
        m_strSecCode.clear();
    }
    SetDecimals(true);
    DetermineSettleKind();
    FillIssues();
    UpdateValueFields();
    UpdateOkButton();
}

void COrderDlg2::OnBoardChanged()
{
    if (RowsGone())
        return;
    const CLBoard* row = RowOf<CLBoard>(m_board, m_board->currentIndex());
    const QString board = row ? row->BOARDID : QString();
    // A new board rebuilds the security list. FillSecurityList() keeps the current code if the new
    // board has it, and OnSecurityChanged() then loads that security's price. Picking the same
    // board again leaves the typed price alone.
    if (board != m_strBoard) {
        m_strBoard = board;
        FillSecurityList();
        OnSecurityChanged();
    } else {
        DetermineSettleKind();
    }
}

// Stores the kind computed by the free function of the same name, hence the leading colons. The
// member must be set before the refill, because FillSettleCodes() admits codes by it.
void COrderDlg2::DetermineSettleKind()
{
    const ::SettleKind k = ::DetermineSettleKind(m_ctx.session.marketNumber, m_pSecurity, m_strBoard);
    m_nSettleKind = k.kind;
    if (k.refillCodes)
        FillSettleCodes();
}

void COrderDlg2::FillSettleCodes()
{
    const QSignalBlocker quiet(m_settleCode);
    m_pSettleCode = nullptr;
    // The code of a loaded deal goes before the one chosen or remembered earlier.
    const QString toSelect = m_pSource && !m_pSource->SETTLECODE.isEmpty() ? m_pSource->SETTLECODE.Text() : m_strSettleCode;
    const QString board = m_pSecurity ? m_pSecurity->SECBOARD : m_strBoard;
    m_settleCode->clear();
    int selected = -1;
    for (const CLSettleCode* row : m_ctx.settleCodes) {
        if (!row || !SettleCodeAdmitted(row->SETTLECODE, m_nSettleKind, m_bCcpMode, board))
            continue;
        m_settleCode->addItem(row->SETTLECODE, ComboRowData(row));
        if (selected < 0 && !toSelect.isEmpty() && CompareTrimmed(row->SETTLECODE, toSelect) == 0) {
            selected = m_settleCode->count() - 1;
            m_pSettleCode = row;
            m_strSettleCode = row->SETTLECODE;
        }
    }
    // Qt makes the first item added to an empty combo current by itself. With no code wanted, that
    // first admitted code is kept as the choice. With a wanted code that is not admitted, the
    // selection becomes -1, so the trader does not get a different code unnoticed.
    m_settleCode->setCurrentIndex(toSelect.isEmpty() ? m_settleCode->currentIndex() : selected);
    if (!toSelect.isEmpty() && selected < 0)
        m_settleCode->setCurrentIndex(-1);
    // Takes over the entry that Qt selected by itself, so that the members agree with what the
    // combo shows.
    if (m_pSettleCode == nullptr && m_settleCode->currentIndex() >= 0) {
        m_pSettleCode = RowOf<CLSettleCode>(m_settleCode, m_settleCode->currentIndex());
        if (m_pSettleCode)
            m_strSettleCode = m_pSettleCode->SETTLECODE;
    }
}

void COrderDlg2::FillClientCodes()
{
    const QSignalBlocker quiet(m_client);
    m_client->clear();
    // A broker reference in the context fixes the client: the combo gets that one entry and is
    // locked. Otherwise the code from the loaded deal is put in as free text.
    if (!m_ctx.brokerRef.isEmpty()) {
        m_client->addItem(TextBeforeSlash(m_ctx.brokerRef));
        m_client->setCurrentIndex(0);
        SetComboReadOnly(m_client, true);
    } else {
        m_client->setEditText(m_strClientCode);
    }
    m_comment->setText(m_strComment);
}

void COrderDlg2::FillTradeAccounts()
{
    const QSignalBlocker quiet(m_tradeAccount);
    m_tradeAccount->clear();
    for (const QString& account : m_ctx.tradeAccounts)
        m_tradeAccount->addItem(account);
    const QString wanted = m_strTradeAccount.isEmpty() ? m_ctx.session.defTrdAccId : m_strTradeAccount;
    const int found = wanted.isEmpty() ? -1 : m_tradeAccount->findText(wanted, Qt::MatchExactly);
    // Adding items has already made the first account current. Setting the index even when it is
    // -1 undoes that, so an account that is wanted but not listed leaves the field blank and does
    // not turn into another one.
    m_tradeAccount->setCurrentIndex(found);
    if (found < 0)
        m_tradeAccount->setEditText(QString());
}

void COrderDlg2::FillFirms()
{
    const QSignalBlocker quiet(m_confirmator);
    m_pConfirmator = nullptr;
    const QString toSelect = m_pSource && !m_pSource->CPFIRMID.isEmpty() ? m_pSource->CPFIRMID.Text() : m_strCpFirmId;
    m_confirmator->clear();
    int selected = -1;
    for (const CLFirm* firm : m_ctx.firms) {
        if (!firm)
            continue;
        // No text means that this firm is not to be offered for the current market.
        const std::optional<QString> text = FirmEntryText(*firm, m_ctx.session.marketNumber);
        if (!text)
            continue;
        m_confirmator->addItem(*text, ComboRowData(firm));
        if (selected < 0 && !toSelect.isEmpty() && CompareTrimmedNoCase(firm->FIRMID, toSelect) == 0) {
            selected = m_confirmator->count() - 1;
            m_pConfirmator = firm;
        }
    }
    m_confirmator->setCurrentIndex(selected);
    if (selected < 0)
        m_confirmator->setEditText(QString());
}

void COrderDlg2::FillIssues()
{
    const QSignalBlocker quiet(m_issue);
    m_issue->clear();
    // The first entry stands for any issue and carries no row. It stays selected unless the stored
    // issue code is found among the issues of this very board and security.
    m_issue->addItem(QStringLiteral("*"), ComboRowData(nullptr));
    m_issue->setCurrentIndex(0);
    if (!m_pSecurity)
        return;
    for (const CLIssue* row : m_ctx.issues) {
        if (!row || row->SECBOARD != m_pSecurity->SECBOARD || row->SECCODE != m_pSecurity->SECCODE)
            continue;
        m_issue->addItem(row->ISSUENUMBER, ComboRowData(row));
        if (!m_strIssueCode.isEmpty() && row->ISSUECODE == m_strIssueCode)
            m_issue->setCurrentIndex(m_issue->count() - 1);
    }
}

// --- States ------------------------------------------------------------------------------------------

void COrderDlg2::UpdateValueFields()
{
    if (RowsGone())
        return;
    const QString account = m_client->currentText();
    DealFieldInputs in;
    in.hasSecurity = m_pSecurity != nullptr;
    in.kind = m_nSettleKind;
    in.ccpMode = m_bCcpMode;
    in.acceptMode = m_bAcceptMode;
    in.loaded = m_pSource != nullptr;
    // The rules for which field is open live in ComputeDealFields(). This method and
    // UpdateModeControls() feed it the same five inputs, so a new input has to be added in both
    // places.
    const DealFieldStates c = ComputeDealFields(in);
    auto apply = [this](CNumEdit* edit, const ControlState& s) {
        edit->setEnabled(s.enabled);
        edit->setReadOnly(s.readOnly);
        // Arrows work only where typing does: a read-only edit would otherwise still change
        // through its spin.
        for (const auto& [e, spin] : m_spins)
            if (e == edit)
                spin->setEnabled(s.enabled && !s.readOnly);
    };
    apply(m_amount, c.amount);
    apply(m_price, c.price);
    apply(m_price2, c.price2);
    apply(m_repoRate, c.repoRate);
    apply(m_refundRate, c.refundRate);
    apply(m_repoValue, c.repoValue);
    apply(m_repoTerm, c.repoTerm);
    apply(m_startDiscount, c.startDiscount);
    apply(m_lowerDiscount, c.lowerDiscount);
    apply(m_upperDiscount, c.upperDiscount);
    // A side can be chosen only once there is a security, even if the mode itself allows it.
    m_buy->setEnabled(c.sides.enabled && m_pSecurity);
    m_sell->setEnabled(c.sides.enabled && m_pSecurity);
    if (!m_pSecurity) {
        const QSignalBlocker quietAmount(m_amount), quietPrice(m_price);
        m_amount->clear();
        m_price->clear();
    } else {
        m_amount->DisplayValue();
        if (c.price.blank) {
            const QSignalBlocker quiet(m_price);
            m_price->clear();
        } else {
            m_price->DisplayValue();
        }
    }
    // Keeps the typed account as it was on entry if updating the fields has altered it, without
    // setting off the account handler again.
    if (!m_bUpdating && m_client->currentText() != account) {
        const QSignalBlocker quiet(m_client);
        m_client->setEditText(account);
    }
    UpdateColours();
}

void COrderDlg2::UpdateModeControls()
{
    if (RowsGone())
        return;
    DealFieldInputs in;
    in.hasSecurity = m_pSecurity != nullptr;
    in.kind = m_nSettleKind;
    in.ccpMode = m_bCcpMode;
    in.acceptMode = m_bAcceptMode;
    in.loaded = m_pSource != nullptr;
    const DealFieldStates c = ComputeDealFields(in);
    // The security of a loaded deal is taken from m_pSource, so a choice in these lists would have
    // no effect; they are locked.
    if (m_pSource) {
        SetComboReadOnly(m_board, true);
        SetComboReadOnly(m_security, true);
        m_board->setEnabled(false);
        m_security->setEnabled(false);
    }
    // An offer is accepted on its own terms, so amount, price, firm and settle code are locked.
    // Where this runs together with UpdateValueFields() it comes later, since that method sets the
    // amount and price states anew.
    if (m_bAcceptMode) {
        for (CNumEdit* e : {m_amount, m_price})
            e->setReadOnly(true);
        for (const auto& [e, spin] : m_spins)
            if (e == m_amount || e == m_price)
                spin->setEnabled(false);
        SetComboReadOnly(m_confirmator, true);
        m_confirmator->setEnabled(false);
        m_settleCode->setEnabled(false);
    }
    m_ok->setText(c.acceptLabels ? QStringLiteral("Accept") : QStringLiteral("OK"));
    m_exit->setText(c.acceptLabels ? QStringLiteral("Reject") : QStringLiteral("Exit"));
    const bool subRef = m_ctx.session.enableSubRef;
    m_slash->setVisible(subRef);
    m_comment->setVisible(subRef);
    m_comment->setEnabled(subRef);
    if (!subRef)
        m_comment->clear();
    // Issues matter only on the selling side, which is why a click on a side has to run this
    // method again.
    const bool issues = m_ctx.issuesInUse && m_nDirection == kSideSell;
    m_issue->setVisible(issues);
    m_issueLabel->setVisible(issues);
    // In CCP mode the price is neither typed nor shown. The signals are held back so that emptying
    // the field does not count as a change by the user.
    if (m_bCcpMode) {
        m_price->setEnabled(false);
        const QSignalBlocker quiet(m_price);
        m_price->clear();
        for (const auto& [e, spin] : m_spins)
            if (e == m_price)
                spin->setEnabled(false);
    }
}

void COrderDlg2::UpdateOkButton()
{
    if (RowsGone())
        return;
    DealOkInputs in;
    in.tradeAccount = m_strTradeAccount;
    in.defTrdAccId = m_ctx.session.defTrdAccId;
    in.accountText = m_client->currentText().trimmed();
    in.hasSecurity = m_pSecurity != nullptr;
    in.kind = m_nSettleKind;
    in.ccpMode = m_bCcpMode;
    in.amount = m_amount->m_nValue;
    in.repoValue = m_repoValue->m_nValue;
    in.startDiscountText = m_startDiscount->text();
    // DealOkEnabled() judges the content, m_bReady the state of the window. Without the second
    // test a change could be sent before the old deal was withdrawn.
    m_ok->setEnabled(m_bReady && DealOkEnabled(in));
    const bool addOrPrepared = !m_pSource || m_bPrepareOnly;
    // Exit is of use only for a loaded deal that is really sent, where it means leaving without
    // entering the deal again. For a new or prepared deal the Cancel button is enough.
    m_exit->setEnabled(!addOrPrepared && m_bReady);
    m_restore->setEnabled(m_bReady);
    const bool restores = m_pSource && !m_bPrepareOnly;
    m_restore->setText(restores ? LoadResString(IDS_RESTORE) : LoadResString(IDS_CANCEL));
}

void COrderDlg2::UpdateCaption()
{
    setWindowTitle(DealWindowCaption(m_ctx.slotCaption, m_bReady, Mode(), m_bCcpMode, m_nDirection));
}

void COrderDlg2::UpdateColours()
{
    const QString style = QString::fromLatin1(m_nDirection == kSideSell ? kSellStyle : kBuyStyle);
    m_price->setStyleSheet(style);
    m_amount->setStyleSheet(style);
}

void COrderDlg2::OnDirectionClicked()
{
    if (RowsGone())
        return;
    // m_nDirection is what caption, colours, issue list and the sent deal go by, so it is set
    // before the updates below read it.
    m_nDirection = m_sell->isChecked() ? kSideSell : kSideBuy;
    UpdateModeControls();
    UpdateCaption();
    UpdateColours();
}

// --- Sending ---------------------------------------------------------------------------------------------

DealEntry COrderDlg2::CollectEntry() const
{
    // The raw values are always filled, and the optional fields also pass their text. An empty
    // text tells a field that was left out from one holding 0, which the number alone could not
    // show.
    DealEntry e;
    e.security = m_pSecurity;
    e.sourceOrder = m_pSource;
    e.confirmator = m_pConfirmator;
    e.accountIdText = m_tradeAccount->currentText().trimmed();
    e.clientCode = m_client->currentText().trimmed();
    e.comment = m_comment->isVisible() ? m_comment->text() : QString();
    e.matchRef = m_matchRef->text();
    e.settleCodeText = m_settleCode->currentText();
    e.issueCode = m_strIssueCode;
    e.direction = m_nDirection;
    e.ccpMode = m_bCcpMode;
    e.price = m_price->m_nValue;
    e.amount = m_amount->m_nValue;
    e.price2 = m_price2->m_nValue;
    e.repoRate = m_repoRate->m_nValue;
    e.refundRate = m_refundRate->m_nValue;
    e.repoValue = m_repoValue->m_nValue;
    e.repoTerm = m_repoTerm->m_nValue;
    e.startDiscount = m_startDiscount->m_nValue;
    e.lowerDiscount = m_lowerDiscount->m_nValue;
    e.upperDiscount = m_upperDiscount->m_nValue;
    // Only what the user can see in an enabled edit is sent.
    auto shown = [](const CNumEdit* edit) { return edit->isEnabled() ? edit->text() : QString(); };
    e.price2Text = shown(m_price2);
    e.repoRateText = shown(m_repoRate);
    e.refundRateText = shown(m_refundRate);
    e.repoValueText = shown(m_repoValue);
    e.repoTermText = shown(m_repoTerm);
    e.startDiscountText = shown(m_startDiscount);
    e.lowerDiscountText = shown(m_lowerDiscount);
    e.upperDiscountText = shown(m_upperDiscount);
    return e;
}

// The common way out for withdrawals, new deals and re-entered ones. It reads the controls at the
// moment of the call, so whoever wants the original sent must call LoadOrder() first. A negative
// result means failure, and x.text explains it. m_lastBuilt is updated whenever a record was
// filled, even if sending then failed.
OrderExecution COrderDlg2::Execute(const QString& transaction)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    OrderExecution x = ExecuteDeal(transaction, CollectEntry(), m_ctx.session, m_ctx.sender, m_bPrepareOnly);
    QApplication::restoreOverrideCursor();
    if (x.build.recordFilled)
        m_lastBuilt = x.build.order;
    return x;
}

// Returns true only if the deal went through or, in prepare mode, was built. A failure is shown to
// the user here, so callers need not report it. The boxes let messages through, so the window may
// have ended by the time this returns.
bool COrderDlg2::Submit()
{
    if (RowsGone())
        return false;
    const QString transaction = ChooseDealTransaction(m_bCcpMode, m_nSettleKind);
    const OrderExecution x = Execute(transaction);
    if (x.result < 0) {
        ShowBox(LoadResString(IDS_ERROR), x.text, OrderBoxIcon::Error);
        return false;
    }
    // A prepared deal has not been sent, so there is no success to announce.
    if (!m_bPrepareOnly)
        ShowBox(LoadResString(IDS_INFORMATION), x.text, OrderBoxIcon::Information);
    return true;
}

void COrderDlg2::OnOk()
{
    if (!m_bReady || !m_ok->isEnabled())
        return;
    PumpMessages();
    // The messages let through may have started a new session of the slot:
    // it closed this window and freed the rows it was filled from.
    if (!isVisible())
        return;
    const bool sent = Submit();
    // Cleared as soon as the deal is in, before the visibility test below. If a new session closed
    // the window during the result box, SettleOwed() would otherwise enter the same deal a second
    // time.
    if (sent)
        m_bOwesDeal = false;
    if (sent) {
        // The result box lets messages through too: a new session met there
        // has ended this window and freed the security it was filled from.
        if (!isVisible())
            return;
        if (m_ctx.keepCurrent)
            m_ctx.keepCurrent(m_pSecurity ? m_pSecurity->SECBOARD : QString(),
                              m_pSecurity ? m_pSecurity->SECCODE : QString());
        // Set before closing, so that a reject() arriving later returns at once and does not send
        // anything.
        m_bEnded = true;
        QDialog::done(QDialog::Accepted);
        return;
    }
    // A refused deal keeps the window with what the user typed; a prepared
    // one that cannot be built gives the opener nothing to take.
    if (m_bPrepareOnly) {
        m_bEnded = true;
        QDialog::done(QDialog::Rejected);
    }
}

void COrderDlg2::OnExit()
{
    if (!m_bReady || m_bEnded)
        return;
    // Set before messages are let through below; a close request among them would otherwise run
    // reject() in the middle of this method.
    m_bEnded = true;
    // The trader leaves the deal withdrawn.
    m_bOwesDeal = false;
    // In Change mode the deal was already withdrawn by Open(), so there is nothing left to send.
    // An offered deal is still standing, and turning it down takes a withdrawal. A failure is
    // reported, but the window closes all the same.
    if (m_bAcceptMode) {
        PumpMessages();
        const OrderExecution x = Execute(kWdNegDeal);
        if (x.result < 0)
            ShowBox(LoadResString(IDS_ERROR), x.text, OrderBoxIcon::Error);
    }
    QDialog::done(QDialog::Rejected);
}

void COrderDlg2::reject()
{
    if (m_bEnded)
        return;
    m_bEnded = true;
    m_bOwesDeal = false;
    // Restore, Esc, the close box and a new session. A window whose
    // withdrawal failed withdrew nothing: it only closes.
    if (m_bReady && Mode() == DealWindowMode::Change && !m_bPrepareOnly) {
        PumpMessages();
        // Puts the original values back into the edits, which Submit() then reads. Without this
        // the half-finished changes would be sent in place of the deal that was withdrawn.
        LoadOrder(*m_pSource);
        Submit();
    }
    QDialog::done(QDialog::Rejected);
}

// Ends the window from outside without sending. Only a new deal still being typed is reported as
// dropped. m_bOwesDeal is left as it is, so that SettleOwed() can still bring back a withdrawn
// deal.
void COrderDlg2::WindowEnded(const QString& why)
{
    if (m_bReady && !m_pSource && !m_bPrepareOnly && isVisible())
        loopguard::SayDropped(why, QStringLiteral("the %1 deal being typed was not sent")
                                       .arg(m_sell->isChecked() ? QStringLiteral("Sell") : QStringLiteral("Buy")));
    m_bEnded = true;
    QDialog::done(QDialog::Rejected);
}

// Re-enters a deal that was withdrawn for a change when the window ended before the trader
// decided. OnOk(), OnExit() and reject() clear the flag, so nothing happens after a normal end.
void COrderDlg2::SettleOwed()
{
    if (!m_bOwesDeal || !m_pSource)
        return;
    // Cleared before the attempt, so the deal is entered at most once, even if this is called
    // again while the transaction waits.
    m_bOwesDeal = false;
    const int64_t number = m_pSource->ORDERNO;
    const QString lost = QStringLiteral("The deal %1 withdrawn to be changed could not be entered again: %2");
    // With the rows gone the deal can no longer be built, so the trader is told its number and
    // that it was not restored. The notice does not go through ShowBox(), which needs this window
    // as parent.
    if (RowsGone()) {
        loopguard::NoticeForEndedWindow(LoadResString(IDS_ERROR), lost.arg(number).arg(QStringLiteral("the session ended")));
        return;
    }
    // The window still counts as opened, so this writes the original values into its edits, and
    // Execute() collects them from there as it would for a visible window.
    LoadOrder(*m_pSource);
    const OrderExecution x = Execute(ChooseDealTransaction(m_bCcpMode, m_nSettleKind));
    if (x.result < 0)
        loopguard::NoticeForEndedWindow(LoadResString(IDS_ERROR), lost.arg(number).arg(x.text));
    else
        loopguard::NoticeForEndedWindow(
            LoadResString(IDS_INFORMATION),
            QStringLiteral("The deal %1 withdrawn to be changed was entered again as it was: %2").arg(number).arg(x.text));
}

void COrderDlg2::ShowBox(const QString& caption, const QString& text, OrderBoxIcon icon)
{
    ShowOrderBox(this, caption, text, icon);
}
