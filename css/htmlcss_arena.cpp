#include "css/htmlcss_arena.h"

#include <algorithm>
#include <atomic>

namespace ht {

namespace css_arena_internal {
constinit thread_local TCSSArena* tCurrent = nullptr;
}  // namespace css_arena_internal

namespace {

// Blocks of the largest size that sheets gave back, for the next sheets:
// memory that the process already touched, as the small-block pool keeps
// its chunks. Without it, the blocks of a large sheet that the C library
// handed to other work in between come back as fresh pages, each faulted
// in on its first write. Shared by every thread under a spin lock taken
// once per block; trivially destructible, so sheets freed while static
// objects are destroyed may still give blocks back.
class TBlockCache {
 public:
  static constexpr size_t kMaxBlocks = 64;  // 4 MB

  char* Take() {
    TLock lock(busy_);
    return count_ ? blocks_[--count_] : nullptr;
  }
  // False when the cache is full.
  bool Give(char* Block) {
    TLock lock(busy_);
    if (count_ == kMaxBlocks) return false;
    blocks_[count_++] = Block;
    return true;
  }

 private:
  struct TLock {
    explicit TLock(std::atomic_flag& F) : flag(F) {
      while (flag.test_and_set(std::memory_order_acquire)) flag.wait(true, std::memory_order_relaxed);
    }
    ~TLock() {
      flag.clear(std::memory_order_release);
      flag.notify_one();
    }
    std::atomic_flag& flag;
  };
  std::atomic_flag busy_;
  size_t count_ = 0;
  char* blocks_[kMaxBlocks] = {};
};

constinit TBlockCache gBlocks;

}  // namespace

// An arena that will take half a block or more starts with a whole one:
// the blocks of that size are the ones kept for the next sheets.
// The list of blocks is given room once: a sheet's arena takes up to
// three times the bytes expected.
TCSSArena::TCSSArena(size_t SizeHint)
    : next_(SizeHint >= kMaxBlock / 2 ? kMaxBlock : std::max<size_t>(SizeHint, 4 << 10)) {
  blocks_.reserve(3 * SizeHint / kMaxBlock + 4);
}

TCSSArena::~TCSSArena() {
  for (TBlock& b : blocks_) {
#if defined(HT_POOL_ASAN)
    // Deleted objects and the unused rest were poisoned.
    ASAN_UNPOISON_MEMORY_REGION(b.Memory.get(), b.Size);
#endif
    if (b.Size == kMaxBlock && gBlocks.Give(b.Memory.get())) {
#if defined(HT_POOL_ASAN)
      ASAN_POISON_MEMORY_REGION(b.Memory.get(), b.Size);
#endif
      (void)b.Memory.release();
    }
  }
}

void TCSSArena::Grow(size_t Size) {
  // Room for Size after the start is moved to a cache line.
  const size_t size = std::max(next_, Size + kLine - kAlign);
  char* cached = size == kMaxBlock ? gBlocks.Take() : nullptr;
  blocks_.push_back({cached ? std::unique_ptr<char[]>(cached) : std::make_unique_for_overwrite<char[]>(size), size});
  reserved_ += size;
  char* memory = blocks_.back().Memory.get();
  end_ = memory + size;
#if defined(HT_POOL_ASAN)
  ASAN_POISON_MEMORY_REGION(memory, size);
#endif
  // The first object starts on a cache line.
  bump_ = memory + ((kLine - reinterpret_cast<uintptr_t>(memory) % kLine) % kLine);
  next_ = std::min(kMaxBlock, 2 * next_);
}

}  // namespace ht
