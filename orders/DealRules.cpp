/*
 * Takes a negotiated deal from its board to the sent transaction. The board yields a kind, and
 * that number drives the transaction name, the admitted settlement codes, the field states and the
 * OK rule, so a new or changed kind has to be followed through each of those switches. CCP mode
 * takes precedence over the kind in choosing the transaction and codes and in the OK rule.
 * ExecuteDeal has BuildDealParams fill an order record and serialise it, then sends the result;
 * WD_NEGDEAL instead builds its parameters straight from the exchange's field description.
 */
#include "orders/DealRules.h"

#include "core/ProtocolValues.h"
#include "core/ScaledDecimal.h"
#include "core/TextHelpers.h"
#include "core/iface/MicexIface.h"
#include "orders/EnumValues.h"
#include "orders/OrderRules.h"
#include "orders/OrderStrings.h"
#include "platform/Exceptions.h"
#include "resources/strings/StringTable.h"
#include "tables/rows/AccountRows.h"
#include "tables/rows/Security.h"
#include "tables/rows/Settlement.h"
#include "tables/rows/TransactionParams.h"

#include <limits>

namespace {

const QString kNegDeal = QStringLiteral("NEGDEAL");
const QString kRepoNegDeal = QStringLiteral("REPO_NEGDEAL");
const QString kExtRepoNegDeal = QStringLiteral("EXT_REPO_NEGDEAL");
const QString kCcpRepoNegDeal = QStringLiteral("CCP_REPO_NEGDEAL");
const QString kWdNegDeal = QStringLiteral("WD_NEGDEAL");

bool IsDerivativesMarket(int marketNumber)
{
    return marketNumber == 4 || marketNumber == 5;
}

// The first digit of the code stands right after its first character.
bool DigitSecond(const QString& code)
{
    // The length test has to come first, because at(1) is out of range for a one-character code.
    return code.size() >= 2 && code.at(1).isDigit();
}

bool StartsWithAny(const QString& code, std::initializer_list<const char*> prefixes)
{
    for (const char* p : prefixes)
        if (code.startsWith(QLatin1String(p)))
            return true;
    return false;
}

bool Fits32(int64_t value)
{
    return value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max();
}

QString NotSupported()
{
    return LoadResString(IDS_NOT_SUPPORTED);
}

OrderBuild Failed(QString error)
{
    OrderBuild b;
    b.error = std::move(error);
    return b;
}

int32_t DealCode(const QString& transaction)
{
    if (transaction == kNegDeal)
        return TableCode::NEGDEAL;
    if (transaction == kRepoNegDeal)
        return TableCode::REPO_NEGDEAL;
    if (transaction == kExtRepoNegDeal)
        return TableCode::EXT_REPO_NEGDEAL;
    if (transaction == kCcpRepoNegDeal)
        return TableCode::CCP_REPO_NEGDEAL;
    // 0 marks a transaction that has no deal record to build, and BuildDealParams refuses it.
    return 0;
}

// Walks the input fields the exchange declares for WD_NEGDEAL and formats each by its declared
// type and size. Only a field named DEALNO or ORDERNO gets the source order's number; the others
// are formatted from an empty text.
OrderBuild BuildWithdrawNegDeal(const DealEntry& e, const OrderSessionValues& s)
{
    OrderBuild b;
    const CMicexIface* iface = s.exchange;
    // An empty transaction list is refused, whereas a filled list without WD_NEGDEAL goes on to
    // the empty send below.
    if (!iface || iface->GetTransactions().IsEmpty() || !e.sourceOrder)
        return Failed(NotSupported());
    const CMicexMessage* message = iface->FindTransaction(kWdNegDeal);
    if (!message) {
        b.ok = true;  // sent empty: the gateway's reply tells the outcome
        return b;
    }
    const CMicexFields& fields = message->GetInFields();
    if (fields.IsEmpty())
        return Failed(NotSupported());
    const QString number = QString::number(e.sourceOrder->ORDERNO);
    for (qsizetype i = 0; i < fields.GetCount(); ++i) {
        const CMicexField* f = fields.GetAt(i);
        const bool numbered = f->m_strName == QLatin1String("DEALNO") || f->m_strName == QLatin1String("ORDERNO");
        // Fields without a value are appended too: no separator is added here, so skipping one
        // would shift those after it.
        b.params += FormatFieldValue(numbered ? number : QString(), f->m_nType, f->m_nSize);
    }
    b.ok = true;
    return b;
}

} // namespace

