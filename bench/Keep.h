#pragma once
// A sink for what a benchmark computes, so that the optimiser keeps the work
// that made it. benchmark::DoNotOptimize of the library this project builds
// against hands GCC a "+m,r" operand: for a double it may pick the register
// form, and the value read back after the loop is garbage (a counter of
// 1,999 printed as 4.6e-310). Here only the value's address leaves, with a
// memory clobber: the compiler must have the value in memory, must assume
// the statement reads it and may change it, and the value itself is never
// moved through a register it was not made for.
#include <memory>

namespace bench {

template <class T>
inline __attribute__((always_inline)) void Keep(const T& value)
{
    asm volatile("" : : "r"(std::addressof(value)) : "memory");
}

} // namespace bench
