#pragma once
// Rows of the broker server's service tables: clients' signing keys, tariff
// plans and tariffs, the players' rating and the players themselves (also the
// record the player registration sends), and two kinds that only copies make.
// Every class decodes the same in both interface modes.
#include "core/TimeValue.h"
#include "tables/DecodeRules.h"
#include "tables/Item.h"

#include <QString>

#include <cstdint>

// KEYS. Keeps a change map that no field writes.
class CLKey : public CItem {
public:
    VL_DECLARE_RUNTIME_CLASS(CLKey)
    static constexpr uint8_t kKind = 111;
    CLKey() : CItem(kKind) {}

    static const DecodeTree& BinaryTree();
    static const DecodeTree& TextTree() { return BinaryTree(); }

    int32_t KEYID = 0;
    int32_t CLIENTID = 0;
    QString BROKERREF;
    QString FULLNAME;
    QString ORGANIZATION;
    QString POSITION;
    QString STATUS;
    TimeValue CREATETIME = 0;
    TimeValue ACTIVATETIME = 0;
    TimeValue EXPIRETIME = 0;
    TimeValue COMPROMISETIME = 0;
    QString CRYPTOSYSTEM;
    int32_t KEYLENGTH = 0;
    QString KEYDATA;
    QString DESCRIPTION;
    ChangeMap m_changeMap;
};

// TARIFF_PLANS.
class CLTariffPlan : public CItem {
public:
    VL_DECLARE_RUNTIME_CLASS(CLTariffPlan)
    static constexpr uint8_t kKind = 115;
    CLTariffPlan() : CItem(kKind) {}

    static const DecodeTree& BinaryTree();
    static const DecodeTree& TextTree() { return BinaryTree(); }

    QString TARIFFID;
    QString NAME;
    QString DESCRIPTION;
};

// TARIFFS.
class CLTariff : public CItem {
public:
    VL_DECLARE_RUNTIME_CLASS(CLTariff)
    static constexpr uint8_t kKind = 116;
    CLTariff() : CItem(kKind) {}

    static const DecodeTree& BinaryTree();
    static const DecodeTree& TextTree() { return BinaryTree(); }

    QString TARIFFID;
    int64_t VALUE = 0;           // hundredths
    int32_t COMMISSIONRATE = 0;  // thousandths
};

// RATING.
class CLRating : public CItem {
public:
    VL_DECLARE_RUNTIME_CLASS(CLRating)
    static constexpr uint8_t kKind = 221;
    CLRating() : CItem(kKind) {}

    static const DecodeTree& BinaryTree();
    static const DecodeTree& TextTree() { return BinaryTree(); }

    int32_t PLAYERID = 0;
    int32_t CLIENTID = 0;
    int32_t CATEGORY = 0;
    QString NICKNAME;
    int64_t PORTFOLIO = 0;  // hundredths
    ChangeMap m_changeMap;
};

// PLAYERS, and the record of a player registration. Its rows have their own
// kind, so that the decoder fills them and a copy carries every member.
class CLPlayer : public CItem {
public:
    VL_DECLARE_RUNTIME_CLASS(CLPlayer)
    static constexpr uint8_t kKind = 220;
    CLPlayer() : CItem(kKind) {}

    static const DecodeTree& BinaryTree();
    static const DecodeTree& TextTree() { return BinaryTree(); }

    int32_t PLAYERID = 0;
    int32_t AuxValue = 0;
    int32_t CATEGORY = 0;
    QString LOGIN;
    QString PASSWORD;
    QString NICKNAME;
    QString FULLNAME;
    QString DOCUMENT;
    QString SERIES;
    QString NUMBER;
    QString EMAIL;
};

// Made only by copying a row of its kind.
class CLDecimals : public CItem {
public:
    VL_DECLARE_RUNTIME_CLASS(CLDecimals)
    static constexpr uint8_t kKind = 112;
    CLDecimals() : CItem(kKind) {}

    static const DecodeTree& BinaryTree();
    static const DecodeTree& TextTree() { return BinaryTree(); }

    QString NAME;
    int32_t DECIMALS = 0;
};

// Made only by copying a row of its kind; never decoded.
class CLPledge : public CItem {
public:
    VL_DECLARE_RUNTIME_CLASS(CLPledge)
    static constexpr uint8_t kKind = 218;
    CLPledge() : CItem(kKind) {}

    static const DecodeTree& BinaryTree();
    static const DecodeTree& TextTree() { return BinaryTree(); }

    QString AuxText1;
    QString AuxText2;
    int64_t AuxValues[7] = {0, 0, 0, 0, 0, 0, 0};
    uint8_t AuxByte = 0;
    ChangeMap m_changeMap;
};
