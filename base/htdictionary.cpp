/*
 * Does the slot-level work under the dictionaries: sizing tables, shifting entries in and out of
 * runs, and re-filing them under another hash. A caller probes first and hands the resulting slot
 * to InsertAt or RemoveAt, so the table must not change in between. Both keep runs free of gaps
 * and ordered by home, which is what lets a probe stop early. Resizing keeps the stored keys and
 * only masks them anew, while SwitchToKeyedHash replaces the keys at an unchanged capacity.
 */
#include "base/htdictionary.h"

#include <algorithm>
#include <random>

namespace ht {

namespace {

constexpr int32_t kDenseCount = 100000;  // above this, tables fill to 7/8

// Capacity 8 gives 8 - 2 = 6. At the maximum capacity the limit leaves just one slot free.
int32_t LimitFor(int32_t capacity, int32_t count) {
  if (capacity >= HtDictMaxCapacity) return capacity - 1;
  return capacity - (capacity >> (count > kDenseCount ? 3 : 2));
}

std::unique_ptr<THtDictSlot[]> NewEmptySlots(int32_t capacity) {
  auto slots = std::make_unique_for_overwrite<THtDictSlot[]>(size_t(capacity));
  // Zeroed memory would not do: a Key of 0 means empty in slot 0 only, and elsewhere reads as an
  // entry with key 0.
  for (int32_t i = 0; i < capacity; ++i) slots[i] = {i, nullptr};
  return slots;
}

// SipHash-1-3 over the UTF-16 units (little-endian), a keyed hash whose
// collisions cannot be found without the key.
uint64_t Rotl(uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

struct TSipState {
  uint64_t v0, v1, v2, v3;
  void Round() {
    v0 += v1;
    v1 = Rotl(v1, 13);
    v1 ^= v0;
    v0 = Rotl(v0, 32);
    v2 += v3;
    v3 = Rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = Rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = Rotl(v1, 17);
    v1 ^= v2;
    v2 = Rotl(v2, 32);
  }
  void Absorb(uint64_t m) {
    v3 ^= m;
    Round();
    v0 ^= m;
  }
};

uint64_t SipHash13(uint64_t k0, uint64_t k1, const WChar* s, size_t n) {
  TSipState v{k0 ^ 0x736f6d6570736575ull, k1 ^ 0x646f72616e646f6dull, k0 ^ 0x6c7967656e657261ull,
              k1 ^ 0x7465646279746573ull};
  size_t i = 0;
  for (; i + 4 <= n; i += 4)
    v.Absorb(uint64_t(s[i]) | uint64_t(s[i + 1]) << 16 | uint64_t(s[i + 2]) << 32 | uint64_t(s[i + 3]) << 48);
  // The closing word holds the byte length modulo 256 in its top byte and the zero to three
  // leftover units below it, so three units give 6 in the top byte.
  uint64_t last = uint64_t(n * 2) << 56;
  for (size_t j = 0; i + j < n; ++j) last |= uint64_t(s[i + j]) << (16 * j);
  v.Absorb(last);
  v.v2 ^= 0xff;
  v.Round();
  v.Round();
  v.Round();
  return v.v0 ^ v.v1 ^ v.v2 ^ v.v3;
}

struct TSipKey {
  uint64_t k0, k1;
};

const TSipKey& ProcessSipKey() {
  // The static initialiser runs once even with several threads. The key must then stay fixed,
  // since tables store hashes made with it.
  static const TSipKey key = [] {
    std::random_device rd;
    auto draw = [&rd] { return uint64_t(rd()) << 32 | rd(); };
    return TSipKey{draw(), draw()};
  }();
  return key;
}

}  // namespace

uint32_t THtDictTable::KeyedHash(WStringView key) {
  const TSipKey& k = ProcessSipKey();
  const uint64_t h = SipHash13(k.k0, k.k1, key.data(), key.size());
  return uint32_t(h ^ (h >> 32));
}

void THtDictTable::SwitchToKeyedHash(WStringView (*keyOfValue)(const void* value, const void* context),
                                     const void* context) {
  // Allocated before any member changes, so a failure here leaves the table as it was.
  std::unique_ptr<THtDictSlot[]> old = NewEmptySlots(mask_ + 1);
  old.swap(table_);
  const int32_t count = count_;
  count_ = 0;
  keyed_ = true;
  for (int32_t i = 0; i <= mask_; ++i) {
    if (old[i].Key == i) continue;
    const uint32_t h = KeyedHash(keyOfValue(old[i].Value, context));
    // The matcher rejects every value, so the probe always ends in a complemented insertion slot,
    // even when two entries have equal hashes.
    InsertAt(~Probe(h, [](const void*) { return false; }), int32_t(h), old[i].Value);
  }
  assert(count_ == count);
  (void)count;
}

uint32_t HashTextBytes(const void* buffer, ptrdiff_t byteCount) {
  uint32_t h = 0;
  const auto* p = static_cast<const unsigned char*>(buffer);
  // An odd last byte is ignored.
  for (ptrdiff_t i = 0; i + 1 < byteCount; i += 2) {
    WChar c;
    std::memcpy(&c, p + i, sizeof c);
    h = h * 0x3E0F83E1u + uint32_t(c) + 0x59D65D2Fu;
  }
  return h * 0x90C03487u;
}

// The limit must exceed the request, not just equal it: 12 with count 0 passes over 16, whose
// limit is 12, and gives 32.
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
    // If no slot above 0 is empty, slot 0 is, because a table always keeps one empty slot; start =
    // 0 is then right.
    for (int32_t i = oldMask; i > 0; --i)
      if (old[i].Key == i) {
        start = i;
        break;
      }
    for (int32_t k = 0; k < oldCap; ++k) {
      const int32_t i = (start + k) & oldMask;
      if (old[i].Key == i) continue;
      // Key holds the full key or hash, so the new home comes from it without reading the value.
      // Old keys are already distinct entries, so no matching is needed.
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

// Expects the slot where a failed probe stopped, and at least one empty slot, without which the
// search below would not end.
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
      // The run wraps past the end, so the low part moves first to free slot 0. With mask 7, slot
      // 6 and e = 1, the moves are 0 to 1, 7 to 0, then 6 to 7.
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
    // The entry is at least one slot past its home, so moving it back one cannot put it before its
    // home, where a probe would miss it.
    t[i] = t[n];
    i = n;
  }
  // The gap has travelled to the end of the shifted entries, so this slot, not necessarily the one
  // passed in, becomes empty.
  t[i] = {int32_t(i), nullptr};
  --count_;
  return value;
}

// Inserting or removing between calls shifts entries, so a walk may then skip or repeat some.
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

// Values are dropped without being freed, so an owning dictionary drains them first. With no
// entries left, the caller's own hash can serve again.
void THtDictTable::ResetForClear(int32_t newCapacity) {
  count_ = 0;
  keyed_ = false;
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