// The order of the tests matters: "RPM" also begins with "R", so testing "R" first would turn kind
// 3 boards into kind 2.
int SettleKindOfBoard(const QString& board)
{
    if (board.startsWith(QLatin1String("RPM")))
        return 3;
    if (board.startsWith(QLatin1String("R")))
        return 2;
    if (board.startsWith(QLatin1String("PS")))
        return 1;
    if (board.startsWith(QLatin1String("PT")))
        return 4;
    return 1;
}

SettleKind DetermineSettleKind(int marketNumber, const CLSecurity* security, const QString& boardText)
{
    if (IsDerivativesMarket(marketNumber))
        return {1, false};
    // A chosen security decides alone: if its SECBOARD is blank the result is -1, even when
    // boardText is filled.
    const QString board = security ? security->SECBOARD : boardText;
    if (board.trimmed().isEmpty())
        return {-1, true};
    return {SettleKindOfBoard(board), true};
}

QString ChooseDealTransaction(bool ccpMode, int kind)
{
    if (ccpMode)
        return kCcpRepoNegDeal;
    switch (kind) {
    case 1:
    case 4: return kNegDeal;
    case 2: return kRepoNegDeal;
    case 3: return kExtRepoNegDeal;
    default: return QString();
    }
}

// Looks only at how the code begins, and is case-sensitive. CCP mode is tested first, so kind and
// board play no part there.
bool SettleCodeAdmitted(const QString& code, int kind, bool ccpMode, const QString& board)
{
    if (ccpMode)
        return StartsWithAny(code, {"T0", "Y0", "Y1"});
    switch (kind) {
    // Without a board there is nothing to filter by, so the whole list is offered.
    case -1: return true;
    // On board PSAU the "B" codes drop out and only those beginning with "T0" remain.
    case 1: return (code.startsWith(QLatin1Char('B')) && board.trimmed() != QLatin1String("PSAU"))
                   || code.startsWith(QLatin1String("T0"));
    // The digit keeps kinds 2 and 3 apart: "R1" belongs here, while "Rb" is admitted by kind 3.
    case 2: return code.startsWith(QLatin1Char('R')) && DigitSecond(code);
    case 3: return code.startsWith(QLatin1String("Rb")) || (code.startsWith(QLatin1Char('S')) && DigitSecond(code))
                   || code.startsWith(QLatin1Char('Z'));
    case 4: return StartsWithAny(code, {"Y0", "Y1", "Y2"});
    default: return false;
    }
}

SettleCodeChoice SelectSettleCodes(const CObListEx& settleCodes, int kind, bool ccpMode, const QString& board,
                                   const QString& codeToSelect)
{
    SettleCodeChoice choice;
    for (const CItem* item : settleCodes) {
        const auto* row = dynamic_cast<const CLSettleCode*>(item);
        if (!row || !SettleCodeAdmitted(row->SETTLECODE, kind, ccpMode, board))
            continue;
        // The index counts admitted rows, not rows of settleCodes, so it is read before push_back:
        // a match found after two admitted rows gets 2. Once set it is not changed, so the first
        // of several equal codes wins.
        if (!codeToSelect.isEmpty() && choice.selected < 0 && CompareTrimmed(row->SETTLECODE, codeToSelect) == 0)
            choice.selected = int(choice.rows.size());
        // The choice holds plain pointers to the list's rows and must not be used after those rows
        // are gone.
        choice.rows.push_back(row);
    }
    return choice;
}

