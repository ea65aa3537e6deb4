/*
 * Copies client rows, lists the fields a viewer sees as changed, and maps the server's field codes
 * onto members of the row. Decoding goes through the one table built in BinaryTree, which also
 * serves the text mode because TextTree returns it. Changes stamped on a row collect in
 * m_changeMap, and ChangeEntries lays them over the fixed list from DefaultChangeCodes when a full
 * view is asked for. Assignment moves values between rows but leaves the target's links and change
 * map alone, so a copy carries the client's data without its change history.
 */
#include "tables/rows/Client.h"

#include "core/iface/MicexCodes.h"
#include "tables/RowFactory.h"


// Pairs with the VL_DECLARE_RUNTIME_CLASS line in the class body; the class needs both halves,
// with the name spelled the same in each.
VL_DEFINE_ROW_CLASS(CAClient)

namespace FC = FieldCode;
using R = ParseRule;
using S = StampRule;

// Copies member by member, because a default assignment would also take over the links and the
// change map. Left out on purpose are m_holdings, m_depoAccounts, the two uncopied values,
// m_nClientValue7, m_nClientValue8 and m_changeMap: an existing target keeps its own, while a row
// made by the copy constructor has them at their initial values. A member added to the class must
// be added here by hand, or copies silently miss it. The copy constructor relies on this method
// for everything except the row kind.
CAClient& CAClient::operator=(const CAClient& other)
{
    // Assigning a row to itself changes nothing, and returning here also spares the strings, the
    // data array and the base class from being assigned to themselves.
    if (this == &other)
        return *this;
    m_strClientText1 = other.m_strClientText1;
    m_nClientValue1 = other.m_nClientValue1;
    m_nClientValue2 = other.m_nClientValue2;
    // These two sequences travel with the copy although the m_holdings links do not. A copy can
    // therefore show that holdings were processed up to some sequence while its own holdings table
    // is empty.
    m_nHoldingsRowSeq = other.m_nHoldingsRowSeq;
    m_nHoldingsFieldSeq = other.m_nHoldingsFieldSeq;
    m_nClientValue5 = other.m_nClientValue5;
    m_nClientValue6 = other.m_nClientValue6;
    // Inside this class the name means the numeric member declared by CAClient, which hides the
    // inherited text of the same name. The inherited one is handled by the base assignment at the
    // end.
    FIRMID = other.FIRMID;
    m_strClientText2 = other.m_strClientText2;
    LOGIN = other.LOGIN;
    FULLNAME = other.FULLNAME;
    // Again the client's own member, not the inherited one it hides. Code that reads the row
    // through a CLPositions reference sees the inherited text instead.
    DESCRIPTION = other.DESCRIPTION;
    PASSWORD = other.PASSWORD;
    BROKERLIST = other.BROKERLIST;
    BROKERID = other.BROKERID;
    BROKERIDB = other.BROKERIDB;
    BROKERIDS = other.BROKERIDS;
    IPADDRESS = other.IPADDRESS;
    NEEDNEWPASSWORD = other.NEEDNEWPASSWORD;
    ENABLESUBREF = other.ENABLESUBREF;
    GATEWAY = other.GATEWAY;
    DIRECTACCESS = other.DIRECTACCESS;
    API = other.API;
    ENABLEMOVEORDERS = other.ENABLEMOVEORDERS;
    REMOTEADMIN = other.REMOTEADMIN;
    FIRMADMIN = other.FIRMADMIN;
    CASHADMIN = other.CASHADMIN;
    STOCKADMIN = other.STOCKADMIN;
    STOCKLISTADMIN = other.STOCKLISTADMIN;
    KEYADMIN = other.KEYADMIN;
    NITEADMIN = other.NITEADMIN;
    NITETRADING = other.NITETRADING;
    MARKETMAKER = other.MARKETMAKER;
    CLIENTLOG = other.CLIENTLOG;
    DISABLETRADING = other.DISABLETRADING;
    DISABLESUBTRADING = other.DISABLESUBTRADING;
    DISABLEBUY = other.DISABLEBUY;
    DISABLESELL = other.DISABLESELL;
    DISABLECROSSORDERS = other.DISABLECROSSORDERS;
    DISABLED = other.DISABLED;
    VIEWONLY = other.VIEWONLY;
    MULTIPLE = other.MULTIPLE;
    // Both connection limits start at 1 in a fresh row rather than 0, so a source that never
    // received these fields passes on 1.
    MAXSTDCONNECTIONS = other.MAXSTDCONNECTIONS;
    MAXFASTCONNECTIONS = other.MAXFASTCONNECTIONS;
    ENABLERECOUNT = other.ENABLERECOUNT;
    COMPRESSINPUT = other.COMPRESSINPUT;
    COMPRESSOUTPUT = other.COMPRESSOUTPUT;
    ENCRYPTINPUT = other.ENCRYPTINPUT;
    ENCRYPTOUTPUT = other.ENCRYPTOUTPUT;
    ENCRYPTIONKEY = other.ENCRYPTIONKEY;
    m_strClientText3 = other.m_strClientText3;
    PUBLICKEY = other.PUBLICKEY;
    KEYLENGTH = other.KEYLENGTH;
    // The two price limits have defaults other than zero, 100 here and 50 for the next one. Were
    // they missing from this list, a source with LPRICELIMIT 30 would give a copy-constructed row
    // with 50, which looks like a plausible value and is hard to notice.
    HPRICELIMIT = other.HPRICELIMIT;
    LPRICELIMIT = other.LPRICELIMIT;
    DELAY = other.DELAY;
    COMMISSIONPERCENT = other.COMMISSIONPERCENT;
    SUBSCRIPTIONID = other.SUBSCRIPTIONID;
    LASTTRADENO = other.LASTTRADENO;
    LASTORDERNO = other.LASTORDERNO;
    LASTBUYSELL = other.LASTBUYSELL;
    CERTIFICATENAME = other.CERTIFICATENAME;
    SIGNORDERS = other.SIGNORDERS;
    RIGHTS = other.RIGHTS;
    // The array is copied through CDataArray's own assignment, so that class decides what the two
    // rows share afterwards.
    m_data = other.m_data;
    m_nClientValue9 = other.m_nClientValue9;
    m_nClientValue10 = other.m_nClientValue10;
    // The inherited members and the row header; neither change map.
    CLPositions::operator=(other);
    return *this;
}

