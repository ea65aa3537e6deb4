#pragma once
// The revision numbers a broker's server sends with its rows, kept beside the
// rows. Most tables never send them: a row of those (ten million of them in a
// day of all trades) holds a four-byte handle of 0 instead of a pointer.
//
// Handles are made and given back under a lock, on whichever thread makes or
// ends the row. An entry is read and written without it, by the row's holder,
// under the same rules as the row's own members: the entry goes with the row
// from the thread that filled it to the one that shows it.
#include <cstddef>
#include <cstdint>

struct RevisionIds {
    int64_t REVID = 0;
    int64_t REVID2 = 0;
};

namespace rowrevisions {

// A handle (never 0) to an entry of zeros; throws std::bad_alloc when none is left.
uint32_t Make();
// Gives back a handle Make gave; 0 is ignored. Its entry may go to the next
// Make at once.
void Release(uint32_t handle) noexcept;
// The entry of a handle Make gave and Release has not taken back.
RevisionIds& At(uint32_t handle);
// Handles given out and not given back.
std::size_t Live();

} // namespace rowrevisions
