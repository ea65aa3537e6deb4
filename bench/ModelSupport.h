#pragma once
// What the table-model benchmarks share: a list view with a header (so that a
// sort column has a name), a session whose securities replica the trades and
// orders link to, binding a replica as the session does, and rows written
// straight into a block by stamping the values of a full row into a template.
#include "bench/BenchSupport.h"
#include "core/iface/MicexIface.h"
#include "tablemodel/TableBase.h"
#include "tables/MappedList.h"
#include "tables/rows/Security.h"
#include "tests/support/StandInTableSession.h"
#include "tools/testkit/BlockWriter.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <vector>

namespace bench {

// A view that counts its items and keeps its header's column keys.
class HeaderView : public IListSink {
public:
    int HeaderColumnCount() const override { return int(keys.size()); }
    int InsertHeaderColumn(int index, const HeaderItem& item) override
    {
        index = std::clamp(index, 0, HeaderColumnCount());
        keys.insert(keys.begin() + index, item.key);
        return index;
    }
    int HeaderColumnKey(int index) const override
    {
        return index >= 0 && index < HeaderColumnCount() ? keys[size_t(index)] : -1;
    }
    void SetRedraw(bool) override {}
    void ItemsInserted(int, int count) override { shown += count; }
    void ItemsRemoved(int, int count) override { shown -= count; }
    void AllItemsRemoved() override { shown = 0; }
    void ItemsChanged(int, int) override {}
    void InvalidateItem(int) override {}
    void InvalidateAll() override {}
    void ItemsReordered() override { ++reorders; }
    int SelectedItem() const override { return -1; }
    void SelectItem(int) override {}
    void EnsureVisible(int) override {}
    std::vector<int> keys;
    int shown = 0;
    int reorders = 0;
};

// Binds a table-model replica to a table of the description, binary mode.
inline void BindModel(CTableBase& t, const CMicexIface& iface, const QString& table, ITableSession* session)
{
    t.m_pExchangeIface = &iface;
    t.m_pIface = &iface;
    t.m_strTableName = table;
    t.m_pTable = iface.FindTable(table);
    t.m_nTableCode = t.m_pTable->m_nTableCode;
    t.m_bPositional = t.m_pTable->m_bAttribute1;
    t.m_bClearAllowed = t.m_pTable->m_bAttribute2;
    t.m_nIfaceMode = 2;
    t.m_nSessionNo = 1;
    t.SetSession(session);
}

inline int ApplyBlock(CTableBase& t, const QByteArray& block, int fullLoad)
{
    const char* c = block.constData();
    return t.ParseData(c, block.constData() + block.size(), fullLoad);
}

// A session with a securities replica that trades and orders link to by SECID
// or by board and code.
class SecuritiesSession : public StandInTableSession {
public:
    SecuritiesSession(const CMicexIface& iface, const std::vector<testkit::RowValues>& rows)
    {
        BindModel(securities, iface, QStringLiteral("SECURITIES"), this);
        testkit::BlockWriter w(*securities.m_pTable, false);
        for (const testkit::RowValues& r : rows)
            w.FullRow(r);
        ApplyBlock(securities, w.Block(), 1);
    }
    ~SecuritiesSession() override { securities.SetSession(nullptr); }
    int SlotNumber() const override { return 0; }
    CLSecurity* FindSecurityById(int64_t id, bool) override { return securities.FindById(id); }
    CLSecurity* FindSecurity(const QString& board, const QString& code, bool) override
    {
        return securities.FindSecurity(board, code);
    }

    CMappedList<CLSecurity, CTableBase> securities;
};

// Full rows of one table written without a per-row encoder: the values of a
// template row are replaced in place, so that a benchmark can make millions
// of rows in the time it takes to copy them.
class RowStamp {
public:
    explicit RowStamp(const CMicexMessage& table) : m_table(table)
    {
        const CMicexFields& fields = table.GetOutFields();
        int offset = 0;
        for (qsizetype i = 0; i < fields.GetCount(); ++i) {
            m_offsets.insert(fields.GetAt(i)->m_strName, {offset, fields.GetAt(i)->m_nSize});
            offset += fields.GetAt(i)->m_nSize;
        }
        m_row = QByteArray(5 + offset, '\0');
        const int32_t length = offset;
        std::memcpy(m_row.data() + 1, &length, 4);
    }

    // A little-endian number in the field's width.
    void Int(const char* name, int64_t value)
    {
        const Place p = PlaceOf(name);
        std::memcpy(m_row.data() + 5 + p.offset, &value, size_t(std::min(p.size, 8)));
    }
    // A text, zero-padded to the field's width.
    void Text(const char* name, const char* value)
    {
        const Place p = PlaceOf(name);
        char* at = m_row.data() + 5 + p.offset;
        std::memset(at, 0, size_t(p.size));
        std::memcpy(at, value, std::min(std::strlen(value), size_t(p.size)));
    }
    const QByteArray& Row() const { return m_row; }

private:
    struct Place {
        int offset = 0;
        int size = 0;
    };
    Place PlaceOf(const char* name) const { return m_offsets.value(QString::fromLatin1(name)); }

    const CMicexMessage& m_table;
    QHash<QString, Place> m_offsets;
    QByteArray m_row;
};

// A block being filled row by row into one buffer that is reused.
class BlockBuffer {
public:
    void Start()
    {
        m_bytes.resize(8);
        std::memset(m_bytes.data(), 0, 8);
        m_rows = 0;
    }
    void Add(const QByteArray& row)
    {
        m_bytes.append(row);
        ++m_rows;
    }
    const QByteArray& Finish()
    {
        const uint32_t word = m_rows & 0x3FFFFFFFu;
        std::memcpy(m_bytes.data() + 4, &word, 4);
        return m_bytes;
    }

private:
    QByteArray m_bytes;
    uint32_t m_rows = 0;
};

// Wall time of one call, in milliseconds.
template <class F>
double MillisecondsOf(F&& f)
{
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Processor time of one call (this process, all its threads), in
// milliseconds: what a block costs whatever else the machine runs.
template <class F>
double CpuMillisecondsOf(F&& f)
{
    timespec a{};
    timespec b{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &a);
    f();
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &b);
    return double(b.tv_sec - a.tv_sec) * 1e3 + double(b.tv_nsec - a.tv_nsec) / 1e6;
}

inline double Median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::nth_element(v.begin(), v.begin() + qsizetype(v.size() / 2), v.end());
    return v[v.size() / 2];
}

} // namespace bench
