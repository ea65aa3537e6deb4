/*
 * Runs the order entry dialog: it builds the controls, keeps the trader's choices in members and
 * hands them as one OrderEntry to ExecuteOrder, which sends the transaction or, for a prepare-only
 * window, is told not to. A handler changes a member, then calls UpdateControls to recompute what
 * is shown and UpdateOkButton to decide whether the entry may go and to refresh the calculator.
 * Open runs once, at the first show, and for a change of an existing order withdraws that order
 * first; from then on the window owes it until it is sent, deleted or entered again by Restore or
 * SettleOwed. The rows behind m_pSecurity and m_pSource belong to the session and can vanish while
 * messages are let through, so handlers ask RowsGone first and code that has pumped messages looks
 * at isVisible before going on.
 */
#include "orders/OrderWindow.h"

#include "controls/ComboBoxAuto.h"
#include "controls/ControlSettings.h"
#include "controls/NumEdit.h"
#include "controls/WindowPlacement.h"
#include "controls/WindowUtils.h"
#include "core/ScaledDecimal.h"
#include "core/iface/MicexCodes.h"
#include "core/iface/MicexIface.h"
#include "core/TextHelpers.h"
#include "orders/CalcWindow.h"
#include "orders/Calculator.h"
#include "orders/EnumValues.h"
#include "orders/OrderLoad.h"
#include "orders/OrderStrings.h"
#include "orders/OrderTime.h"
#include "orders/RowsGoneGuard.h"
#include "platform/Profile.h"
#include "resources/HelpTopics.h"
#include "resources/strings/StringTable.h"
#include "session/SlotMessages.h"
#include "tables/rows/BoardRows.h"
#include "tables/rows/Depository.h"
#include "tables/rows/Quote.h"
#include "tables/rows/Reference.h"
#include "tables/rows/Security.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Names under which field descriptions and enumerations are looked up. The transaction that is
// sent is named elsewhere: by ChooseOrderTransaction for an entry, and in Open for a withdrawal.
const QString kOrder = QStringLiteral("ORDER");
const QString kStopOrder = QStringLiteral("STOPORDER");

// Texts of the window's boxes.
enum : int {
    // The trailing space matters: Submit appends the transaction name directly to this text.
    IDS_ERROR_IN_TRANSACTION = 2696,  // "Error in transaction "
    IDS_INFORMATION = 2697,           // "Information"
    IDS_ERROR = 2698,                 // "Error"
    IDS_RESTORE = 2699,               // "Restore"
    IDS_CANCEL = 2677,                // "Cancel"
};

// The colours of the Amount and Price edits by side: light green for a Buy,
// light red for a Sell; a field whose text cannot be sent as it reads takes
// the error colour (and the red frame of the numeric edit) on either side.
// Each names its class: a bare rule would pass to the tooltip the edit shows
// for a refused key, which then takes the field's colour and a size that
// cuts its text.
const char* const kBuyStyle = "QLineEdit { background-color: #E0FFE0; }";
const char* const kSellStyle = "QLineEdit { background-color: #FFE0E0; }";
const char* const kErrorStyle = "QLineEdit { background-color: #FFB8B8; }";

void SetStyle(QWidget* w, const QString& style)
{
    // Setting a style sheet makes Qt restyle the widget even when the text is the same, and this
    // runs on each update of the controls and of the OK button, so an equal style is skipped.
    if (w->styleSheet() != style)
        w->setStyleSheet(style);
}

// What keeps a number field's text from being sent: only a field the user
// can type into counts (a market order's price, a blank trigger price or a
// hidden hidden amount is not sent from its text).
NumberTextFault FaultOf(const CNumEdit* e)
{
    // isVisibleTo asks whether the field itself is hidden inside the window. isVisible would also
    // be false while the whole window is not on screen yet, and a fault would then go unnoticed
    // during opening.
    if (!e->isEnabled() || e->isReadOnly() || !e->isVisibleTo(e->window()))
        return NumberTextFault::None;
    switch (e->GetTextState()) {
    case CNumEdit::TextState::ExtraDecimals: return NumberTextFault::ExtraDecimals;
    case CNumEdit::TextState::OutOfRange: return NumberTextFault::OutOfRange;
    case CNumEdit::TextState::Exact:
    case CNumEdit::TextState::NotANumber: break;
    }
    return NumberTextFault::None;
}

// A static inside the function is built at first use, so a handler can be installed at any moment
// without depending on the order in which globals are initialised. It starts empty, which
// ShowOrderBox takes as "use a message box".
OrderBoxHandler& BoxHandler()
{
    static OrderBoxHandler handler;
    return handler;
}

// Returns the widget with its own type, so that creating, naming and storing it fit one
// expression. The id 1228 gives the object name "ctl1228", by which the control can be found among
// the window's children.
template <class W>
W* Named(W* widget, int id)
{
    widget->setObjectName(QStringLiteral("ctl%1").arg(id));
    return widget;
}

// Carries over visibility and enabling alone. The blank and readOnly parts of a ControlState are
// left to the callers, because what they mean differs between number edits, pickers and lists.
void Apply(QWidget* w, const ControlState& s)
{
    w->setVisible(s.visible);
    w->setEnabled(s.enabled);
}

void ApplyEdit(QLineEdit* e, const ControlState& s)
{
    Apply(e, s);
    e->setReadOnly(s.readOnly);
}

// A date or time picker in its blank state shows nothing; the value it held
// is kept aside and comes back when it shows values again.
bool PickerBlank(const QDateTimeEdit* p)
{
    // The state lives in a dynamic property of the widget. A picker that was never blanked has no
    // such property, and the invalid variant reads as false, so a new picker counts as showing its
    // value.
    return p->property("blank").toBool();
}

QDate PickerDate(const QDateEdit* p)
{
    // While blank, the widget's own date is just its minimum, put there by ApplyPicker to bring up
    // the empty text; the real one is in "held". Reading date() directly would hand that minimum
    // to CollectEntry.
    return PickerBlank(p) ? p->property("held").toDate() : p->date();
}

QTime PickerTime(const QTimeEdit* p)
{
    return PickerBlank(p) ? p->property("held").toTime() : p->time();
}

void SetPickerDate(QDateEdit* p, const QDate& date)
{
    // A date written into a blank picker would differ from the minimum and make the text reappear,
    // so it goes into "held" and is shown once ApplyPicker ends the blank state.
    if (PickerBlank(p))
        p->setProperty("held", date);
    else
        p->setDate(date);
}

void SetPickerTime(QTimeEdit* p, const QTime& time)
{
    if (PickerBlank(p))
        p->setProperty("held", time);
    else
        p->setTime(time);
}

// Moves a picker between showing a value and showing nothing. It must be given a QDateEdit or a
// QTimeEdit: whichever is not a date edit is treated as a time edit without a further check.
void ApplyPicker(QDateTimeEdit* p, const ControlState& s, const QString& format)
{
    Apply(p, s);
    p->setDisplayFormat(format);
    // Without this return, blanking an already blank picker would store its minimum as the held
    // value and lose the date or time the trader had chosen.
    if (s.blank == PickerBlank(p))
        return;
    // Blanking and unblanking are changes of display, not edits, so nobody listening to the picker
    // hears of them.
    const QSignalBlocker quiet(p);
    auto* dateEdit = qobject_cast<QDateEdit*>(p);
    auto* timeEdit = qobject_cast<QTimeEdit*>(p);
    if (s.blank) {
        p->setProperty("held", dateEdit ? QVariant(dateEdit->date()) : QVariant(timeEdit->time()));
        // Qt shows the special text in place of the value when the value equals the minimum, and
        // treats an empty special text as none at all. Hence a single space here, followed by the
        // move to the minimum.
        p->setSpecialValueText(QStringLiteral(" "));
        p->setDateTime(p->minimumDateTime());
    } else {
        p->setSpecialValueText(QString());
        if (dateEdit)
            dateEdit->setDate(p->property("held").toDate());
        else
            timeEdit->setTime(p->property("held").toTime());
    }
    p->setProperty("blank", s.blank);
}

// Shows a value, or leaves the value and empties only the text. A text the
// trader typed that its value cannot hold stays as typed while nothing has
// changed the value since: the window never turns it into a number the
// trader did not write.
void ShowValue(CNumEdit* e, bool blank)
{
    // Signals are held back so that emptying the text is not reported through Changed, which would
    // run OnNumberChanged in the middle of an update.
    if (blank) {
        const QSignalBlocker quiet(e);
        e->clear();
        return;
    }
    const CNumEdit::TextState state = e->GetTextState();
    const bool flagged = state == CNumEdit::TextState::ExtraDecimals || state == CNumEdit::TextState::OutOfRange;
    // A value that still equals what the text yields means that nobody but the typist has set it,
    // so the text stays. When code has assigned another value, as Page Up does with a price limit,
    // the two differ and the display is renewed.
    if (flagged && e->m_nValue == e->ValueOfText())
        return;
    e->DisplayValue();
}

// A label whose mnemonic moves the focus to its control.
QLabel* Label(const QString& text, QWidget* buddy, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

const QString kDateFormat = QStringLiteral("dd.MM.yyyy");
const QString kTimeFormat = QStringLiteral("HH:mm:ss");

} // namespace

// Hands back the handler that was in place so that the caller can restore it later. Setting an
// empty one returns ShowOrderBox to the message box.
OrderBoxHandler SetOrderBoxHandler(OrderBoxHandler handler)
{
    OrderBoxHandler previous = std::move(BoxHandler());
    BoxHandler() = std::move(handler);
    return previous;
}

