#pragma once
// What the local gateway describes: the exchange's interface and the broker
// server's, each with its tables, transactions and value lists. Every table
// the terminal opens lives in the broker server's description (the terminal
// reads all its replicas through it); the exchange's description holds the
// exchange's own tables and the transactions the order dialogs build from it.
// Field names are those the terminal's field dictionary knows in each table;
// field types are the binary ones the terminal's row decoders read.
#include "tools/testkit/IfaceWriter.h"

#include <QString>
#include <QStringList>

namespace gateway {

// Which description a table or transaction belongs to.
enum class Iface { Exchange, Broker };

struct CatalogTable {
    testkit::TableDescription description;
    bool exchange = false;   // also in the exchange's description
    bool moving = false;     // rows change while the market runs
    bool seeded = false;     // the demo market gives it rows
};

// The tables of the broker server's description (every table the gateway
// serves), in the order the descriptions list them.
const std::vector<CatalogTable>& CatalogTables();
const CatalogTable* FindCatalogTable(const QString& name);

// The transactions of one description.
const std::vector<testkit::TransactionDescription>& CatalogTransactions(Iface iface);

// Both descriptions as the plain structs and in their binary form.
testkit::IfaceDescription DescribeIface(Iface iface);

// The names of the tables the terminal opens at every connection, in its
// order.
QStringList StandardTableNames();

} // namespace gateway
