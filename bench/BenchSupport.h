#pragma once
// What the replica benchmarks share: a field of a made-up description, a
// replica that frees its rows, binding a replica as the session does, and
// the process's resident memory.
#include "core/iface/MicexIface.h"
#include "tables/TableList.h"
#include "tools/testkit/IfaceWriter.h"

#include <QString>

#include <fstream>
#include <unistd.h>

namespace bench {

using testkit::F;

struct Owned : CTableList {
    ~Owned() override { RemoveAllRows(); }
};

// Binds the replica to a table of the description, binary mode.
inline void Bind(CTableList& list, const CMicexIface& iface, const CMicexMessage* table)
{
    list.m_pIface = &iface;
    list.m_pTable = table;
    list.m_nTableCode = table->m_nTableCode;
    list.m_bPositional = table->m_bAttribute1;
    list.m_bClearAllowed = table->m_bAttribute2;
    list.m_nIfaceMode = 2;
}

inline long ResidentBytes()
{
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

} // namespace bench
