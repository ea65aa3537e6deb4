/*
 * Declares two families of functions that the cell rules can point at. The cell functions write a
 * text and return true, even when that text is empty; false means the cell has no text at all. The
 * key functions take the bare row and return a value to compare, without the table's settings or
 * the session. Both cast the row to its concrete type without checking it, so a function may be
 * used only with rows of the kind it was written for.
 */
#pragma once
// The cells and sort keys that no plain format describes: conditions on other
// members, values computed from several members or from the session, and the
// paired put of the option board. Each takes what a table-driven cell takes.
#include "tablemodel/RowRules.h"

namespace rowrules {

// --- Cells --------------------------------------------------------------------------
bool Security_SHORTNAME(const CellContext& c, QString& text);
bool Security_FACEVALUE(const CellContext& c, QString& text);
bool Security_CHANGE(const CellContext& c, QString& text);
bool Security_CHANGEP(const CellContext& c, QString& text);
bool Security_OPTPRICE(const CellContext& c, QString& text);
bool Security_VOLATILITY(const CellContext& c, QString& text);
bool Security_DAYSTOEXEC(const CellContext& c, QString& text);
bool Security_EXPORT(const CellContext& c, QString& text);
bool Trade_SHORTNAME(const CellContext& c, QString& text);
bool Trade_VALUE(const CellContext& c, QString& text);
bool Holding_BUYSAVAIL(const CellContext& c, QString& text);
bool Holding_SELLSAVAIL(const CellContext& c, QString& text);
bool Positions_PLANNEDCOMMISSION(const CellContext& c, QString& text);
bool Positions_PLANNEDCOMMISSION2(const CellContext& c, QString& text);
bool Positions_RCN1(const CellContext& c, QString& text);
bool Positions_RCN2(const CellContext& c, QString& text);
// Returns false and leaves the text alone unless the table's TechDetail setting is on;
// Quote_SECCODE does the same.
bool Quote_SECBOARD(const CellContext& c, QString& text);
bool Quote_SECCODE(const CellContext& c, QString& text);
bool Quote_ID(const CellContext& c, QString& text);
bool Quote_QUANTITY(const CellContext& c, QString& text);
bool Quote_QUANTITYBUY(const CellContext& c, QString& text);
bool Quote_QUANTITYSELL(const CellContext& c, QString& text);
bool Quote_AGGQUANTITY(const CellContext& c, QString& text);
bool Quote_AGGBUYS(const CellContext& c, QString& text);
bool Quote_AGGSELLS(const CellContext& c, QString& text);
bool Index_CHANGE(const CellContext& c, QString& text);
bool Index_CHANGEP(const CellContext& c, QString& text);
bool Board_BOARDNAME(const CellContext& c, QString& text);
bool Market_MARKETNAME(const CellContext& c, QString& text);
bool News_BODY(const CellContext& c, QString& text);
bool AllTrade_SHORTNAME(const CellContext& c, QString& text);
bool AllTrade_VALUE(const CellContext& c, QString& text);
bool Currency_CROSSRATE(const CellContext& c, QString& text);
bool Client_FIRMID(const CellContext& c, QString& text);
bool Client_BROKERREF(const CellContext& c, QString& text);
// Gives the same eight asterisks for every row and never reads the row, so neither the password
// nor its length shows.
bool Client_PASSWORD(const CellContext& c, QString& text);
bool Client_LPRICELIMIT(const CellContext& c, QString& text);
bool Client_HPRICELIMIT(const CellContext& c, QString& text);
bool Client_LASTORDERNO(const CellContext& c, QString& text);
bool Connection_RATIOIN(const CellContext& c, QString& text);
bool Connection_RATIOOUT(const CellContext& c, QString& text);
bool LegalSecurity_SECNAME(const CellContext& c, QString& text);
bool LegalSecurity_SHORTNAME(const CellContext& c, QString& text);
bool NiteSecurity_SHORTNAME(const CellContext& c, QString& text);
bool Common_CHANGE(const CellContext& c, QString& text);
bool DeliveryReport_SHORTNAME(const CellContext& c, QString& text);
bool ClrPositions_NETTO(const CellContext& c, QString& text);
bool IndRiskRates_TRADEDATE(const CellContext& c, QString& text);
bool Event_TIME(const CellContext& c, QString& text);
// The row passed in is the option whose put is looked up through the session; when none is found,
// the Paired cells are empty but still return true.
bool Paired_SHORTNAME(const CellContext& c, QString& text);
bool Paired_BID(const CellContext& c, QString& text);
bool Paired_OFFER(const CellContext& c, QString& text);
bool Paired_LASTDELDATE(const CellContext& c, QString& text);
bool Paired_OPTPRICE(const CellContext& c, QString& text);
bool Paired_DAYSTOEXEC(const CellContext& c, QString& text);
bool Paired_VOLATILITY(const CellContext& c, QString& text);

// --- Decimals of a row: its price and quantity decimals as its kind keeps them
int PriceDecimalsOf(const CItem& row);
// Gives 0 for a row kind it does not list, and for a trade with no linked security.
int QtyDecimalsOf(const CItem& row);

// --- Sort keys ------------------------------------------------------------------------
QString SecurityRowName(const CItem& row);
// Keeps the underscores that the Trade_SHORTNAME cell turns into spaces.
QString TradeRowName(const CItem& row);
QString LegalSecurityName(const CItem& row);
QString LegalSecurityShortName(const CItem& row);
// Computed for every row, also where CATEGORY is below 1 and the matching cell is empty.
int64_t PositionsRcn1(const CItem& row);
int64_t PositionsRcn2(const CItem& row);
// Gives 0 for a level that is not on the buy side, so such levels compare as equal.
int64_t QuoteBuyQuantity(const CItem& row);
int64_t QuoteSellQuantity(const CItem& row);
// Sell value less buy value, in fixed point.
FixedPoint ClrPositionsNetto(const CItem& row);

} // namespace rowrules
