/*
 * Binds a replica to a table of a slot, and turns transaction results into texts, message boxes
 * and settings keys. Init reads the slot through the registered slot directory, so
 * SetSlotDirectory must come first. The result functions go through the registered result UI:
 * without one, GetResultText still gives a text, while ShowResultMessage shows nothing.
 */
#include "tables/MteList.h"

#include "core/LogTrace.h"
#include "core/iface/MicexIface.h"
#include "platform/Exceptions.h"

namespace {
// Borrowed pointers, null until set; nothing here deletes them.
ISlotDirectory* g_slots = nullptr;
IResultUi* g_resultUi = nullptr;

// Codes whose text the server gives: extended errors, rejections, plain
// errors and every non-negative result.
bool ServerTextShown(int result)
{
    // So -95, -18, -8 and 0 show the server's text, while -5 or -89 get the program's own.
    return result <= -90 || result == -18 || result == -8 || result >= 0;
}
} // namespace

void SetSlotDirectory(ISlotDirectory* directory) { g_slots = directory; }
ISlotDirectory* GetSlotDirectory() { return g_slots; }
void SetResultUi(IResultUi* ui) { g_resultUi = ui; }
IResultUi* GetResultUi() { return g_resultUi; }

QString IResultUi::Caption(int stringId) const
{
    switch (stringId) {
    case 2249: return QStringLiteral("Error");
    case 2250: return QStringLiteral("Extended Error");
    case 2251: return QStringLiteral("Rejection");
    case 2252: return QStringLiteral("Information");
    default: return QString();
    }
}

CMteList::CMteList()
{
    m_nSessionNo = 0;
    m_nInitValue = -1;
}

int CMteList::Init(int slotIndex, int value, const QString& tableName, const QString& params, int mode)
{
    // A missing slot directory throws the same exception as a bad index, before any member has
    // changed.
    if (!g_slots || slotIndex < 0 || slotIndex >= g_slots->SlotCount())
        throw CInvalidArgException(QStringLiteral("Slot index %1 is outside the slot array").arg(slotIndex));
    const SlotInfo slot = g_slots->GetSlot(slotIndex);

    m_nSessionNo = slot.wireSessionNo;
    m_nInitValue = value;
    m_nIfaceMode = mode;

    const CMicexIface* iface = mode == 2 ? slot.brokerIface : slot.exchangeIface;
    m_strTableName = tableName;
    m_strParams = params;
    const CMicexMessage* table = iface ? iface->FindTable(tableName) : nullptr;
    // Stored even when the table is not found: a failed Init leaves m_pTable null with the new
    // name and parameters, but the table code, flags and message counters as they were.
    m_pIface = iface;
    m_pTable = table;
    if (!table) {
        if (slot.logErrors)
            LogTrace(QStringLiteral("%1: **Error** CMteList::Init: pTable is NULL in %2").arg(slot.slotNumber).arg(tableName));
        return 0;
    }

    m_nTableCode = table->m_nTableCode;
    m_bPositional = table->m_bAttribute1;
    m_bClearAllowed = table->m_bAttribute2;
    m_bAttribute0 = table->m_bAttribute0;
    m_nLastMessageNo = 0;
    m_nMessageValue = 0;

    // The session number and local cache of the tables the session caches go
    // by the table now bound.
    switch (m_nTableCode) {
    case TableCode::TRADES:
        // Replaces the wire session number set above; tables outside these three cases keep that
        // one.
        m_nSessionNo = slot.loginSessionId;
        m_bLocalCache = slot.cacheTrades;
        break;
    case TableCode::ALL_TRADES:
        m_nSessionNo = slot.loginSessionId;
        m_bLocalCache = slot.cacheAllTrades;
        break;
    case TableCode::NEWS:
        m_nSessionNo = slot.loginSessionId;
        m_bLocalCache = slot.cacheNews;
        break;
    default:
        m_bLocalCache = 0;
        break;
    }
    return 1;
}

QString GetResultText(int result, const QString& serverText)
{
    if (ServerTextShown(result))
        return serverText;
    return g_resultUi ? g_resultUi->FormatMteError(result) : FormatMteError(result);
}

void ShowResultMessage(int result, const QString& serverText)
{
    if (!g_resultUi)
        return;
    int caption;
    ResultIcon icon = ResultIcon::Error;
    // The order matters: -95 is also below 0, so the extended range must be tested before the
    // general error case. A result of -8 gets the plain Error caption, though its text comes from
    // the server.
    if (result <= -90)
        caption = 2250;
    else if (result == -18)
        caption = 2251;
    else if (result < 0)
        caption = 2249;
    else {
        caption = 2252;
        icon = ResultIcon::Information;
    }
    g_resultUi->ShowMessageBox(g_resultUi->Caption(caption), icon, GetResultText(result, serverText));
}

QString GetDocumentKey(int slotIndex, const QString& tableName, const QString& suffix, const QString& subKey)
{
    const QString sub = subKey.trimmed();
    // The slot number is padded to two digits: slot 3 with ORDERBOOK, sub key ABC and suffix Cols
    // gives Documents\03\ORDERBOOK\ABC\Cols. A negative slot leaves the number out.
    QString key = slotIndex < 0 ? QStringLiteral("Documents\\%1").arg(tableName)
                                : QStringLiteral("Documents\\%1\\%2").arg(slotIndex, 2, 10, QLatin1Char('0')).arg(tableName);
    // For other tables the sub key is dropped, so their windows share one key per slot, table and
    // suffix.
    if (!sub.isEmpty()
        && (tableName == QLatin1String("ORDERBOOK") || tableName == QLatin1String("ORDERBOOK2")
            || tableName == QLatin1String("CHART") || tableName == QLatin1String("PLOT")))
        key += QLatin1Char('\\') + sub;
    if (!suffix.isEmpty())
        key += QLatin1Char('\\') + suffix;
    return key;
}