// Only builds the window. Lists are filled and the session is spoken to at the first show, in
// Open, so the opener can call LoadOrder or InitFromRecord in between. From the body on, context
// has been moved from and m_ctx is the one to read.
COrderDlg1::COrderDlg1(OrderWindowContext context, QWidget* parent) : QDialog(parent), m_ctx(std::move(context))
{
    setObjectName(QStringLiteral("OrderDlg"));
    BuildControls();
    m_strComment = TextAfterSlash(m_ctx.brokerRef);
    setWindowTitle(QStringLiteral("%1: %2").arg(m_ctx.slotCaption, LoadResString(IDS_WAITING)));
}

COrderDlg1::~COrderDlg1()
{
    // A window that was never shown was not registered with the slot and never read its settings;
    // saving from it would overwrite the stored values with blank ones. The child controls still
    // exist here, since Qt deletes them in the base destructor, so SaveSettings can read them.
    if (m_bOpened) {
        UnregisterSlotDialog(this, m_ctx.slot);
        SaveSettings();
    }
}

QString COrderDlg1::SettingsSection() const
{
    // Each slot keeps its own settings, with the number padded to two digits: slot 3 uses
    // "Dialogs\OrderDlg\03".
    return QStringLiteral("Dialogs\\OrderDlg\\%1").arg(m_ctx.slot, 2, 10, QLatin1Char('0'));
}

// Must run before the lists are filled, because FillBoards, FillSecurities, FillIssues and
// FillDepoAccounts select by the codes read here. Without a profile all members keep what they
// had.
void COrderDlg1::LoadSettings()
{
    const CProfile* profile = AppProfile();
    if (!profile)
        return;
    const QString section = SettingsSection();
    // The position; the window keeps its own size, which its controls decide.
    RestoreWindowPlacement(section, this);

    // The calculator: beside the window, or where the user left it.
    if (m_ctx.calculatorOffered) {
        m_calc->m_bShown = profile->GetProfileInt(section, QStringLiteral("Calc"), 0) != 0;
        m_calc->m_bDocked = profile->GetProfileInt(section, QStringLiteral("CalcDocked"), 1) != 0;
        QByteArray bytes;
        WindowPlacement placement;
        // A stored position counts only for a calculator that was left undocked; a docked one is
        // placed by Dock. Bytes that do not decode leave the calculator where it is.
        if (!m_calc->m_bDocked && profile->GetProfileBinary(section, QStringLiteral("CalcWP"), bytes)
            && DecodeWindowPlacement(bytes, placement))
            m_calc->move(placement.normal.topLeft());
    }

    // Only into what the opener did not preset.
    auto fill = [&](QString& value, const char* key) {
        if (value.isEmpty())
            value = profile->GetProfileString(section, QString::fromLatin1(key));
    };
    fill(m_strBoard, "SecBoard");
    fill(m_strSecCode, "SecCode");
    fill(m_strIssueCode, "IssueCode");
    fill(m_strDepoAccount, "DepoAccount");
    // For a change, the kind, the condition and the market maker mark come from the order itself,
    // so the remembered habits apply to new orders alone.
    if (!m_pSource) {
        m_ctx.newOrder.savedMktLimit = profile->GetProfileInt(section, QStringLiteral("MktLimit"), 1);
        m_ctx.newOrder.savedImmCancel = profile->GetProfileInt(section, QStringLiteral("ImmCancel"), 0);
        m_marketMaker->setChecked(m_ctx.session.marketMakerAllowed
                                  && profile->GetProfileInt(section, QStringLiteral("MMOrder"), 1) != 0);
    }
}

void COrderDlg1::SaveSettings()
{
    CProfile* profile = AppProfile();
    if (!profile)
        return;
    const QString section = SettingsSection();
    SaveWindowPlacement(section, this);
    profile->WriteProfileString(section, QStringLiteral("SecBoard"), m_strBoard);
    profile->WriteProfileString(section, QStringLiteral("SecCode"), m_strSecCode);
    profile->WriteProfileString(section, QStringLiteral("IssueCode"), m_strIssueCode);
    profile->WriteProfileString(section, QStringLiteral("DepoAccount"), m_strDepoAccount);
    // When the session does not allow market maker orders, LoadSettings leaves the box of a new
    // order unticked. Writing that back would erase the choice remembered for a session that does
    // allow them.
    if (m_ctx.session.marketMakerAllowed)
        profile->WriteProfileInt(section, QStringLiteral("MMOrder"), m_marketMaker->isChecked() ? 1 : 0);
    if (m_ctx.calculatorOffered) {
        profile->WriteProfileBinary(section, QStringLiteral("CalcWP"),
                                    EncodeWindowPlacement(CurrentWindowPlacement(m_calc)));
        profile->WriteProfileInt(section, QStringLiteral("Calc"), m_calc->m_bShown ? 1 : 0);
        profile->WriteProfileInt(section, QStringLiteral("CalcDocked"), m_calc->m_bDocked ? 1 : 0);
    }
}

