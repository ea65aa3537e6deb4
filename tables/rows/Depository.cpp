/*
 * Maps the server's field codes onto the connection and depository-account rows. Both tables are
 * built once, on first use, and serve the binary and text modes alike.
 */
#include "tables/rows/Depository.h"

#include "core/iface/MicexCodes.h"
#include "tables/RowFactory.h"

VL_DEFINE_ROW_CLASS(CAConnection)
VL_DEFINE_ROW_CLASS(CLDepoAccount)

namespace FC = FieldCode;
using R = ParseRule;
using S = StampRule;

// What identifies a connection uses the Row stamp; its state, traffic counters, request count and
// caller use Field.
const DecodeTree& CAConnection::BinaryTree()
{
    static const DecodeTree tree{
        DecodeField<R::Int32, &CAConnection::CONNECTIONID>(FC::CONNECTIONID, S::Row),
        DecodeField<R::Int32, &CAConnection::CLIENTID>(FC::CLIENTID, S::Row),
        DecodeField<R::Int32, &CAConnection::PORT>(FC::PORT, S::Row),
        DecodeField<R::Int32, &CAConnection::STATE>(FC::STATE, S::Field),
        DecodeField<R::Int32, &CAConnection::TOTALIN>(FC::TOTALIN, S::Field),
        DecodeField<R::Int32, &CAConnection::TOTALOUT>(FC::TOTALOUT, S::Field),
        DecodeField<R::Int32, &CAConnection::REALIN>(FC::REALIN, S::Field),
        DecodeField<R::Int32, &CAConnection::REALOUT>(FC::REALOUT, S::Field),
        DecodeField<R::Int32, &CAConnection::REQUESTS>(FC::REQUESTS, S::Field),
        DecodeField<R::Text, &CAConnection::IPADDRESS>(FC::IPADDRESS, S::Row),
        DecodeField<R::Text, &CAConnection::LOGIN>(FC::LOGIN, S::Row),
        DecodeField<R::Text, &CAConnection::TERMINAL>(FC::TERMINAL, S::Row),
        DecodeField<R::Text, &CAConnection::CALLER>(FC::CALLER, S::Field),
        DecodeRowState(),
        DecodeRevId(),
        DecodeRevId2(),
    };
    return tree;
}

// No entry uses the Field stamp, which fits a row class that has no change map. CLIENTID and
// DEPOID together form the key under which a client links this row: client 42 with depository
// account AB1 gives "0000000042 AB1".
const DecodeTree& CLDepoAccount::BinaryTree()
{
    static const DecodeTree tree{
        DecodeField<R::Int32, &CLDepoAccount::CLIENTID>(FC::CLIENTID, S::Row),
        DecodeField<R::Text, &CLDepoAccount::DEPOID>(FC::DEPOID, S::Row),
        DecodeField<R::Text, &CLDepoAccount::TRDACCID>(FC::TRDACCID, S::Row),
        DecodeRowState(),
        DecodeRevId(),
        DecodeRevId2(),
    };
    return tree;
}
