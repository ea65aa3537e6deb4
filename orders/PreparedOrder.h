#pragma once
// Prepared orders: orders, stop orders and address orders kept ready in a
// slot to be sent later in one batch, or orders picked for a bulk
// withdrawal. Each is an order record with a short name, a status letter and
// the reply of its last send. LSTCOL describes the columns the prepared-order
// list shows and the prepared-order files hold, in their fixed order.
#include "core/TimeValue.h"
#include "tables/rows/Order.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

class CRequestSocket;

class CPreparedOrder : public CLOrder {
public:
    VL_DECLARE_RUNTIME_CLASS(CPreparedOrder)
    CPreparedOrder() = default;
    // Every order field of the source; the prepared members start empty.
    explicit CPreparedOrder(const CLOrder& order) : CLOrder(order) {}

    QString ShortName;   // the security's display name when the item was made
    QString Status;      // "O" ready, "M" sent, "E" failed
    QString Result;      // the reply of the last send
    int32_t Processed = 0;  // the withdrawal list tried it (it is not sent again)
    int32_t Failed = 0;     // and that failed
};

// The columns, in table order.
enum PreparedColumn : int {
    kColType,
    kColAccount,
    kColBuySell,
    kColMktLimit,
    kColSplitFlag,
    kColImmCancel,
    kColSecBoard,
    kColSecCode,
    kColShortName,
    kColPrice,
    kColQuantity,
    kColBrokerRef,
    kColMatchRef,
    kColExtRef,
    kColCpFirmId,
    kColSettleCode,
    kColOrderEndTime,
    kColAlertPrice,
    kColStopType,
    kColEndTime,
    kColStatus,
    kColResult,
    kPreparedColumnCount
};

struct LSTCOL {
    const char* name;   // the column name of files and the header
    int stringId;       // heading and tooltip, separated by a line feed
    int align;          // 0 left, 1 right
    int width;          // pixels
    int position;       // display position, -1 natural
};

// The built-in table: 22 rows in column order.
const LSTCOL* DefaultPreparedColumns();
// The table every prepared-order window of the process shares: its widths
// and positions follow the last window that stored them.
LSTCOL* PreparedColumns();
// The column of that name (exactly, case-sensitively), or -1.
int FindPreparedColumn(const QString& name);
// A column's heading and tooltip.
QString PreparedColumnHeading(int column);
QString PreparedColumnTooltip(int column);

// How a column's value is written.
enum class PreparedTextUse {
    File,  // prices with the item's decimals and no grouping, 0 written; texts as they are
    List,  // grouped when DigitGrouping is on; prices and amounts empty when not above 0
};
QString PreparedColumnText(const CPreparedOrder& item, int column, PreparedTextUse use);

// Text colour of a row by status, as 0x00BBGGRR: black "O", grey "M", red
// "E"; none (the list's own) for anything else.
std::optional<uint32_t> PreparedRowTextColor(const QString& status);

// Day.month.year with an optional blank and hours[:minutes[:seconds]], in
// local time; a part left out is 0. Two-digit years up to 37 are 20xx, 70 to
// 99 19xx; other years outside 1970 to 2037 (and a text without two dots)
// give 0, no time, as does a local time before 1970 UTC. An impossible date
// or time throws CInvalidArgException; a day beyond the month's end rolls
// into the next month.
TimeValue ParseOrderTime(const QString& text);

// A decimal text (either "." or "," as its point) scaled by 10^decimals and
// rounded half away from zero; nullopt when it is no 32-bit value. Reading
// stops at the first character that is no part of the number; no number is 0.
std::optional<int32_t> ParsePreparedPrice(const QString& text, int decimals);

// An integer as typed: leading blanks, a sign, digits up to the first
// other character (0 without any), held at the 64-bit limits.
int64_t ParsePreparedQuantity(const QString& text);

// The slot's prepared orders, in list order.
std::vector<CPreparedOrder*> PreparedOrdersOf(CRequestSocket& session);
