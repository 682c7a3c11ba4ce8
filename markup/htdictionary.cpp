#include "markup/htdictionary.h"

#include <algorithm>

namespace ht {

namespace {

constexpr int32_t kDenseCount = 100000;  // above this, tables fill to 7/8

int32_t LimitFor(int32_t capacity, int32_t count) {
  if (capacity >= HtDictMaxCapacity) return capacity - 1;
  return capacity - (capacity >> (count > kDenseCount ? 3 : 2));
}

std::unique_ptr<THtDictSlot[]> NewEmptySlots(int32_t capacity) {
  auto slots = std::make_unique_for_overwrite<THtDictSlot[]>(size_t(capacity));
  for (int32_t i = 0; i < capacity; ++i) slots[i] = {i, nullptr};
  return slots;
}

}  // namespace

uint32_t HashTextBytes(const void* buffer, ptrdiff_t byteCount) {
  uint32_t h = 0;
  const auto* p = static_cast<const unsigned char*>(buffer);
  for (ptrdiff_t i = 0; i + 1 < byteCount; i += 2) {
    WChar c;
    std::memcpy(&c, p + i, sizeof c);
    h = h * 0x3E0F83E1u + uint32_t(c) + 0x59D65D2Fu;
  }
  return h * 0x90C03487u;
}

int32_t DictCapacityFor(int32_t requested, int32_t count) {
  if (requested > HtDictMaxCapacity) HtRaise<EOutOfMemory>("Out of memory");
  const int32_t m = std::max(requested, count);
  const int shift = count > kDenseCount ? 3 : 2;
  int32_t c = 4;
  while (c - (c >> shift) <= m && c < HtDictMaxCapacity) c *= 2;
  return c;
}

void THtDictTable::SetCapacity(int32_t requested) {
  const int32_t newCap = DictCapacityFor(requested, count_);
  const int32_t oldCap = table_ ? mask_ + 1 : 0;
  if (newCap == oldCap || (newCap < oldCap && count_ > 0)) return;

  // Allocate first: a failed allocation leaves the dictionary as it was.
  std::unique_ptr<THtDictSlot[]> fresh = NewEmptySlots(newCap);
  const uint32_t newMask = uint32_t(newCap - 1);
  if (count_ > 0) {
    // Walk the old slots circularly from an empty one, so that every old run
    // is re-inserted in home order and the new runs stay ordered by home.
    const THtDictSlot* old = table_.get();
    const int32_t oldMask = oldCap - 1;
    int32_t start = 0;
    for (int32_t i = oldMask; i > 0; --i)
      if (old[i].Key == i) {
        start = i;
        break;
      }
    for (int32_t k = 0; k < oldCap; ++k) {
      const int32_t i = (start + k) & oldMask;
      if (old[i].Key == i) continue;
      uint32_t s = (uint32_t(old[i].Key) + 1) & newMask;
      while (fresh[s].Key != int32_t(s)) s = (s + 1) & newMask;
      fresh[s] = old[i];
    }
  }
  table_ = std::move(fresh);
  mask_ = newCap - 1;
  limit_ = LimitFor(newCap, count_);
}

void THtDictTable::GrowFull() {
  SetCapacity(0);
  // Only at the maximum capacity does the table stay this full; the last
  // empty slot is what ends every probe, so it is never given away.
  if (count_ >= mask_) HtRaise<EOutOfMemory>("Out of memory");
}

int32_t THtDictTable::InsertAt(int32_t slot, int32_t key, void* value) {
  THtDictSlot* t = table_.get();
  const int32_t mask = mask_;
  assert(slot >= 0 && slot <= mask && count_ < mask);
  if (t[slot].Key != slot) {
    // Shift the entries from Slot up to the next empty slot one slot up.
    int32_t e = (slot + 1) & mask;
    while (t[e].Key != e) e = (e + 1) & mask;
    if (e > slot) {
      std::copy_backward(t + slot, t + e, t + e + 1);
    } else {
      std::copy_backward(t, t + e, t + e + 1);
      t[0] = t[mask];
      std::copy_backward(t + slot, t + mask, t + mask + 1);
    }
  }
  t[slot] = {key, value};
  ++count_;
  return slot;
}

void* THtDictTable::RemoveAt(int32_t slot) {
  THtDictSlot* t = table_.get();
  const uint32_t mask = uint32_t(mask_);
  void* value = t[slot].Value;
  uint32_t i = uint32_t(slot);
  for (;;) {
    const uint32_t n = (i + 1) & mask;
    // Stop at an empty slot or at an entry that sits on its home.
    if (((n - uint32_t(t[n].Key)) & mask) < 2) break;
    t[i] = t[n];
    i = n;
  }
  t[i] = {int32_t(i), nullptr};
  --count_;
  return value;
}

void* THtDictTable::NextValue(int32_t& pos) const {
  const int32_t cap = mask_ + 1;
  if (pos < 0) pos = 0;
  while (pos < cap) {
    const THtDictSlot& s = table_[pos];
    ++pos;
    if (s.Key != pos - 1) return s.Value;
  }
  pos = cap;
  return nullptr;
}

void THtDictTable::ResetForClear(int32_t newCapacity) {
  count_ = 0;
  const int32_t newCap = DictCapacityFor(newCapacity, 0);
  if (table_ && newCap == mask_ + 1) {
    for (int32_t i = 0; i < newCap; ++i) table_[i] = {i, nullptr};
    return;
  }
  table_ = NewEmptySlots(newCap);
  mask_ = newCap - 1;
  limit_ = LimitFor(newCap, 0);
}

}  // namespace ht
