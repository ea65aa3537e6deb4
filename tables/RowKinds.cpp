// The kind table: every row kind of the program, its class, how it is copied,
// whether the field decoder handles it and the TableCodes whose rows it is.
//
// Adding a row class: define it in tables/rows/, put VL_DEFINE_ROW_CLASS(Name)
// in its .cpp and change PENDING to READY on its line below. Nothing else.
#include "tables/RowFactory.h"

// Defined by VL_DEFINE_ROW_CLASS in each row class's .cpp.
const RowClassInfo* RowClass_CLPlayer();
// These functions are declared by hand, so this file needs none of the row classes' headers. Each
// is used below only for its address, so a READY line whose class lacks VL_DEFINE_ROW_CLASS still
// compiles here and fails at link time, naming the function.
const RowClassInfo* RowClass_CLAccount();
const RowClassInfo* RowClass_CLUser();
const RowClassInfo* RowClass_CLSecurity();
const RowClassInfo* RowClass_CLOrder();
const RowClassInfo* RowClass_CLTrade();
const RowClassInfo* RowClass_CLHolding();
const RowClassInfo* RowClass_CLPositions();
const RowClassInfo* RowClass_CLQuotation();
const RowClassInfo* RowClass_CLMessage();
const RowClassInfo* RowClass_CLIndex();
const RowClassInfo* RowClass_CLBoard();
const RowClassInfo* RowClass_CLMarket();
const RowClassInfo* RowClass_CLFirm();
const RowClassInfo* RowClass_CLTradeTime();
const RowClassInfo* RowClass_CLNews();
const RowClassInfo* RowClass_CLSysTime();
const RowClassInfo* RowClass_CLSettleCode();
const RowClassInfo* RowClass_CLBaseTrade();
const RowClassInfo* RowClass_CLClientCode();
const RowClassInfo* RowClass_CLCurrency();
// One class can serve several tables: the rows of codes 32, 33, 34 and 35 are all of kind 21.
const RowClassInfo* RowClass_CLBar();
const RowClassInfo* RowClass_CLReport();
const RowClassInfo* RowClass_CLUsTrade();
// Listed with no table code and not decoded, so no code in the table leads to this class. It is
// reached by its kind, 24.
const RowClassInfo* RowClass_CLInstrumentSettings();
// CMoney and CShares are decoded but carry no table code, so a search of the table by code finds
// neither. Both are marked HeaderCopy, where most kinds are OwnCopy.
const RowClassInfo* RowClass_CMoney();
const RowClassInfo* RowClass_CShares();
const RowClassInfo* RowClass_CLSecSettleCode();
// Kind 28 is not used, so this class, kind 29, sits at index 28 of the table. From here on an
// entry's position is no longer its kind.
const RowClassInfo* RowClass_CLComplexProduct();
const RowClassInfo* RowClass_CAClient();
// Kinds and table codes are separate numberings that overlap: kind 101 is this class and serves
// code 103, while kind 103 is CAPositions and serves codes 102 and 121. Passing one number where
// the other is meant can therefore find a wrong class instead of none.
const RowClassInfo* RowClass_CAConnection();
const RowClassInfo* RowClass_CAPositions();
const RowClassInfo* RowClass_CAFirm();
const RowClassInfo* RowClass_CLLegalSecurity();
const RowClassInfo* RowClass_CLStopOrder();
const RowClassInfo* RowClass_CLIssue();
const RowClassInfo* RowClass_CLDefaultBind();
const RowClassInfo* RowClass_CLKey();
const RowClassInfo* RowClass_CLDecimals();
// Table code 29 belongs here, to kind 113, while kind 29 is CLComplexProduct with code 47.
const RowClassInfo* RowClass_CLDepoAccount();
const RowClassInfo* RowClass_CLNiteSecurity();
const RowClassInfo* RowClass_CLTariffPlan();
const RowClassInfo* RowClass_CLTariff();
const RowClassInfo* RowClass_CLUpdateInfo();
const RowClassInfo* RowClass_CLUpdateData();
const RowClassInfo* RowClass_CLCcpPriceRange();
const RowClassInfo* RowClass_CLAsset();
const RowClassInfo* RowClass_CLContract();
const RowClassInfo* RowClass_CLCommon();
const RowClassInfo* RowClass_CLSession();
const RowClassInfo* RowClass_CLDeliveryReport();
const RowClassInfo* RowClass_CLVirtualFut();
const RowClassInfo* RowClass_CLVolatCoeff();
const RowClassInfo* RowClass_CLContractParams();
const RowClassInfo* RowClass_CLFutParams();
const RowClassInfo* RowClass_CLOptParams();
const RowClassInfo* RowClass_CLErrTransFee();
const RowClassInfo* RowClass_CLErrTransDetail();
const RowClassInfo* RowClass_CLClrPositions();
const RowClassInfo* RowClass_CLRiskRates();
const RowClassInfo* RowClass_CLTransfer();
// As with CLInstrumentSettings, its entry is not decoded and names no table code.
const RowClassInfo* RowClass_CLPledge();
const RowClassInfo* RowClass_CLIndRiskRates();
const RowClassInfo* RowClass_CLRating();
const RowClassInfo* RowClass_CLEvent();

