#pragma once
// The slot's SECURITIES and CROSSRATES replicas: table model replicas that
// also carry the lookup maps, so the link-up files each new security in the
// maps of the very replica that read it, and the session's lookups (by
// security number, by board and code, by code alone) answer from them.
#include "tablemodel/TableBase.h"
#include "tables/MappedList.h"
#include "tables/rows/Security.h"

class CSecuritiesList final : public CMappedList<CLSecurity, CTableBase> {
public:
    CSecuritiesList() = default;
    // Like every table model replica, one going away tells its session
    // nothing: the session destroys its replicas in its own order. The maps
    // go before the rows.
    ~CSecuritiesList() override
    {
        m_pSession = nullptr;
        DetachView();
    }
};
