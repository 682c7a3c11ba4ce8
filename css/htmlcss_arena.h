// The arena of a style sheet: the declarations and compound selectors a
// sheet reads from its text are carved one after the other from large
// blocks that the sheet owns and gives back at once when it dies.
//
// A sheet of a few hundred kilobytes makes tens of thousands of these
// objects. Taken one by one from the small-block pool they land wherever
// the free lists point after other work, and reading and then freeing the
// sheet waits on memory scattered over the whole heap; carved in sequence
// they lie in the order the parser writes them and the sheet frees them.
//
// The classes that may live in an arena (TCSSValue, TCSSSelector) put
// HT_CSS_ARENA_CLASS in their body. Their objects are made in the arena
// that is current on the thread (TCSSArenaScope, set while a sheet reads
// its rules) or, without one, in the small-block pool; each object carries
// where it came from in a small header before it, so it may be deleted as
// usual wherever it was made. Deleting an arena object runs its destructor
// and leaves its memory to the arena. An arena object must not outlive the
// arena: the sheet keeps every object made while it reads its rules, and
// copies (made without a current arena) come from the pool.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "base/htutils_pool.h"
#include "base/htutils_pool_prefetch.h"

#if defined(HT_POOL_ASAN)
#include <sanitizer/asan_interface.h>
#endif

namespace ht {

class TCSSArena {
 public:
  // SizeHint, the bytes expected, chooses the size of the first block.
  explicit TCSSArena(size_t SizeHint = 0);
  TCSSArena(const TCSSArena&) = delete;
  TCSSArena& operator=(const TCSSArena&) = delete;
  ~TCSSArena();

  // Size bytes aligned to kAlign bytes, valid until the arena is freed.
  void* Allocate(size_t Size) {
    Size = (Size + kAlign - 1) & ~(kAlign - 1);
    if (size_t(end_ - bump_) < Size) Grow(Size);
    void* p = bump_;
    bump_ += Size;
#if defined(HT_POOL_ASAN)
    // The rest of a block stays poisoned until it is handed out.
    ASAN_UNPOISON_MEMORY_REGION(p, Size);
#endif
    return p;
  }
  // Where the next object will be carved.
  const char* Next() const { return bump_; }
  // Bytes taken from the C library for the blocks.
  size_t ReservedBytes() const { return reserved_; }

  // As much as the objects made here need (none needs more than a
  // pointer): no bytes are lost between objects of sizes that are not
  // multiples of 16, which the parser writes by the ten thousand.
  static constexpr size_t kAlign = alignof(void*);
  static constexpr size_t kLine = 64;
  // Blocks stay below the size at which the C library maps memory of its
  // own for a request (and unmaps it when it is freed).
  static constexpr size_t kMaxBlock = 64 << 10;

 private:
  void Grow(size_t Size);
  char* bump_ = nullptr;
  char* end_ = nullptr;
  size_t next_;
  size_t reserved_ = 0;
  struct TBlock {
    std::unique_ptr<char[]> Memory;
    size_t Size;
  };
  std::vector<TBlock> blocks_;
};

namespace css_arena_internal {

// The arena objects are made in on this thread; null for the pool.
extern constinit thread_local TCSSArena* tCurrent;

// Room before every object: its first byte tells an arena object (1) from
// a pool object (0). A whole alignment unit of the arena, so the object
// stays aligned (the classes made here need no more than a pointer's
// alignment; their headers check it).
inline constexpr size_t kHeader = TCSSArena::kAlign;

inline void* Allocate(size_t Size) {
  char* p;
  if (TCSSArena* arena = tCurrent) {
    p = static_cast<char*>(arena->Allocate(Size + kHeader));
    p[0] = 1;
  } else {
    p = static_cast<char*>(THtPool::Allocate(Size + kHeader));
    p[0] = 0;
  }
  return p + kHeader;
}

// Whether the object at P (of an arena class) was made in an arena.
inline bool InArena(const void* P) { return static_cast<const char*>(P)[-ptrdiff_t(kHeader)] == 1; }

// Gives back the memory of an object of Size bytes at P whose destructor
// has run (or whose constructor failed).
inline void Free(void* P, size_t Size) noexcept {
  if (!P) return;
  char* header = static_cast<char*>(P) - kHeader;
  if (header[0] == 0) {
    THtPool::Free(header, Size + kHeader);
    return;
  }
#if defined(HT_POOL_ASAN)
  // A pointer still held to a deleted arena object is reported.
  ASAN_POISON_MEMORY_REGION(header, Size + kHeader);
#endif
}

}  // namespace css_arena_internal

// Asks ahead for the memory of the next object of an arena class of Size
// bytes, from the current arena or from the pool.
template <size_t Size>
inline void CSSArenaPrefetchNext() {
  if (const TCSSArena* arena = css_arena_internal::tCurrent) {
    const char* p = arena->Next();
    for (size_t offset = 0; offset < Size + css_arena_internal::kHeader; offset += 64) __builtin_prefetch(p + offset, 1);
    return;
  }
  HtPoolPrefetchNext<Size + css_arena_internal::kHeader>();
}

// Moves the elements of List (a THtSmallVector) to a block of room for
// Count carved from Arena, which the list uses without freeing it: the
// lists of an object made in the arena grow there, beside it, rather than
// in blocks of the pool that freeing the object gives back one by one.
// The block left behind (of the arena or the pool) is given back as the
// list would give it back; the arena's room it took stays with the arena.
template <class TList>
void CSSArenaGrowList(TCSSArena& Arena, TList& List, size_t Count) {
  using T = typename TList::value_type;
  static_assert(alignof(T) <= TCSSArena::kAlign);
  List.UseBlock(static_cast<T*>(Arena.Allocate(Count * sizeof(T))), Count);
}

// Makes Arena (null for the pool) the one the objects of the arena classes
// are made in on this thread, until the scope ends.
class TCSSArenaScope {
 public:
  explicit TCSSArenaScope(TCSSArena* Arena) : saved_(css_arena_internal::tCurrent) {
    css_arena_internal::tCurrent = Arena;
  }
  ~TCSSArenaScope() { css_arena_internal::tCurrent = saved_; }
  TCSSArenaScope(const TCSSArenaScope&) = delete;
  TCSSArenaScope& operator=(const TCSSArenaScope&) = delete;

 private:
  TCSSArena* saved_;
};

// Allocation of a class that may live in a sheet's arena (see above). The
// class must be final or never deleted through a base: the destroying
// delete frees by the class's own size.
#define HT_CSS_ARENA_CLASS(Class)                                                        \
  static void* operator new(size_t size) { return ::ht::css_arena_internal::Allocate(size); } \
  static void operator delete(void* p, size_t size) noexcept { ::ht::css_arena_internal::Free(p, size); } \
  static void operator delete(Class* p, std::destroying_delete_t) noexcept {              \
    p->~Class();                                                                          \
    ::ht::css_arena_internal::Free(p, sizeof(Class));                                     \
  }

// The same for a class deleted through a base with a virtual destructor
// (which then frees by the size of the object's own class): the plain
// sized operator delete in place of the destroying one.
#define HT_CSS_ARENA_VIRTUAL_CLASS                                                         \
  static void* operator new(size_t size) { return ::ht::css_arena_internal::Allocate(size); } \
  static void operator delete(void* p, size_t size) noexcept { ::ht::css_arena_internal::Free(p, size); }

}  // namespace ht