// Creates each control once; afterwards they are shown, hidden and enabled by UpdateControls but
// not rebuilt. No row of the session is read here, so it can run in the constructor.
void COrderDlg1::BuildControls()
{
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);

    m_board = Named(new CComboBoxAuto(this), 1228);
    m_board->setEditable(true);
    m_board->setMinimumWidth(90);
    m_security = Named(new CComboBoxAuto(this), 1030);
    m_security->setEditable(true);
    m_security->setMinimumWidth(180);
    // The issue of a sale, beside the security; shown for a Sell only, its
    // place kept on a Buy (UpdateControls).
    m_issue = Named(new CComboBoxAuto(this), 1531);
    m_issue->setEditable(true);
    m_issue->setMinimumWidth(130);
    m_issue->setToolTip(QStringLiteral("Issue"));
    m_issue->setVisible(false);
    grid->addWidget(Label(QStringLiteral("S&ecurity:"), m_board, this), 0, 0);
    auto* securityRow = new QHBoxLayout;
    securityRow->addWidget(m_board);
    securityRow->addWidget(m_security, 1);
    securityRow->addWidget(m_issue);
    grid->addLayout(securityRow, 0, 1, 1, 3);

    m_market = Named(new QRadioButton(QStringLiteral("&Market"), this), 1016);
    m_limited = Named(new QRadioButton(QStringLiteral("&Limited"), this), 1017);
    auto* kinds = new QButtonGroup(this);
    kinds->addButton(m_market, kKindMarket);
    kinds->addButton(m_limited, kKindLimited);
    m_buy = Named(new QPushButton(LoadResString(IDS_BUY), this), 1110);
    m_sell = Named(new QPushButton(LoadResString(IDS_SELL), this), 1112);
    m_buy->setCheckable(true);
    m_sell->setCheckable(true);
    // A button group is exclusive by default, which makes the two checkable push buttons act like
    // a radio pair: pressing Sell releases Buy, and OnSideClicked needs to look at one of them
    // only.
    m_sides = new QButtonGroup(this);
    m_sides->addButton(m_buy, kSideBuy);
    m_sides->addButton(m_sell, kSideSell);
    m_immCancel = Named(new QComboBox(this), 1031);
    auto* kindRow = new QHBoxLayout;
    kindRow->addWidget(m_market);
    kindRow->addWidget(m_limited);
    kindRow->addSpacing(12);
    kindRow->addWidget(m_buy);
    kindRow->addWidget(m_sell);
    kindRow->addStretch(1);
    grid->addLayout(kindRow, 1, 0, 1, 4);
    grid->addWidget(new QLabel(QStringLiteral("Condition:"), this), 2, 0);
    grid->addWidget(m_immCancel, 2, 1, 1, 3);

    m_amount = Named(new CNumEdit(this), 1113);
    m_priceEdit = Named(new CNumEdit(this), 1115);
    m_change = Named(new QLabel(this), 1120);
    m_change->setMinimumWidth(60);
    grid->addWidget(Label(QStringLiteral("&Amount:"), m_amount, this), 3, 0);
    grid->addWidget(m_amount, 3, 1);
    grid->addWidget(Label(QStringLiteral("&Price:"), m_priceEdit, this), 4, 0);
    grid->addWidget(m_priceEdit, 4, 1);
    grid->addWidget(new QLabel(QStringLiteral("Change:"), this), 4, 2);
    grid->addWidget(m_change, 4, 3);

    m_icebergCheck = Named(new QCheckBox(QStringLiteral("Iceberg"), this), 1704);
    m_hiddenLabel = Named(new QLabel(QStringLiteral("Hidden Amount:"), this), 1753);
    m_hidden = Named(new CNumEdit(this), 1122);
    grid->addWidget(m_icebergCheck, 5, 0);
    grid->addWidget(m_hiddenLabel, 5, 2);
    grid->addWidget(m_hidden, 5, 3);

    m_orderEnd = Named(new QCheckBox(QStringLiteral("Order End:"), this), 1446);
    m_orderEndDate = Named(new QDateEdit(this), 1382);
    m_orderEndTime = Named(new QTimeEdit(this), 1384);
    grid->addWidget(m_orderEnd, 6, 0);
    grid->addWidget(m_orderEndDate, 6, 1);
    grid->addWidget(m_orderEndTime, 6, 2, 1, 2);

    auto* stopBox = m_stopBox = new QGroupBox(this);
    auto* stopGrid = new QGridLayout(stopBox);
    m_stop = Named(new QCheckBox(QStringLiteral("S&top:"), stopBox), 1440);
    m_stopType = Named(new QComboBox(stopBox), 1443);
    m_triggerLabel = Named(new QLabel(QStringLiteral("Trigger Price:"), stopBox), 1796);
    m_trigger = Named(new CNumEdit(stopBox), 1118);
    m_stopEnd = Named(new QCheckBox(QStringLiteral("Stop End:"), stopBox), 1445);
    m_stopEndDate = Named(new QDateEdit(stopBox), 1381);
    m_stopEndTime = Named(new QTimeEdit(stopBox), 1370);
    stopGrid->addWidget(m_stop, 0, 0);
    stopGrid->addWidget(m_stopType, 0, 1, 1, 2);
    m_triggerChange = Named(new QLabel(stopBox), 1121);
    stopGrid->addWidget(m_triggerLabel, 1, 0);
    stopGrid->addWidget(m_trigger, 1, 1);
    stopGrid->addWidget(m_triggerChange, 1, 2);
    stopGrid->addWidget(m_stopEnd, 2, 0);
    stopGrid->addWidget(m_stopEndDate, 2, 1);
    stopGrid->addWidget(m_stopEndTime, 2, 2);
    grid->addWidget(stopBox, 7, 0, 1, 4);

    m_client = Named(new CComboBoxAuto(this), 1278);
    m_client->setEditable(true);
    m_slash = Named(new QLabel(QStringLiteral("/"), this), 1125);
    m_comment = Named(new QLineEdit(this), 1127);
    // The depository account takes the comment's place in the broker
    // reference when the session has no sub-references.
    m_depoAccount = Named(new QComboBox(this), 1650);
    m_depoAccount->setEditable(true);
    m_depoAccount->setToolTip(QStringLiteral("Depository account"));
    m_depoAccount->setVisible(false);
    auto* accountRow = new QHBoxLayout;
    accountRow->addWidget(m_client, 1);
    accountRow->addWidget(m_slash);
    accountRow->addWidget(m_comment, 1);
    accountRow->addWidget(m_depoAccount, 1);
    grid->addWidget(Label(QStringLiteral("A&ccount:"), m_client, this), 8, 0);
    grid->addLayout(accountRow, 8, 1, 1, 3);
    m_tradeAccount = Named(new CComboBoxAuto(this), 1496);
    m_tradeAccount->setEditable(true);
    m_tradeAccountLabel = Label(QStringLiteral("Account &ID:"), m_tradeAccount, this);
    grid->addWidget(m_tradeAccountLabel, 9, 0);
    grid->addWidget(m_tradeAccount, 9, 1, 1, 3);
    m_marketMaker = Named(new QCheckBox(QStringLiteral("Market Maker"), this), 1681);
    grid->addWidget(m_marketMaker, 10, 0, 1, 2);

    m_calcButton = Named(new QPushButton(QStringLiteral("Calculator >"), this), 1592);
    m_calcButton->setVisible(m_ctx.calculatorOffered);
    // The calculator is a child of this window and is destroyed with it, so its callbacks may
    // capture this. The callbacks are its way of telling the window about changes.
    m_calc = new CCalcDlg(this);
    m_calc->onMaxAmount = [this] {
        m_amount->setText(m_calc->MaxAmountText());
        m_amount->selectAll();
        UpdateOkButton();
    };
    // The order of the two calls counts: UpdateOkButton ends in UpdateCalculator, which may
    // replace the amount, and UpdateControls then sets the fields for the new mode around that
    // amount.
    m_calc->onValueMode = [this](bool) {
        UpdateOkButton();
        UpdateControls();
    };
    m_calc->onValueChanged = [this] { UpdateOkButton(); };
    m_calc->onClosed = [this] {
        m_calc->m_bShown = false;
        UpdateControls();
    };
    m_calc->onPlaceChanged = [this] { UpdateCalcButton(); };
    m_calc->onHelp = [this] {
        if (m_ctx.showHelp)
            m_ctx.showHelp(HelpPage(HelpFor::OrderCalculator));
    };
    m_calc->onLoadHoldings = [this] {
        if (m_ctx.loadHoldings)
            m_ctx.loadHoldings();
    };
    connect(m_calcButton, &QPushButton::clicked, this, [this] { OnCalculatorButton(); });

    m_ok = Named(new QPushButton(QStringLiteral("OK"), this), 1);
    m_restore = Named(new QPushButton(LoadResString(IDS_CANCEL), this), 2);
    m_delete = Named(new QPushButton(QStringLiteral("Delete"), this), 1140);
    m_ok->setDefault(true);
    // OK and Restore stay grey until Open has finished and set m_bReady; UpdateOkButton takes over
    // from there.
    m_ok->setEnabled(false);
    m_restore->setEnabled(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_calcButton);
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_restore);
    buttons->addWidget(m_delete);

    // Why OK is greyed, in a line of its own that keeps its height, so that
    // the buttons stay where they are.
    m_okHint = new QLabel(this);
    m_okHint->setObjectName(QStringLiteral("okHint"));
    m_okHint->setForegroundRole(QPalette::PlaceholderText);
    m_okHint->setMinimumHeight(m_okHint->fontMetrics().height());

    auto* outer = new QVBoxLayout(this);
    // The window fits its controls when it opens and afterwards only grows
    // (GrowToContent): a side, kind or security that hides controls leaves
    // the room, below the controls, where the buttons stay.
    outer->setSizeConstraint(QLayout::SetMinimumSize);
    outer->addLayout(grid);
    outer->addStretch(1);
    outer->addLayout(buttons);
    outer->addWidget(m_okHint);

    for (CNumEdit* e : {m_amount, m_priceEdit, m_hidden, m_trigger})
        connect(e, &CNumEdit::Changed, this, [this] { OnNumberChanged(); });
    // Lets eventFilter see Page Up and Page Down before the price edit does.
    m_priceEdit->installEventFilter(this);
    // The signals activated and clicked come from the user, not from code that fills a list or
    // ticks a button. That lets the Fill methods and Open set the controls freely without running
    // these handlers and resetting the price and amount.
    connect(m_board, &QComboBox::activated, this, [this] { OnBoardChanged(); });
    connect(m_security, &QComboBox::activated, this, [this] { OnSecurityChanged(); });
    connect(m_market, &QRadioButton::clicked, this, [this] { OnKindClicked(); });
    connect(m_limited, &QRadioButton::clicked, this, [this] { OnKindClicked(); });
    connect(m_buy, &QPushButton::clicked, this, [this] { OnSideClicked(); });
    connect(m_sell, &QPushButton::clicked, this, [this] { OnSideClicked(); });
    connect(m_immCancel, &QComboBox::activated, this, [this](int index) {
        m_nImmCancel = qMax(0, index);
        UpdateControls();
    });
    connect(m_stop, &QCheckBox::clicked, this, [this](bool on) {
        m_bStopMode = on;
        UpdateControls();
    });
    connect(m_icebergCheck, &QCheckBox::clicked, this, [this](bool on) {
        m_bIceberg = on;
        UpdateControls();
    });
    connect(m_stopType, &QComboBox::activated, this, [this](int index) {
        // The item data holds the one-letter code that FillStopTypes stored, while the item text
        // is for reading. No choice leaves the code empty.
        m_strStopType = index < 0 ? QString() : m_stopType->itemData(index).toString();
        UpdateControls();
    });
    connect(m_stopEnd, &QCheckBox::clicked, this, [this] { OnEndClicked(true); });
    connect(m_orderEnd, &QCheckBox::clicked, this, [this] { OnEndClicked(false); });
    // Follows changes made by code as well as by the user. The first entry, "*", carries a null
    // row and so gives an empty issue code. FillIssues blocks this signal and sets the code
    // itself.
    connect(m_issue, &QComboBox::currentIndexChanged, this, [this](int index) {
        const auto* row = index >= 0 ? ComboItemRow<const CLIssue>(m_issue, index) : nullptr;
        m_strIssueCode = row ? row->ISSUECODE : QString();
    });
    connect(m_depoAccount, &QComboBox::currentTextChanged, this,
            [this](const QString& text) { m_strDepoAccount = text.trimmed(); });
    connect(m_client, &QComboBox::editTextChanged, this, [this] {
        FillDepoAccounts();
        UpdateControls();
        UpdateOkButton();
    });
    connect(m_tradeAccount, &QComboBox::editTextChanged, this, [this] { UpdateOkButton(); });
    connect(m_comment, &QLineEdit::textEdited, this, [this] {
        // The broker reference carries client "/" comment in BROKERREF.
        const CMicexIface* broker = m_ctx.session.broker;
        const CMicexMessage* order = broker ? broker->FindTransaction(kOrder) : nullptr;
        const CMicexField* field = order ? order->GetInFields().Find(QStringLiteral("BROKERREF")) : nullptr;
        if (!field)
            return;
        // textEdited is not emitted by setText, so writing the fitted comment back does not bring
        // this handler in again.
        const QString fitted = FitComment(m_client->currentText(), m_comment->text(), field->m_nSize);
        if (fitted != m_comment->text()) {
            // setText moves the caret to the end, so its place is noted first, limited to the
            // shorter text: a caret at 9 in a comment fitted to 6 characters ends at 6.
            const int caret = qMin(m_comment->cursorPosition(), int(fitted.size()));
            m_comment->setText(fitted);
            m_comment->setCursorPosition(caret);
        }
    });
    connect(m_ok, &QPushButton::clicked, this, [this] { OnOk(); });
    connect(m_restore, &QPushButton::clicked, this, [this] { reject(); });
    connect(m_delete, &QPushButton::clicked, this, [this] { OnDelete(); });
}

