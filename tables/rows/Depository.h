#pragma once
// The broker server's open client connections (SVR_CONNECTIONS) and the
// clients' depository accounts (DEPOACCOUNTS). Decoded as binary values
// whatever the replica's interface mode.
#include "tables/DecodeRules.h"
#include "tables/Item.h"

#include <QString>

#include <cstdint>

// SVR_CONNECTIONS.
class CAConnection : public CItem {
public:
    VL_DECLARE_RUNTIME_CLASS(CAConnection)
    static constexpr uint8_t kKind = 101;
    CAConnection() : CItem(kKind) {}

    static const DecodeTree& BinaryTree();
    static const DecodeTree& TextTree() { return BinaryTree(); }

    int32_t CONNECTIONID = 0;
    int32_t STATE = 0;
    int32_t CLIENTID = 0;
    int32_t TOTALIN = 0;
    int32_t TOTALOUT = 0;
    int32_t REALIN = 0;
    int32_t REALOUT = 0;
    QString IPADDRESS;
    int32_t PORT = 0;
    int32_t REQUESTS = 0;
    QString LOGIN;
    QString CALLER;
    QString TERMINAL;
    QString m_strConnectionText;  // no field sets it; copied
    ChangeMap m_changeMap;
};

// DEPOACCOUNTS.
class CLDepoAccount : public CItem {
public:
    VL_DECLARE_RUNTIME_CLASS(CLDepoAccount)
    static constexpr uint8_t kKind = 113;
    CLDepoAccount() : CItem(kKind) {}

    static const DecodeTree& BinaryTree();
    static const DecodeTree& TextTree() { return BinaryTree(); }

    int32_t CLIENTID = 0;
    QString DEPOID;
    QString TRDACCID;
    QString m_strDepoText;  // no field sets it; copied
};
