#include "tables/SharedText.h"

#include <QHash>

#include <mutex>
#include <vector>

namespace sharedtext {
namespace detail {

std::atomic<QString*> g_shared[kMostTexts / kPiece];
std::atomic<QString*> g_owned[kMostOwned / kPiece];

// Pieces are never freed: rows may read their texts from static destructors.
QString* MakePiece(std::atomic<QString*>& place)
{
    QString* piece = place.load(std::memory_order_relaxed);
    if (!piece) {
        piece = new QString[kPiece];
        place.store(piece, std::memory_order_release);
    }
    return piece;
}

struct Owned {
    std::mutex lock;
    std::vector<uint32_t> free;
    uint32_t next = 0;
};

Owned& TheOwned()
{
    static Owned* owned = new Owned;
    return *owned;
}

uint32_t TakeOwnedSlot()
{
    Owned& o = TheOwned();
    std::lock_guard<std::mutex> hold(o.lock);
    if (!o.free.empty()) {
        const uint32_t slot = o.free.back();
        o.free.pop_back();
        return slot;
    }
    if (o.next >= kMostOwned)
        qFatal("more long texts than rows can hold");
    MakePiece(g_owned[o.next >> kPieceBits]);
    return o.next++;
}

void GiveOwnedSlot(uint32_t slot) noexcept
{
    // The text goes with the member; the slot waits for the next one.
    At(g_owned, slot) = QString();
    Owned& o = TheOwned();
    std::lock_guard<std::mutex> hold(o.lock);
    o.free.push_back(slot);
}

} // namespace detail

namespace {

struct Store {
    std::mutex lock;
    QHash<QString, Ref> index;
    uint32_t count = 0;
};

Store& TheStore()
{
    // Never destroyed: rows may read their texts from static destructors.
    static Store* store = new Store;
    return *store;
}

} // namespace

Ref Share(const QString& text)
{
    if (text.isNull() || text.size() > kLongest)
        return {};
    Store& s = TheStore();
    std::lock_guard<std::mutex> hold(s.lock);
    if (const auto found = s.index.constFind(text); found != s.index.cend())
        return found.value();
    if (qsizetype(s.count) >= kMostTexts)
        return {};
    QString* piece = detail::MakePiece(detail::g_shared[s.count >> detail::kPieceBits]);
    // A copy of its own, so that no caller's buffer is kept alive by it.
    QString& copy = piece[s.count & (detail::kPiece - 1)];
    copy = QString(text.constData(), text.size());
    const Ref ref{&copy, ++s.count};
    s.index.insert(copy, ref);
    return ref;
}

qsizetype OwnedSlots()
{
    detail::Owned& o = detail::TheOwned();
    std::lock_guard<std::mutex> hold(o.lock);
    return qsizetype(o.next);
}

qsizetype Count()
{
    Store& s = TheStore();
    std::lock_guard<std::mutex> hold(s.lock);
    return qsizetype(s.count);
}

} // namespace sharedtext
