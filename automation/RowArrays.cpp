#include "automation/RowArrays.h"

#include <algorithm>
#include <mutex>

namespace row_arrays {
namespace {

// Arrays a thread takes at once, so that taking one costs no lock.
constexpr size_t kTakenAtOnce = 64;

struct Stock {
    std::mutex lock;
    std::vector<Variant::Array> arrays;
    size_t values = 0;  // the room of `arrays`, in values
};

Stock& Shared()
{
    static Stock* stock = new Stock();  // outlives every thread that gives back
    return *stock;
}

// The arrays this thread took from the stock and has not handed out yet.
std::vector<Variant::Array>& Mine()
{
    thread_local std::vector<Variant::Array> mine;
    return mine;
}

} // namespace

Variant::Array Take()
{
    std::vector<Variant::Array>& mine = Mine();
    if (mine.empty()) {
        Stock& stock = Shared();
        std::lock_guard<std::mutex> hold(stock.lock);
        const size_t n = std::min(kTakenAtOnce, stock.arrays.size());
        for (size_t i = 0; i < n; ++i) {
            stock.values -= stock.arrays.back().capacity();
            mine.push_back(std::move(stock.arrays.back()));
            stock.arrays.pop_back();
        }
    }
    if (mine.empty())
        return {};
    Variant::Array array = std::move(mine.back());
    mine.pop_back();
    return array;
}

void GiveBack(std::vector<Variant::Array>& arrays)
{
    // The values go on the giver's thread, outside the lock.
    for (Variant::Array& array : arrays)
        array.clear();
    {
        Stock& stock = Shared();
        std::lock_guard<std::mutex> hold(stock.lock);
        while (!arrays.empty()) {
            const size_t room = arrays.back().capacity();
            if (room > 0 && stock.values + room <= kKeptValues) {
                stock.values += room;
                stock.arrays.push_back(std::move(arrays.back()));
            }
            arrays.pop_back();
        }
    }
}

size_t Kept()
{
    Stock& stock = Shared();
    std::lock_guard<std::mutex> hold(stock.lock);
    return stock.arrays.size();
}

void DropKept()
{
    Mine().clear();
    std::vector<Variant::Array> dropped;
    Stock& stock = Shared();
    std::lock_guard<std::mutex> hold(stock.lock);
    dropped.swap(stock.arrays);
    stock.values = 0;
}

} // namespace row_arrays
