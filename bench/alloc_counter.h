// Counts the heap allocations of the whole process (the saver, our platform layer and the
// libraries under it) while armed: malloc and its relatives are replaced in the program, and
// operator new reaches them through libstdc++. With QV_BENCH_ALLOC_TRAP set in the environment, each
// counted allocation raises SIGTRAP, so that a debugger shows where it comes from.
#pragma once

#include <cstdint>

namespace bench {

void armAllocationCounter();
// Stops counting; returns the allocations made since the last arming.
std::uint64_t disarmAllocationCounter();

}  // namespace bench
