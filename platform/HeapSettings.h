#pragma once
// How the C library's heap serves the terminal, set once at the start of
// main (and of the benchmarks that measure the terminal's behaviour).
//
// The lists of a busy trading day grow to millions of rows in arrays that
// double as they go (a list view keeps one record per row). By default the
// C library moves its threshold for mapping a block apart upward as blocks
// are freed, so such an array soon lives on the ordinary heap, and each
// doubling copies it into pages the process has never touched: at half a
// million rows, 4 MB onto 8 MB of new pages, where every first write to a
// page is a trap into the kernel (tens of milliseconds in one go on a
// virtual machine). With the threshold held at 2 MB every block of that size
// or more is mapped apart, and grows by remapping its pages, never by copying
// them; an array pays one copy of 1 MB, when it first passes the threshold.
//
// The other side: a block of 2 MB or more made and freed again and again is
// new pages every time. Whatever does that on every paint or refresh keeps
// its block instead (the back buffers of controls/MemDC2 do). The threshold
// is not lower so that the buffers of a gateway message (a block of 10,000
// rows inflates to less than 2 MB) stay on the heap.
//
// Freed memory at the top of the heap is kept up to 64 MB, as the moving
// threshold would have kept it, so the smaller blocks a refresh makes and
// frees reuse the same pages.
void UseFixedHeapThresholds();

// The thresholds, in bytes.
constexpr int kHeapMapApartBytes = 2 << 20;
constexpr int kHeapKeepFreedBytes = 64 << 20;