// Works in layers: the security and kind give the base states, then loaded, accept and CCP mode
// overwrite parts of them. The base layer assigns whole states, so a flag set before it would be
// lost.
DealFieldStates ComputeDealFields(const DealFieldInputs& in)
{
    DealFieldStates c;
    const ControlState off{true, false, false, false};
    if (!in.hasSecurity) {
        for (ControlState* s : {&c.amount, &c.price, &c.price2, &c.repoRate, &c.refundRate, &c.repoValue, &c.repoTerm,
                                &c.startDiscount, &c.lowerDiscount, &c.upperDiscount})
            *s = off;
        c.amount.blank = true;
        c.price.blank = true;
    } else {
        // Besides Amount, kinds 1 and 4 leave only Price open. Kind 2 adds the second price and
        // both rates; kind 3 closes Price and opens both rates, the term, the repo value and the
        // discounts.
        const int k = in.kind;
        const bool repo = k == 2 || k == 3;
        auto enabled = [&off](bool on) { return on ? ControlState{} : off; };
        c.sides = enabled(!in.acceptMode);
        c.price = enabled(k != 3 && !in.ccpMode);
        c.price.readOnly = in.ccpMode;
        c.price2 = enabled(k == 2);
        c.repoRate = enabled(repo || in.ccpMode);
        c.refundRate = enabled(repo);
        c.repoTerm = enabled(k == 3 || in.ccpMode);
        if (in.acceptMode && k == 3) {
            // An offered repo deal's value and discounts are the offer's own.
            c.repoValue = ControlState{true, true, true, false};
            c.startDiscount = c.lowerDiscount = c.upperDiscount = ControlState{true, true, true, false};
        } else {
            c.repoValue = enabled(k == 3 || in.ccpMode);
            c.startDiscount = c.lowerDiscount = c.upperDiscount = enabled(k == 3);
        }
    }
    if (in.loaded)
        c.boardAndSecurity = ControlState{true, false, true, false};
    // Has to follow the kind's states, because the assignment to price above would wipe out the
    // readOnly flag set here.
    if (in.acceptMode) {
        c.amount.readOnly = true;
        c.price.readOnly = true;
        c.confirmatorAndSettle = ControlState{true, false, true, false};
        c.acceptLabels = true;
    }
    if (in.ccpMode) {
        c.price.enabled = false;
        c.price.blank = true;
    }
    return c;
}

bool DealOkEnabled(const DealOkInputs& in)
{
    // The default trade account stands in only when no account was chosen; with both empty OK
    // stays grey.
    const QString account = in.tradeAccount.isEmpty() ? in.defTrdAccId : in.tradeAccount;
    if (account.isEmpty() || !in.hasSecurity || in.accountText.isEmpty())
        return false;
    if (in.ccpMode)
        return in.repoValue > 0 || in.amount > 0;
    switch (in.kind) {
    case 1:
    case 2:
    case 4: return in.amount > 0;
    // Amount 100 with a start discount typed and no repo value counts 1 + 0 + 1 = 2 and passes;
    // Amount alone counts 1 and fails. The discount counts by its text, so a typed "0" is enough.
    case 3: return int(in.amount > 0) + int(in.repoValue > 0) + int(!in.startDiscountText.isEmpty()) >= 2;
    default: return false;
    }
}

// The reversal in CCP mode matches the 1 - direction in BuildDealParams, so a loaded deal goes out
// with the side it came with: position 1 opens as Buy, and the build turns it back into position
// 1.
int LoadedDealDirection(int buySellPosition, bool ccpMode)
{
    const bool sell = buySellPosition == 1;
    return (ccpMode ? !sell : sell) ? kSideSell : kSideBuy;
}

// In both modes the side finally sent is opposite to the offer. For an offered sell, normal mode
// opens as Buy and sends Buy; CCP mode opens as Sell, which BuildDealParams flips to Buy.
int AcceptedDealDirection(int buySellPosition, bool ccpMode)
{
    const bool offeredSell = buySellPosition == 1;
    if (ccpMode)
        return offeredSell ? kSideSell : kSideBuy;
    return offeredSell ? kSideBuy : kSideSell;
}

int64_t DealPriceOfSecurity(const CLSecurity& s)
{
    return s.LAST != 0 ? s.LAST : s.PREVPRICE;
}

// The number does not carry its own scale, so it is written out as text with the scale found here
// and parsed again with two decimals. A raw 1500 in a field with no decimals becomes "1500" and
// then 150000, while a raw 150000 of type 20 becomes "1500.00" and stays 150000.
int64_t RepoValueInTwoDecimals(int64_t repoValue, const CMicexIface* broker, const CLSecurity* security)
{
    const int securityDecimals = security ? security->DECIMALS : 0;
    int decimals = securityDecimals;
    const CMicexMessage* table = broker ? broker->FindTable(QStringLiteral("NEGDEALS")) : nullptr;
    const CMicexField* field = table ? table->GetOutFields().FindById(FieldCode::REPOVALUE) : nullptr;
    if (field) {
        switch (field->m_nType) {
        case 20:
        case 21: decimals = 2; break;
        case 22:
        case 23: decimals = securityDecimals; break;
        default: decimals = 0; break;
        }
    }
    try {
        // The bound keeps a decimals count from the table rows within the 18 decimal places a
        // 64-bit integer can scale by.
        return ParseScaledDecimal(FormatScaled(repoValue, qBound(0, decimals, 18), false, true), 2);
    } catch (const CInvalidArgException&) {
        return 0;
    }
}

