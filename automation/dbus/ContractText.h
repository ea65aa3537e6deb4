#pragma once
// The contract files as the server holds them: the introspection XML of the
// interface of a class ("SlotFace", ..., "Factory"), exactly as written;
// empty for a name that has none.
#include <QString>

QString ContractXml(const QString& className);
