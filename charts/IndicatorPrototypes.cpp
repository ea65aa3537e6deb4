#include "charts/IndicatorPrototypes.h"

#include "app/VormlinkApp.h"
#include "charts/IndicatorTables.h"

void CIndicatorPrototypes::Build()
{
    m_prototypes.clear();
    // A temporary indicator's own tables supply the rows.
    const CGraphIndicator source;
    for (int row = 0; row < int(source.m_defaults.size()) && row < int(source.m_prefs.size()); ++row) {
        const IndicatorId id = source.m_defaults[size_t(row)].IndID;
        const IndicatorKind kind = IndicatorIdToKind(id);
        // An id without a computation of its own would only be a moving
        // average under another name: it gets no prototype.
        if (IndicatorKindToId(kind) != id)
            continue;
        auto prototype = std::make_unique<CGraphIndicator>(&m_template, row);
        prototype->m_nKind = kind;
        prototype->m_params = source.m_defaults[size_t(row)];
        const INDPREF& pref = source.m_prefs[size_t(row)];
        prototype->m_strName = QString::fromUtf16(pref.Abbreviation);
        prototype->m_strCaption = QString::fromUtf16(pref.FullName);
        prototype->SetKind(kind);
        m_prototypes.push_back(std::move(prototype));
    }
}

CIndicatorPrototypes& IndicatorPrototypes()
{
    static CIndicatorPrototypes prototypes;
    return prototypes;
}

namespace {

// The application builds the list as it starts.
const bool g_registered = [] {
    RegisterStartupHook([] { IndicatorPrototypes().Build(); });
    return true;
}();

} // namespace
