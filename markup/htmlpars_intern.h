// A process-wide table of names kept once they were met, for the tag names
// outside the built-in set that the parser reads (THtTagName::AssignOwn):
// a page built from templates repeats its own names ("app:label") in every
// copy of it, and a name kept here costs a lookup and no string of its
// own, neither made nor freed with the node. (The attribute names the
// parser keeps share the built-in names' table instead: THtAttrName.)
//
// The table only grows, up to a fixed number of names (each of bounded
// length), and its entries are never freed or moved: a node that points
// at one may live anywhere (another document, another thread) for as long
// as the process does. Once the table is full, the names it has not met
// are made as before, one block per name and parse: hostile input can
// make the process keep no more than the table's fixed share.
//
// The entries are carved one after another from blocks of the table's
// own, so that a page's few names lie on few lines, which is what they
// cost when the caches are cold.
//
// Lookups take no lock: a slot is published with a release store after
// its entry is complete, and read with an acquire load. Adding takes the
// table's lock and looks again under it, so a name is added once.
#pragma once

#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <new>

namespace ht {

// Entry is the kept name; Slots a power of two, at least twice MaxNames.
template <class Entry, size_t Slots, size_t MaxNames>
class THtInternTable {
  static_assert((Slots & (Slots - 1)) == 0 && MaxNames * 2 <= Slots);

 public:
  // The entry Same accepts, found from Hash (the name's own hash, spread
  // here over the slots), or null.
  template <class SameFn>
  const Entry* Find(uint32_t Hash, SameFn&& Same) const noexcept {
    for (size_t s = Slot(Hash);; s = (s + 1) & (Slots - 1)) {
      const Entry* e = slots_[s].load(std::memory_order_acquire);
      if (!e || Same(*e)) return e;
    }
  }
  // As Find; a name not found is made by Make and added, unless the table
  // is full (null then). Make(Allot) returns the new, complete entry, made
  // in the room Allot(Bytes) gives (aligned as Entry, kept for good).
  template <class SameFn, class MakeFn>
  const Entry* Add(uint32_t Hash, SameFn&& Same, MakeFn&& Make) {
    if (full_.load(std::memory_order_relaxed)) return Find(Hash, Same);
    std::lock_guard<std::mutex> hold(lock_);
    size_t s = Slot(Hash);
    for (;; s = (s + 1) & (Slots - 1)) {
      const Entry* e = slots_[s].load(std::memory_order_relaxed);
      if (!e) break;
      if (Same(*e)) return e;
    }
    if (count_ == MaxNames) return nullptr;
    const Entry* made = Make([this](size_t Bytes) { return Allot(Bytes); });
    slots_[s].store(made, std::memory_order_release);
    if (++count_ == MaxNames) full_.store(true, std::memory_order_relaxed);
    return made;
  }

 private:
  // The high bits of the hash times a large odd number: names of one
  // prefix differ mostly in their hash's high bits.
  static size_t Slot(uint32_t Hash) noexcept {
    return size_t((Hash * 0x9E3779B1u) >> (32 - std::countr_zero(Slots)));
  }

  static constexpr size_t kAlign = alignof(Entry) > alignof(std::max_align_t) ? alignof(Entry) : alignof(std::max_align_t);
  static constexpr size_t kBlockBytes = 8192;
  // Room for an entry of Bytes, under lock_: from the current block, or a
  // new one (an entry larger than a block gets one of its own size).
  void* Allot(size_t Bytes) {
    Bytes = (Bytes + alignof(Entry) - 1) / alignof(Entry) * alignof(Entry);
    if (Bytes > size_t(blockEnd_ - next_)) {
      const size_t size = Bytes > kBlockBytes ? Bytes : kBlockBytes;
      // Never freed: the entries are kept for the process.
      next_ = static_cast<char*>(::operator new(size, std::align_val_t(kAlign)));
      blockEnd_ = next_ + size;
    }
    void* at = next_;
    next_ += Bytes;
    return at;
  }

  std::atomic<const Entry*> slots_[Slots] = {};
  std::atomic<bool> full_{false};
  std::mutex lock_;
  size_t count_ = 0;  // under lock_
  char* next_ = nullptr;  // the room left in the current block (under lock_)
  char* blockEnd_ = nullptr;
};

}  // namespace ht