// Fills the window from an existing order and makes it a change. The row is kept by pointer, not
// copied, so it has to live as long as the window reads it. m_bStopMode and m_bIceberg are inputs
// and must be set beforehand. Restore and SettleOwed call this again to throw away the trader's
// edits and get back the order as it was.
void COrderDlg1::LoadOrder(const CLOrder& order)
{
    const LoadedOrder l = LoadOrderEntry(order, m_bStopMode, m_bIceberg, m_ctx.session, Now());
    m_pSource = &order;
    m_bCcpRepoMode = l.ccpRepoMode;
    m_strBoard = l.board;
    m_strSecCode = l.secCode;
    m_strIssueCode = l.issueCode;
    ApplyEntry(l.entry);
}

// Presets side, amount and price of a new order from a quotation; with opposite set, the side is
// the one that answers it. Board and security are not taken from the row here. A null row leaves
// the window with its defaults.
void COrderDlg1::InitFromRecord(const CLQuotation* row, bool opposite)
{
    if (!row)
        return;
    m_nSide = SideOfRecord(OrderValuePosition(m_ctx.session, kOrder, QStringLiteral("BUYSELL"), row->BUYSELL), opposite);
    m_amount->m_nValue = row->QUANTITY;
    m_hidden->m_nValue = 0;
    m_nPrice = row->PRICE;
    // Keeps Open from replacing this amount with its default of 1.
    m_bAmountPreset = true;
}

// Writes an entry into members and controls without displaying the numbers; UpdateControls does
// that through ShowValue. The issue code, depository account, stop mode and iceberg switch are not
// touched, so a caller that needs them must set them itself.
void COrderDlg1::ApplyEntry(const OrderEntry& e)
{
    m_nSide = e.side;
    m_nOrderKind = e.orderKind;
    m_nImmCancel = e.immCancelIndex;
    m_nPrice = e.price;
    m_priceEdit->m_nValue = e.price;
    m_trigger->m_nValue = e.triggerPrice;
    m_amount->m_nValue = e.amount;
    m_hidden->m_nValue = e.hidden;
    m_strStopType = e.stopTypeCode;
    m_bOrderEndOn = e.orderEndOn;
    // An end time that came with the order counts as already chosen, so switching it off and on
    // keeps its date. One that was off gets the end of today at the first tick, in OnEndClicked.
    m_bOrderEndSet = e.orderEndOn;
    m_bStopEndOn = e.stopEndOn;
    m_bStopEndSet = e.stopEndOn;
    SetPickerDate(m_orderEndDate, e.orderEndDate);
    SetPickerTime(m_orderEndTime, e.orderEndTime);
    // An entry without a stop end leaves the pickers alone: in a blank picker an invalid date
    // would replace the one held for later.
    if (e.stopEndDate.isValid())
        SetPickerDate(m_stopEndDate, e.stopEndDate);
    if (e.stopEndTime.isValid())
        SetPickerTime(m_stopEndTime, e.stopEndTime);
    m_marketMaker->setChecked(e.marketMaker);
    m_strComment = e.comment;
    // A changed client text fires editTextChanged, so FillDepoAccounts, UpdateControls and
    // UpdateOkButton can run right here. The sides, numbers and switches above are therefore
    // assigned first.
    m_client->setEditText(e.clientCode);
    m_comment->setText(e.comment);
    m_tradeAccount->setEditText(e.tradeAccount);
}

// True means the session's rows are no longer there, and the caller has to return at once without
// reading m_pSecurity, m_pSource or a row in a list. Before Open there is no guard and the answer
// is false.
bool COrderDlg1::RowsGone()
{
    return m_rowsGuard && m_rowsGuard->EndIfGone();
}

bool COrderDlg1::event(QEvent* event)
{
    if (SlotMessageEvent* m = SlotMessageEvent::From(this, event)) {
        // A window its session closed reads none of the session's rows again:
        // the session frees them right after, while the window's messages
        // posted before may still come.
        if (!isVisible())
            return true;
        if (RowsGone())
            return true;
        // Newly loaded data refreshes the calculator's figures. The combo lists are not refilled
        // from here, so they keep the rows they were filled with.
        if (m->Message() == WM_SLOT_DATALOADED) {
            const auto* table = m->PayloadAs<CTableCodePayload>();
            static const int kCalculatorTables[] = {TableCode::SECURITIES,   TableCode::FIRM_HOLDING_TOTAL,
                                                    TableCode::POSITIONS,    TableCode::RISK_INFO,
                                                    TableCode::CROSSRATES,   TableCode::CLR_POSITIONS,
                                                    TableCode::RISK_RATES,   TableCode::TRANSFERS,
                                                    TableCode::IND_RISK_RATES};
            if (table && std::find(std::begin(kCalculatorTables), std::end(kCalculatorTables), table->m_nTableCode)
                             != std::end(kCalculatorTables))
                UpdateCalculator();
        } else if (m->Message() == WM_SLOT_NEWSESSION) {
            // A window the session already closed has ended.
            OnNewSession();
        }
        return true;
    }
    return QDialog::event(event);
}

void COrderDlg1::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Qt sends a show event each time the window reappears, so the opening work is tied to
    // m_bOpened. Opening can let messages through that end the window, which is why that is
    // checked right after it.
    if (!m_bOpened) {
        Open();
        EndIfEndedWhileOpening(this);
    }
}

// Brings the window to life in a fixed order: settings, then defaults, then lists, then the
// withdrawal or the starting numbers, and m_bReady last. While m_bReady is false, OK is refused
// and reject does nothing, unless the withdrawal has failed.
void COrderDlg1::Open()
{
    if (m_bOpened)
        return;
    // Set before any work, because the calls below can pump messages and a second show event must
    // not start the opening again.
    m_bOpened = true;
    RegisterSlotDialog(this, m_ctx.slot);
    m_rowsGuard = new CRowsGoneGuard(*this, m_ctx.rowsGone, [this] {
        m_calc->hide();
        QDialog::done(QDialog::Rejected);
    });
    // Taken before the lists are filled, since filling selects defaults and clears texts. The copy
    // is applied again once the lists stand.
    const OrderEntry loaded = m_pSource ? CollectEntry() : OrderEntry();
    LoadSettings();
    if (!m_pSource) {
        const TimeValue now = Now();
        const TimeValue local = ServerToLocalTime(m_ctx.session.time, now);
        // A conversion that yields 0 has no calendar time to offer, so today is then taken from
        // the unconverted clock.
        const QDate today = LocalDateOf(local != 0 ? local : now);
        SetPickerDate(m_stopEndDate, today);
        SetPickerDate(m_orderEndDate, today);
        const InitialOrderKind kind = InitialKindOfNewOrder(m_ctx.newOrder);
        m_nOrderKind = kind.orderKind;
        m_nImmCancel = kind.immCancelIndex;
        if (!m_bAmountPreset)
            m_amount->m_nValue = 1;
        m_priceEdit->m_nValue = m_nPrice;
    }
    // The order is needed: securities are filtered by the chosen board, and issues belong to the
    // chosen security.
    FillBoards();
    FillAccounts();
    FillDepoAccounts();
    FillSecurities();
    FillIssues();
    FillImmCancel();
    FillStopTypes();
    if (m_pSource) {
        // The lists reset the values the order brought; take them back.
        ApplyEntry(loaded);
    }
    {
        const QSignalBlocker quiet(m_sides);
        (m_nSide == kSideSell ? m_sell : m_buy)->setChecked(true);
    }
    (m_nOrderKind == kKindMarket ? m_market : m_limited)->setChecked(true);
    // setChecked does not emit clicked, so the boxes merely follow the members here.
    m_stop->setChecked(m_bStopMode);
    m_icebergCheck->setChecked(m_bIceberg);

    // A real change: the window is drawn first, then the original order is withdrawn, so that its
    // replacement can be entered when the trader presses OK.
    if (m_pSource && !m_bPrepareOnly) {
        UpdateControls();
        UpdateOkButton();
        PumpMessages();
        // A new session let through closed the window: it withdraws nothing.
        if (!isVisible())
            return;
        const OrderExecution x = Execute(m_bStopMode ? QStringLiteral("WD_STOPORDER_BY_NUMBER")
                                                     : QStringLiteral("WD_ORDER_BY_NUMBER"));
        // A negative result means the order still stands. m_bReady stays false and nothing is
        // owed, so all that is left to the trader is to close the window.
        if (x.result < 0) {
            m_bOpeningFailed = true;
            ShowBox(LoadResString(IDS_ERROR), x.text, OrderBoxIcon::Error);
            UpdateOkButton();
            return;
        }
        // Owed even when the window ended while the withdrawal waited.
        m_bOwesOrder = true;
    } else if (m_pSource) {
        // A prepare-only change withdraws nothing. The last built record starts as a copy of the
        // source, so it has content before anything is built.
        m_lastBuilt = *m_pSource;
    } else {
        // The starting amount and price depend on the security, which is known only after
        // FillSecurities has selected one.
        m_amount->m_nValue = InitialAmountOfNewOrder(m_pSecurity, m_ctx.newOrder, m_amount->m_nValue);
        m_priceEdit->m_nValue = InitialPriceOfNewOrder(m_pSecurity, m_nSide, m_ctx.newOrder, m_priceEdit->m_nValue);
    }
    m_bReady = true;
    UpdateTitle();
    UpdateControls();
    UpdateOkButton();
    // The size the opened window needs; from here on it only grows.
    layout()->activate();
    // Comes after UpdateControls, so that the size hint counts just the controls this order shows.
    resize(sizeHint());
    if (m_calc->m_bShown) {
        if (m_calc->m_bDocked)
            m_calc->Dock();
        m_calc->show();
    }
}

