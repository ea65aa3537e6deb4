#pragma once
// What the export suites share: a description of SECURITIES, TRADES and
// ALL_TRADES, a slot whose replicas are bound to it, a table window (the
// replica, a header whose columns can be dragged, a selection and per-cell
// colours) and a user interface that records boxes, posted reports, pumps
// and progress steps on a clock the suite moves.
#include "core/Cp1251.h"
#include "core/iface/CodeDictionary.h"
#include "core/iface/MicexCodes.h"
#include "session/RequestSocket.h"
#include "tests/tablemodel/support/Header.h"
#include "tables/rows/Security.h"
#include "tables/rows/Trade.h"
#include "tableviews/export/TableExport.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace exporttest {

using testkit::F;

// VALUE of TRADES and ALL_TRADES has the given field type.
inline std::unique_ptr<CMicexIface> ExportIface(int valueType = 19)
{
    testkit::IfaceDescription d;
    d.name = QStringLiteral("MTE Structure");
    d.tables = {
        {QStringLiteral("SECURITIES"), {}, 0, {},
         {F("SECBOARD", 4, 26, true), F("SECCODE", 12, 26, true), F("SHORTNAME", 30, 26), F("SECID", 4, 18),
          F("DECIMALS", 1, 16), F("LOTDECIMALS", 1, 16), F("LOTSIZE", 4, 18), F("LOTDIVIDER", 4, 18),
          F("PREVPRICE", 4, 18)}},
        {QStringLiteral("TRADES"), {}, 0, {},
         {F("TRADENO", 8, 19, true), F("BUYSELL", 1, 26), F("SECBOARD", 4, 26), F("SECCODE", 12, 26),
          F("PRICE", 4, 18), F("QUANTITY", 8, 19), F("VALUE", 8, valueType), F("BROKERREF", 20, 26),
          F("TRADETIME", 4, 18)}},
        {QStringLiteral("ALL_TRADES"), {}, 0, {},
         {F("TRADENO", 8, 19, true), F("BUYSELL", 1, 26), F("SECBOARD", 4, 26), F("SECCODE", 12, 26),
          F("PRICE", 4, 18), F("QUANTITY", 8, 19), F("VALUE", 8, valueType), F("TRADETIME", 4, 18)}},
        {QStringLiteral("ORDERBOOK"), {}, 0, {},
         {F("BUYSELL", 1, 26), F("PRICE", 4, 18), F("QUANTITY", 8, 19)}},
    };
    const QByteArray bytes = testkit::WriteIfaceDescription(d);
    auto iface = std::make_unique<CMicexIface>();
    iface->Load(bytes.constData(), bytes.constData() + bytes.size());
    return iface;
}

struct SecurityRow {
    const char* board;
    const char* code;
    QString name;
    int decimals = 2;
    int prevPrice = 0;
    int lotSize = 1;
    int lotDivider = 1;
    int lotDecimals = 0;
};

inline QByteArray SecuritiesBlock(const CMicexIface& iface, const std::vector<SecurityRow>& rows)
{
    testkit::BlockWriter w(*iface.FindTable(QStringLiteral("SECURITIES")), false);
    int id = 1;
    for (const SecurityRow& r : rows)
        w.FullRow({{"SECBOARD", r.board},
                   {"SECCODE", r.code},
                   {"SHORTNAME", r.name},
                   {"SECID", id++},
                   {"DECIMALS", r.decimals},
                   {"LOTDECIMALS", r.lotDecimals},
                   {"LOTSIZE", r.lotSize},
                   {"LOTDIVIDER", r.lotDivider},
                   {"PREVPRICE", r.prevPrice}});
    return w.Block();
}

// The user interface: boxes, reports and pumps are recorded; the clock is
// the suite's. Each automatic export takes exportMs on that clock.
class Host : public IExportHost {
public:
    struct Progress : IExportProgress {
        explicit Progress(Host& h) : host(h) {}
        ~Progress() override { ++host.progressEnded; }
        void StepIt() override { ++host.progressSteps; }
        Host& host;
    };

    void MessageBox(const QString& text, const QString& caption) override { boxes << caption + u'|' + text; }
    void PostAutoExport(int value, int slot) override
    {
        posts.push_back({value, slot});
        if (value == kAutoExportRunning)
            tick += exportMs;
    }
    int PumpMessages() override
    {
        ++pumps;
        windowEnded = windowEnded || pumps == endAtPump;
        return 1;
    }
    int PumpMessagesUntilEscape() override
    {
        ++pumps;
        return escapeAt.contains(pumps) ? 1 : 0;
    }
    bool WindowEnded() const override { return windowEnded; }
    std::unique_ptr<IExportProgress> CreateProgress(const QString& text, int range) override
    {
        progressTexts << text;
        progressRanges.push_back(range);
        return std::make_unique<Progress>(*this);
    }
    void BeginWaitCursor() override { ++waitCursors; }
    void EndWaitCursor() override { --waitCursors; }
    uint32_t TickCount() const override { return tick; }
    QDateTime CurrentTime() const override { return now; }

    QStringList boxes;
    std::vector<std::pair<int, int>> posts;
    int pumps = 0;
    bool windowEnded = false;   // the window ended while a pump ran
    int endAtPump = 0;          // the pump during which it ends
    QSet<int> escapeAt;  // pump numbers at which Escape was pressed
    QStringList progressTexts;
    std::vector<int> progressRanges;
    int progressSteps = 0;
    int progressEnded = 0;
    int waitCursors = 0;
    uint32_t tick = 0;
    uint32_t exportMs = 0;
    QDateTime now{QDate(2024, 1, 31), QTime(12, 34, 56)};
};

