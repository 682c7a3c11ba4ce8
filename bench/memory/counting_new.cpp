// The counting operator new of the memory benchmarks: every allocation of
// the program is counted by its usable size, so the figures hold every
// structure the engine keeps.
#include "bench/memory/counting_new.h"

#include <malloc.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

std::atomic<int64_t> gLive{0};
std::atomic<int64_t> gPeak{0};

void Count(int64_t Bytes) {
  const int64_t live = gLive.fetch_add(Bytes, std::memory_order_relaxed) + Bytes;
  int64_t peak = gPeak.load(std::memory_order_relaxed);
  while (live > peak && !gPeak.compare_exchange_weak(peak, live, std::memory_order_relaxed)) {
  }
}

// An over-aligned block (the pools' chunks) counts as the bytes asked for.
// The C library's aligned allocation maps a block of that size and its
// alignment again, and reports all of it as usable, pages the program never
// touches: counted so, a 64 KB chunk weighed 100 to 128 KB depending on
// where the mapping fell, and the figures did not repeat. The block's start
// and its count are kept just before it.
struct TAlignedRecord {
  void* Raw;
  size_t Bytes;
};

void* Counted(size_t Size, size_t Align) {
  if (Align > alignof(std::max_align_t)) {
    const size_t bytes = (Size + Align - 1) / Align * Align;
    char* raw = static_cast<char*>(std::malloc(bytes + Align + sizeof(TAlignedRecord)));
    if (!raw) throw std::bad_alloc();
    const uintptr_t start = (reinterpret_cast<uintptr_t>(raw) + sizeof(TAlignedRecord) + Align - 1) & ~(Align - 1);
    void* p = reinterpret_cast<void*>(start);
    static_cast<TAlignedRecord*>(p)[-1] = {raw, bytes};
    Count(int64_t(bytes));
    return p;
  }
  void* p = std::malloc(Size ? Size : 1);
  if (!p) throw std::bad_alloc();
  Count(int64_t(malloc_usable_size(p)));
  return p;
}
void Uncounted(void* P) noexcept {
  if (!P) return;
  gLive.fetch_sub(int64_t(malloc_usable_size(P)), std::memory_order_relaxed);
  std::free(P);
}
void UncountedAligned(void* P, std::align_val_t Align) noexcept {
  if (!P) return;
  // A block of ordinary alignment came from malloc itself.
  if (size_t(Align) <= alignof(std::max_align_t)) {
    Uncounted(P);
    return;
  }
  const TAlignedRecord record = static_cast<TAlignedRecord*>(P)[-1];
  gLive.fetch_sub(int64_t(record.Bytes), std::memory_order_relaxed);
  std::free(record.Raw);
}

}  // namespace

void* operator new(size_t Size) { return Counted(Size, 0); }
void* operator new[](size_t Size) { return Counted(Size, 0); }
void* operator new(size_t Size, std::align_val_t Align) { return Counted(Size, size_t(Align)); }
void* operator new[](size_t Size, std::align_val_t Align) { return Counted(Size, size_t(Align)); }
void operator delete(void* P) noexcept { Uncounted(P); }
void operator delete[](void* P) noexcept { Uncounted(P); }
void operator delete(void* P, size_t) noexcept { Uncounted(P); }
void operator delete[](void* P, size_t) noexcept { Uncounted(P); }
void operator delete(void* P, std::align_val_t A) noexcept { UncountedAligned(P, A); }
void operator delete[](void* P, std::align_val_t A) noexcept { UncountedAligned(P, A); }
void operator delete(void* P, size_t, std::align_val_t A) noexcept { UncountedAligned(P, A); }
void operator delete[](void* P, size_t, std::align_val_t A) noexcept { UncountedAligned(P, A); }

namespace htbench {

int64_t HeapInUse() { return gLive.load(); }

int64_t StartHeapPeak() {
  const int64_t now = gLive.load();
  gPeak.store(now);
  return now;
}

int64_t HeapPeak() { return gPeak.load(); }

}  // namespace htbench