// Entry 0, "*", carries a null row and stands for no particular board; FillSecurities treats index
// 0 as "do not filter by board".
void COrderDlg1::FillBoards()
{
    const QSignalBlocker quiet(m_board);
    m_board->clear();
    m_board->addItem(QStringLiteral("*"), ComboRowData(nullptr));
    // Two ways of choosing boards exclude each other: CCP repo mode passes the session's list of
    // boards and no markets, other orders pass the markets and no list.
    const QString markets = m_bCcpRepoMode ? QString() : m_ctx.orderMarkets;
    const QString filter = m_bCcpRepoMode ? m_ctx.session.ccpOrderBoards : QString();
    for (const CLBoard* b : m_ctx.boards) {
        if (b && BoardOffered(*b, markets, filter))
            m_board->addItem(b->BOARDID, ComboRowData(b));
    }
    // A remembered board that is not offered now gives -1 from findText and falls back to entry 0.
    // m_strBoard keeps the code all the same.
    const int found = m_strBoard.isEmpty() ? 0 : m_board->findText(m_strBoard, Qt::MatchExactly);
    m_board->setCurrentIndex(qMax(0, found));
}

void COrderDlg1::FillSecurities()
{
    const QSignalBlocker quiet(m_security);
    m_security->clear();
    m_security->setEditText(QString());
    const QString markets = m_bCcpRepoMode ? QString() : m_ctx.orderMarkets;
    const QString filter = m_bCcpRepoMode ? m_ctx.session.ccpOrderBoards : QString();
    const QString chosenBoard = m_board->currentIndex() > 0 ? m_board->currentText() : QString();
    int selected = -1;
    for (const CLSecurity* s : m_ctx.securities) {
        if (!s || !SecurityOffered(*s, markets, filter, chosenBoard))
            continue;
        m_security->addItem(SecurityItemText(*s), ComboRowData(s));
        // The first match wins. Codes are compared without surrounding spaces, and the board has
        // to agree too when one is known, since the same code can be listed on several boards.
        if (selected < 0 && s->SECCODE.trimmed() == m_strSecCode.trimmed()
            && (m_strBoard.isEmpty() || s->SECBOARD == m_strBoard))
            selected = m_security->count() - 1;
    }
    m_security->setCurrentIndex(selected);
    SetComboReadOnly(m_security, m_security->count() == 0);
    // Runs even when nothing matched: the null row resets the prices and formats, so no decimals
    // of an earlier security remain.
    SelectSecurity(selected >= 0 ? static_cast<const CLSecurity*>(m_security->itemData(selected).value<void*>())
                                 : nullptr);
}

// Makes a row the current security, or none when null, and sets the number formats that depend on
// it. It changes decimals and steps but does not redraw the fields; the caller follows with
// UpdateControls.
void COrderDlg1::SelectSecurity(const CLSecurity* security)
{
    m_pSecurity = security;
    const int priceDecimals = security ? security->DECIMALS : 2;
    const int amountDecimals = security ? security->LOTDECIMALS : 0;
    // A MINSTEP of 0 would leave the arrows without effect, so the step is at least 1. With no
    // security the prices get 2 decimals and the amounts none.
    const int step = security ? qMax(1, int(security->MINSTEP)) : 1;
    if (!security) {
        m_priceEdit->m_nValue = 0;
        m_trigger->m_nValue = 0;
    }
    for (CNumEdit* e : {m_amount, m_hidden}) {
        e->m_nDecimals = amountDecimals;
        e->m_nStep = 1;
    }
    for (CNumEdit* e : {m_priceEdit, m_trigger}) {
        e->m_nDecimals = priceDecimals;
        e->m_nStep = step;
    }
}

void COrderDlg1::FillImmCancel()
{
    if (!m_ctx.session.exchange)
        return;
    const QSignalBlocker quiet(m_immCancel);
    m_immCancel->clear();
    for (const EnumChoice& c : FieldEnumChoices(*m_ctx.session.exchange, kOrder, QStringLiteral("IMMCANCEL")))
        m_immCancel->addItem(c.text, c.code);
    // Keeps the index inside the list: with 3 choices a remembered 5 selects 2. An empty list gets
    // -1, as qBound would have no valid range there.
    m_immCancel->setCurrentIndex(m_immCancel->count() ? qBound(0, m_nImmCancel, m_immCancel->count() - 1) : -1);
}

// Keeps the first letter of each code as item data, because that letter is what m_strStopType
// holds. A letter that is not in the list leaves nothing selected.
void COrderDlg1::FillStopTypes()
{
    if (!m_ctx.session.broker)
        return;
    const QSignalBlocker quiet(m_stopType);
    m_stopType->clear();
    int selected = -1;
    for (const EnumChoice& c : FieldEnumChoices(*m_ctx.session.broker, kStopOrder, QStringLiteral("STOPTYPE"))) {
        const QString letter = c.code.left(1);
        m_stopType->addItem(c.text, letter);
        if (letter == m_strStopType)
            selected = m_stopType->count() - 1;
    }
    m_stopType->setCurrentIndex(selected);
}

void COrderDlg1::FillAccounts()
{
    {
        const QSignalBlocker quiet(m_client);
        m_client->clear();
        const QString client = TextBeforeSlash(m_ctx.brokerRef);
        // A broker reference given by the opener fixes the client: it becomes the single entry and
        // the list cannot be edited. Without one the trader types the client.
        if (!m_ctx.brokerRef.isEmpty()) {
            m_client->addItem(client);
            m_client->setCurrentIndex(0);
            SetComboReadOnly(m_client, true);
        }
    }
    m_comment->setText(m_strComment);
    const QSignalBlocker quiet(m_tradeAccount);
    m_tradeAccount->clear();
    for (const QString& account : m_ctx.tradeAccounts)
        m_tradeAccount->addItem(account);
    // A default account that is not among those offered gives -1, which leaves the field empty for
    // the trader to fill.
    m_tradeAccount->setCurrentIndex(m_tradeAccount->findText(m_ctx.session.defTrdAccId, Qt::MatchExactly));
}

void COrderDlg1::FillIssues()
{
    const QSignalBlocker quiet(m_issue);
    m_issue->clear();
    m_issue->addItem(QStringLiteral("*"), ComboRowData(nullptr));
    std::vector<const CLIssue*> rows;
    if (m_pSecurity) {
        // An issue belongs here when both board and security code agree, because the code alone
        // may occur on more than one board.
        for (const CLIssue* row : m_ctx.issues)
            if (row && row->SECBOARD == m_pSecurity->SECBOARD && row->SECCODE == m_pSecurity->SECCODE)
                rows.push_back(row);
    }
    // A sorted list.
    std::stable_sort(rows.begin(), rows.end(), [](const CLIssue* a, const CLIssue* b) {
        // Numbers are compared as text, so "10" comes before "9". The sort is stable: rows with
        // equal numbers keep the order in which the opener listed them.
        return QString::compare(a->ISSUENUMBER, b->ISSUENUMBER, Qt::CaseInsensitive) < 0;
    });
    int selected = 0;
    for (const CLIssue* row : rows) {
        m_issue->addItem(row->ISSUENUMBER, ComboRowData(row));
        if (!m_strIssueCode.isEmpty() && row->ISSUECODE == m_strIssueCode)
            selected = m_issue->count() - 1;
    }
    m_issue->setCurrentIndex(selected);
    // The issue code is what the list shows.
    const auto* row = ComboItemRow<const CLIssue>(m_issue, selected);
    // Set by hand because the list's signal is blocked above. A former code that this security
    // does not have falls back to "*" and becomes empty.
    m_strIssueCode = row ? row->ISSUECODE : QString();
}

void COrderDlg1::FillDepoAccounts()
{
    const QSignalBlocker quiet(m_depoAccount);
    m_depoAccount->clear();
    QStringList accounts;
    for (const CLDepoAccount* row : m_ctx.depoAccounts) {
        // Rows marked as deleted can still be in the table, so they are filtered out by their
        // state bits.
        if (!row || (row->m_nState & kStateDeleted))
            continue;
        QString id = row->DEPOID;
        while (!id.isEmpty() && id.back().isSpace())
            id.chop(1);
        accounts << id;
    }
    accounts.sort(Qt::CaseInsensitive);
    for (const QString& account : accounts)
        m_depoAccount->addItem(account);
    // The former choice survives a refill only if it is still listed. Index -1 empties the text,
    // and the next statement then empties the stored account too.
    m_depoAccount->setCurrentIndex(m_strDepoAccount.isEmpty() ? -1
                                                              : m_depoAccount->findText(m_strDepoAccount, Qt::MatchExactly));
    m_strDepoAccount = m_depoAccount->currentText().trimmed();
}

