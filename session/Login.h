#pragma once
// Readers of the login reply's values and the rules of the login, shared by
// the login and the reconnection.
#include <QString>
#include <cstdint>

class CRequest;
class CGatewayClient;
class CRequestSocket;

// A header value as the C library's base-10 readers take it: leading white
// space, a sign, digits up to the first other character; no digits give 0; a
// number too large for the type gives its limit.
int32_t HeaderInt(const QString& text);
int64_t HeaderInt64(const QString& text);
double HeaderReal(const QString& text);

// The program's number of a market name: "MICEX" 1, "MICEX_FUT" 2, "RTS" 3,
// "SPBEX_FUT" 4, "SPBEX_OPT" 5, "TEST" 6, "TEST_FUT" 7, any other 0.
int MarketIdFromName(const QString& name);

// Seconds the worker waits after that many refused logins in a row: none
// for the first seven, then 1, 2, 4 ... up to 65,536.
int BackOffSeconds(int refusalsInARow);

// Stores the login's option word in the session's flags (bits 2, 3, 5, 7,
// 10-13, 15-22, 25, 27-30; no other bit is kept).
void ApplyOptionBits(CRequestSocket& session, int64_t bits);

class CReply;

// Reads every key of an accepted login reply into the session (and the ids
// the client's later requests carry into the client), in the reply's order.
// False when the reply offered a newer terminal, which stops the reading
// after "UpgradeInfo" (the first time in the process only).
bool ReadAcceptedLogin(CGatewayClient& client, CRequestSocket& session, const CReply& reply);
// All an accepted login does to the session and the client: the refusal
// count reset, the values read, the option word, the wire switches, the
// market number and the MICEX-or-TEST flag. False as ReadAcceptedLogin.
bool AcceptLogin(CGatewayClient& client, CRequestSocket& session, const CReply& reply);

// The header lines every login and reconnection carries, in their order.
void AddLoginHeaders(CRequest& request, const CGatewayClient& client);
