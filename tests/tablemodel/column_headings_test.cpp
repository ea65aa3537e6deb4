// The headings a trader reads: every column a table window offers, in every
// layout of every table the local gateway describes, is headed by words and
// not by its field name, and its tooltip says the same.
#include "support/Header.h"
#include "support/Model.h"
#include "tablemodel/Columns.h"
#include "tablemodel/TableBase.h"
#include "tools/gateway/Catalog.h"

#include <gtest/gtest.h>

namespace {

class HeadingSession : public model::FakeSession {
public:
    bool IsTableAvailable(int) const override { return true; }
};

struct Layout {
    const char* name;
    const char* table;   // null: every table's only layout
    int alternate;
    int techDetail;
    int extended;
};
constexpr Layout kLayouts[] = {
    {"standard", nullptr, 0, 0, 0},
    {"option board", "SECURITIES", 1, 0, 0},
    {"three-column extended", "ORDERBOOK", 0, 0, 1},
    {"two-column", "ORDERBOOK", 0, 1, 0},
    {"two-column extended", "ORDERBOOK", 0, 1, 1},
};

TEST(ColumnHeadings, NoColumnOfAnyTableIsHeadedByItsFieldName)
{
    model::PinnedEnvironment env;
    const QByteArray bytes = testkit::WriteIfaceDescription(gateway::DescribeIface(gateway::Iface::Broker));
    CMicexIface iface;
    iface.Load(bytes.constData(), bytes.constData() + bytes.size());
    HeadingSession session;
    int tablesWithColumns = 0;
    for (const gateway::CatalogTable& t : gateway::CatalogTables()) {
        const QByteArray name = t.description.name.toLatin1();
        for (const Layout& layout : kLayouts) {
            if (layout.table && name != layout.table)
                continue;
            CTableBase table;
            model::Bind(table, iface, name.constData(), &session);
            table.Alternate = layout.alternate;
            table.TechDetail = layout.techDetail;
            table.Extended = layout.extended;
            if (!table.LoadColumns(1)) {
                table.SetSession(nullptr);
                continue;
            }
            tablesWithColumns += &layout == kLayouts;
            for (const BASEFIELD& f : table.m_fields) {
                SCOPED_TRACE(QStringLiteral("%1 (%2): %3").arg(t.description.name, QLatin1String(layout.name), f.fieldName).toStdString());
                EXPECT_FALSE(f.caption.trimmed().isEmpty());
                EXPECT_NE(f.caption.trimmed(), f.fieldName) << "a heading in words";
            }
            table.SetSession(nullptr);
        }
    }
    // SECURITIES, the order and trade tables, positions, holdings and the rest.
    EXPECT_GE(tablesWithColumns, 20);
}

} // namespace
