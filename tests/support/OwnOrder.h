#pragma once
// The order the trading tests place for the slot's own client: a limit buy
// of one lot, which they then see, change or withdraw.

#include "session/RequestSocket.h"
#include "tables/rows/Order.h"
#include "tables/rows/Security.h"

inline CLOrder OwnOneLotBuy(const CRequestSocket& slot, const CLSecurity& security, int32_t price)
{
    CLOrder order;
    order.ACCOUNT = QStringLiteral("L01-00000F00");
    order.BUYSELL = QStringLiteral("B");
    order.MKTLIMIT = QStringLiteral("L");
    order.SPLITFLAG = QStringLiteral("S");
    order.IMMCANCEL = QStringLiteral(" ");
    order.SECBOARD = security.SECBOARD;
    order.SECCODE = security.SECCODE;
    order.PriceDecimals = security.DECIMALS;
    order.PRICE = price;
    order.QUANTITY = 1;
    order.BROKERREF = slot.m_strBrokerRef.section(u'/', 0, 0);   // the slot's own client
    return order;
}
