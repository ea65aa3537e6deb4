// Generated from the conversion rules of the automation tables: for each
// table, each field code with the kind of value it gives, the row member it
// reads and the divisor. Clients depend on every kind; edit with care.
#include "automation/RowRules.h"
#include "tables/rows/AccountRows.h"
#include "tables/rows/BoardRows.h"
#include "tables/rows/Derivatives.h"
#include "tables/rows/Holding.h"
#include "tables/rows/MessageRows.h"
#include "tables/rows/Order.h"
#include "tables/rows/Positions.h"
#include "tables/rows/Quote.h"
#include "tables/rows/Reference.h"
#include "tables/rows/Security.h"
#include "tables/rows/Settlement.h"
#include "tables/rows/Trade.h"

namespace {

using R = ValueRule;

// TRDACC
const FieldRule kTrdaccRules[] = {
    Rule<R::Text, &CLAccount::TRDACCID>(35),  // Account
    Rule<R::Text, &CLAccount::TYPE>(67),  // Type
    Rule<R::Text, &CLAccount::NAME>(74),  // Name
    Rule<R::RowId, &CItem::m_nId>(1042),  // ID
    Rule<R::Text, &CLAccount::BANKACCOUNT>(6005),  // BankAccount
    Rule<R::Text, &CLAccount::DEPOACCOUNT>(6006),  // DepoAccount
    Rule<R::Text, &CLAccount::BANKCODE>(6007),  // BankCode
    Rule<R::Text, &CLAccount::DEPOCODE>(6008),  // DepoCode
};

// MARKETS
const FieldRule kMarketsRules[] = {
    Rule<R::Text, &CLMarket::STATUS>(6),  // Status
    Rule<R::Text, &CLMarket::MARKETNAME>(77),  // MarketName
    Rule<R::Text, &CLMarket::MARKETID>(80),  // MarketID
    Rule<R::RowId, &CItem::m_nId>(1042),  // ID
    Rule<R::Text, &CLMarket::LATNAME>(1672),  // LatName
};

// BOARDS
const FieldRule kBoardsRules[] = {
    Rule<R::Text, &CLBoard::STATUS>(6),  // Status
    Rule<R::Text, &CLBoard::BOARDID>(78),  // BoardID
    Rule<R::Text, &CLBoard::BOARDNAME>(79),  // BoardName
    Rule<R::Text, &CLBoard::MARKETID>(80),  // MarketID
    Rule<R::RowId, &CItem::m_nId>(1042),  // ID
    Rule<R::Text, &CLBoard::LATNAME>(1672),  // LatName
};

// SECURITIES
const FieldRule kSecuritiesRules[] = {
    Rule<R::Text, &CLSecurity::SECBOARD>(1),  // SecBoard
    Rule<R::Text, &CLSecurity::SECCODE>(2),  // SecCode
    Rule<R::Text, &CLSecurity::SECNAME>(3),  // SecName
    Rule<R::Text, &CLSecurity::REMARKS>(4),  // Remarks
    Rule<R::SecurityShortName, &CLSecurity::SHORTNAME>(5),  // ShortName
    Rule<R::Text, &CLSecurity::STATUS>(6),  // Status
    Rule<R::Text, &CLSecurity::TRADINGSTATUS>(7),  // TradingStatus
    Rule<R::Text, &CLSecurity::MARKETCODE>(8),  // MarketCode
    Rule<R::Integer, &CLSecurity::LOTSIZE>(9),  // LotSize
    Rule<R::Scaled, &CLSecurity::MINSTEP>(10),  // MinStep
    Rule<R::RecordDouble, &CLSecurity::FACEVALUE>(11),  // FaceValue
    Rule<R::Text, &CLSecurity::FACEUNIT>(12),  // FaceUnit
    Rule<R::Integer, &CLSecurity::DECIMALS>(13),  // Decimals
    Rule<R::Scaled, &CLSecurity::BID>(14),  // Bid
    Rule<R::Scaled, &CLSecurity::OFFER>(15),  // Offer
    Rule<R::Scaled, &CLSecurity::OPEN>(16),  // Open
    Rule<R::Scaled, &CLSecurity::HIGH>(17),  // High
    Rule<R::Scaled, &CLSecurity::LOW>(18),  // Low
    Rule<R::Scaled, &CLSecurity::LAST>(19),  // Last
    Rule<R::Integer64, &CLSecurity::QTY>(20),  // Quantity
    Rule<R::Divided, &CLSecurity::VOLTODAY>(21),  // VolToday
    Rule<R::Scaled, &CLSecurity::VALTODAY>(22),  // ValToday
    Rule<R::ByServerType, &CLSecurity::VALUE>(23),  // Value
    Rule<R::Scaled, &CLSecurity::CLOSEPRICE>(24),  // Close
    Rule<R::Scaled, &CLSecurity::WAPRICE>(25),  // WaPrice
    Rule<R::Scaled, &CLSecurity::PREVWAPRICE>(26),  // PrevWaPrice
    Rule<R::Integer, &CLSecurity::NUMTRADES>(27),  // NumTrades
    Rule<R::ByServerType, &CLSecurity::ACCRUEDINT>(41),  // AccruedInt
    Rule<R::Scaled, &CLSecurity::YIELD>(43),  // Yield
    Rule<R::Text, &CLSecurity::DESCRIPTION>(57),  // Description
    Rule<R::Text, &CLSecurity::TYPE>(67),  // Type
    Rule<R::Integer, &CLSecurity::LOTDIVIDER>(117),  // LotDivider
    Rule<R::Text, &CLSecurity::COMPLEXPRODUCT>(118),  // ComplexProdut
    Rule<R::Integer, &CLSecurity::SESSIONID>(1033),  // SessionID
    Rule<R::RowId, &CItem::m_nId>(1042),  // ID
    Rule<R::Scaled, &CLSecurity::PREVPRICE>(1502),  // PrevPrice
    Rule<R::Time, &CLSecurity::TIME>(1504),  // Time
    Rule<R::Integer64, &CLSecurity::BIDDEPTH>(1529),  // BidDepth
    Rule<R::Integer64, &CLSecurity::BIDDEPTHT>(1530),  // BidDepthT
    Rule<R::Integer64, &CLSecurity::OFFERDEPTH>(1531),  // OfferDepth
    Rule<R::Integer64, &CLSecurity::OFFERDEPTHT>(1532),  // OfferDepthT
    Rule<R::Scaled, &CLSecurity::CHANGE>(1546),  // LastChange
    Rule<R::Time, &CLSecurity::PREVDATE>(1560),  // PrevDate
    Rule<R::Integer, &CLSecurity::NUMBIDS>(1561),  // NumBids
    Rule<R::Integer, &CLSecurity::NUMOFFERS>(1562),  // NumOffers
    Rule<R::Text, &CLSecurity::SETTLECODE>(1563),  // SettleCode
    Rule<R::Scaled, &CLSecurity::HIGHBID>(1565),  // HighBid
    Rule<R::Scaled, &CLSecurity::LOWOFFER>(1566),  // LowOffer
    Rule<R::Time, &CLSecurity::SETTLEDATE>(1567),  // SettleDate
    Rule<R::Divided, &CLSecurity::YIELDATPREVWAPRICE>(1571, 100),  // YieldAtPrevWaPrice
    Rule<R::Divided, &CLSecurity::YIELDATWAPRICE>(1572, 100),  // YieldAtWaPrice
    Rule<R::Divided, &CLSecurity::CLOSEYIELD>(1573, 100),  // CloseYield
    Rule<R::Divided, &CLSecurity::COUPONVALUE>(1574, 100),  // CouponValue
    Rule<R::Integer, &CLSecurity::COUPONPERIOD>(1575),  // CouponPeriod
    Rule<R::Time, &CLSecurity::NEXTCOUPON>(1576),  // NextCoupon
    Rule<R::Integer, &CLSecurity::PRECISION>(1592),  // Precision
    Rule<R::Integer, &CLSecurity::LOTSTEP>(1601),  // LotStep
    Rule<R::Scaled, &CLSecurity::LOPENPRICE>(1608),  // LegalOpenPrice
    Rule<R::Scaled, &CLSecurity::LCURRENTPRICE>(1609),  // LegalCurrentPrice
    Rule<R::Scaled, &CLSecurity::LCLOSEPRICE>(1610),  // LegalClosePrice
    Rule<R::Scaled, &CLSecurity::LPREVPRICE>(1611),  // LegalPrevPrice
    Rule<R::Scaled, &CLSecurity::MARKETPRICE>(1632),  // PrevMarketPrice
    Rule<R::Scaled, &CLSecurity::REPO2PRICE>(1658),  // Repo2Price
    Rule<R::Text, &CLSecurity::PRIMARYDIST>(1659),  // PrimaryDist
    Rule<R::Time, &CLSecurity::MATDATE>(1660),  // MatDate
    Rule<R::Divided, &CLSecurity::ISSUESIZE>(1661),  // IssueSize
    Rule<R::Text, &CLSecurity::CURRENCYID>(1662),  // CurrencyID
    Rule<R::Scaled, &CLSecurity::BUYBACKPRICE>(1663),  // BuyBackPrice
    Rule<R::Time, &CLSecurity::BUYBACKDATE>(1664),  // BuyBackDate
    Rule<R::Text, &CLSecurity::AGENTID>(1665),  // AgentID
    Rule<R::Text, &CLSecurity::QUOTEBASIS>(1666),  // QuoteBasis
    Rule<R::Text, &CLSecurity::ISIN>(1667),  // ISIN
    Rule<R::Text, &CLSecurity::REGNUMBER>(1668),  // RegNumber
    Rule<R::Scaled, &CLSecurity::MARKETPRICETODAY>(1669),  // MarketPrice
    Rule<R::Scaled, &CLSecurity::MARKETPRICE2>(1670),  // MarketPrice2
    Rule<R::Scaled, &CLSecurity::ADMITTEDQUOTE>(1671),  // AdmittedQuote
    Rule<R::Text, &CLSecurity::LATNAME>(1672),  // LatName
    Rule<R::Integer, &CLSecurity::DISABLESHORTING>(1679),  // DisableShorting
    Rule<R::Integer, &CLSecurity::FLAGS>(1684),  // Flags
    Rule<R::Scaled, &CLSecurity::MIN_CURR_LAST>(1698),  // MinCurrLast
    Rule<R::Integer, &CLSecurity::SHORTINGLIMIT>(1703),  // ShortingLimit
    Rule<R::Text, &CLSecurity::MARGINSTATUS>(1704),  // MarginStatus
    Rule<R::Scaled, &CLSecurity::CLOSINGAUCTIONPRICE>(1753),  // ClosingAuctionPrice
    Rule<R::Divided, &CLSecurity::CLOSINGAUCTIONVOLUME>(1754),  // ClosingAuctionVolume
    Rule<R::Integer, &CLSecurity::FUTID>(1763),  // FutID
    Rule<R::Integer, &CLSecurity::BASEFUTID>(1764),  // BaseFutID
    Rule<R::Time, &CLSecurity::SETTLEDATE2>(1785),  // SettleDate2
    Rule<R::Time, &CLSecurity::MIN_CURR_LAST_TIME>(1796),  // MinCurrTime
    Rule<R::Text, &CLSecurity::LISTLEVEL>(1797),  // ListLevel
    Rule<R::Scaled, &CLSecurity::CLEARINGPRICE>(1798),  // ClearingPrice
    Rule<R::Scaled, &CLSecurity::INTERCLEARINGPRICE>(1799),  // InterClearingPrice
    Rule<R::Text, &CLSecurity::CONCODE>(1800),  // ConCode
    Rule<R::RecordDouble, &CLSecurity::STEPPRICE>(1810),  // StepPrice
    Rule<R::Time, &CLSecurity::EXECTERM>(1811),  // ExecTerm
    Rule<R::Integer64, &CLSecurity::CONTRACTS>(1812),  // Contracts
    Rule<R::Integer64, &CLSecurity::NUMCONTRACTS>(1813),  // OpenPositions
    Rule<R::Time, &CLSecurity::MODTIME>(1814),  // ModTime
    Rule<R::Scaled, &CLSecurity::PRICEMAX>(1833),  // HighPriceLimit
    Rule<R::Scaled, &CLSecurity::PRICEMIN>(1834),  // LowPriceLimit
    Rule<R::Divided, &CLSecurity::BUYDEPOSIT>(1864, 100),  // BuyDeposit
    Rule<R::Divided, &CLSecurity::SELLDEPOSIT>(1865, 100),  // SellDeposit
    Rule<R::OneCharacter, &CLSecurity::STYLE>(1867),  // OptionStyle
    Rule<R::OneCharacter, &CLSecurity::CALLPUT>(1868),  // OptionType
    Rule<R::Scaled, &CLSecurity::STRIKE>(1869),  // Strike
    Rule<R::Text, &CLSecurity::FUTCODE>(1870),  // FutCode
    Rule<R::Scaled, &CLSecurity::FUTPRICE>(1871),  // FutPrice
    Rule<R::Divided, &CLSecurity::OPTPRICE>(1872, 100),  // OptPrice
    Rule<R::Divided, &CLSecurity::VOLATILITY>(1874, 100),  // Volatility
    Rule<R::Time, &CLSecurity::CANCELLATION>(1887),  // Cancellation
    Rule<R::Text, &CLSecurity::TICKER>(1892),  // Ticker
    Rule<R::Divided, &CLSecurity::COVDEPOSIT>(1897, 100),  // CovDeposit
    Rule<R::Scaled, &CLSecurity::FUTPRICEREAL>(1898),  // FutPriceReal
    Rule<R::RecordDouble, &CLSecurity::BPRICEFACTOR>(2014),  // BPriceFactor
    Rule<R::RecordDouble, &CLSecurity::SPRICEFACTOR>(2015),  // SPriceFactor
    Rule<R::Scaled, &CLSecurity::BASEPRICE>(2027),  // BasePrice
};

// CROSSBOARDS
const FieldRule kCrossboardsRules[] = {
    Rule<R::Text, &CLBoard::STATUS>(6),  // Status
    Rule<R::Text, &CLBoard::BOARDID>(78),  // BoardID
    Rule<R::Text, &CLBoard::BOARDNAME>(79),  // BoardName
    Rule<R::Text, &CLBoard::MARKETID>(80),  // MarketID
    Rule<R::RowId, &CItem::m_nId>(1042),  // ID
};

// CROSSRATES
const FieldRule kCrossratesRules[] = {
    Rule<R::Text, &CLSecurity::SECBOARD>(1),  // SecBoard
    Rule<R::Text, &CLSecurity::SECCODE>(2),  // SecCode
    Rule<R::Text, &CLSecurity::SECNAME>(3),  // SecName
    Rule<R::Text, &CLSecurity::REMARKS>(4),  // Remarks
    Rule<R::SecurityShortName, &CLSecurity::SHORTNAME>(5),  // ShortName
    Rule<R::Text, &CLSecurity::STATUS>(6),  // Status
    Rule<R::Text, &CLSecurity::TRADINGSTATUS>(7),  // TradingStatus
    Rule<R::Text, &CLSecurity::MARKETCODE>(8),  // MarketCode
    Rule<R::Integer, &CLSecurity::LOTSIZE>(9),  // LotSize
    Rule<R::Scaled, &CLSecurity::MINSTEP>(10),  // MinStep
    Rule<R::RecordDouble, &CLSecurity::FACEVALUE>(11),  // FaceValue
    Rule<R::Text, &CLSecurity::FACEUNIT>(12),  // FaceUnit
    Rule<R::Integer, &CLSecurity::DECIMALS>(13),  // Decimals
    Rule<R::Scaled, &CLSecurity::BID>(14),  // Bid
    Rule<R::Scaled, &CLSecurity::OFFER>(15),  // Offer
    Rule<R::Scaled, &CLSecurity::OPEN>(16),  // Open
    Rule<R::Scaled, &CLSecurity::HIGH>(17),  // High
    Rule<R::Scaled, &CLSecurity::LOW>(18),  // Low
    Rule<R::Scaled, &CLSecurity::LAST>(19),  // Last
    Rule<R::Integer64, &CLSecurity::QTY>(20),  // Quantity
    Rule<R::Divided, &CLSecurity::VOLTODAY>(21),  // VolToday
    Rule<R::Scaled, &CLSecurity::VALTODAY>(22),  // ValToday
    Rule<R::ByServerType, &CLSecurity::VALUE>(23),  // Value
    Rule<R::Scaled, &CLSecurity::CLOSEPRICE>(24),  // Close
    Rule<R::Scaled, &CLSecurity::WAPRICE>(25),  // WaPrice
    Rule<R::Scaled, &CLSecurity::PREVWAPRICE>(26),  // PrevWaPrice
    Rule<R::Integer, &CLSecurity::NUMTRADES>(27),  // NumTrades
    Rule<R::Integer, &CLSecurity::LOTDIVIDER>(117),  // LotDivider
    Rule<R::Integer, &CLSecurity::SESSIONID>(1033),  // SessionID
    Rule<R::RowId, &CItem::m_nId>(1042),  // ID
    Rule<R::Scaled, &CLSecurity::PREVPRICE>(1502),  // PrevPrice
    Rule<R::Time, &CLSecurity::TIME>(1504),  // Time
    Rule<R::Integer64, &CLSecurity::BIDDEPTH>(1529),  // BidDepth
    Rule<R::Integer64, &CLSecurity::BIDDEPTHT>(1530),  // BidDepthT
    Rule<R::Integer64, &CLSecurity::OFFERDEPTH>(1531),  // OfferDepth
    Rule<R::Integer64, &CLSecurity::OFFERDEPTHT>(1532),  // OfferDepthT
    Rule<R::Scaled, &CLSecurity::CHANGE>(1546),  // LastChange
    Rule<R::Integer, &CLSecurity::NUMBIDS>(1561),  // NumBids
    Rule<R::Integer, &CLSecurity::NUMOFFERS>(1562),  // NumOffers
    Rule<R::Text, &CLSecurity::SETTLECODE>(1563),  // SettleCode
    Rule<R::Scaled, &CLSecurity::HIGHBID>(1565),  // HighBid
    Rule<R::Scaled, &CLSecurity::LOWOFFER>(1566),  // LowOffer
    Rule<R::Time, &CLSecurity::SETTLEDATE>(1567),  // SettleDate
    Rule<R::Scaled, &CLSecurity::MARKETPRICE>(1632),  // PrevMarketPrice
    Rule<R::Scaled, &CLSecurity::MARKETPRICETODAY>(1669),  // MarketPrice
    Rule<R::Scaled, &CLSecurity::MARKETPRICE2>(1670),  // MarketPrice2
    Rule<R::Scaled, &CLSecurity::ADMITTEDQUOTE>(1671),  // AdmittedQuote
    Rule<R::Text, &CLSecurity::LATNAME>(1672),  // LatName
    Rule<R::Time, &CLSecurity::SETTLEDATE2>(1785),  // SettleDate2
    Rule<R::RecordDouble, &CLSecurity::STEPPRICE>(1810),  // StepPrice
    Rule<R::Scaled, &CLSecurity::BASEPRICE>(2027),  // BasePrice
};

// LIQUID_SECURITIES
const FieldRule kLiquidSecuritiesRules[] = {
    Rule<R::Text, &CLLegalSecurity::SECCODE>(2),  // SecCode
    Rule<R::LinkedShortName, &CLLegalSecurity::SHORTNAME>(5),  // ShortName
    Rule<R::RowId, &CItem::m_nId>(1042),  // ID
    Rule<R::Integer, &CLLegalSecurity::CATEGORY>(1537),  // Category
    Rule<R::Integer, &CLLegalSecurity::DISABLESHORTING>(1679),  // DisableShorting
    Rule<R::Integer, &CLLegalSecurity::GROUP>(1682),  // Group
    Rule<R::Divided, &CLLegalSecurity::D0_LONG>(1792, 100),  // D0_LONG
    Rule<R::Divided, &CLLegalSecurity::D0_SHORT>(1793, 100),  // D0_SHORT
    Rule<R::Divided, &CLLegalSecurity::DX_LONG>(1794, 100),  // DX_LONG
    Rule<R::Divided, &CLLegalSecurity::DX_SHORT>(1795, 100),  // DX_SHORT
};

// VOLAT_COEFF
const FieldRule kVolatCoeffRules[] = {
    Rule<R::RowId, &CItem::m_nId>(1042),  // ID
    Rule<R::RecordDouble, &CLVolatCoeff::A>(1747),  // A
    Rule<R::RecordDouble, &CLVolatCoeff::B>(1748),  // B
    Rule<R::RecordDouble, &CLVolatCoeff::C>(1749),  // C
    Rule<R::RecordDouble, &CLVolatCoeff::D>(1750),  // D
    Rule<R::RecordDouble, &CLVolatCoeff::E>(1751),  // E
    Rule<R::RecordDouble, &CLVolatCoeff::S>(1752),  // S
    Rule<R::Integer, &CLVolatCoeff::FUTID>(1763),  // FUTID
};

// ORDERS
const FieldRule kOrdersRules[] = {
    Rule<R::Text, &CLOrder::SECBOARD>(1),  // SecBoard
    Rule<R::Text, &CLOrder::SECCODE>(2),  // SecCode
    Rule<R::Text, &CLOrder::STATUS>(6),  // Status
    Rule<R::ByServerType, &CLOrder::VALUE>(23),  // Value
    Rule<R::OrderNumber, &CLOrder::ORDERNO>(28),  // OrderNo
    Rule<R::Text, &CLOrder::MKTLIMIT>(30),  // MktLimit
    Rule<R::Text, &CLOrder::BUYSELL>(31),  // BuySell
    Rule<R::Text, &CLOrder::SPLITFLAG>(32),  // SplitFlag
    Rule<R::Text, &CLOrder::IMMCANCEL>(33),  // ImmCancel
    Rule<R::Text, &CLOrder::BROKERREF>(34),  // BrokerRef
    Rule<R::Text, &CLOrder::ACCOUNT>(35),  // Account
    Rule<R::Text, &CLOrder::USERID>(36),  // UserID
    Rule<R::Text, &CLOrder::FIRMID>(37),  // FirmID
    Rule<R::Scaled, &CLOrder::PRICE>(38),  // Price
    Rule<R::Integer64, &CLOrder::QUANTITY>(39),  // Quantity
    Rule<R::Integer64, &CLOrder::BALANCE>(40),  // Balance
    Rule<R::ByServerType, order_terms::ACCRUEDINT>(41),  // AccruedInt
    Rule<R::Text, &CLOrder::ENTERTYPE>(42),  // EnterType
    Rule<R::Divided, order_terms::YIELD>(43, 100),  // Yield
    Rule<R::Text, &CLOrder::PERIOD>(44),  // Period
    Rule<R::Integer, &CLOrder::TRADINGSESSION>(1033),  // SessionID
    Rule<R::RowId, &CItem::m_nId>(1042),  // ID
    Rule<R::Time, &CLOrder::ORDERTIME>(1504),  // Time
    Rule<R::Time, &CLOrder::ORDERENDTIME>(1559),  // EndTime
    Rule<R::Text, &CLOrder::SETTLECODE>(1563),  // SettleCode
    Rule<R::Scaled, &CLOrder::PRICE2>(1568),  // Price2
    Rule<R::Text, &CLOrder::EXTREF>(1596),  // ExtRef
    Rule<R::Time, &CLOrder::WITHDRAWTIME>(1653),  // WithdrawTime
    Rule<R::Text, order_terms::MARKETMAKER>(1654),  // MarketMaker
    Rule<R::OrderNumber, &CLOrder::FIRSTORDERNO>(1680),  // FirstOrderNo
    Rule<R::Time, &CLOrder::ORDERENDTIME>(1681),  // OrderEndTime
    Rule<R::Time, &CLOrder::UPDATETIME>(1782),  // UpdateTime
    Rule<R::Integer, &CLOrder::MICROSECONDS>(1783),  // Microseconds
    Rule<R::Integer, &CLOrder::UPDATE_MICROSECONDS>(1784),  // UpdateMicroseconds
    Rule<R::Text, &CLOrder::CLIENTCODE>(1859),  // BrokerID
    Rule<R::Text, &CLOrder::ISSUECODE>(5011),  // IssueCode
};

// STOPORDERS
const FieldRule kStopordersRules[] = {
    Rule<R::Text, &CLOrder::SECBOARD>(1),  // SecBoard
    Rule<R::Text, &CLOrder::SECCODE>(2),  // SecCode
    Rule<R::Text, &CLOrder::STATUS>(6),  // Status
    Rule<R::Integer64, &CLOrder::ORDERNO>(28),  // OrderNo
    Rule<R::Text, &CLOrder::MKTLIMIT>(30),  // MktLimit
    Rule<R::Text, &CLOrder::BUYSELL>(31),  // BuySell
    Rule<R::Text, &CLOrder::SPLITFLAG>(32),  // SplitFlag
    Rule<R::Text, &CLOrder::IMMCANCEL>(33),  // ImmCancel
    Rule<R::Text, &CLOrder::BROKERREF>(34),  // BrokerRef
    Rule<R::Text, &CLOrder::ACCOUNT>(35),  // Account
    Rule<R::Scaled, &CLOrder::PRICE>(38),  // Price
    Rule<R::Integer64, &CLOrder::QUANTITY>(39),  // Quantity
    Rule<R::ByServerType, order_terms::ACCRUEDINT>(41),  // AccruedInt
    Rule<R::Divided, order_terms::YIELD>(43, 100),  // Yield
    Rule<R::RowId, &CItem::m_nId>(1042),  // ID
    Rule<R::Time, &CLOrder::ORDERTIME>(1504),  // Time
    Rule<R::Scaled, order_terms::ALERTPRICE>(1556),  // AlertPrice
    Rule<R::Text, order_terms::STOPTYPE>(1557),  // StopType
    Rule<R::Time, order_terms::ENDTIME>(1559),  // EndTime
    Rule<R::Text, &CLOrder::EXTREF>(1596),  // ExtRef
    Rule<R::Time, &CLOrder::WITHDRAWTIME>(1653),  // WithdrawTime
    Rule<R::Time, &CLOrder::ORDERENDTIME>(1681),  // OrderEndTime
    Rule<R::Text, &CLOrder::CLIENTCODE>(1859),  // BrokerID
};

// TRADES
const FieldRule kTradesRules[] = {
    Rule<R::Text, &CLBaseTrade::SECBOARD>(1),  // SecBoard
    Rule<R::Text, &CLBaseTrade::SECCODE>(2),  // SecCode
    Rule<R::ByServerType, &CLBaseTrade::VALUE>(23),  // Value
    Rule<R::OrderNumber, &CLTrade::ORDERNO>(28),  // OrderNo
    Rule<R::Text, &CLBaseTrade::BUYSELL>(31),  // BuySell
    Rule<R::Text, &CLTrade::BROKERREF>(34),  // BrokerRef
    Rule<R::Text, &CLTrade::ACCOUNT>(35),  // Account
    Rule<R::Text, &CLTrade::USERID>(36),  // UserID
    Rule<R::Text, &CLTrade::FIRMID>(37),  // FirmID
    Rule<R::Scaled, &CLBaseTrade::PRICE>(38),  // Price
    Rule<R::Integer64, &CLBaseTrade::QUANTITY>(39),  // Quantity
    Rule<R::ByServerType, trade_details::ACCRUEDINT>(41),  // AccruedInt
    Rule<R::Divided, trade_details::YIELD>(43, 100),  // Yield
    Rule<R::OneCharacter, &CLBaseTrade::PERIOD>(44),  // Period
    Rule<R::Integer64, &CLBaseTrade::TRADENO>(45),  // TradeNo
    Rule<R::Integer, trade_details::TRADINGSESSION>(1033),  // SessionID
    Rule<R::RowId, &CItem::m_nId>(1042),  // ID
    Rule<R::Time, &CLBaseTrade::TRADETIME>(1504),  // Time
    Rule<R::Text, &CLBaseTrade::SETTLECODE>(1563),  // SettleCode
    Rule<R::OneCharacter, &CLBaseTrade::TRADETYPE>(1564),  // TradeType
    Rule<R::Time, trade_details::SETTLEDATE>(1567),  // SettleDate
    Rule<R::Scaled, trade_details::PRICE2>(1568),  // Price2
    Rule<R::Divided, &CLTrade::COMMISSION>(1585, 100),  // Commission
    Rule<R::Text, &CLTrade::EXTREF>(1596),  // ExtRef
    Rule<R::Scaled, trade_details::REPORATE>(1624),  // RepoRate
    Rule<R::Integer, trade_details::REPOTERM>(1629),  // RepoTerm
    Rule<R::Scaled, trade_details::STARTDISCOUNT>(1630),  // StartDiscount
    Rule<R::ByServerType, trade_details::REPOVALUE>(1656),  // RepoValue
    Rule<R::ByServerType, trade_details::REPO2VALUE>(1657),  // Repo2Value
    Rule<R::Integer, &CLBaseTrade::MICROSECONDS>(1783),  // Microseconds
    Rule<R::Text, &CLTrade::CLIENTCODE>(1859),  // BrokerID
    Rule<R::Divided, &CLTrade::CLEARINGCENTERCOMM>(2031, 100),  // ClearingCenterComm
    Rule<R::Divided, &CLTrade::EXCHANGECOMM>(2032, 100),  // ExchangeComm
    Rule<R::Divided, &CLTrade::TRADINGSYSTEMCOMM>(2033, 100),  // TradingSystemComm
    Rule<R::Text, trade_details::ISSUECODE>(5011),  // IssueCode
};

// ALL_TRADES
const FieldRule kAllTradesRules[] = {
    Rule<R::Text, &CLBaseTrade::SECBOARD>(1),  // SecBoard
    Rule<R::Text, &CLBaseTrade::SECCODE>(2),  // SecCode
    Rule<R::ByServerType, &CLBaseTrade::VALUE>(23),  // Value
    Rule<R::Text, &CLBaseTrade::BUYSELL>(31),  // BuySell
    Rule<R::Scaled, &CLBaseTrade::PRICE>(38),  // Price
    Rule<R::Integer64, &CLBaseTrade::QUANTITY>(39),  // Quantity
    Rule<R::ByServerType, trade_details::ACCRUEDINT>(41),  // AccruedInt
    Rule<R::Divided, trade_details::YIELD>(43, 100),  // Yield
    Rule<R::OneCharacter, &CLBaseTrade::PERIOD>(44),  // Period
    Rule<R::Integer64, &CLBaseTrade::TRADENO>(45),  // TradeNo
    Rule<R::Integer, trade_details::TRADINGSESSION>(1033),  // SessionID
    Rule<R::RowId, &CItem::m_nId>(1042),  // ID
    Rule<R::Time, &CLBaseTrade::TRADETIME>(1504),  // Time
    Rule<R::Text, &CLBaseTrade::SETTLECODE>(1563),  // SettleCode
    Rule<R::OneCharacter, &CLBaseTrade::TRADETYPE>(1564),  // TradeType
    Rule<R::Time, trade_details::SETTLEDATE>(1567),  // SettleDate
    Rule<R::Scaled, trade_details::REPORATE>(1624),  // RepoRate
    Rule<R::Integer, trade_details::REPOTERM>(1629),  // RepoTerm
    Rule<R::Scaled, trade_details::STARTDISCOUNT>(1630),  // StartDiscount
    Rule<R::ByServerType, trade_details::REPOVALUE>(1656),  // RepoValue
    Rule<R::ByServerType, trade_details::REPO2VALUE>(1657),  // Repo2Value
    Rule<R::Integer, &CLBaseTrade::MICROSECONDS>(1783),  // Microseconds
    Rule<R::RowState, &CItem::m_nState>(4100),  // RowState
};

// HISTORY
const FieldRule kHistoryRules[] = {
    Rule<R::RecordDouble, &CLBar::OPEN>(16),  // Open
    Rule<R::RecordDouble, &CLBar::HIGH>(17),  // High
    Rule<R::RecordDouble, &CLBar::LOW>(18),  // Low
    Rule<R::Integer, &CLBar::PERIOD>(44),  // Period
    Rule<R::RecordDouble, &CLBar::VOLUME>(48),  // Volume
    Rule<R::RowId, &CItem::m_nId>(1042),  // ID
    Rule<R::Time, &CLBar::TIME>(1504),  // Time
    Rule<R::RecordDouble, &CLBar::CLOSE>(1699),  // Close
    Rule<R::Integer64, &CLBar::RECID>(1701),  // RecID
    Rule<R::Text, &CLBar::TICKER>(1892),  // Ticker
};

// HISTORY_DAILY
const FieldRule kHistoryDailyRules[] = {
    Rule<R::RecordDouble, &CLBar::OPEN>(16),  // Open
    Rule<R::RecordDouble, &CLBar::HIGH>(17),  // High
    Rule<R::RecordDouble, &CLBar::LOW>(18),  // Low
    Rule<R::RecordDouble, &CLBar::VOLUME>(48),  // Volume
    Rule<R::RowId, &CItem::m_nId>(1042),  // ID
    Rule<R::Time, &CLBar::TIME>(1504),  // Time
    Rule<R::RecordDouble, &CLBar::CLOSE>(1699),  // Close
    Rule<R::Integer64, &CLBar::RECID>(1701),  // RecID
    Rule<R::Text, &CLBar::TICKER>(1892),  // Ticker
};

// FE_HISTORY
const FieldRule kFeHistoryRules[] = {
    Rule<R::RecordDouble, &CLBar::OPEN>(16),  // Open
    Rule<R::RecordDouble, &CLBar::HIGH>(17),  // High
    Rule<R::RecordDouble, &CLBar::LOW>(18),  // Low
    Rule<R::Integer, &CLBar::PERIOD>(44),  // Period
    Rule<R::RecordDouble, &CLBar::VOLUME>(48),  // Volume
    Rule<R::RowId, &CItem::m_nId>(1042),  // ID
    Rule<R::Time, &CLBar::TIME>(1504),  // Time
    Rule<R::RecordDouble, &CLBar::CLOSE>(1699),  // Close
    Rule<R::Integer64, &CLBar::RECID>(1701),  // RecID
    Rule<R::Text, &CLBar::TICKER>(1892),  // Ticker
};

// FE_HISTORY_DAILY
const FieldRule kFeHistoryDailyRules[] = {
    Rule<R::RecordDouble, &CLBar::OPEN>(16),  // Open
    Rule<R::RecordDouble, &CLBar::HIGH>(17),  // High
    Rule<R::RecordDouble, &CLBar::LOW>(18),  // Low
    Rule<R::RecordDouble, &CLBar::VOLUME>(48),  // Volume
    Rule<R::RowId, &CItem::m_nId>(1042),  // ID
    Rule<R::Time, &CLBar::TIME>(1504),  // Time
    Rule<R::RecordDouble, &CLBar::CLOSE>(1699),  // Close
    Rule<R::Integer64, &CLBar::RECID>(1701),  // RecID
    Rule<R::Text, &CLBar::TICKER>(1892),  // Ticker
};

// POSITIONS
const FieldRule kPositionsRules[] = {
    Rule<R::Divided, &CLPositions::VALUE>(23, 100),  // Value
    Rule<R::Text, &CLPositions::BROKERREF>(34),  // BrokerRef
    Rule<R::Text, &CLPositions::FIRMID>(37),  // FirmID
    Rule<R::PositionAmount, &CLPositions::OPENBAL>(51),  // OpenBal
    Rule<R::Text, &CLPositions::CURRCODE>(55),  // CurrCode
    Rule<R::Text, &CLPositions::TAG>(56),  // Tag
    Rule<R::Text, &CLPositions::DESCRIPTION>(57),  // Description
    Rule<R::PositionAmount, &CLPositions::CURRENTPOS>(58),  // CurrentPos
    Rule<R::PositionAmount, &CLPositions::PLANNEDPOS>(59),  // PlannedPos
    Rule<R::PositionAmount, &CLPositions::ORDERBUY>(62),  // OrderBuy
    Rule<R::PositionAmount, &CLPositions::ORDERSELL>(63),  // OrderSell
    Rule<R::PositionAmount, &CLPositions::NETTO>(64),  // Netto
    Rule<R::Text, &CLPositions::TRDACCID>(66),  // Account
    Rule<R::PositionAmount, &CLPositions::OPENBALT0>(101),  // OpenBalT0
    Rule<R::PositionAmount, &CLPositions::CURRENTPOST0>(103),  // CurrentPosT0
    Rule<R::PositionAmount, &CLPositions::LIMIT1T0>(104),  // MinT0
    Rule<R::PositionAmount, &CLPositions::PLANNEDPOST0>(106),  // PlannedPosT0
    Rule<R::PositionAmount, &CLPositions::ORDERBUYT0>(107),  // OrderBuyT0
    Rule<R::PositionAmount, &CLPositions::ORDERSELLT0>(108),  // OrderSellT0
    Rule<R::PositionAmount, &CLPositions::NETTOT0>(109),  // NettoT0
    Rule<R::PositionAmount, &CLPositions::OPENBALT1>(201),  // OpenBalT1
    Rule<R::PositionAmount, &CLPositions::CURRENTPOST1>(203),  // CurrentPosT1
    Rule<R::PositionAmount, &CLPositions::LIMIT1T1>(204),  // MinT1
    Rule<R::PositionAmount, &CLPositions::PLANNEDPOST1>(206),  // PlannedPosT1
    Rule<R::PositionAmount, &CLPositions::ORDERBUYT1>(207),  // OrderBuyT1
    Rule<R::PositionAmount, &CLPositions::ORDERSELLT1>(208),  // OrderSellT1
    Rule<R::PositionAmount, &CLPositions::NETTOT1>(209),  // NettoT1
    Rule<R::Integer, &CLPositions::CLIENTID>(1001),  // ClientID
    Rule<R::PositionAmount, &CLPositions::LIMIT1>(1013),  // Min
    Rule<R::RowId, &CItem::m_nId>(1042),  // ID
    Rule<R::PositionAmount, &CLPositions::PORTFOLIO>(1503),  // Portfolio
    Rule<R::PositionAmount, &CLPositions::FREE>(1515),  // Free
    Rule<R::Integer, &CLPositions::MARGINTRADING>(1517),  // MarginTrading
    Rule<R::Integer, &CLPositions::CATEGORY>(1537),  // Category
    Rule<R::Divided, &CLPositions::MARGINLEVEL>(1555, 1000),  // MarginLevel
    Rule<R::Integer, &CLPositions::USEMARGINLEVEL>(1578),  // UseMarginLevel
    Rule<R::Divided, &CLPositions::MARGINLIMIT>(1579, 1000),  // MarginLimit
    Rule<R::PositionAmount, &CLPositions::FREEFORSHORTING>(1580),  // FreeForShorting
    Rule<R::PositionAmount, &CLPositions::FREEFORMARGIN>(1581),  // FreeForMargin
    Rule<R::PositionAmount, &CLPositions::FREEFORNONMARGIN>(1582),  // FreeForNonMargin
    Rule<R::Divided, &CLPositions::COMMISSION>(1585, 100),  // Commission
    Rule<R::Divided, &CLPositions::PROFIT>(1588, 100),  // Profit
    Rule<R::Text, &CLPositions::BANKACCID>(1598),  // BankAccID
    Rule<R::Divided, &CLPositions::MARGINLEVELPLANNED>(1600, 1000),  // MarginLevelPlanned
    Rule<R::Divided, &CLPositions::MINUS>(1602, 100),  // Minus
    Rule<R::Text, &CLPositions::TARIFFID>(1648),  // TariffID
    Rule<R::Divided, &CLPositions::COMMISSION2>(1650, 100),  // Commission2
    Rule<R::Divided, &CLPositions::PLANNEDCOMMISSION>(1651, 100),  // PlannedCommission
    Rule<R::Divided, &CLPositions::PLANNEDCOMMISSION2>(1652, 100),  // PlannedCommission2
    Rule<R::Divided, &CLPositions::CBPLUSED>(1843, 100),  // CBPLUseed
    Rule<R::Divided, &CLPositions::CBPLPLANNED>(1844, 100),  // CBPLPlanned
    Rule<R::Divided, &CLPositions::VARMARGIN>(1845, 100),  // VarMargin
    Rule<R::Divided, &CLPositions::CURRENTPOS>(1847, 100),  // CBPLimit
    Rule<R::Text, &CLPositions::TAG>(1848),  // AccCode
    Rule<R::Divided, &CLPositions::LIQUIDITY>(1849, 100000),  // LiquidityRate
    Rule<R::Divided, &CLPositions::OPENBAL>(1850, 100),  // PrevLimit
    Rule<R::Divided, &CLPositions::SURPLUS>(1852, 100),  // Surplus
    Rule<R::Divided, &CLPositions::RESERVED>(1853, 100),  // Reserved
    Rule<R::Divided, &CLPositions::GUARANTEE>(1885, 100000),  // GuaranteeFactor
    Rule<R::Divided, &CLPositions::VARMARGINREAL>(1890, 100),  // VarMarginReal
    Rule<R::Divided, &CLPositions::VARMARGINOPT>(1891, 100),  // VarMarginOpt
    Rule<R::Integer, &CLPositions::M1371>(1906),  // M1371
    Rule<R::Divided, &CLPositions::ACTMARGIN>(1907, 100),  // ActMargin
    Rule<R::Divided, &CLPositions::INITIALMARGIN>(1908, 100),  // InitialMargin
    Rule<R::Divided, &CLPositions::MINMARGIN>(1909, 100),  // MinMargin
    Rule<R::Divided, &CLPositions::INITIALMARGINPLANNED>(1910, 100),  // InitialMarginPlanned
    Rule<R::OneCharacter, &CLPositions::PORTFOLIOSTATUS>(1914),  // PortfolioStatus
    Rule<R::Divided, &CLPositions::ACTMARGINT1>(1916, 100),  // ActMarginT1
    Rule<R::Divided, &CLPositions::INITIALMARGINT1>(1917, 100),  // InitialMarginT1
    Rule<R::Divided, &CLPositions::MINMARGINT1>(1918, 100),  // MinMarginT1
    Rule<R::Divided, &CLPositions::INITIALMARGINPLANNEDT1>(1919, 100),  // InitialMarginPlannedT1
    Rule<R::OneCharacter, &CLPositions::PORTFOLIOSTATUST1>(1920),  // PortfolioStatusT1
    Rule<R::Integer, &CLPositions::AUTOUPDATELIMIT>(1926),  // AutoUpdateLimit
    Rule<R::Integer, &CLPositions::NOFUTDISCOUNT>(1931),  // NoFutDiscount
    Rule<R::Integer, &CLPositions::CHECKLIMIT>(1932),  // CheckLimit
};

// RISK_INFO
const FieldRule kRiskInfoRules[] = {
    Rule<R::Text, &CLPositions::BROKERREF>(34),  // BrokerRef
    Rule<R::Text, &CLPositions::FIRMID>(37),  // FirmID
    Rule<R::Text, &CLPositions::CURRCODE>(55),  // CurrCode
    Rule<R::Text, &CLPositions::TAG>(56),  // Tag
    Rule<R::Text, &CLPositions::TRDACCID>(66),  // Account
    Rule<R::Integer, &CLPositions::CLIENTID>(1001),  // ClientID
    Rule<R::RowId, &CItem::m_nId>(1042),  // ID
    Rule<R::PositionAmount, &CLPositions::PORTFOLIO>(1503),  // Portfolio
    Rule<R::Divided, &CLPositions::PROFIT>(1588, 100),  // Profit
    Rule<R::Text, &CLPositions::BANKACCID>(1598),  // BankAccID
    Rule<R::Divided, &CLPositions::USDRATE>(1685, 10000),  // UsdRate
    Rule<R::Divided, &CLPositions::ACTMARGIN>(1907, 100),  // ActMargin
    Rule<R::Divided, &CLPositions::INITIALMARGIN>(1908, 100),  // InitialMargin
    Rule<R::Divided, &CLPositions::MINMARGIN>(1909, 100),  // MinMargin
    Rule<R::Divided, &CLPositions::INITIALMARGINPLANNED>(1910, 100),  // InitialMarginPlanned
    Rule<R::OneCharacter, &CLPositions::PORTFOLIOSTATUS>(1914),  // PortfolioStatus
};

// HOLDING
const FieldRule kHoldingRules[] = {
    Rule<R::Text, &CLHolding::SECCODE>(2),  // SecCode
    Rule<R::Text, &CLHolding::BROKERREF>(34),  // BrokerRef
    Rule<R::Text, &CLHolding::FIRMID>(37),  // FirmID
    Rule<R::Integer64, &CLHolding::OPENBAL>(51),  // OpenBal
    Rule<R::Integer64, &CLHolding::CURRENTPOS>(58),  // CurrentPos
    Rule<R::Text, &CLHolding::TRDACCID>(66),  // Account
    Rule<R::Integer64, &CLHolding::OPENBALT0>(101),  // OpenBalT0
    Rule<R::Integer64, &CLHolding::CURRENTPOST0>(103),  // CurrentPosT0
    Rule<R::Integer64, &CLHolding::MINT0>(104),  // MinT0
    Rule<R::Integer64, &CLHolding::PLANNEDPOSBUYT0>(112),  // PlannedPosBuyT0
    Rule<R::Integer64, &CLHolding::PLANNEDPOSSELLT0>(113),  // PlannedPosSellT0
    Rule<R::Integer64, &CLHolding::OPENBALT1>(201),  // OpenBalT1
    Rule<R::Integer64, &CLHolding::CURRENTPOST1>(203),  // CurrentPosT1
    Rule<R::Integer64, &CLHolding::MINT1>(204),  // MinT1
    Rule<R::Integer64, &CLHolding::PLANNEDPOSBUYT1>(212),  // PlannedPosBuyT1
    Rule<R::Integer64, &CLHolding::PLANNEDPOSSELLT1>(213),  // PlannedPosSellT1
    Rule<R::Integer64, &CLHolding::OPENBALT3>(221),  // OpenBalT3
    Rule<R::Integer64, &CLHolding::CURRENTPOST3>(223),  // CurrentPosT3
    Rule<R::Integer, &CLHolding::CLIENTID>(1001),  // ClientID
    Rule<R::Integer64, &CLHolding::MIN>(1013),  // Min
    Rule<R::Integer64, &CLHolding::PLANNEDPOSBUY>(1020),  // PlannedPosBuy
    Rule<R::Integer64, &CLHolding::PLANNEDPOSSELL>(1021),  // PlannedPosSell
    Rule<R::RowId, &CItem::m_nId>(1042),  // ID
    Rule<R::Text, &CLHolding::DEPOID>(1631),  // DepoID
    Rule<R::Text, &CLHolding::TICKER>(1892),  // Ticker
    Rule<R::Text, &CLHolding::ISSUECODE>(5011),  // IssueCode
};

// ORDERBOOK
const FieldRule kOrderbookRules[] = {
    Rule<R::Text, &CLQuotation::SECBOARD>(1),  // SecBoard
    Rule<R::Text, &CLQuotation::SECCODE>(2),  // SecCode
    Rule<R::Text, &CLQuotation::BUYSELL>(31),  // BuySell
    Rule<R::Scaled, &CLQuotation::PRICE>(38),  // Price
    Rule<R::Integer64, &CLQuotation::QUANTITY>(39),  // Quantity
    Rule<R::RowId, &CItem::m_nId>(1042),  // ID
};

// INDEXES
const FieldRule kIndexesRules[] = {
    Rule<R::Text, &CLIndex::SHORTNAME>(5),  // ShortName
    Rule<R::Integer, &CLIndex::DECIMALS>(13),  // Decimals
    Rule<R::Scaled, &CLIndex::HIGH>(17),  // High
    Rule<R::Scaled, &CLIndex::LOW>(18),  // Low
    Rule<R::Text, &CLIndex::INDEXBOARD>(72),  // IndexBoard
    Rule<R::Text, &CLIndex::INDEXCODE>(73),  // IndexCode
    Rule<R::Text, &CLIndex::NAME>(74),  // Name
    Rule<R::Scaled, &CLIndex::CURRENTVALUE>(75),  // CurrentValue
    Rule<R::Scaled, &CLIndex::LASTVALUE>(76),  // PrevClose
    Rule<R::RowId, &CItem::m_nId>(1042),  // ID
    Rule<R::Time, &CLIndex::TIME>(1504),  // Time
    Rule<R::Scaled, &CLIndex::INDEXCROSSRATE>(1685),  // UsdRate
};

// MESSAGES
const FieldRule kMessagesRules[] = {
    Rule<R::Text, &CLMessage::URGENCY>(68),  // Urgency
    Rule<R::RowId, &CItem::m_nId>(1042),  // ID
    Rule<R::Time, &CLMessage::MSGTIME>(1504),  // Time
    Rule<R::Integer, &CLMessage::MESSAGENO>(1528),  // MessageNo
    Rule<R::Text, &CLMessage::MSGTEXT>(1535),  // Body
    Rule<R::Text, &CLMessage::FROMUSER>(1594),  // From
    Rule<R::Text, &CLMessage::TOUSER>(1595),  // To
};

// NEWS
const FieldRule kNewsRules[] = {
    Rule<R::RowId, &CItem::m_nId>(1042),  // ID
    Rule<R::Text, &CLNews::SOURCE>(1044),  // Source
    Rule<R::Time, &CLNews::TIME>(1504),  // Time
    Rule<R::Integer, &CLNews::NEWSNO>(1533),  // NewsNo
    Rule<R::Text, &CLNews::SUBJECT>(1534),  // Subject
    Rule<R::Text, &CLNews::BODY>(1535),  // Body
    Rule<R::Text, &CLNews::CONTENTTYPE>(1536),  // ContentType
};

// TESYSTIME
const FieldRule kTesystimeRules[] = {
    Rule<R::RowId, &CItem::m_nId>(1042),  // ID
    Rule<R::Time, &CLSysTime::TIME>(1504),  // Time
};

// Each entry joins a table code to its row class check, its source of decimals, its rule list and
// the length of that list. The length is written by hand and must change with the list: too small
// hides the last fields from FindFieldRule, too large lets it read past the array. The class check
// must name a class that has every member the list reads, since those reads rely on it. A null
// decimals callback means a scale of 1, which suits these tables because none of their lists holds
// a Scaled or ByServerType rule.
const TableRules kTables[] = {
    {2, "TRDACC", &row_rules_detail::IsRowOf<CLAccount>, nullptr, kTrdaccRules, 8},
    {13, "MARKETS", &row_rules_detail::IsRowOf<CLMarket>, nullptr, kMarketsRules, 5},
    {14, "BOARDS", &row_rules_detail::IsRowOf<CLBoard>, nullptr, kBoardsRules, 6},
    {3, "SECURITIES", &row_rules_detail::IsRowOf<CLSecurity>, &row_decimals::Security, kSecuritiesRules, 115},
    {45, "CROSSBOARDS", &row_rules_detail::IsRowOf<CLBoard>, nullptr, kCrossboardsRules, 5},
    {46, "CROSSRATES", &row_rules_detail::IsRowOf<CLSecurity>, &row_decimals::Security, kCrossratesRules, 51},
    {117, "LIQUID_SECURITIES", &row_rules_detail::IsRowOf<CLLegalSecurity>, nullptr, kLiquidSecuritiesRules, 10},
    {519, "VOLAT_COEFF", &row_rules_detail::IsRowOf<CLVolatCoeff>, nullptr, kVolatCoeffRules, 8},
    {4, "ORDERS", &row_rules_detail::IsRowOf<CLOrder>, &row_decimals::Order, kOrdersRules, 36},
    {107, "STOPORDERS", &row_rules_detail::IsRowOf<CLStopOrder>, &row_decimals::Order, kStopordersRules, 23},
    {5, "TRADES", &row_rules_detail::IsRowOf<CLTrade>, &row_decimals::TradeSecurity, kTradesRules, 35},
    {6, "ALL_TRADES", &row_rules_detail::IsRowOf<CLBaseTrade>, &row_decimals::TradeSecurity, kAllTradesRules, 23},
    {32, "HISTORY", &row_rules_detail::IsRowOf<CLBar>, nullptr, kHistoryRules, 10},
    {33, "HISTORY_DAILY", &row_rules_detail::IsRowOf<CLBar>, nullptr, kHistoryDailyRules, 9},
    {34, "FE_HISTORY", &row_rules_detail::IsRowOf<CLBar>, nullptr, kFeHistoryRules, 10},
    {35, "FE_HISTORY_DAILY", &row_rules_detail::IsRowOf<CLBar>, nullptr, kFeHistoryDailyRules, 9},
    {10, "POSITIONS", &row_rules_detail::IsRowOf<CLPositions>, nullptr, kPositionsRules, 75},
    {41, "RISK_INFO", &row_rules_detail::IsRowOf<CLPositions>, nullptr, kRiskInfoRules, 16},
    {9, "HOLDING", &row_rules_detail::IsRowOf<CLHolding>, nullptr, kHoldingRules, 26},
    {7, "ORDERBOOK", &row_rules_detail::IsRowOf<CLQuotation>, &row_decimals::Quote, kOrderbookRules, 6},
    {12, "INDEXES", &row_rules_detail::IsRowOf<CLIndex>, &row_decimals::Index, kIndexesRules, 12},
    {11, "MESSAGES", &row_rules_detail::IsRowOf<CLMessage>, nullptr, kMessagesRules, 7},
    {17, "NEWS", &row_rules_detail::IsRowOf<CLNews>, nullptr, kNewsRules, 7},
    {18, "TESYSTIME", &row_rules_detail::IsRowOf<CLSysTime>, nullptr, kTesystimeRules, 2},
};

} // namespace

// Gives a view of the one static array, with no copy, so the span and pointers to its entries stay
// valid for the whole run. FindRowRules walks it from the front and returns the first match, so
// table codes must be unique: a second entry with the same code would never be found. Several
// entries may share a row class, as the four history tables do with CLBar, so a row's class alone
// does not identify its table; the code does.
std::span<const TableRules> GetRowRules()
{
    // The span takes its length from the array type, so a table added to kTables is picked up here
    // without a count to update, unlike the rule lists inside the entries.
    return kTables;
}
