#pragma once
// Rows of the instrument reference tables other than the securities
// themselves: complex-product types, the broker server's admitted (legal) and
// liquid securities, issues, securities of the night session, central
// counterparty price ranges and assets.
#include "core/TimeValue.h"
#include "tables/DecodeRules.h"
#include "tables/FixedPoint.h"
#include "tables/Item.h"

#include <QHash>
#include <QString>

class CLSecurity;

// COMPLEXPRODUCTTYPES.
class CLComplexProduct : public CItem {
public:
    VL_DECLARE_RUNTIME_CLASS(CLComplexProduct)
    static constexpr uint8_t kKind = 29;
    CLComplexProduct() : CItem(kKind) {}

    static const DecodeTree& BinaryTree();
    // The exchange sends no TYPE: it is the type letter of ID.
    static const DecodeTree& TextTree();

    // "0"..."9", "A", "B", "E", "F", "G", "H", "C", "D" for 0...17, "C" for
    // 800, "D" for -1, "Z" for -999, "?" for anything else.
    static QString TypeLetter(int32_t id);

    int32_t ID = 0;
    QString TYPE;
    QString DESCRIPTION;
    ChangeMap m_changeMap;
};

// LEGAL_SECURITIES and LIQUID_SECURITIES.
class CLLegalSecurity : public CItem {
public:
    VL_DECLARE_RUNTIME_CLASS(CLLegalSecurity)
    static constexpr uint8_t kKind = 106;
    // The change map starts with the fields the views mark, each at sequence 0.
    CLLegalSecurity();

    static const DecodeTree& BinaryTree();
    static const DecodeTree& TextTree() { return BinaryTree(); }

    // The linked securities row's SHORTNAME / SECNAME when linked, else the
    // row's own.
    QString GetShortNameText() const;
    QString GetNameText() const;

    QString SECBOARD;
    QString SECCODE;
    QString SECNAME;
    QString SHORTNAME;
    QString MARKETCODE;
    QString STATUS;
    int32_t DISABLESHORTING = 0;
    int32_t SHORTINGLIMIT = 0;
    QString DESCRIPTION;
    int32_t CATEGORY = 0;
    int32_t GROUP = 0;
    int32_t D_LONG_MICEX = 10000;
    int32_t D_SHORT_MICEX = 10000;
    int32_t D_LONG_BROKER = 10000;
    int32_t D_SHORT_BROKER = 10000;
    QString D_TYPE;
    int32_t D0_LONG = 10000;
    int32_t D0_SHORT = 10000;
    int32_t DX_LONG = 10000;
    int32_t DX_SHORT = 10000;
    // Filled by no field; kept with their defaults and copied.
    double m_dReserved[6] = {100.0, 100.0, 100.0, 100.0, 100.0, 100.0};
    FixedPoint DISCOUNTL0 = FixedPoint::Make(100000, 3);
    FixedPoint DISCOUNTH0 = FixedPoint::Make(100000, 3);
    int32_t TURBOTRADE = 0;
    TimeValue CHANGETIME = 0;
    double m_dReserved2 = 1.0;
    ChangeMap m_changeMap;
    // The SECURITIES (or else CROSSRATES) row of the same board and code, set
    // by the table model's linking; not owned.
    CLSecurity* LinkedSecurity = nullptr;
    // Filled by no field; a copy starts it empty.
    struct TextMap {
        TextMap() = default;
        TextMap(const TextMap&) {}
        TextMap& operator=(const TextMap&) { return *this; }
        QHash<QString, QString> map;
    } m_texts;
};

// ISSUES.
class CLIssue : public CItem {
public:
    VL_DECLARE_RUNTIME_CLASS(CLIssue)
    static constexpr uint8_t kKind = 108;
    CLIssue() : CItem(kKind) {}

    static const DecodeTree& BinaryTree();
    static const DecodeTree& TextTree() { return BinaryTree(); }

    QString SHORTNAME;
    QString SECBOARD;
    QString SECCODE;
    QString ISSUECODE;
    QString ISSUENUMBER;
};

// NITE_SECURITIES.
class CLNiteSecurity : public CItem {
public:
    VL_DECLARE_RUNTIME_CLASS(CLNiteSecurity)
    static constexpr uint8_t kKind = 114;
    CLNiteSecurity();