// The list stands apart from the decode table: a field can be decoded and stamped without being a
// default, as with LOGIN, VARMARGIN or the T0 amounts. CASH is listed but CBPLIMIT is not,
// although both codes fill CURRENTPOS. Adding a code to the table therefore does not make it
// appear in a fresh client's view; it must be added here as well.
const std::array<int32_t, CAClient::kDefaultChangeCount>& CAClient::DefaultChangeCodes()
{
    // The array size is fixed by kDefaultChangeCount, so list and constant must change together. A
    // 52nd code without raising the constant fails to compile. The opposite slip compiles: with 50
    // codes and a constant of 51, the last element is filled with 0, and ChangeEntries would then
    // report a field with code 0.
    static constexpr std::array<int32_t, kDefaultChangeCount> codes{
        FC::FULLNAME, FC::DESCRIPTION, FC::OPEN, FC::CASH, FC::PLANNEDPOS, FC::ORDERBUY, FC::ORDERSELL,
        FC::NETTO, FC::MINUS, FC::PORTFOLIO, FC::VALUE, FC::COMMISSION, FC::COMMISSION2,
        FC::PLANNEDCOMMISSION, FC::PLANNEDCOMMISSION2, FC::PROFIT, FC::FREE, FC::FREEFORSHORTING,
        FC::FREEFORMARGIN, FC::FREEFORNONMARGIN, FC::MARGIN, FC::CURRENTMARGIN, FC::CURRENTMARGIN2,
        FC::MARGINLEVEL, FC::MARGINLEVELPLANNED, FC::MARGINLIMIT, FC::QCLEVEL, FC::COMMISSIONPERCENT, FC::MIN,
        FC::LPRICELIMIT, FC::HPRICELIMIT, FC::DELAY, FC::LASTTRADENO, FC::LASTORDERNO, FC::LASTBUYSELL,
        FC::SUBSCRIPTIONID, FC::CATEGORY, FC::M1371, FC::ACTMARGIN, FC::INITIALMARGIN, FC::MINMARGIN,
        FC::INITIALMARGINPLANNED, FC::PORTFOLIOSTATUS, FC::ACTMARGINT1, FC::INITIALMARGINT1, FC::MINMARGINT1,
        FC::INITIALMARGINPLANNEDT1, FC::PORTFOLIOSTATUST1, FC::CERTIFICATENAME, FC::SIGNORDERS, FC::RIGHTS,
    };
    // The array has static storage, so the reference stays valid for the whole run and callers may
    // keep it.
    return codes;
}