std::optional<QString> FirmEntryText(const CLFirm& firm, int marketNumber)
{
    if (!IsDerivativesMarket(marketNumber))
        return firm.FIRMNAME;
    if (firm.FIRMID.trimmed().isEmpty())
        return std::nullopt;
    QString id = firm.FIRMID;
    // Strips only trailing spaces, so leading ones stay, unlike with trimmed(): "AB12  " with the
    // name "Firm" gives "AB12 - Firm".
    while (!id.isEmpty() && id.back().isSpace())
        id.chop(1);
    if (firm.FIRMNAME.trimmed().isEmpty())
        return id;
    // The two-argument arg fills both places in one pass, so a percent sign with a digit inside
    // the id is not taken for a placeholder.
    return QStringLiteral("%1 - %2").arg(id, firm.FIRMNAME);
}

QString DealWindowCaption(const QString& slotCaption, bool ready, DealWindowMode mode, bool ccpMode, int direction)
{
    // Until the window is ready the mode and direction are ignored.
    if (!ready)
        return QStringLiteral("%1: %2").arg(slotCaption, LoadResString(IDS_WAITING));
    QString middle;
    switch (mode) {
    case DealWindowMode::Add:
        middle = LoadResString(ccpMode ? IDS_ADD_CCP_REPO_ADDRESS_ORDER : IDS_ADD_ADDRESS_ORDER);
        break;
    case DealWindowMode::Change:
        middle = LoadResString(ccpMode ? IDS_CHANGE_CCP_REPO_ADDRESS_ORDER : IDS_CHANGE_ADDRESS_ORDER);
        break;
    case DealWindowMode::Accept:
        middle = LoadResString(ccpMode ? IDS_ACCEPT_CCP_REPO_ADDRESS_ORDER : IDS_ACCEPT_ADDRESS_ORDER);
        break;
    case DealWindowMode::Prepared: break;  // a prepared deal has no mode text
    }
    return QStringLiteral("%1: %2 (%3)")
        .arg(slotCaption, middle, LoadResString(direction == kSideSell ? IDS_SELL : IDS_BUY));
}

