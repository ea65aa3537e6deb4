#pragma once
// The arrays that carry a row's values to a client are made on the
// user-interface thread, one for each row sent, and were freed on the thread
// that sends events on: every such free took the allocator's lock of the
// user-interface thread's heap from the other side, and a burst of trades had
// the two threads fight over it, row after row. An array done with comes back
// here empty, with its room kept, and the next row is made in it.
#include "platform/automation/Variant.h"

#include <vector>

namespace row_arrays {

// The room kept at most, in values: a burst of trades' rows with every field
// fits; more given back are freed.
inline constexpr size_t kKeptValues = size_t(1) << 17;

// An empty array: one given back when there is one, else a new one.
Variant::Array Take();
// Arrays done with (any thread): their values go, their room is kept for
// Take; `arrays` is left empty.
void GiveBack(std::vector<Variant::Array>& arrays);
// Empty arrays kept now (tests).
size_t Kept();
// Drops every array kept, and those this thread took to hand out (tests).
void DropKept();

} // namespace row_arrays
