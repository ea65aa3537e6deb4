// Table blocks applied to a slot's replicas, with rows removed, reference
// tables emptied, links renewed and views bound between the blocks. Two
// descriptions: the local gateway's exchange market and a binary-mode one.
//
// Input: a byte of settings (bit 0 the binary description, bit 1 text mode),
// then operations until the input ends, each an operation byte and its
// arguments (see the Op values). Beyond the sanitizers, every view must be
// told of each change in bounds, and after every operation the views, the
// visible-row counts and every link into another replica must be sound.
#include "support/FuzzInput.h"
#include "support/Replicas.h"

#include "tables/rows/Order.h"
#include "tables/rows/Trade.h"
#include "tools/gateway/Market.h"

#include <memory>

namespace {

enum Op : uint8_t { ApplyBlock = 0, RemoveRow = 1, RemoveAll = 2, Relink = 3, AttachView = 4, DetachView = 5 };
constexpr int kOps = 6;

// A view that mirrors the item count from the notices and stops the run on
// one that does not fit what it was told before.
class CheckingSink : public IListSink {
public:
    int HeaderColumnCount() const override { return 3; }
    void SetRedraw(bool) override {}
    void ItemsInserted(int first, int count) override
    {
        FUZZ_CHECK(first == shown && count > 0);
        shown += count;
    }
    void ItemsRemoved(int first, int count) override
    {
        FUZZ_CHECK(first >= 0 && count > 0 && first + count <= shown);
        shown -= count;
    }
    void AllItemsRemoved() override { shown = 0; }
    void ItemsChanged(int first, int last) override { FUZZ_CHECK(first >= 0 && first <= last && last < shown); }
    void InvalidateItem(int index) override { FUZZ_CHECK(index >= 0 && index < shown); }
    void InvalidateAll() override {}
    void ItemsReordered() override {}
    int SelectedItem() const override { return selected < shown ? selected : -1; }
    void SelectItem(int index) override
    {
        FUZZ_CHECK(index >= -1 && index < shown);
        selected = index;
    }
    void EnsureVisible(int index) override { FUZZ_CHECK(index >= -1 && index < shown); }

    int shown = 0;
    int selected = -1;
};

struct Descriptions {
    std::unique_ptr<CMicexIface> market;
    std::unique_ptr<CMicexIface> binary;
};

const Descriptions& Ifaces()
{
    static const Descriptions d = [] {
        Descriptions out;
        const QByteArray bytes = gateway::CMarket(1).MteDescription();
        out.market = std::make_unique<CMicexIface>();
        out.market->Load(bytes.constData(), bytes.constData() + bytes.size());
        out.binary = fuzz::BinaryIface();
        return out;
    }();
    return d;
}

// Reads a member of every row another replica links to: a link left to a
// freed row is then a use after free the address sanitizer reports.
volatile int64_t g_sink;

void CheckReplica(CTableBase& t, const CheckingSink* sink)
{
    FUZZ_CHECK(t.m_nVisibleRows >= 0);
    if (sink) {
        FUZZ_CHECK(t.View() == sink);
        FUZZ_CHECK(t.Items().Count() == sink->shown);
    }
    for (CItem* row : t) {
        if (auto* order = dynamic_cast<CLOrder*>(row); order && order->SecurityRow)
            g_sink = order->SecurityRow->DECIMALS;
        else if (auto* trade = dynamic_cast<CLBaseTrade*>(row); trade && trade->SecurityRow)
            g_sink = trade->SecurityRow->DECIMALS;
        else if (auto* sec = dynamic_cast<CLSecurity*>(row); sec && sec->BoardRow)
            g_sink = sec->BoardRow->BOARDID.size();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    (void)Ifaces();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input in(data, size);
    const uint8_t settings = in.Byte();
    const CMicexIface& iface = (settings & 1) ? *Ifaces().binary : *Ifaces().market;
    fuzz::ReplicaSet set(iface, (settings & 2) ? 0 : 2);
    const qsizetype n = set.Count();
    if (n == 0)
        return 0;
    std::vector<std::unique_ptr<CheckingSink>> sinks;
    sinks.resize(size_t(n));

    while (!in.Empty()) {
        const int op = in.Choice(kOps);
        const qsizetype index = in.Byte() % n;
        CTableBase& t = set.At(index);
        switch (op) {
        case ApplyBlock: {
            const int fullLoad = in.Byte() & 1;
            const QByteArray block = in.Chunk();
            const char* cursor = block.constData();
            const char* end = cursor + block.size();
            // A reply's data may hold several blocks back to back.
            while (cursor < end) {
                const char* before = cursor;
                if (t.ParseData(cursor, end, fullLoad) != 1 || cursor == before)
                    break;
            }
            break;
        }
        case RemoveRow:
            if (t.GetCount() > 0)
                t.RemoveRowAt(in.Word16() % t.GetCount());
            break;
        case RemoveAll:
            t.RemoveAllRows();
            break;
        case Relink:
            t.RelinkRows();
            break;
        case AttachView:
            if (!sinks[size_t(index)]) {
                sinks[size_t(index)] = std::make_unique<CheckingSink>();
                t.AttachView(sinks[size_t(index)].get());
            }
            break;
        case DetachView:
            if (sinks[size_t(index)]) {
                t.DetachView();
                sinks[size_t(index)].reset();
            }
            break;
        }
        for (qsizetype i = 0; i < n; ++i)
            CheckReplica(set.At(i), sinks[size_t(i)].get());
    }
    // Views go before their replicas, as windows close before the slot.
    for (qsizetype i = 0; i < n; ++i)
        if (sinks[size_t(i)])
            set.At(i).DetachView();
    return 0;
}
