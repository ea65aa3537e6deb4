#pragma once
// A small broker-server interface description for the position, holding,
// client and depository row tests, in binary or text field types, loaded the
// way the session loads it.
#include "core/iface/MicexIface.h"
#include "tools/testkit/IfaceWriter.h"

#include <memory>

namespace broker {

// Binary: int32 type 18, int64 type 19, byte 16, text 26. Text mode: integer
// text (type 1) of 10 or 20 digits, text type 0. Kind 'n': a nested group
// (the length word leads).
testkit::FieldDescription Field(const char* name, char kind, bool textMode, bool key = false);

// Tables POSITIONS, MONEY, SHARES, HOLDING, SVR_CLIENTS, SVR_POSITIONS and
// DEPOACCOUNTS.
std::unique_ptr<CMicexIface> LoadIface(bool textMode = false);

} // namespace broker