// Takes a snapshot of the window for building an order. Both Execute and Open use it, so a new
// field that is to be sent has to be added here, and in ApplyEntry if it must come back as well.
OrderEntry COrderDlg1::CollectEntry() const
{
    OrderEntry e;
    e.security = m_pSecurity;
    e.sourceOrder = m_pSource;
    e.tradeAccount = m_tradeAccount->currentText().trimmed();
    e.clientCode = m_client->currentText().trimmed();
    e.comment = m_comment->text();
    e.side = m_nSide;
    e.orderKind = m_nOrderKind;
    e.immCancelIndex = m_nImmCancel;
    e.stopMode = m_bStopMode;
    e.iceberg = m_bIceberg;
    e.marketMaker = m_marketMaker->isChecked();
    e.stopEndOn = m_bStopEndOn;
    // Read through the helper so that a blank picker yields the date it holds rather than its
    // minimum.
    e.stopEndDate = PickerDate(m_stopEndDate);
    e.stopEndTime = PickerTime(m_stopEndTime);
    e.orderEndOn = m_bOrderEndOn;
    e.orderEndDate = PickerDate(m_orderEndDate);
    e.orderEndTime = PickerTime(m_orderEndTime);
    // The numbers come from the edits' values, not from their texts. A text that its value cannot
    // hold is therefore stopped earlier, by NumberFieldsBlocker.
    e.price = m_priceEdit->m_nValue;
    e.triggerPrice = m_trigger->m_nValue;
    e.amount = m_amount->m_nValue;
    e.hidden = m_hidden->m_nValue;
    e.issueCode = m_strIssueCode;
    e.stopTypeCode = m_strStopType;
    e.depoAccount = m_strDepoAccount;
    e.depoAccountsListed = m_depoAccount->count() > 0;
    return e;
}

// Collects the state into OrderControlInputs, has ComputeOrderControls decide on each control and
// applies the answer. The rules about what is shown belong in that function; this method just
// carries them out.
void COrderDlg1::UpdateControls()
{
    if (RowsGone())
        return;
    // Applying the states can fire signals whose handlers call this method again, for instance
    // when a text is cleared. The flag makes such inner calls return, and it has to be reset on
    // each way out below.
    if (m_bUpdating)
        return;
    m_bUpdating = true;
    OrderControlInputs in;
    in.hasSecurity = m_pSecurity != nullptr;
    in.orderKind = m_nOrderKind;
    in.side = m_nSide;
    in.immCancelIndex = m_nImmCancel;
    in.stopMode = m_bStopMode;
    in.stopTypeCode = m_strStopType;
    in.stopEndOn = m_bStopEndOn;
    in.orderEndOn = m_bOrderEndOn;
    in.iceberg = m_bIceberg;
    in.server = m_ctx.server;
    in.icebergSupport = m_ctx.icebergSupport;
    in.ccpRepoMode = m_bCcpRepoMode;
    in.marketLimitOffered = MarketLimitOffered(m_ctx.session.broker);
    in.stopOrdersAvailable = m_ctx.stopOrdersAvailable;
    in.changing = m_pSource != nullptr;
    in.enableSubRef = m_ctx.session.enableSubRef;
    in.issuesAvailable = m_ctx.issuesAvailable;
    in.depoAccountsListed = m_depoAccount->count() > 0;
    in.marketMakerAllowed = m_ctx.session.marketMakerAllowed;
    // Value mode counts only while the calculator is shown; once it is closed, the amount must not
    // stay bound to a value the trader cannot see.
    in.calculatorValueMode = m_calc->m_bShown && m_calc->ValueMode();
    const OrderControlStates c = ComputeOrderControls(in);

    ApplyEdit(m_amount, c.amount);
    ShowValue(m_amount, c.amount.blank);
    ApplyEdit(m_priceEdit, c.price);
    if (c.priceShowsMarket) {
        // The words for a market price are not a number the trader typed, so the edit does not
        // report them. UpdateCalculator may later replace them with the expected price.
        const QSignalBlocker quiet(m_priceEdit);
        m_priceEdit->setText(LoadResString(IDS_MARKET_PRICE));
    } else {
        ShowValue(m_priceEdit, c.price.blank);
    }
    ApplyEdit(m_trigger, c.trigger);
    m_triggerLabel->setVisible(c.trigger.visible);
    m_triggerChange->setVisible(c.trigger.visible);
    ShowValue(m_trigger, c.trigger.blank);
    Apply(m_icebergCheck, c.iceberg);
    Apply(m_hidden, c.hidden);
    m_hiddenLabel->setVisible(c.hidden.visible);
    ShowValue(m_hidden, c.hidden.blank);
    Apply(m_stopType, c.stopType);
    Apply(m_stopEnd, c.stopEndCheck);
    m_stopEnd->setChecked(m_bStopEndOn);
    ApplyPicker(m_stopEndDate, c.stopEndPickers, kDateFormat);
    ApplyPicker(m_stopEndTime, c.stopEndPickers, kTimeFormat);
    Apply(m_orderEnd, c.orderEndCheck);
    m_orderEnd->setChecked(m_bOrderEndOn);
    ApplyPicker(m_orderEndDate, c.orderEndPickers, kDateFormat);
    ApplyPicker(m_orderEndTime, c.orderEndPickers, kTimeFormat);

    m_market->setEnabled(c.marketLimit.enabled);
    m_limited->setEnabled(c.marketLimit.enabled);
    Apply(m_stop, c.stopCheck);
    // Every stop control is hidden in CCP repo mode; so is their frame.
    m_stopBox->setVisible(!m_bCcpRepoMode);
    m_immCancel->setEnabled(m_nOrderKind == kKindLimited);
    if (m_nOrderKind == kKindMarket) {
        const QSignalBlocker quiet(m_immCancel);
        m_immCancel->setCurrentIndex(m_immCancel->count() ? 0 : -1);
    } else if (m_immCancel->count()) {
        const QSignalBlocker quiet(m_immCancel);
        m_immCancel->setCurrentIndex(qBound(0, m_nImmCancel, m_immCancel->count() - 1));
    }
    // Locks the lists and does not unlock them: no branch here makes the board or security list
    // editable again.
    if (c.lockedLists.readOnly) {
        SetComboReadOnly(m_board, true);
        SetComboReadOnly(m_security, true);
        SetComboReadOnly(m_tradeAccount, true);
    }
    m_slash->setVisible(c.comment.visible);
    m_comment->setVisible(c.comment.visible);
    m_comment->setEnabled(c.comment.enabled);
    if (c.comment.blank)
        m_comment->clear();
    Apply(m_depoAccount, c.depoAccounts);
    // The issue list is a Sell's own; a Buy keeps its place empty, so that
    // the window has one layout for both sides and a change of side moves
    // nothing.
    QSizePolicy issuePolicy = m_issue->sizePolicy();
    // Setting a size policy makes the layout recalculate, so it is done only when the flag really
    // changes.
    if (issuePolicy.retainSizeWhenHidden() != m_ctx.issuesAvailable) {
        issuePolicy.setRetainSizeWhenHidden(m_ctx.issuesAvailable);
        m_issue->setSizePolicy(issuePolicy);
    }
    m_issue->setVisible(c.issues.visible);
    m_tradeAccount->setVisible(c.accountId.visible);
    m_tradeAccountLabel->setVisible(c.accountId.visible);
    if (!c.lockedLists.readOnly)
        SetComboReadOnly(m_tradeAccount, c.accountId.readOnly);
    m_marketMaker->setVisible(c.marketMaker.visible);
    // Comes after the states are applied, because FaultOf ignores fields that are disabled,
    // read-only or hidden.
    UpdateSideColours();
    m_bUpdating = false;
    GrowToContent();
}

void COrderDlg1::GrowToContent()
{
    if (!m_bOpened || !layout())
        return;
    // Makes the layout take in the controls just shown or hidden; otherwise sizeHint could still
    // describe the former set.
    layout()->activate();
    // Takes the larger figure in each direction: a window of 400 by 300 with a hint of 380 by 340
    // becomes 400 by 340. So it grows when needed and does not shrink.
    const QSize want = size().expandedTo(sizeHint());
    if (want != size())
        resize(want);
}

// Gives each number field its own tooltip and returns the first reason found, or an empty text
// when there is none. The loop goes on after the first fault, so that the later fields' tooltips
// are renewed or cleared too.
QString COrderDlg1::NumberFieldsBlocker()
{
    struct Field {
        CNumEdit* edit;
        const char* what;
        bool lots;
        // The smallest value the field accepts: a hidden amount may be 0, the other three start at
        // 1.
        int64_t least;
    };
    const Field fields[] = {
        {m_amount, "amount", true, 1},
        {m_priceEdit, "price", false, 1},
        {m_trigger, "trigger price", false, 1},
        {m_hidden, "hidden amount", true, 0},
    };
    QString first;
    for (const Field& f : fields) {
        // Without a security the decimals are mere defaults, so a fault measured against them
        // would say nothing about the order.
        const NumberTextFault fault = m_pSecurity ? FaultOf(f.edit) : NumberTextFault::None;
        const QString reason =
            NumberFieldBlocker(QString::fromLatin1(f.what), f.lots, f.edit->m_nDecimals, f.least, fault);
        if (f.edit->toolTip() != reason)
            f.edit->setToolTip(reason);
        if (first.isEmpty())
            first = reason;
    }
    return first;
}