// A table window over a replica.
class View : public IExportView {
public:
    CTableBase* Table() const override { return table; }
    CRequestSocket* Slot() const override { return slot; }
    int SlotIndex() const override { return slotIndex; }
    bool IsItemSelected(int item) const override { return selected.contains(item); }
    int SelectedCount() const override { return int(selected.size()); }
    int ItemCount() const override { return rows ? int(rows->size()) : IExportView::ItemCount(); }
    CItem* ItemRow(int item) const override
    {
        if (!rows)
            return IExportView::ItemRow(item);
        return item >= 0 && item < int(rows->size()) ? (*rows)[size_t(item)] : nullptr;
    }
    bool GetCellColors(int item, int position, CELLCOLOR& colours) const override
    {
        const auto it = cellColours.find({item, position});
        if (it == cellColours.end())
            return false;
        colours = it->second;
        return true;
    }

    CTableBase* table = nullptr;
    CRequestSocket* slot = nullptr;
    int slotIndex = 3;
    QSet<int> selected;
    // Rows shown in place of the replica's items, when set.
    const std::vector<CItem*>* rows = nullptr;
    std::map<std::pair<int, int>, CELLCOLOR> cellColours;
};

// A slot whose SECURITIES, TRADES and ALL_TRADES replicas are bound to the
// description, and a window over one of them.
class Window : public ::testing::Test {
protected:
    Window() : iface(ExportIface())
    {
        session.securities = &slot.m_SECURITIES;
        model::Bind(slot.m_SECURITIES, *iface, "SECURITIES", &session);
        model::Bind(slot.m_TRADES, *iface, "TRADES", &session);
        model::Bind(slot.m_ALL_TRADES, *iface, "ALL_TRADES", &session);
        for (CTableBase* t : {static_cast<CTableBase*>(&slot.m_SECURITIES), &slot.m_TRADES, &slot.m_ALL_TRADES})
            t->ShowAll = 1;
        view.slot = &slot;
    }
    ~Window() override
    {
        for (CTableBase* t : {static_cast<CTableBase*>(&slot.m_SECURITIES), &slot.m_TRADES, &slot.m_ALL_TRADES}) {
            t->DetachView();
            t->SetSession(nullptr);
        }
    }

    void LoadSecurities(const std::vector<SecurityRow>& rows)
    {
        ASSERT_EQ(model::Apply(slot.m_SECURITIES, SecuritiesBlock(*iface, rows), true), 1);
    }
    CLSecurity* Security(const char* board, const char* code)
    {
        return slot.m_SECURITIES.FindSecurity(QString::fromLatin1(board), QString::fromLatin1(code));
    }

    // Opens the window on a replica; the columns come with AddColumn.
    void Open(CTableBase& table)
    {
        view.table = &table;
        table.AttachView(&sink);
    }
    // A header column for a field (a FieldCode of the table, or an own id).
    int AddColumn(const char* name, int64_t id, const QString& caption, int align = HDF_LEFT)
    {
        CTableBase& t = *view.table;
        BASEFIELD f;
        f.id = id;
        f.fieldName = QString::fromLatin1(name);
        f.caption = caption;
        f.format = HDF_STRING | align;
        f.visible = 1;
        f.key = t.m_fields.GetCount();
        t.m_fields.push_back(f);
        HeaderItem h;
        h.caption = caption;
        h.key = f.key;
        h.format = f.format;
        const int index = sink.InsertHeaderColumn(sink.HeaderColumnCount(), h);
        t.RefreshView(true, false);
        return index;
    }
    int32_t Code(const char* table, const char* field) const
    {
        return ResolveFieldCode(iface->FindTable(QString::fromLatin1(table))->m_nTableCode, QString::fromLatin1(field));
    }

    // A trade row of TRADES or ALL_TRADES, linked to its security.
    template <class Row>
    Row* AddTrade(CTableBase& table, const char* board, const char* code, const char* side, QTime time, int32_t price,
                  int64_t quantity, int64_t value)
    {
        auto* t = static_cast<Row*>(table.AddRow(++m_nextRowId));
        EXPECT_NE(t, nullptr);
        t->SECBOARD = QString::fromLatin1(board);
        t->SECCODE = QString::fromLatin1(code);
        t->BUYSELL = QString::fromLatin1(side);
        t->TRADETIME = QDateTime(tradeDay, time).toSecsSinceEpoch();
        t->PRICE = price;
        t->QUANTITY = quantity;
        t->VALUE = value;
        t->SecurityRow = Security(board, code);
        return t;
    }

    static QByteArray ReadAll(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // A text file: UTF-8, the encoding of the suites' locale.
    static QString ReadText(const QString& path)
    {
        return QString::fromUtf8(ReadAll(path));
    }
    static void WriteFile(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QString Path(const char* name) const { return env.dir.filePath(QString::fromLatin1(name)); }

    model::PinnedEnvironment env;
    std::unique_ptr<CMicexIface> iface;
    model::FakeSession session;
    CRequestSocket slot;
    model::HeaderSink sink;
    View view;
    Host host;
    QDate tradeDay{2024, 1, 31};

private:
    int m_nextRowId = 1000;
};

// The bytes of a text file: UTF-8, the encoding of the suites' locale.
inline QByteArray Bytes(const QString& text)
{
    return text.toUtf8();
}

} // namespace exporttest
