#pragma once
// Rows of the participant reference tables: trade accounts, users, firms (as
// the exchange and as the broker server send them), client codes and the
// broker server's default binds of a broker id to a trade account.
#include "tables/DecodeRules.h"
#include "tables/Item.h"

#include <QString>

// TRDACC.
class CLAccount : public CItem {
public:
    VL_DECLARE_RUNTIME_CLASS(CLAccount)
    static constexpr uint8_t kKind = 1;
    CLAccount() : CItem(kKind) {}

    static const DecodeTree& BinaryTree();
    static const DecodeTree& TextTree() { return BinaryTree(); }

    QString FIRMID;
    QString TRDACCID;
    QString MAINTRDACCID;
    QString TYPE;  // also sent as ACCTYPE or TRDACCTYPE
    QString NAME;  // also sent as DESCRIPTION
    QString BANKACCOUNT;
    QString DEPOACCOUNT;
    QString BANKCODE;
    QString DEPOCODE;
};

// USERS.
class CLUser : public CItem {
public:
    VL_DECLARE_RUNTIME_CLASS(CLUser)
    static constexpr uint8_t kKind = 2;
    CLUser() : CItem(kKind) {}

    static const DecodeTree& BinaryTree();
    static const DecodeTree& TextTree() { return BinaryTree(); }

    QString USERID;
    QString USERNAME;
    QString FIRMID;
    QString STATUS;
};

// FIRMS: firms as the exchange sends them.
class CLFirm : public CItem {
public:
    VL_DECLARE_RUNTIME_CLASS(CLFirm)
    static constexpr uint8_t kKind = 13;
    CLFirm() : CItem(kKind) {}

    static const DecodeTree& BinaryTree();
    static const DecodeTree& TextTree() { return BinaryTree(); }

    QString FIRMID;
    QString FIRMNAME;
    QString STATUS;
    QString EXCHANGE;
    QString CLIENTCODE;

protected:
    explicit CLFirm(uint8_t kind) : CItem(kind) {}
};

// SVR_FIRMS: firms as the broker server sends them. The firm number goes into
// the numeric FIRMID; the inherited text FIRMID and CLIENTCODE stay empty.
class CAFirm : public CLFirm {
public:
    VL_DECLARE_RUNTIME_CLASS(CAFirm)
    static constexpr uint8_t kKind = 105;
    CAFirm() : CLFirm(kKind) {}

    static const DecodeTree& BinaryTree();
    static const DecodeTree& TextTree() { return BinaryTree(); }

    int32_t FIRMID = 0;
    ChangeMap m_changeMap;
};

// CLIENTCODES.
class CLClientCode : public CItem {
public:
    VL_DECLARE_RUNTIME_CLASS(CLClientCode)
    static constexpr uint8_t kKind = 19;
    CLClientCode() : CItem(kKind) {}

    static const DecodeTree& BinaryTree();
    // Text mode skips REVID and REVID2.
    static const DecodeTree& TextTree();

    QString CLIENTCODE;
    QString FIRMID;
    QString DETAILS;
    QString CLIENTTYPE;
    QString SUBDETAILS;
    QString QINVESTOR;
    QString STATUS;
};

// DEFAULT_BINDS.
class CLDefaultBind : public CItem {
public:
    VL_DECLARE_RUNTIME_CLASS(CLDefaultBind)
    static constexpr uint8_t kKind = 109;
    CLDefaultBind() : CItem(kKind) {}

    static const DecodeTree& BinaryTree();
    static const DecodeTree& TextTree() { return BinaryTree(); }

    QString BROKERID;
    QString ACCOUNT;
    QString STATUS;
    QString DESCRIPTION;
    ChangeMap m_changeMap;
};
