#pragma once
// The parameter text of a transaction as a client sends it: each input field
// of the description in its order, text left-justified and numbers
// right-justified to the field's size, the fields not given blank.
#include "core/iface/MicexIface.h"

#include <QString>

#include <map>

namespace testkit {

// Empty when the description has no such transaction.
QString TransactionText(const CMicexIface& iface, const QString& transaction, const std::map<QString, QString>& values);

} // namespace testkit
