#pragma once
// Small stateless helpers that live with the application and serve the
// session, the replicas and the views. Any thread may call them.
#include <QString>
#include <cstdint>

// Text of a zlib result code, for "Compress Failed: %s" and the like.
QString ZlibErrorText(int32_t code);

// The terminal's own text of a transaction result code ("MTE Error %d").
// It applies no rule of its own: callers decide which codes get it.
QString FormatMteError(int32_t code);

// Splits "host[:port][,key file]". The key file is the text after the last
// comma (trimmed), the port the decimal number after the last colon of what
// is left (0 when no digits follow). Outputs whose part is absent keep their
// value, so callers preset the port and key file; the host is always set.
bool ParseServerAddress(const QString& server, QString& host, int32_t& port, QString& keyFile);

// The current system time (UTC) in 100-nanosecond units since 1601-01-01.
int64_t GetSystemFileTime();
