#pragma once
// Rows of the derivatives market's reference and summary tables: contracts,
// virtual futures, volatility coefficients, contract, futures and options
// parameters and the per-instrument common summary.
#include "core/TimeValue.h"
#include "tables/DecodeRules.h"
#include "tables/Item.h"

#include <QString>

// CONTRACTS. Nothing but REVID / REVID2 moves a sequence.
class CLContract : public CItem {
public:
    VL_DECLARE_RUNTIME_CLASS(CLContract)
    static constexpr uint8_t kKind = 200;
    CLContract() : CItem(kKind) {}

    static const DecodeTree& BinaryTree();
    static const DecodeTree& TextTree();

    int32_t m_nReserved = 0;  // filled by no field; copied
    QString CONCODE;
    QString CONNAME;
    QString EXECTYPE;
    QString CURRENCY;
    int32_t EXCHFEE = 0;
    int32_t CLEARFEE = 0;
    int32_t BUYFEE = 0;
    int32_t SELLFEE = 0;
    int32_t EXCHFEESCALP = 0;
    int32_t CLEARFEESCALP = 0;
    QString SECTION;
};

// VIRTUAL_FUTURES.
class CLVirtualFut : public CItem {
public:
    VL_DECLARE_RUNTIME_CLASS(CLVirtualFut)
    static constexpr uint8_t kKind = 207;
    CLVirtualFut() : CItem(kKind) {}

    static const DecodeTree& BinaryTree();
    static const DecodeTree& TextTree() { return BinaryTree(); }

    QString ISIN;
    QString ISINBASE;
    int32_t ISNETPOSITIVE = 0;
    double VOLATILITYRANGE = 0;
    double SQUAREROOTEDTIME = 0;
    double MAXADDRISK = 0;
    double A = 0;
    double B = 0;
    double C = 0;
    double D = 0;
    double E = 0;
    double S = 0;
    TimeValue EXPIRATIONDATE = 0;
    int32_t FUTTYPE = 0;
    int32_t USENULLVOLATILITY = 0;
    double STRIKESTEP = 0;
    int32_t EXPCLEARINGSBF = 0;
    int32_t EXPCLEARINGSCC = 0;
    ChangeMap m_changeMap;
};

// VOLAT_COEFF.
class CLVolatCoeff : public CItem {
public:
    VL_DECLARE_RUNTIME_CLASS(CLVolatCoeff)
    static constexpr uint8_t kKind = 208;
    CLVolatCoeff() : CItem(kKind) {}

    static const DecodeTree& BinaryTree();
    static const DecodeTree& TextTree() { return BinaryTree(); }

    int32_t FUTID = 0;
    double A = 0;
    double B = 0;
    double C = 0;
    double D = 0;
    double E = 0;
    double S = 0;
    ChangeMap m_changeMap;
};

// CONTRACTS_PARAMS.
class CLContractParams : public CItem {
public:
    VL_DECLARE_RUNTIME_CLASS(CLContractParams)
    static constexpr uint8_t kKind = 209;
    CLContractParams() : CItem(kKind) {}

    static const DecodeTree& BinaryTree();
    static const DecodeTree& TextTree() { return BinaryTree(); }

    QString CONCODE;
    QString ICSCODE;
    uint8_t VOLATCURVESNUM = 0;
    uint8_t RISKPOINTSNUM = 0;
    double SUBRISKSTEP = 0;
    uint8_t FUTTYPE = 0;
    int32_t VARMARGINRATE = 0;
    int32_t CURRRATEVOLAT = 0;
    uint8_t ISUSD = 0;
    double USDRATECURVRADIUS = 0;
    double COLLATRATE = 0;
    ChangeMap m_changeMap;
};

// FUTURES_PARAMS.
class CLFutParams : public CItem {
public:
    VL_DECLARE_RUNTIME_CLASS(CLFutParams)
    static constexpr uint8_t kKind = 210;
    CLFutParams() : CItem(kKind) {}

    static const DecodeTree& BinaryTree();
    static const DecodeTree& TextTree() { return BinaryTree(); }

    QString ISIN;
    int32_t ISINID = 0;
    QString CONCODE;
    double LIMIT = 0;
    int32_t SETTLEPRICE = 0;
    uint8_t SPREADASPECT = 0;
    uint8_t SUBRISK = 0;
    double STEPPRICE = 0;
    int64_t BASECOLLAT = 0;
    TimeValue EXPIRATIONDATE = 0;
    uint8_t FLAGS = 0;  // no field of the table fills it
    int32_t SETTLEPRICEREAL = 0;
    double MINSTEP = 0;
    int32_t m_nReserved = 0;  // filled by no field; copied
    ChangeMap m_changeMap;
};

// OPTIONS_PARAMS.
class CLOptParams : public CItem {
public:
    VL_DECLARE_RUNTIME_CLASS(CLOptParams)
    static constexpr uint8_t kKind = 211;
    CLOptParams() : CItem(kKind) {}

    static const DecodeTree& BinaryTree();
    static const DecodeTree& TextTree() { return BinaryTree(); }

    QString ISIN;
    int32_t ISINID = 0;
    QString ISINBASE;
    int32_t STRIKE = 0;
    uint8_t OPTTYPE = 0;
    int32_t SETTLEPRICE = 0;
    int64_t BASECOLLATSELL = 0;
    int64_t BASECOLLATSYNTH = 0;
    int64_t BASECOLLATBUY = 0;
    int32_t m_nReserved = 0;  // filled by no field; copied
    ChangeMap m_changeMap;
};

// COMMON: every numeric store moves the field sequence, changed or not.
class CLCommon : public CItem {
public:
    VL_DECLARE_RUNTIME_CLASS(CLCommon)
    static constexpr uint8_t kKind = 202;
    CLCommon() : CItem(kKind) {}

    static const DecodeTree& BinaryTree();
    static const DecodeTree& TextTree();

    QString SECBOARD;  // no field of the table fills it
    QString SECCODE;
    int32_t BID = 0;
    int32_t BIDDEPTH = 0;
    int32_t OFFER = 0;
    int32_t OFFERDEPTH = 0;
    int32_t HIGH = 0;
    int32_t LOW = 0;
    int32_t LAST = 0;
    int32_t CHANGE = 0;
    int32_t QTY = 0;
    TimeValue TIME = 0;
    int64_t VALTODAY = 0;
    int32_t PREVPRICE = 0;
    int32_t WAPRICE = 0;
    int32_t NUMTRADES = 0;
    int32_t CONTRACTS = 0;
    int32_t OPENPOS = 0;
    TimeValue MODTIME = 0;
    // No field fills these: the link-up copies the DECIMALS and LOTDECIMALS
    // of the security with this code.
    int32_t PriceDecimals = 0;
    int32_t LotDecimals = 0;
};