// Settles whether OK may be pressed and why not, and also the texts of the buttons and the
// calculator. Reasons are assigned in rising priority: each later one replaces the one before it.
void COrderDlg1::UpdateOkButton()
{
    if (RowsGone())
        return;
    QString blocker = OrderOkBlocker(m_bReady, m_tradeAccount->currentText().trimmed(), m_ctx.session.defTrdAccId,
                                     m_pSecurity != nullptr, m_amount->m_nValue, m_client->currentText().trimmed());
    // A number the trader sees is sent as it reads or not at all: a field
    // whose value holds less than its text keeps OK greyed, and says why
    // before any other reason but a window that cannot send at all.
    const QString fields = NumberFieldsBlocker();
    if (m_bReady && m_pSecurity && !fields.isEmpty())
        blocker = fields;
    // Not ready for good: the slot is, so "connecting" would mislead.
    if (m_bOpeningFailed)
        blocker = QStringLiteral("The order could not be withdrawn for a change: close this window");
    UpdateSideColours();
    m_ok->setEnabled(blocker.isEmpty());
    m_ok->setToolTip(blocker);
    m_okHint->setText(blocker);
    // True when the window has an existing order that opening withdraws. Only then does Delete
    // make sense and does the Cancel button become Restore.
    const bool changing = m_pSource && !m_bPrepareOnly;
    m_delete->setEnabled(changing);
    m_restore->setText(changing ? LoadResString(IDS_RESTORE) : LoadResString(IDS_CANCEL));
    m_restore->setEnabled(m_bReady);
    UpdateCalculator();
}

void COrderDlg1::UpdateCalculator()
{
    if (RowsGone())
        return;
    // Setting the amount below can report a change, which leads through OnNumberChanged and
    // UpdateOkButton back to this method. The flag ends that circle.
    if (m_bCalculating)
        return;
    m_bCalculating = true;
    CalculatorInputs in;
    in.security = m_pSecurity;
    in.orderKind = m_nOrderKind;
    in.side = m_nSide;
    in.priceDecimals = m_priceEdit->m_nDecimals;
    in.price = m_priceEdit->m_nValue;
    in.triggerPrice = m_trigger->m_nValue;
    in.stopMode = m_bStopMode;
    in.amount = m_amount->m_nValue;
    in.hidden = m_hidden->m_nValue;
    in.valueMode = m_calc->m_bShown && m_calc->ValueMode();
    in.orderValueText = m_calc->OrderValueText();
    in.clientFigures = false;
    // The opener adds the client's figures, looked up by the code in capitals without surrounding
    // spaces. Without such a source, clientFigures stays false and the calculation goes on with
    // the order's own numbers.
    if (m_ctx.calculatorData)
        m_ctx.calculatorData(m_client->currentText().trimmed().toUpper(), in);
    const CalculatorFigures f = ComputeCalculator(in);

    // A market order shows the price it is expected to meet.
    if (m_pSecurity && m_nOrderKind == kKindMarket) {
        // The shown price is informative: signals are blocked so that it is not taken for a price
        // the trader entered.
        const QSignalBlocker quiet(m_priceEdit);
        m_priceEdit->setText(f.marketPriceText);
    }
    m_change->setText(f.changeText);
    m_triggerChange->setText(f.triggerChangeText);
    // The calculator may set the amount itself. The hidden amount was chosen for the former total,
    // so it goes back to 0 rather than stand beside a different one.
    if (f.positionFound && f.amountChanged) {
        m_amount->m_nValue = f.amount;
        m_amount->DisplayValue();
        m_hidden->m_nValue = 0;
        m_hidden->DisplayValue();
    }
    m_calc->ShowFigures(f);
    m_calc->SetLoadRefusal(m_ctx.holdingsRefusal ? m_ctx.holdingsRefusal() : QString());
    m_bCalculating = false;
}

void COrderDlg1::OnCalculatorButton()
{
    if (RowsGone())
        return;
    if (m_calc->isVisible() || m_calc->m_bDocked)
        m_calc->Dock();
    m_calc->show();
    m_calc->m_bShown = true;
    m_calc->m_bDocked = true;
    // Opening the calculator can bring back value mode, which counts only while it is shown, so
    // both the figures and the state of the fields are renewed.
    UpdateOkButton();
    UpdateControls();
}

// "Calculator >" brings the calculator out and docks it beside the window;
// once it sits there, shown and docked, a press has nothing left to do, so
// the button is grey until the calculator is closed or dragged away.
void COrderDlg1::UpdateCalcButton()
{
    if (!m_calcButton || !m_calc)
        return;
    const bool there = m_calc->isVisible() && m_calc->m_bDocked;
    m_calcButton->setEnabled(!there);
    m_calcButton->setToolTip(there ? QStringLiteral("The calculator is open beside this window") : QString());
}

void COrderDlg1::moveEvent(QMoveEvent* event)
{
    // The calculator is a window of its own and does not move with its parent, so a docked one is
    // placed anew after each move.
    QDialog::moveEvent(event);
    if (m_calc && m_calc->isVisible() && m_calc->m_bDocked)
        m_calc->Dock();
}

void COrderDlg1::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // A docked calculator stays at the right edge of a window that grew.
    if (m_calc && m_calc->isVisible() && m_calc->m_bDocked)
        m_calc->Dock();
}

void COrderDlg1::UpdateTitle()
{
    setWindowTitle(OrderWindowCaption(m_ctx.slotCaption, m_bReady, m_pSource != nullptr, m_bCcpRepoMode, m_nSide));
}

// Called from both update methods: typing a number passes through UpdateOkButton alone, while a
// change of condition or stop mode may pass through UpdateControls alone.
void COrderDlg1::UpdateSideColours()
{
    const QString side = QString::fromLatin1(m_nSide == kSideSell ? kSellStyle : kBuyStyle);
    const QString error = QString::fromLatin1(kErrorStyle);
    for (CNumEdit* e : {m_amount, m_priceEdit})
        SetStyle(e, FaultOf(e) != NumberTextFault::None ? error : side);
    for (CNumEdit* e : {m_trigger, m_hidden})
        SetStyle(e, FaultOf(e) != NumberTextFault::None ? error : QString());
}

void COrderDlg1::OnBoardChanged()
{
    if (RowsGone())
        return;
    const int index = m_board->currentIndex();
    const QString board = index > 0 ? m_board->itemText(index) : QString();
    // Picking the same board again changes nothing. Going on would reach OnSecurityChanged, which
    // resets the price and sets the amount to 1.
    if (board == m_strBoard)
        return;
    m_strBoard = board;
    // m_strSecCode is still the old code here, so the same security is selected again if the new
    // board lists it.
    FillSecurities();
    OnSecurityChanged();
}

void COrderDlg1::OnSecurityChanged()
{
    if (RowsGone())
        return;
    const int index = m_security->currentIndex();
    const auto* row = index >= 0 ? static_cast<const CLSecurity*>(m_security->itemData(index).value<void*>()) : nullptr;
    // Comes before the price is set, because it clears the prices for a missing row and sets the
    // decimals for the new one.
    SelectSecurity(row);
    if (row) {
        m_priceEdit->m_nValue = PriceOfChosenSecurity(*row, m_nSide);
        // Renewed only when a row is selected. A code that one board does not list is thus
        // remembered, and is found again when the trader goes back to a board that has it.
        m_strSecCode = row->SECCODE;
    } else {
        m_priceEdit->m_nValue = 0;
    }
    // The trigger price and amount entered for another security have no meaning for this one, so
    // they start over at 0 and 1.
    m_trigger->m_nValue = 0;
    m_amount->m_nValue = 1;
    FillIssues();
    UpdateControls();
    UpdateOkButton();
}

void COrderDlg1::OnKindClicked()
{
    if (RowsGone())
        return;
    // The list shows the first value while the order is a market order and
    // the chosen one again once it is limited; the order carries what the
    // list shows.
    m_nOrderKind = m_market->isChecked() ? kKindMarket : kKindLimited;
    UpdateControls();
    UpdateOkButton();
}

void COrderDlg1::OnSideClicked()
{
    if (RowsGone())
        return;
    m_nSide = m_sell->isChecked() ? kSideSell : kSideBuy;
    // The caption names the side, so it follows each change of it.
    UpdateTitle();
    UpdateControls();
    UpdateOkButton();
}

void COrderDlg1::OnEndClicked(bool stop)
{
    if (RowsGone())
        return;
    // The references let one body serve both end times. The "set" flag stays true after the first
    // use, so a date the trader has picked is not overwritten when the box is ticked off and on
    // again.
    bool& on = stop ? m_bStopEndOn : m_bOrderEndOn;
    bool& set = stop ? m_bStopEndSet : m_bOrderEndSet;
    on = (stop ? m_stopEnd : m_orderEnd)->isChecked();
    if (on && !set) {
        // Switched on for the first time: the end of today in terminal time.
        const TimeValue end = EndOfTerminalDay(m_ctx.session.time, Now());
        // The picker is normally still blank at this point, so the date goes into its held value;
        // UpdateControls below ends the blank state and brings it into view.
        SetPickerDate(stop ? m_stopEndDate : m_orderEndDate, LocalDateOf(end));
        SetPickerTime(stop ? m_stopEndTime : m_orderEndTime, LocalTimeOfDay(end));
        set = true;
    }
    UpdateControls();
}

void COrderDlg1::OnNumberChanged()
{
    if (RowsGone())
        return;
    for (CNumEdit* e : {m_amount, m_hidden}) {
        // A quantity cannot be negative, so -5 becomes 0. Redisplaying may report another change,
        // but the value is 0 by then and the branch is not taken again. The two prices are not
        // limited here.
        if (e->m_nValue < 0) {
            e->m_nValue = 0;
            e->DisplayValue();
        }
    }
    UpdateOkButton();
}

