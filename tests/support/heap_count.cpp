/*
 * Replaces the global new and delete so that each allocation adds, and each release subtracts, the
 * allocator's usable size of the block in one atomic counter, which BytesInUse reads.
 */
#include "tests/support/heap_count.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<std::size_t> g_bytes_in_use{0};

void* CountedAllocate(std::size_t size) {
  // A zero-byte request still gets a real, distinct block.
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) throw std::bad_alloc();
  g_bytes_in_use.fetch_add(malloc_usable_size(block), std::memory_order_relaxed);
  return block;
}

void CountedFree(void* block) noexcept {
  if (block == nullptr) return;
  // Subtracts the same usable size that was added for the block, so the total returns to where it
  // was.
  g_bytes_in_use.fetch_sub(malloc_usable_size(block), std::memory_order_relaxed);
  std::free(block);
}

}  // namespace

std::size_t heap_count::BytesInUse() { return g_bytes_in_use.load(std::memory_order_relaxed); }

void* operator new(std::size_t size) { return CountedAllocate(size); }
void* operator new[](std::size_t size) { return CountedAllocate(size); }
void operator delete(void* block) noexcept { CountedFree(block); }
void operator delete[](void* block) noexcept { CountedFree(block); }
// Sized deletes ignore the size given, so the count stays in usable sizes.
void operator delete(void* block, std::size_t) noexcept { CountedFree(block); }
void operator delete[](void* block, std::size_t) noexcept { CountedFree(block); }
