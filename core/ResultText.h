#pragma once
// The terminal's own text of a transaction result code.
#include <QString>
#include <cstdint>

// "MTE Error %d". It applies no rule of its own: callers decide which codes
// get it.
QString FormatMteError(int32_t code);