// Builds a new table on each call, so the result is a snapshot: a change stamped afterwards does
// not show in it. QHash keeps no order, so a caller that needs the order of the default list must
// walk DefaultChangeCodes itself. To ask about a single field, ChangeSeq is cheaper, and it also
// gives 0 for a default that was never stamped.
QHash<int, int64_t> CAClient::ChangeEntries() const
{
    QHash<int, int64_t> entries;
    // Room for the largest possible result, reached when no stamped field is also a default.
    // Overlaps only leave some of it unused, and the table need not grow while it is filled.
    entries.reserve(qsizetype(kDefaultChangeCount) + m_changeMap.Count());
    // The defaults must go in first. QHash::insert replaces the value of an existing key, so
    // running this loop after the next one would reset stamped defaults to 0.
    for (int32_t code : DefaultChangeCodes())
        entries.insert(code, 0);
    // With FULLNAME stamped at 7 and LOGIN at 9, FULLNAME's 0 becomes 7 and LOGIN is added as a
    // new key. The result has 52 entries: 51 defaults, one of them now 7, and LOGIN with 9.
    for (auto it = m_changeMap.Entries().cbegin(); it != m_changeMap.Entries().cend(); ++it)
        entries.insert(it.key(), it.value());
    // The table belongs to the caller; changing it has no effect on the row's own change map.
    return entries;
}

