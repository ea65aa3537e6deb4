#pragma once
// The server address a slot is set up with.
#include <QString>
#include <cstdint>

// Splits "host[:port][,key file]". The key file is the text after the last
// comma (trimmed), the port the decimal number after the last colon of what
// is left (0 when no digits follow). Outputs whose part is absent keep their
// value, so callers preset the port and key file; the host is always set.
void ParseServerAddress(const QString& server, QString& host, int32_t& port, QString& keyFile);
