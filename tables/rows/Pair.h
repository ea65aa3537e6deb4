#pragma once
// The automation server's record of one or two orders to move at once: what
// the MOVE_ORDERS transaction sends. Not a table row.
#include "tables/Item.h"

#include <QString>

#include <cstdint>

class CLPair : public CItem {
public:
    VL_DECLARE_RUNTIME_CLASS(CLPair)
    CLPair() = default;

    int32_t MODE = 0;
    int64_t ORDERNO = 0;   // the first order
    int64_t ORDERNO2 = 0;  // the second order
    double PRICE = 0.0;
    double PRICE2 = 0.0;
    int32_t QUANTITY = 0;
    int32_t QUANTITY2 = 0;
    QString EXTREF;
    QString EXTREF2;
};
