#pragma once
// Memory of replica rows. A busy replica (all trades of a session) creates
// rows by the hundred thousand, and what each new row costs is mostly the
// first touch of fresh memory: one page fault per 4 KiB page. Rows are
// therefore carved from 2 MiB pieces the system may back with huge pages (one
// fault per piece), and a freed row's memory goes back to a list for rows of
// its size. The pieces are kept for the life of the process.
//
// Under the address sanitizer every row is a heap block of its own, so that
// a use after free is still caught.
#include <cstddef>

namespace rowmemory {

// Memory for one row of `size` bytes, aligned for any row; throws
// std::bad_alloc when there is none.
void* Allocate(std::size_t size);
// Gives back memory Allocate gave for the same size. Null is ignored.
void Release(void* p, std::size_t size) noexcept;

// Bytes of the pieces taken from the system so far (0 under the sanitizer).
std::size_t ReservedBytes();

} // namespace rowmemory
