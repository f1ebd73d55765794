#pragma once
// Heap bytes in use through new and delete, counted by the program's own
// allocation functions (heap_count.cpp, linked into a measuring program):
// memory measured from outside the code that holds it. Each block counts as
// what the allocator set aside for it, so the figure includes its rounding.

#include <cstddef>

namespace heap_count {

std::size_t BytesInUse();

}  // namespace heap_count
