#pragma once
// The broker server's clients (SVR_CLIENTS): a client's money position (the
// position row it derives from), login and access settings, rights and
// limits, and the links to the client's holding and depository-account rows.
// Decoded as binary values whatever the replica's interface mode.
#include "core/DataArray.h"
#include "tables/DecodeRules.h"
#include "tables/Item.h"
#include "tables/rows/Positions.h"

#include <QHash>
#include <QString>

#include <array>
#include <cstdint>

class CLHolding;
class CLDepoAccount;

class CAClient : public CLPositions {
public:
    VL_DECLARE_RUNTIME_CLASS(CAClient)
    static constexpr uint8_t kKind = 100;
    CAClient() : CLPositions(kKind) {}
    // Copies what the assignment copies; the links, the two uncopied values
    // and the change map start empty.
    CAClient(const CAClient& other) : CLPositions(kKind) { *this = other; }
    CAClient& operator=(const CAClient& other);

    static const DecodeTree& BinaryTree();
    static const DecodeTree& TextTree() { return BinaryTree(); }

    // The fields a fresh client's change map lists, each with sequence 0, in
    // the order a new client lists them. They are kept once for all rows,
    // not in every row: m_changeMap holds only the changes really stamped.
    static constexpr size_t kDefaultChangeCount = 51;
    static const std::array<int32_t, kDefaultChangeCount>& DefaultChangeCodes();
    // The change map as a viewer sees it: the defaults at 0, overlaid with
    // the stamped changes.
    QHash<int, int64_t> ChangeEntries() const;
    // The field sequence of the field's last recorded change (0 for none).
    int64_t ChangeSeq(int fieldCode) const { return m_changeMap.Get(fieldCode); }

    QString m_strClientText1;  // no field sets it; copied
    int64_t m_nClientValue1 = 0;
    int64_t m_nClientValue2 = 0;
    // The holdings list's row and field sequences when one of this client's
    // holdings was last processed by that list.
    int64_t m_nHoldingsRowSeq = 0;
    int64_t m_nHoldingsFieldSeq = 0;
    int64_t m_nClientValue5 = 0;
    int64_t m_nClientValue6 = 0;
    int64_t m_nClientUncopied1 = 0;  // not copied
    int64_t m_nClientUncopied2 = 0;
    // Links to rows of other replicas, never owned: holdings by SECCODE,
    // depository accounts by "%010d %s" of CLIENTID and DEPOID.
    QHash<QString, CLHolding*> m_holdings;
    QHash<QString, CLDepoAccount*> m_depoAccounts;
    int64_t m_nClientValue7 = 0;  // nothing sets these two; a copy has 0
    int64_t m_nClientValue8 = 0;
    int32_t FIRMID = 0;  // the firm as a number; the inherited text stays empty
    QString m_strClientText2;  // no field sets it; copied
    QString LOGIN;
    QString FULLNAME;
    QString DESCRIPTION;  // receives the field; the inherited text stays empty
    QString PASSWORD;
    QString BROKERLIST;
    QString BROKERID;
    QString BROKERIDB;
    QString BROKERIDS;
    QString IPADDRESS;
    int32_t NEEDNEWPASSWORD = 0;
    int32_t ENABLESUBREF = 0;
    int32_t GATEWAY = 0;
    int32_t DIRECTACCESS = 0;
    int32_t API = 0;
    int32_t ENABLEMOVEORDERS = 0;
    int32_t REMOTEADMIN = 0;
    int32_t FIRMADMIN = 0;
    int32_t CASHADMIN = 0;
    int32_t STOCKADMIN = 0;
    int32_t STOCKLISTADMIN = 0;
    int32_t KEYADMIN = 0;
    int32_t NITEADMIN = 0;
    int32_t NITETRADING = 0;
    int32_t MARKETMAKER = 0;
    int32_t CLIENTLOG = 0;
    int32_t DISABLETRADING = 0;
    int32_t DISABLESUBTRADING = 0;
    int32_t DISABLEBUY = 0;
    int32_t DISABLESELL = 0;
    int32_t DISABLECROSSORDERS = 0;
    int32_t DISABLED = 0;
    int32_t VIEWONLY = 0;
    int32_t MULTIPLE = 0;
    int32_t MAXSTDCONNECTIONS = 1;
    int32_t MAXFASTCONNECTIONS = 1;
    int32_t ENABLERECOUNT = 0;
    int32_t COMPRESSINPUT = 0;
    int32_t COMPRESSOUTPUT = 0;
    int32_t ENCRYPTINPUT = 0;
    int32_t ENCRYPTOUTPUT = 0;
    QString ENCRYPTIONKEY;
    QString m_strClientText3;  // no field sets it; copied
    QString PUBLICKEY;
    int32_t KEYLENGTH = 0;
    QString CERTIFICATENAME;
    int32_t SIGNORDERS = 0;
    QString RIGHTS;
    int32_t HPRICELIMIT = 100;
    int32_t LPRICELIMIT = 50;
    int32_t DELAY = 0;
    int32_t COMMISSIONPERCENT = 0;
    QString SUBSCRIPTIONID;
    int64_t LASTTRADENO = 0;
    int64_t LASTORDERNO = 0;
    QString LASTBUYSELL;
    CDataArray m_data;  // copied by the assignment
    int32_t m_nClientValue9 = 0;
    int64_t m_nClientValue10 = 0;
    // The client's own change map; the one inherited from the position row
    // stays empty for clients.
    ChangeMap m_changeMap;
};

// The client record the automation objects embed and fill by copy.
class CAdmClient : public CAClient {
public:
    VL_DECLARE_RUNTIME_CLASS(CAdmClient)
};