void COrderDlg1::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        if (m_ctx.showHelp)
            m_ctx.showHelp(HelpPage(m_pSource ? HelpFor::OrderChange : HelpFor::OrderEntry));
        // F1 is used up even when the opener gives no help. Other keys go on to QDialog, which
        // turns Esc into reject.
        return;
    }
    QDialog::keyPressEvent(event);
}

bool COrderDlg1::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_priceEdit && event->type() == QEvent::KeyPress && m_pSecurity) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_PageUp || key == Qt::Key_PageDown) {
            // The session's price limits around the reference price.
            const std::optional<PriceLimits> limits =
                GetPriceLimits(*m_pSecurity, m_ctx.highPriceLimit, m_ctx.lowPriceLimit);
            if (limits) {
                // Page Up goes to the upper limit and Page Down to the lower. Assigning the value
                // makes it differ from a flagged text, so ShowValue replaces what was typed.
                m_priceEdit->m_nValue = key == Qt::Key_PageUp ? limits->upper : limits->lower;
                UpdateControls();
                UpdateOkButton();
            }
            // Used up even when the security has no limits, so that the edit does not act on these
            // keys in its own way.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

TimeValue COrderDlg1::Now() const
{
    // The opener's clock has priority, so that end times are reckoned by it. The fallback is the
    // system's UTC time in seconds since the epoch.
    return m_ctx.now ? m_ctx.now() : TimeValue(QDateTime::currentSecsSinceEpoch());
}

// The one way to a message box for an order window: a notice if the window has ended, else the
// installed handler, else a real box. The box runs an event loop of its own, so callers must check
// that their window is still there afterwards.
void ShowOrderBox(QWidget* owner, const QString& caption, const QString& text, OrderBoxIcon icon)
{
    // Over a window that has ended no box stands: the text goes where the
    // trader reads it, whichever handler is in use.
    if (loopguard::IsEnded(owner)) {
        loopguard::NoticeForEndedWindow(caption, text);
        return;
    }
    if (BoxHandler()) {
        BoxHandler()(owner, caption, text, icon);
        return;
    }
    QMessageBox box(icon == OrderBoxIcon::Error ? QMessageBox::Critical : QMessageBox::Information, caption, text,
                    QMessageBox::Ok, owner);
    box.exec();
}

void COrderDlg1::ShowBox(const QString& caption, const QString& text, OrderBoxIcon icon)
{
    ShowOrderBox(this, caption, text, icon);
}

// Sends or prepares one transaction from the window as it stands at this moment; withdrawals and
// entries both go this way. A result below 0 means failure, and text holds the explanation.
OrderExecution COrderDlg1::Execute(const QString& transaction)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    OrderExecution x = ExecuteOrder(transaction, CollectEntry(), m_ctx.session, m_ctx.sender, m_bPrepareOnly);
    QApplication::restoreOverrideCursor();
    // Kept even when sending failed, as long as the record was filled.
    if (x.build.recordFilled)
        m_lastBuilt = x.build.order;
    return x;
}

// Returns true when the order was taken. On failure it has already shown the reason, so callers
// need not. On success it may have shown an information box, during which the window can have been
// closed.
bool COrderDlg1::Submit()
{
    if (RowsGone())
        return false;
    const QString transaction = ChooseOrderTransaction(m_bStopMode, m_bCcpRepoMode);
    const OrderExecution x = Execute(transaction);
    if (x.result < 0) {
        ShowBox(LoadResString(IDS_ERROR_IN_TRANSACTION) + transaction, x.text, OrderBoxIcon::Error);
        return false;
    }
    if (!m_bStopMode && !m_bPrepareOnly && m_ctx.notifyWhenAdded)
        ShowBox(LoadResString(IDS_INFORMATION), x.text, OrderBoxIcon::Information);
    return true;
}

void COrderDlg1::OnOk()
{
    // The numbers are examined again here, not just through the button's state, because this is
    // the last point before the values are read for sending.
    if (!m_bReady || !m_ok->isEnabled() || !NumberFieldsBlocker().isEmpty())
        return;
    m_calc->hide();
    PumpMessages();
    // The messages let through may have started a new session of the slot:
    // it closed this window and freed the rows it was filled from.
    if (!isVisible())
        return;
    const bool sent = Submit();
    if (sent)
        m_bOwesOrder = false;
    if (sent) {
        // The result box lets messages through too: a new session met there
        // has ended this window and freed the security it was filled from.
        if (!isVisible())
            return;
        if (m_ctx.keepCurrent) {
            m_ctx.keepCurrent(m_pSecurity ? m_pSecurity->SECBOARD : QString(),
                              m_pSecurity ? m_pSecurity->SECCODE : QString(),
                              m_pSecurity ? m_strStopType : QStringLiteral(" "));
        }
        // Ends the dialog with done directly: reject is overridden and would start a restore.
        QDialog::done(QDialog::Accepted);
        return;
    }
    // A refused order keeps the window with what the user typed; a prepared
    // one that cannot be built gives the opener nothing to take.
    if (m_bPrepareOnly)
        QDialog::done(QDialog::Rejected);
}

// Sends nothing: the order was already withdrawn when the window opened, so leaving without
// entering it again is the deletion.
void COrderDlg1::OnDelete()
{
    // The trader leaves the order withdrawn.
    m_bOwesOrder = false;
    QDialog::done(QDialog::Rejected);
}

void COrderDlg1::reject()
{
    // Restore, Esc and the close box: nothing while the window is opening.
    // A window whose withdrawal failed never becomes ready: Esc and the close
    // box leave it as Delete does, for the order was not withdrawn and there
    // is nothing to enter again; without this the trader's only way out was
    // a button named Delete.
    if (!m_bReady) {
        if (m_bOpeningFailed) {
            m_calc->hide();
            QDialog::done(QDialog::Rejected);
        }
        return;
    }
    Restore();
}

void COrderDlg1::Restore()
{
    m_calc->hide();
    // Cleared before anything is sent, so that a SettleOwed arriving while messages are let
    // through does not enter the same order a second time.
    m_bOwesOrder = false;
    if (m_pSource && !m_bPrepareOnly) {
        PumpMessages();
        // Puts back the order's own values first, so that Submit enters the original and not the
        // trader's edits. Whatever Submit returns, the window closes; a refusal has been shown by
        // then.
        LoadOrder(*m_pSource);
        Submit();
    }
    QDialog::done(QDialog::Rejected);
}

// A ready window leaves through Restore, so a withdrawn order is entered again, while a new order
// is just closed.
void COrderDlg1::OnNewSession()
{
    if (!m_bReady) {
        // The withdrawal at opening failed: the order was never withdrawn.
        QDialog::done(QDialog::Rejected);
        return;
    }
    Restore();
}

// Closes the window from outside the trader's control. It uses done instead of reject, which would
// do nothing before the window is ready and would send from here once it is.
void COrderDlg1::WindowEnded(const QString& why)
{
    m_calc->hide();
    // A new order the trader was typing goes unsent; a change's order is
    // entered again as it was (SettleOwed), which says so itself.
    if (m_bReady && !m_pSource && !m_bPrepareOnly && isVisible())
        loopguard::SayDropped(why, QStringLiteral("the %1 %2 being typed was not sent")
                                       .arg(m_sell->isChecked() ? QStringLiteral("Sell") : QStringLiteral("Buy"),
                                            m_bStopMode ? QStringLiteral("stop order") : QStringLiteral("order")));
    QDialog::done(QDialog::Rejected);
}

// Enters a withdrawn order again after its window has ended without doing so. It returns at once
// when nothing is owed, so a repeated call does no harm.
void COrderDlg1::SettleOwed()
{
    if (!m_bOwesOrder || !m_pSource)
        return;
    // Cleared first, so that the order is tried once only, whether or not the attempt succeeds.
    m_bOwesOrder = false;
    const QString what = m_bStopMode ? QStringLiteral("stop order") : QStringLiteral("order");
    const int64_t number = m_pSource->ORDERNO;
    // Each arg call fills the lowest remaining place: kind, number, then reason, as in "The stop
    // order 1234 withdrawn to be changed could not be entered again: the session ended".
    const QString lost = QStringLiteral("The %1 %2 withdrawn to be changed could not be entered again: %3");
    // A new session freed the rows the order is built from: nothing can be
    // sent from them.
    if (RowsGone()) {
        loopguard::NoticeForEndedWindow(LoadResString(IDS_ERROR),
                                        lost.arg(what).arg(number).arg(QStringLiteral("the session ended")));
        return;
    }
    // Drops the trader's unfinished edits, so that what goes out is the order as it stood before
    // the change.
    LoadOrder(*m_pSource);
    const QString transaction = ChooseOrderTransaction(m_bStopMode, m_bCcpRepoMode);
    // Execute is used rather than Submit, because Submit reports through boxes.
    const OrderExecution x = Execute(transaction);
    // No box: the window is gone, and a box during the exit would stand
    // over nothing.
    if (x.result < 0)
        loopguard::NoticeForEndedWindow(LoadResString(IDS_ERROR), lost.arg(what).arg(number).arg(x.text));
    else
        loopguard::NoticeForEndedWindow(
            LoadResString(IDS_INFORMATION),
            QStringLiteral("The %1 %2 withdrawn to be changed was entered again as it was: %3")
                .arg(what)
                .arg(number)
                .arg(x.text));
}
