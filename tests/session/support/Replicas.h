#pragma once
// Replicas bound to the local gateway's descriptions without a connection:
// for suites that fill a replica themselves and look at what the session
// does with it.
#include "core/iface/MicexIface.h"
#include "tools/gateway/Catalog.h"

class CTableBase;

// Loads the gateway's exchange or broker-server description.
void LoadGatewayIface(gateway::Iface which, CMicexIface& iface);
// Binds the replica to the table of that name as the worker's binding would;
// false when the description has no such table.
bool BindReplica(CTableBase& replica, const CMicexIface& iface, const QString& tableName);
