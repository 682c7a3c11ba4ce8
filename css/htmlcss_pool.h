// Storage for the records a style sheet is made of (declarations, compound
// selectors, rule sections). A sheet holds thousands of them in a few
// sizes, made together while parsing and freed together with the sheet:
// blocks of one size come from 64 KB slabs through a free list per thread,
// which costs a few instructions where the general heap, after a large
// sheet has been freed, costs a hundred.
//
// Slabs live as long as the process and a block goes back to the list of
// the thread that frees it, so a record may be freed on any thread; a
// thread's lists pass to the next thread that needs blocks when it ends.
// Memory is reused, not handed back: the store grows to the largest number
// of records alive at one time.
//
// Sanitizer builds give the records the general heap, so that leaks and
// use after free stay visible per record; the store itself is still built
// and tested there.
#pragma once

#include <cstddef>

namespace ht {

inline constexpr size_t kCSSRecordMaxSize = 512;

// A block of at least Size bytes, aligned to 16; sizes above
// kCSSRecordMaxSize come from the general heap.
void* CSSRecordAllocate(size_t Size);
// Size as given to CSSRecordAllocate.
void CSSRecordFree(void* Block, size_t Size) noexcept;

}  // namespace ht

#if defined(__SANITIZE_ADDRESS__)
#define HT_CSS_RECORDS_ON_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HT_CSS_RECORDS_ON_HEAP 1
#endif
#endif

// Gives a class the record storage. The sized delete brings a derived
// object back to the list of its own size.
#ifdef HT_CSS_RECORDS_ON_HEAP
#define HT_CSS_RECORD_STORAGE
#else
#define HT_CSS_RECORD_STORAGE                                                        \
  static void* operator new(size_t Size) { return ::ht::CSSRecordAllocate(Size); } \
  static void operator delete(void* Block, size_t Size) noexcept { ::ht::CSSRecordFree(Block, Size); }
#endif
