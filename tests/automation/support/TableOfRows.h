#pragma once
// One replica of one table, for tests of what clients receive: a made-up
// description that holds the table with the given output fields, and the rows
// parsed from a block written with those fields (binary values).
#include "core/iface/MicexIface.h"
#include "support/FakeTerminal.h"
#include "tools/testkit/BlockWriter.h"
#include "tools/testkit/IfaceWriter.h"

#include <memory>
#include <vector>

namespace fake {

class TableOfRows {
public:
    // `tableName` must be a name of the table dictionary (its TableCode is
    // the dictionary's). An empty row list leaves the replica empty; tables
    // that keep a total row add it after the rows written.
    TableOfRows(const char* tableName, std::vector<testkit::FieldDescription> fields,
                const std::vector<testkit::RowValues>& rows);

    CItem& Row(qsizetype position = 0) const;
    int32_t TableCode() const { return m_replica.m_nTableCode; }

    Replica& replica() { return m_replica; }
    const CMicexIface& iface() const { return *m_iface; }

private:
    std::unique_ptr<CMicexIface> m_iface;
    Replica m_replica;
};

} // namespace fake
