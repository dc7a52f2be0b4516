// Counting of large heap requests for the programs in the allocs folders:
// each such program routes malloc, calloc and realloc through counters (the
// linker's --wrap, so every object linked in statically is seen) and
// replaces the global operator new by linking this file.  Counting runs only
// between start() and stop().  ZD_ALLOC_TRACE=1 prints a backtrace of every
// large allocation.
#pragma once

namespace zdalloc {

// What counts as large: a buffer of the order of a message, not of a record.
constexpr unsigned long kLarge = 64 * 1024;

void start();
// The large allocations since start().
int stop();

}  // namespace zdalloc