// Ties each field code to a parse rule, a target member and a stamp rule. Settings and identity
// fields mostly use the Row stamp, while figures that move during trading, such as positions,
// margins and last trade numbers, use Field. There are exceptions both ways: OPEN and MIN are
// amounts with a Row stamp, and CERTIFICATENAME, RIGHTS and SIGNORDERS are settings with a Field
// stamp. Check the entry itself before relying on how a field is stamped.
const DecodeTree& CAClient::BinaryTree()
{
    // Code and member names do not always match: OPEN fills OPENBAL, MIN fills LIMIT1 and CASH
    // fills CURRENTPOS, with the T0 and T1 variants following the same pattern. CBPLIMIT also
    // writes CURRENTPOS, so that member holds whichever of the two was decoded last, yet the codes
    // stay distinct. TNMONEY has no member of its own here; its nested content is handed to
    // ReadMoney. The flags differ by entry too: many access settings carry kDecodeMarkOnChange,
    // and the row state carries kDecodeMarkOnDelete.
    static const DecodeTree tree{
        DecodeField<R::Int32, &CAClient::CLIENTID>(FC::CLIENTID, S::Row),
        DecodeField<R::Text, &CAClient::TRDACCID>(FC::TRDACCID, S::Row, kDecodeMarkOnChange),
        DecodeField<R::Text, &CAClient::TARIFFID>(FC::TARIFFID, S::Row),
        DecodeField<R::Text, &CAClient::BASECURRCODE>(FC::BASECURRCODE, S::Row),
        DecodeField<R::Text, &CAClient::BROKERREF>(FC::BROKERREF, S::Row, kDecodeMarkOnChange),
        DecodeField<R::Text, &CAClient::PARENT>(FC::PARENT, S::Row, kDecodeMarkOnChange),
        DecodeField<R::Int32, &CAClient::FIRMID>(FC::FIRMID, S::Row, kDecodeMarkOnChange),
        DecodeField<R::Text, &CAClient::LOGIN>(FC::LOGIN, S::Row, kDecodeMarkOnChange),
        DecodeField<R::Text, &CAClient::PASSWORD>(FC::PASSWORD, S::Row, kDecodeMarkOnChange),
        DecodeField<R::Text, &CAClient::IPADDRESS>(FC::IPADDRESS, S::Row, kDecodeMarkOnChange),
        DecodeField<R::Text, &CAClient::BROKERLIST>(FC::BROKERLIST, S::Row, kDecodeMarkOnChange),
        DecodeField<R::Text, &CAClient::BROKERID>(FC::BROKERID, S::Row, kDecodeMarkOnChange),
        DecodeField<R::Text, &CAClient::BROKERIDB>(FC::BROKERIDB, S::Row, kDecodeMarkOnChange),
        DecodeField<R::Text, &CAClient::BROKERIDS>(FC::BROKERIDS, S::Row, kDecodeMarkOnChange),
        DecodeField<R::Text, &CAClient::ENCRYPTIONKEY>(FC::ENCRYPTIONKEY, S::Row, kDecodeMarkOnChange),
        DecodeField<R::Text, &CAClient::PUBLICKEY>(FC::PUBLICKEY, S::Row, kDecodeMarkOnChange),
        DecodeField<R::Text, &CAClient::FULLNAME>(FC::FULLNAME, S::Row),
        DecodeField<R::Text, &CAClient::DESCRIPTION>(FC::DESCRIPTION, S::Row),
        DecodeField<R::Text, &CAClient::SUBSCRIPTIONID>(FC::SUBSCRIPTIONID, S::Row),
        DecodeField<R::Text, &CAClient::LASTBUYSELL>(FC::LASTBUYSELL, S::Field),
        DecodeField<R::Text, &CAClient::CERTIFICATENAME>(FC::CERTIFICATENAME, S::Field),
        DecodeField<R::Text, &CAClient::RIGHTS>(FC::RIGHTS, S::Field),
        DecodeField<R::Byte, &CAClient::NEEDNEWPASSWORD>(FC::NEEDNEWPASSWORD, S::Row, kDecodeMarkOnChange),
        DecodeField<R::Byte, &CAClient::ENABLESUBREF>(FC::ENABLESUBREF, S::Row, kDecodeMarkOnChange),
        DecodeField<R::Byte, &CAClient::GATEWAY>(FC::GATEWAY, S::Row, kDecodeMarkOnChange),
        DecodeField<R::Byte, &CAClient::DIRECTACCESS>(FC::DIRECTACCESS, S::Row, kDecodeMarkOnChange),
        DecodeField<R::Byte, &CAClient::API>(FC::API, S::Row, kDecodeMarkOnChange),
        DecodeField<R::Byte, &CAClient::REMOTEADMIN>(FC::REMOTEADMIN, S::Row, kDecodeMarkOnChange),
        DecodeField<R::Byte, &CAClient::FIRMADMIN>(FC::FIRMADMIN, S::Row, kDecodeMarkOnChange),
        DecodeField<R::Byte, &CAClient::CASHADMIN>(FC::CASHADMIN, S::Row, kDecodeMarkOnChange),
        DecodeField<R::Byte, &CAClient::STOCKADMIN>(FC::STOCKADMIN, S::Row, kDecodeMarkOnChange),
        DecodeField<R::Byte, &CAClient::STOCKLISTADMIN>(FC::STOCKLISTADMIN, S::Row, kDecodeMarkOnChange),
        DecodeField<R::Byte, &CAClient::KEYADMIN>(FC::KEYADMIN, S::Row, kDecodeMarkOnChange),
        DecodeField<R::Byte, &CAClient::NITEADMIN>(FC::NITEADMIN, S::Row, kDecodeMarkOnChange),
        DecodeField<R::Byte, &CAClient::CLIENTLOG>(FC::CLIENTLOG, S::Row, kDecodeMarkOnChange),
        DecodeField<R::Byte, &CAClient::DISABLETRADING>(FC::DISABLETRADING, S::Row, kDecodeMarkOnChange),
        DecodeField<R::Byte, &CAClient::DISABLESUBTRADING>(FC::DISABLESUBTRADING, S::Row, kDecodeMarkOnChange),
        DecodeField<R::Byte, &CAClient::DISABLEBUY>(FC::DISABLEBUY, S::Row, kDecodeMarkOnChange),
        DecodeField<R::Byte, &CAClient::DISABLESELL>(FC::DISABLESELL, S::Row, kDecodeMarkOnChange),
        DecodeField<R::Byte, &CAClient::DISABLED>(FC::DISABLED, S::Row, kDecodeMarkOnChange),
        DecodeField<R::Byte, &CAClient::VIEWONLY>(FC::VIEWONLY, S::Row, kDecodeMarkOnChange),
        DecodeField<R::Byte, &CAClient::MULTIPLE>(FC::MULTIPLE, S::Row, kDecodeMarkOnChange),
        DecodeField<R::Byte, &CAClient::COMPRESSINPUT>(FC::COMPRESSINPUT, S::Row, kDecodeMarkOnChange),
        DecodeField<R::Byte, &CAClient::COMPRESSOUTPUT>(FC::COMPRESSOUTPUT, S::Row, kDecodeMarkOnChange),
        DecodeField<R::Byte, &CAClient::ENCRYPTINPUT>(FC::ENCRYPTINPUT, S::Row, kDecodeMarkOnChange),
        DecodeField<R::Byte, &CAClient::ENCRYPTOUTPUT>(FC::ENCRYPTOUTPUT, S::Row, kDecodeMarkOnChange),
        DecodeField<R::Byte, &CAClient::ENABLEMOVEORDERS>(FC::ENABLEMOVEORDERS, S::Row),
        DecodeField<R::Byte, &CAClient::NITETRADING>(FC::NITETRADING, S::Row),
        DecodeField<R::Byte, &CAClient::MARKETMAKER>(FC::MARKETMAKER, S::Row),
        DecodeField<R::Byte, &CAClient::DISABLECROSSORDERS>(FC::DISABLECROSSORDERS, S::Row),
        DecodeField<R::Byte, &CAClient::ENABLERECOUNT>(FC::ENABLERECOUNT, S::Row),
        DecodeField<R::Byte, &CAClient::MARGINTRADING>(FC::MARGINTRADING, S::Row),
        DecodeField<R::Byte, &CAClient::USEMARGINLEVEL>(FC::USEMARGINLEVEL, S::Row),
        DecodeField<R::Byte, &CAClient::ES>(FC::ES, S::Row),
        DecodeField<R::Int32, &CAClient::KEYLENGTH>(FC::KEYLENGTH, S::Row, kDecodeMarkOnChange),
        DecodeField<R::Int32, &CAClient::CATEGORY>(FC::CATEGORY, S::Row, kDecodeMarkOnChange),
        DecodeField<R::Int32, &CAClient::MAXSTDCONNECTIONS>(FC::MAXSTDCONNECTIONS, S::Row),
        DecodeField<R::Int32, &CAClient::MAXFASTCONNECTIONS>(FC::MAXFASTCONNECTIONS, S::Row),
        DecodeField<R::Int32, &CAClient::HPRICELIMIT>(FC::HPRICELIMIT, S::Row),
        DecodeField<R::Int32, &CAClient::LPRICELIMIT>(FC::LPRICELIMIT, S::Row),
        DecodeField<R::Int32, &CAClient::DELAY>(FC::DELAY, S::Row),
        DecodeField<R::Int32, &CAClient::COMMISSIONPERCENT>(FC::COMMISSIONPERCENT, S::Row),
        DecodeField<R::Int32, &CAClient::MARGINLIMIT>(FC::MARGINLIMIT, S::Row),
        DecodeField<R::Int32, &CAClient::QCLEVEL>(FC::QCLEVEL, S::Row),
        DecodeField<R::Byte, &CAClient::SIGNORDERS>(FC::SIGNORDERS, S::Field),
        DecodeField<R::Byte, &CAClient::M1371>(FC::M1371, S::Field),
        DecodeField<R::Int32, &CAClient::MARGIN>(FC::MARGIN, S::Field),
        DecodeField<R::Int32, &CAClient::CURRENTMARGIN>(FC::CURRENTMARGIN, S::Field),
        DecodeField<R::Int32, &CAClient::CURRENTMARGIN2>(FC::CURRENTMARGIN2, S::Field),
        DecodeField<R::Int32, &CAClient::MARGINLEVEL>(FC::MARGINLEVEL, S::Field),
        DecodeField<R::Int32, &CAClient::MARGINLEVELPLANNED>(FC::MARGINLEVELPLANNED, S::Field),
        DecodeField<R::Int64, &CAClient::OPENBAL>(FC::OPEN, S::Row),
        DecodeField<R::Int64, &CAClient::CURRENTPOS>(FC::CASH, S::Field),
        DecodeField<R::Int64, &CAClient::CURRENTPOS>(FC::CBPLIMIT, S::Field),
        DecodeField<R::Int64, &CAClient::LIMIT1>(FC::MIN, S::Row),
        DecodeField<R::Int64, &CAClient::OPENBALT0>(FC::OPENT0, S::Row),
        DecodeField<R::Int64, &CAClient::LIMIT1T0>(FC::MINT0, S::Row),
        DecodeField<R::Int64, &CAClient::OPENBALT1>(FC::OPENT1, S::Row),
        DecodeField<R::Int64, &CAClient::LIMIT1T1>(FC::MINT1, S::Row),
        DecodeField<R::Int64, &CAClient::CURRENTPOST0>(FC::CASHT0, S::Field),
        DecodeField<R::Int64, &CAClient::CURRENTPOST1>(FC::CASHT1, S::Field),
        DecodeField<R::Int64, &CAClient::PLANNEDPOS>(FC::PLANNEDPOS, S::Field),
        DecodeField<R::Int64, &CAClient::ORDERBUY>(FC::ORDERBUY, S::Field),
        DecodeField<R::Int64, &CAClient::ORDERSELL>(FC::ORDERSELL, S::Field),
        DecodeField<R::Int64, &CAClient::NETTO>(FC::NETTO, S::Field),
        DecodeField<R::Int64, &CAClient::PLANNEDPOST0>(FC::PLANNEDPOST0, S::Field),
        DecodeField<R::Int64, &CAClient::ORDERBUYT0>(FC::ORDERBUYT0, S::Field),
        DecodeField<R::Int64, &CAClient::ORDERSELLT0>(FC::ORDERSELLT0, S::Field),
        DecodeField<R::Int64, &CAClient::NETTOT0>(FC::NETTOT0, S::Field),
        DecodeField<R::Int64, &CAClient::PLANNEDPOST1>(FC::PLANNEDPOST1, S::Field),
        DecodeField<R::Int64, &CAClient::ORDERBUYT1>(FC::ORDERBUYT1, S::Field),
        DecodeField<R::Int64, &CAClient::ORDERSELLT1>(FC::ORDERSELLT1, S::Field),
        DecodeField<R::Int64, &CAClient::NETTOT1>(FC::NETTOT1, S::Field),
        DecodeField<R::Int64, &CAClient::PORTFOLIO>(FC::PORTFOLIO, S::Field),
        DecodeField<R::Int64, &CAClient::VALUE>(FC::VALUE, S::Field),
        DecodeField<R::Int64, &CAClient::COMMISSION>(FC::COMMISSION, S::Field),
        DecodeField<R::Int64, &CAClient::COMMISSION2>(FC::COMMISSION2, S::Field),
        DecodeField<R::Int64, &CAClient::PLANNEDCOMMISSION>(FC::PLANNEDCOMMISSION, S::Field),
        DecodeField<R::Int64, &CAClient::PLANNEDCOMMISSION2>(FC::PLANNEDCOMMISSION2, S::Field),
        DecodeField<R::Int64, &CAClient::PROFIT>(FC::PROFIT, S::Field),
        DecodeField<R::Int64, &CAClient::FREE>(FC::FREE, S::Field),
        DecodeField<R::Int64, &CAClient::FREEFORSHORTING>(FC::FREEFORSHORTING, S::Field),
        DecodeField<R::Int64, &CAClient::FREEFORMARGIN>(FC::FREEFORMARGIN, S::Field),
        DecodeField<R::Int64, &CAClient::FREEFORNONMARGIN>(FC::FREEFORNONMARGIN, S::Field),
        DecodeField<R::Int64, &CAClient::ACTMARGIN>(FC::ACTMARGIN, S::Field),
        DecodeField<R::Int64, &CAClient::INITIALMARGIN>(FC::INITIALMARGIN, S::Field),
        DecodeField<R::Int64, &CAClient::MINMARGIN>(FC::MINMARGIN, S::Field),
        DecodeField<R::Int64, &CAClient::INITIALMARGINPLANNED>(FC::INITIALMARGINPLANNED, S::Field),
        DecodeField<R::Int64, &CAClient::ACTMARGINT1>(FC::ACTMARGINT1, S::Field),
        DecodeField<R::Int64, &CAClient::INITIALMARGINT1>(FC::INITIALMARGINT1, S::Field),
        DecodeField<R::Int64, &CAClient::MINMARGINT1>(FC::MINMARGINT1, S::Field),
        DecodeField<R::Int64, &CAClient::INITIALMARGINPLANNEDT1>(FC::INITIALMARGINPLANNEDT1, S::Field),
        DecodeField<R::Int64, &CAClient::CBPLUSED>(FC::CBPLUSED, S::Field),
        DecodeField<R::Int64, &CAClient::CBPLPLANNED>(FC::CBPLPLANNED, S::Field),
        DecodeField<R::Int64, &CAClient::VARMARGIN>(FC::VARMARGIN, S::Field),
        DecodeField<R::Int64, &CAClient::MINUS>(FC::MINUS, S::Field),
        DecodeField<R::Int64, &CAClient::LASTTRADENO>(FC::LASTTRADENO, S::Field),
        DecodeField<R::Int64, &CAClient::LASTORDERNO>(FC::LASTORDERNO, S::Field),
        DecodeField<R::Byte, &CAClient::PORTFOLIOSTATUS>(FC::PORTFOLIOSTATUS, S::Field),
        DecodeField<R::Byte, &CAClient::PORTFOLIOSTATUST1>(FC::PORTFOLIOSTATUST1, S::Field),
        DecodeField<R::Double, &CAClient::BASERATE>(FC::BASERATE, S::Field),
        DecodeNested(FC::TNMONEY, &ReadMoney),
        DecodeRevId(),
        DecodeRevId2(),
        DecodeRowState(kDecodeMarkOnDelete),
    };
    // Built on the first call and shared by all client rows afterwards. It holds pointers to
    // members rather than to a row, so one table can serve any number of rows.
    return tree;
}