namespace {

// A pending line takes no address, so the class needs no definition yet. CLPlayer has two lines:
// kind 0 is pending and kind 220 is ready, so its function must exist all the same.
#define VL_ROW_INFO_PENDING(C) nullptr
// The entry keeps the address and does not call the function, so building this table does not
// depend on the row classes' files having been initialised first.
#define VL_ROW_INFO_READY(C) &RowClass_##C
// The state word is pasted onto VL_ROW_INFO_ to choose one of the two macros above, so any word
// but PENDING or READY fails to compile. The CLOrder line, for example, becomes RowKindEntry{4,
// "CLOrder", RowCopy::OwnCopy, true, &RowClass_CLOrder, {4, 20, 23}}. Whatever follows the state
// becomes the list of table codes, and with nothing there the list is empty.
#define VL_ROW_KIND(kind, C, copy, decoded, state, ...) \
    RowKindEntry{kind, #C, RowCopy::copy, decoded, VL_ROW_INFO_##state(C), {__VA_ARGS__}}

// The kinds are unique and rise from line to line, with gaps, and no table code appears on two
// lines, so a code leads to at most one kind. Keep both true when adding a line. A class name may
// repeat, as CLPlayer does under kinds 0 and 220, so the name alone does not identify an entry.
const RowKindEntry kKinds[] = {
    VL_ROW_KIND(0, CLPlayer, HeaderCopy, false, PENDING),
    VL_ROW_KIND(1, CLAccount, OwnCopy, true, READY, 2),
    VL_ROW_KIND(2, CLUser, OwnCopy, true, READY, 1),
    VL_ROW_KIND(3, CLSecurity, OwnCopy, true, READY, 3, 46),
    VL_ROW_KIND(4, CLOrder, OwnCopy, true, READY, 4, 20, 23),
    VL_ROW_KIND(5, CLTrade, OwnCopy, true, READY, 5),
    VL_ROW_KIND(6, CLHolding, OwnCopy, true, READY, 9, 701),
    VL_ROW_KIND(7, CLPositions, OwnCopy, true, READY, 10, 41, 702),
    VL_ROW_KIND(8, CLQuotation, OwnCopy, true, READY, 7),
    VL_ROW_KIND(9, CLMessage, OwnCopy, true, READY, 11),
    VL_ROW_KIND(10, CLIndex, OwnCopy, true, READY, 12),
    VL_ROW_KIND(11, CLBoard, OwnCopy, true, READY, 14, 45),
    VL_ROW_KIND(12, CLMarket, OwnCopy, true, READY, 13),
    VL_ROW_KIND(13, CLFirm, OwnCopy, true, READY, 15),
    VL_ROW_KIND(14, CLTradeTime, OwnCopy, true, READY, 16),
    VL_ROW_KIND(15, CLNews, OwnCopy, true, READY, 17),
    VL_ROW_KIND(16, CLSysTime, OwnCopy, true, READY, 18),
    VL_ROW_KIND(17, CLSettleCode, OwnCopy, true, READY, 19),
    VL_ROW_KIND(18, CLBaseTrade, OwnCopy, true, READY, 6),
    VL_ROW_KIND(19, CLClientCode, OwnCopy, true, READY, 30),
    VL_ROW_KIND(20, CLCurrency, OwnCopy, true, READY, 31),
    VL_ROW_KIND(21, CLBar, OwnCopy, true, READY, 32, 33, 34, 35),
    VL_ROW_KIND(22, CLReport, OwnCopy, true, READY, 27),
    VL_ROW_KIND(23, CLUsTrade, OwnCopy, true, READY, 36),
    VL_ROW_KIND(24, CLInstrumentSettings, OwnCopy, false, READY),
    VL_ROW_KIND(25, CMoney, HeaderCopy, true, READY),
    VL_ROW_KIND(26, CShares, HeaderCopy, true, READY),
    VL_ROW_KIND(27, CLSecSettleCode, HeaderCopy, true, READY, 28),
    VL_ROW_KIND(29, CLComplexProduct, OwnCopy, true, READY, 47),
    VL_ROW_KIND(100, CAClient, OwnCopy, true, READY, 101),
    VL_ROW_KIND(101, CAConnection, OwnCopy, true, READY, 103),
    VL_ROW_KIND(103, CAPositions, OwnCopy, true, READY, 102, 121),
    VL_ROW_KIND(105, CAFirm, OwnCopy, true, READY, 105),
    VL_ROW_KIND(106, CLLegalSecurity, OwnCopy, true, READY, 106, 117),
    VL_ROW_KIND(107, CLStopOrder, OwnCopy, true, READY, 107),
    VL_ROW_KIND(108, CLIssue, OwnCopy, true, READY, 109),
    VL_ROW_KIND(109, CLDefaultBind, OwnCopy, true, READY, 110),
    VL_ROW_KIND(111, CLKey, OwnCopy, true, READY, 112),
    VL_ROW_KIND(112, CLDecimals, OwnCopy, true, READY),
    VL_ROW_KIND(113, CLDepoAccount, OwnCopy, true, READY, 29),
    VL_ROW_KIND(114, CLNiteSecurity, OwnCopy, true, READY, 113),
    VL_ROW_KIND(115, CLTariffPlan, OwnCopy, true, READY, 115),
    VL_ROW_KIND(116, CLTariff, OwnCopy, true, READY, 114),
    VL_ROW_KIND(118, CLUpdateInfo, OwnCopy, true, READY, 720),
    VL_ROW_KIND(119, CLUpdateData, OwnCopy, true, READY, 721),
    VL_ROW_KIND(120, CLCcpPriceRange, OwnCopy, true, READY, 38),
    VL_ROW_KIND(121, CLAsset, OwnCopy, true, READY, 42),
    VL_ROW_KIND(200, CLContract, OwnCopy, true, READY, 501),
    VL_ROW_KIND(202, CLCommon, OwnCopy, true, READY, 503),
    VL_ROW_KIND(205, CLSession, OwnCopy, true, READY, 506),
    VL_ROW_KIND(206, CLDeliveryReport, OwnCopy, true, READY, 510),
    VL_ROW_KIND(207, CLVirtualFut, OwnCopy, true, READY, 520),
    VL_ROW_KIND(208, CLVolatCoeff, OwnCopy, true, READY, 519),
    VL_ROW_KIND(209, CLContractParams, OwnCopy, true, READY, 524),
    VL_ROW_KIND(210, CLFutParams, OwnCopy, true, READY, 522),
    VL_ROW_KIND(211, CLOptParams, OwnCopy, true, READY, 523),
    VL_ROW_KIND(213, CLErrTransFee, HeaderCopy, true, READY, 525),
    VL_ROW_KIND(214, CLErrTransDetail, HeaderCopy, true, READY, 526),
    VL_ROW_KIND(215, CLClrPositions, OwnCopy, true, READY, 703),
    VL_ROW_KIND(216, CLRiskRates, OwnCopy, true, READY, 704),
    VL_ROW_KIND(217, CLTransfer, OwnCopy, true, READY, 705),
    VL_ROW_KIND(218, CLPledge, OwnCopy, false, READY),
    VL_ROW_KIND(219, CLIndRiskRates, OwnCopy, true, READY, 707),
    VL_ROW_KIND(220, CLPlayer, OwnCopy, true, READY, 601),
    VL_ROW_KIND(221, CLRating, OwnCopy, true, READY, 602),
    VL_ROW_KIND(240, CLEvent, OwnCopy, true, READY, 108),
};

#undef VL_ROW_KIND
#undef VL_ROW_INFO_READY
#undef VL_ROW_INFO_PENDING

} // namespace

// Gives a view of the table, not a copy. The array is constant and has static storage, so the span
// and pointers to its entries stay valid after the call and can be read from several threads
// without a lock.
std::span<const RowKindEntry> RowFactory::Kinds()
{
    return kKinds;
}
