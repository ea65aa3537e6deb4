#pragma once
// The parameter text of a transaction as a test writes it: the input fields
// of the transaction's description in order, each at its size (texts to the
// left, numbers to the right), taken by field name from the values; the
// fields not named are blank. Empty when the description lacks the
// transaction.
#include <QString>

#include <map>

class CMicexIface;

namespace testkit {

QString TransactionParams(const CMicexIface& iface, const QString& name, const std::map<QString, QString>& values);

} // namespace testkit