OrderBuild BuildDealParams(const QString& transaction, const DealEntry& e, const OrderSessionValues& s)
{
    // Handled before the checks below, since a withdrawal needs only the source order and no
    // security, confirmator or account.
    if (transaction == kWdNegDeal)
        return BuildWithdrawNegDeal(e, s);
    const int32_t code = DealCode(transaction);
    if (code == 0 || !s.exchange || !e.security || !e.confirmator || e.accountIdText.isEmpty())
        return Failed(NotSupported());

    CLOrder o;
    o.OrderClass = QStringLiteral("A");
    o.SECBOARD = e.security->SECBOARD;
    o.SECCODE = e.security->SECCODE;
    o.PriceDecimals = e.security->DECIMALS;
    o.LotDecimals = e.security->LOTDECIMALS;
    // CCP deals are sent from the other side's point of view.
    const int side = e.ccpMode ? 1 - e.direction : e.direction;
    // The position is looked up in NEGDEAL's BUYSELL values whichever deal transaction is being
    // built.
    o.BUYSELL = FieldEnumValueAt(*s.exchange, kNegDeal, QStringLiteral("BUYSELL"), side);
    o.ACCOUNT = e.accountIdText;
    o.CPFIRMID = e.confirmator->FIRMID;
    o.BROKERREF = MakeBrokerRef(e.clientCode, e.comment);
    o.MATCHREF = e.matchRef;
    o.SETTLECODE = e.settleCodeText;
    o.Terms().BLOCKSECURITIES = QStringLiteral("N");
    // Follows the direction shown in the window, not the flipped side: a CCP deal opened as Sell
    // carries the issue code although its BUYSELL is the other side.
    o.ISSUECODE = e.direction == kSideSell ? e.issueCode : QString();
    o.QUANTITY = e.amount;
    o.BALANCE = e.amount;

    struct Value32 {
        const char* words;   // what the trader calls it
        int decimals;
        int64_t value;
        const QString* text;  // null: always sent
        int32_t* target;
        QString* presence;
        bool discount;
    };
    // One row for each value that must shrink to 32 bits. The target and presence pointers lead
    // into o, so o has to stay in place until the loop has run.
    const Value32 values[] = {
        {"price", o.PriceDecimals, e.price, nullptr, &o.PRICE, nullptr, false},
        {"second price", o.PriceDecimals, e.price2, &e.price2Text, &o.PRICE2, &o.Entry().Price2Text, false},
        {"repo rate", o.PriceDecimals, e.repoRate, &e.repoRateText, &o.Terms().REPORATE, &o.Entry().RepoRateText, false},
        {"refund rate", 2, e.refundRate, &e.refundRateText, &o.Terms().REFUNDRATE, &o.Entry().RefundRateText, false},
        {"repo term", 0, e.repoTerm, &e.repoTermText, &o.Terms().REPOTERM, &o.Entry().RepoTermText, false},
        {"start discount", o.PriceDecimals, e.startDiscount, &e.startDiscountText, &o.Terms().STARTDISCOUNT, &o.Entry().StartDiscountText, true},
        {"lower discount", o.PriceDecimals, e.lowerDiscount, &e.lowerDiscountText, &o.Terms().LOWERDISCOUNT, &o.Entry().LowerDiscountText, true},
        {"upper discount", o.PriceDecimals, e.upperDiscount, &e.upperDiscountText, &o.Terms().UPPERDISCOUNT, &o.Entry().UpperDiscountText, true},
    };
    for (const Value32& v : values) {
        const bool sent = !v.text || !v.text->isEmpty();
        // Checked before the cast: 3000000000 exceeds 2147483647 and fails with the field's name,
        // where narrowing would send another number. A value whose text is empty is not checked
        // and is stored as 0.
        if (sent && !Fits32(v.value))
            return Failed(ValueRangeText(QString::fromLatin1(v.words), v.decimals, 1));
        *v.target = sent ? int32_t(v.value) : 0;
        // The presence text tells a typed 0 from a blank field, as both leave 0 in the target.
        if (v.presence) {
            // A loaded deal's absent discount is sent blank.
            const bool absent = v.discount && v.value == std::numeric_limits<int32_t>::min();
            *v.presence = sent && !absent ? *v.text : QString();
        }
    }
    o.ORDERVALUE = e.repoValue;
    o.Entry().OrderValueText = e.repoValueText;

    OrderBuild b;
    // Copied before serialising, so a caller still gets the filled record when the parameters
    // cannot be built.
    b.order = o;
    b.recordFilled = true;
    try {
        b.params = BuildTransactionParams(*s.exchange, code, o, 0);
    } catch (const CInvalidArgException& error) {
        b.error = error.GetErrorMessage();
        return b;
    }
    // Empty parameters count as a failure here, unlike in a withdrawal, where an empty send is
    // allowed.
    b.ok = !b.params.isEmpty();
    if (!b.ok)
        b.error = NotSupported();
    return b;
}

// Builds, then sends, then announces. A failed build stops before the sender is touched, and its
// error becomes the text shown.
OrderExecution ExecuteDeal(const QString& transaction, const DealEntry& entry, const OrderSessionValues& session,
                           ITransactionSender* sender, bool prepareOnly)
{
    OrderExecution x;
    x.build = BuildDealParams(transaction, entry, session);
    if (!x.build.ok) {
        x.text = x.build.error.isEmpty() ? NotSupported() : x.build.error;
        return x;
    }
    // Stops before the sender test, so preparing works with a null sender. The early return
    // matters: a result of 0 would otherwise pass the acceptance test further down and be
    // announced as a deal.
    if (prepareOnly) {
        x.result = 0;
        x.text = LoadResString(IDS_SUCCESSFULL);
        return x;
    }
    if (!sender) {
        x.text = NotSupported();
        return x;
    }
    QString numbers;
    x.result = sender->ExecuteTransaction(transaction, x.build.params, x.text, numbers);
    // A result of 0 or more means accepted and is also the deal's number, so it goes into the
    // notice as ORDERNO.
    if (x.result >= 0) {
        CLOrder notice;
        notice.OrderClass = (transaction == kNegDeal || transaction == kCcpRepoNegDeal) ? QStringLiteral("A") : QString();
        notice.ORDERNO = x.result;
        sender->AddOwnOrder(notice, numbers);
    }
    return x;
}
