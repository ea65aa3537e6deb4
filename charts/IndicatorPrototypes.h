#pragma once
// The application's indicator prototypes: one indicator per built-in table
// row whose id has a kind (41, in table order), each over the application's
// template graph, named by its abbreviation and captioned with its full
// name. The chart host view's "Add Indicator..." command offers them; the
// list is built at start-up and lives as long as the application.
#include "charts/GraphIndicator.h"

#include <memory>
#include <vector>

class CIndicatorPrototypes {
public:
    // Empties the list and builds it again from the tables.
    void Build();
    void Clear() { m_prototypes.clear(); }
    const std::vector<std::unique_ptr<CGraphIndicator>>& List() const { return m_prototypes; }
    CGraph& TemplateGraph() { return m_template; }

private:
    CGraph m_template;
    std::vector<std::unique_ptr<CGraphIndicator>> m_prototypes;
};

// The application's list (filled by the start-up step the charts register).
CIndicatorPrototypes& IndicatorPrototypes();
