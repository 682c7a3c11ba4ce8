#include "css/htmlcss_pool.h"

#include <memory>
#include <mutex>
#include <new>
#include <vector>

#if defined(HT_CSS_RECORDS_ON_HEAP)
#include <sanitizer/asan_interface.h>
#define HT_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define HT_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define HT_POISON(p, n) ((void)(p), (void)(n))
#define HT_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace ht {

namespace {

constexpr size_t kGranule = 16;
constexpr size_t kClasses = kCSSRecordMaxSize / kGranule;
constexpr size_t kSlabSize = 64 * 1024;

struct TFreeBlock {
  TFreeBlock* Next;
};

size_t BlockSize(size_t Class) { return (Class + 1) * kGranule; }

// Every slab made, and the lists of threads that have ended.
struct TSlabStore {
  std::mutex Lock;
  std::vector<std::unique_ptr<std::byte[]>> Slabs;
  TFreeBlock* Orphans[kClasses] = {};
};

// Records may be freed by the destructors of statics after this function's
// own statics are gone, so the store lives in static storage and is never
// destroyed.
TSlabStore& SlabStore() {
  alignas(TSlabStore) static std::byte storage[sizeof(TSlabStore)];
  static TSlabStore* store = ::new (storage) TSlabStore;
  return *store;
}

// This thread's free lists (trivial, so frees after the thread's own
// destructors have run still find them).
thread_local TFreeBlock* Heads[kClasses] = {};

// Hands the blocks of an ending thread to the store for the next thread
// that runs short; armed by the thread's first refill.
struct TThreadReaper {
  bool Armed = false;
  ~TThreadReaper() {
    TSlabStore& store = SlabStore();
    std::lock_guard<std::mutex> guard(store.Lock);
    for (size_t c = 0; c < kClasses; ++c) {
      while (TFreeBlock* b = Heads[c]) {
        HT_UNPOISON(b, BlockSize(c));
        Heads[c] = b->Next;
        b->Next = store.Orphans[c];
        store.Orphans[c] = b;
        HT_POISON(b, BlockSize(c));
      }
    }
  }
};

thread_local TThreadReaper Reaper;

// Fills this thread's empty list of class C: with the blocks ended threads
// left, or else with a new slab cut into blocks.
void Refill(size_t C) {
  Reaper.Armed = true;
  TFreeBlock*& head = Heads[C];
  const size_t block = BlockSize(C);
  TSlabStore& store = SlabStore();
  std::lock_guard<std::mutex> guard(store.Lock);
  if (store.Orphans[C]) {
    head = store.Orphans[C];
    store.Orphans[C] = nullptr;
    return;
  }
  store.Slabs.push_back(std::make_unique<std::byte[]>(kSlabSize));
  std::byte* slab = store.Slabs.back().get();
  for (size_t i = kSlabSize / block; i-- > 0;) {
    auto* b = reinterpret_cast<TFreeBlock*>(slab + i * block);
    b->Next = head;
    head = b;
    HT_POISON(b, block);
  }
}

}  // namespace

void* CSSRecordAllocate(size_t Size) {
  if (Size == 0 || Size > kCSSRecordMaxSize) return ::operator new(Size);
  const size_t c = (Size - 1) / kGranule;
  TFreeBlock*& head = Heads[c];
  if (!head) Refill(c);
  TFreeBlock* b = head;
  HT_UNPOISON(b, BlockSize(c));
  head = b->Next;
  // The next block of this size is taken soon and is rarely in cache.
  __builtin_prefetch(head, 1);
  return b;
}

void CSSRecordFree(void* Block, size_t Size) noexcept {
  if (!Block) return;
  if (Size == 0 || Size > kCSSRecordMaxSize) {
    ::operator delete(Block);
    return;
  }
  const size_t c = (Size - 1) / kGranule;
  auto* b = static_cast<TFreeBlock*>(Block);
  b->Next = Heads[c];
  Heads[c] = b;
  HT_POISON(b, BlockSize(c));
}

}  // namespace ht