    static const DecodeTree& BinaryTree();
    static const DecodeTree& TextTree() { return BinaryTree(); }

    // The linked securities row's display name (its SHORTNAME, or "[" + its
    // trimmed SECCODE + "]"), else "[" + the row's own SECCODE + "]".
    QString GetSecurityText() const;

    QString NITEBOARD;
    QString SECBOARD;
    QString SECCODE;
    QString STATUS;
    // Set by the table model's linking; not owned.
    CLSecurity* LinkedSecurity = nullptr;
    ChangeMap m_changeMap;
};

// CCP_PRICERANGE (RM_PRICERANGE).
class CLCcpPriceRange : public CItem {
public:
    VL_DECLARE_RUNTIME_CLASS(CLCcpPriceRange)
    static constexpr uint8_t kKind = 120;
    CLCcpPriceRange();

    static const DecodeTree& BinaryTree();
    static const DecodeTree& TextTree();

    QString SECCODE;
    int32_t NUM = 0;             // CCPNUM or NUM
    int64_t LIMITBEGIN = 0;      // or QTYBEGIN
    int64_t LIMITEND = 0;        // or QTYEND
    int32_t DISCOUNT = 0;
    double RTL_RUB = 0;
    double RTH_RUB = 0;
    int64_t LIMITBEGIN_RUB = 0;  // or QTYBEGIN_RUB
    int64_t LIMITEND_RUB = 0;    // or QTYEND_RUB
    int32_t DISCOUNT_L = 0;
    int32_t DISCOUNT_H = 0;
    double SETTLEPRICE = 0;      // RCRUB or SETTLEPRICE
    TimeValue CHANGETIME = 0;
    ChangeMap m_changeMap;
};

// ASSETS.
class CLAsset : public CItem {
public:
    VL_DECLARE_RUNTIME_CLASS(CLAsset)
    static constexpr uint8_t kKind = 121;
    CLAsset() : CItem(kKind) {}

    static const DecodeTree& BinaryTree();
    // Fixed-point values come as integer text with 2 or 3 implied decimals.
    static const DecodeTree& TextTree();

    QString ASSET;
    QString NAME;
    QString SHORTNAME;
    QString LATNAME;
    QString GROUPASSET;
    QString ASSETTYPE;
    QString COLLATERAL;
    QString ISCURR;
    QString FULLCOVEREDFLAG;
    int32_t DECIMALS = 0;
    double RC = 0;
    double RCRUB = 0;
    double RTL_RUB = 0;
    double RTH_RUB = 0;
    double CBRATE = 0;
    FixedPoint LIMIT_END_RUB = FixedPoint::Make(0, 2);
    FixedPoint LRATE = FixedPoint::Make(0, 2);
    FixedPoint CRATE = FixedPoint::Make(0, 2);
    FixedPoint HRATE = FixedPoint::Make(0, 2);
    FixedPoint LPENRATE = FixedPoint::Make(0, 2);
    FixedPoint HPENRATE = FixedPoint::Make(0, 2);
    FixedPoint REPODISCOUNT = FixedPoint::Make(0, 3);
    FixedPoint DISCOUNT_L = FixedPoint::Make(0, 3);
    FixedPoint DISCOUNT_H = FixedPoint::Make(0, 3);
    FixedPoint DISCOUNTL0 = FixedPoint::Make(0, 3);
    FixedPoint DISCOUNTH0 = FixedPoint::Make(0, 3);
    double UNIT = 0;  // or FACEVALUE
    FixedPoint DISCOUNT_SYM = FixedPoint::Make(0, 3);
    ChangeMap m_changeMap;
};

// Row kind 24: no table holds it; it exists for copies of rows of that kind.
class CLInstrumentSettings : public CItem {
public:
    VL_DECLARE_RUNTIME_CLASS(CLInstrumentSettings)
    static constexpr uint8_t kKind = 24;
    CLInstrumentSettings() : CItem(kKind) {}

    // No field fills it.
    static const DecodeTree& BinaryTree();
    static const DecodeTree& TextTree() { return BinaryTree(); }

    int32_t m_nValue1 = 0;
    QString m_strText1;
    QString m_strText2;
    QString m_strText3;
    int32_t m_nValue2 = 0;
};
