// A program that links counting_new.cpp sends every allocation through a
// counting operator new: these read what it counted. Pools count by their
// chunks.
#pragma once

#include <cstdint>

namespace htbench {

// Bytes of heap in use now.
int64_t HeapInUse();
// Starts a new peak at what is in use now, and returns that.
int64_t StartHeapPeak();
// The most heap in use at once since the last StartHeapPeak.
int64_t HeapPeak();

}  // namespace htbench
