// Open-addressing hash dictionaries with a power-of-two capacity, and the
// string hashes that go with them.
//
// One slot table (THtDictTable) does all probing, insertion, removal and
// resizing. The typed dictionaries on top of it differ only in what a slot
// value is and how a key is compared:
//   THtIdObjectDictionary<T>      integer key -> object (optionally owned)
//   THtIdPointerDictionary<T>     integer key -> pointer (never freed)
//   THtObjectDictionary<T, KeyOf> string key carried by the object itself;
//                                 the slot key is the string's hash
//   THtPointerDictionary<T, KeyOf> the same for records reached by pointer
//   THtStringList<T>              string -> pointer, over owned name pairs
//
// Table layout. Each slot is {Key, Value}; a slot is empty exactly when its
// Key equals its own index. Key k has its home at (k + 1) & Mask, so an entry
// can never sit on the slot numbered like its key (that would take a
// displacement of a whole table). Within a run of occupied slots the entries
// stand in order of their home, which lets a lookup stop at the first slot
// whose resident is nearer its home than the searched key would be there.
//
// Lookups return a slot index (valid until the next insertion, removal or
// resize; read the value with Table()[slot].Value), or, when the key is
// absent, the bitwise complement of the slot where it would be inserted.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>
#include <utility>

#include "base/htutils_base.h"

namespace ht {

// ---------------------------------------------------------------------------
// String hashes over UTF-16 code units (32-bit arithmetic that wraps).
// ---------------------------------------------------------------------------

// Hash function of a string-keyed dictionary: buffer and character count.
using THtHashFunc = uint32_t (*)(const WChar* buffer, size_t count);

// Multiplicative hash; the default of THtObjectDictionary and THtStringList.
inline uint32_t HashTextChars(const WChar* buffer, size_t count) {
  uint32_t h = 0;
  for (size_t i = 0; i < count; ++i) h = h * 0x3E0F83E1u + uint32_t(buffer[i]) + 0x59D65D2Fu;
  return h * 0x90C03487u;
}
inline uint32_t HashTextChars(WStringView s) { return HashTextChars(s.data(), s.size()); }

// HashTextChars over the first byteCount / 2 UTF-16 units of a byte buffer
// (any alignment, native byte order); 0 for byteCount <= 0.
uint32_t HashTextBytes(const void* buffer, ptrdiff_t byteCount);

// RS hash; node names, CSS names, colour names and entities use it.
constexpr uint32_t RSHash(const WChar* buffer, size_t count) {
  uint32_t h = 0, a = 63689;
  for (size_t i = 0; i < count; ++i) {
    h = h * a + uint32_t(buffer[i]);
    a *= 378551u;
  }
  return h;
}
constexpr uint32_t RSHash(WStringView s) { return RSHash(s.data(), s.size()); }

// ---------------------------------------------------------------------------
// Capacities
// ---------------------------------------------------------------------------

inline constexpr int32_t HtDictMaxCapacity = int32_t(1) << 30;

// The smallest power of two from 4 whose limit exceeds max(Requested, Count),
// at most 2^30; the limit is 3/4 of the capacity, 7/8 when Count > 100,000.
// Requested > 2^30 raises EOutOfMemory.
int32_t DictCapacityFor(int32_t requested, int32_t count);

// ---------------------------------------------------------------------------
// The slot table
// ---------------------------------------------------------------------------

struct THtDictSlot {
  int32_t Key;
  void* Value;
};

// Typed read view of one slot.
template <class V>
struct THtDictEntry {
  int32_t Key;
  V* Value;
};

// Typed read view of a whole slot table: dict.Table()[slot].Value.
template <class V>
class THtDictSlots {
 public:
  explicit THtDictSlots(const THtDictSlot* slots) : slots_(slots) {}
  THtDictEntry<V> operator[](int32_t slot) const {
    const THtDictSlot& s = slots_[slot];
    return {s.Key, static_cast<V*>(s.Value)};
  }

 private:
  const THtDictSlot* slots_;
};

// Matches a stored value against a UTF-16 key through the value's key
// extractor. Null values carry no key and never match.
template <class V, class KeyOf>
struct THtDictKeyMatch {
  const KeyOf& keyOf;
  WStringView key;
  bool operator()(const void* value) const {
    if (!value) return false;
    // Sizes first, then the characters as bytes: equal or not is all a
    // lookup asks, and the library's compare goes character by character.
    // (An empty view may have no characters to point to.)
    const WStringView stored(keyOf(*static_cast<const V*>(value)));
    if (stored.size() != key.size()) return false;
    // Keys are mostly names of a few characters, compared here without a
    // library call; a matching hash nearly always means an equal key.
    if (key.size() <= 16) {
      for (size_t i = 0; i < key.size(); ++i)
        if (stored[i] != key[i]) return false;
      return true;
    }
    return std::memcmp(stored.data(), key.data(), key.size() * sizeof(WChar)) == 0;
  }
};

// Key extractor reading a data member: HtMemberKey<&TRecord::Name>.
template <auto Member>
struct HtMemberKey {
  template <class V>
  const auto& operator()(const V& value) const {
    return value.*Member;
  }
};

// The open-addressing table shared by every dictionary. Values are untyped
// here; the typed dictionaries convert at their interface.
class THtDictTable {
 public:
  // Virtual: subsystems derive their registries from the dictionaries and
  // may delete them through a base pointer.
  virtual ~THtDictTable() = default;
  THtDictTable(const THtDictTable&) = delete;
  THtDictTable& operator=(const THtDictTable&) = delete;

  int32_t Count() const { return count_; }
  int32_t Capacity() const { return mask_ + 1; }
  // The count at which the next insertion first grows the table.
  int32_t Limit() const { return limit_; }
  int32_t Mask() const { return mask_; }

  // Resizes to DictCapacityFor(Requested, Count) and rehashes. Never shrinks
  // a table that holds entries. The old table stays intact when allocating
  // the new one fails.
  void SetCapacity(int32_t requested);

 protected:
  explicit THtDictTable(int32_t capacity) { SetCapacity(capacity); }

  static void* ToSlotValue(const void* p) { return const_cast<void*>(p); }

  const THtDictSlot* Slots() const { return table_.get(); }
  THtDictSlot* Slots() { return table_.get(); }

  // The probe loop of every lookup: Match tells, for a slot whose Key equals
  // the searched key, whether its value is the one looked for.
  template <class Match>
  int32_t Probe(uint32_t key, const Match& match) const {
    const THtDictSlot* t = table_.get();
    const uint32_t mask = uint32_t(mask_);
    uint32_t i = key;
    uint32_t j = 0;
    for (;;) {
      i = (i + 1) & mask;
      ++j;
      const uint32_t a = uint32_t(t[i].Key);
      // 0 for an empty slot, else the resident's displacement + 1: a resident
      // nearer its home than the key would be here means the key is absent.
      if (((i - a) & mask) < j) return ~int32_t(i);
      if (a == key && match(t[i].Value)) return int32_t(i);
    }
  }

  int32_t FindKey(int32_t key) const {
    return Probe(uint32_t(key), [](const void*) { return true; });
  }

  template <class V, class KeyOf>
  int32_t FindString(uint32_t hash, WStringView key, const KeyOf& keyOf) const {
    if (keyed_) [[unlikely]]
      return FindKeyed<V>(key, keyOf);
    return Probe(hash, THtDictKeyMatch<V, KeyOf>{keyOf, key});
  }
  // Out of line, so that the lookups of ordinary tables stay as they were.
  template <class V, class KeyOf>
  [[gnu::noinline]] int32_t FindKeyed(WStringView key, const KeyOf& keyOf) const {
    return Probe(KeyedHash(key), THtDictKeyMatch<V, KeyOf>{keyOf, key});
  }

  // String tables whose keys come from documents can be fed keys that share
  // one hash, or one home, on purpose; every probe would then walk them all.
  // An insertion that lands this far from its home switches the table to a
  // keyed hash, whose collisions cannot be chosen from outside. Ordinary
  // tables stay far below it, so they keep the caller's hash and the slot
  // order that goes with it.
  static constexpr uint32_t kMaxDisplacement = 512;

  // The key of a string in the table: the caller's hash, or the keyed hash
  // once the table has switched.
  uint32_t SlotHash(uint32_t hash, WStringView key) const { return keyed_ ? KeyedHash(key) : hash; }
  // A hash of Key under a secret drawn once per process.
  static uint32_t KeyedHash(WStringView key);
  // Re-files every entry under the keyed hash of its key; KeyOfValue gives
  // the key string of a stored value (Context passed through).
  void SwitchToKeyedHash(WStringView (*keyOfValue)(const void* value, const void* context), const void* context);

  // Called before every insertion attempt: grows when Count reaches Limit.
  // A table at the maximum capacity that has a single empty slot left
  // raises EOutOfMemory rather than fill up.
  void GrowForInsert() {
    if (count_ >= limit_) GrowFull();
  }

  // Inserts at the slot of a failed lookup, shifting the rest of the run up.
  int32_t InsertAt(int32_t slot, int32_t key, void* value);

  // String-keyed add: inserts when absent, else replaces the value. Returns
  // the slot; Replaced receives the earlier value (null when inserted).
  // The caller has called GrowForInsert.
  template <class V, class KeyOf>
  int32_t PutString(uint32_t hash, WStringView key, void* value, const KeyOf& keyOf, void*& replaced) {
    replaced = nullptr;
    const int32_t r = FindString<V>(hash, key, keyOf);
    if (r >= 0) {
      replaced = table_[r].Value;
      table_[r].Value = value;
      return r;
    }
    return InsertString<V>(~r, hash, key, value, keyOf);
  }

  // The slot of Key; when it is absent, Make() gives the value to file
  // under it (with Key as its key), inserted where the lookup stopped, so
  // that a miss costs one probe. A full table grows first, and the key is
  // looked up again in the new one.
  template <class V, class KeyOf, class Make>
  int32_t FindOrPutString(uint32_t hash, WStringView key, const KeyOf& keyOf, Make&& make) {
    int32_t r = FindString<V>(hash, key, keyOf);
    if (r >= 0) return r;
    if (count_ >= limit_) {
      GrowFull();
      r = FindString<V>(hash, key, keyOf);
    }
    return InsertString<V>(~r, hash, key, make(), keyOf);
  }

  // Inserts Value, whose key is Key, at Slot, where a lookup of Key stopped.
  template <class V, class KeyOf>
  int32_t InsertString(int32_t at, uint32_t hash, WStringView key, void* value, const KeyOf& keyOf) {
    const uint32_t slotHash = SlotHash(hash, key);
    const int32_t slot = InsertAt(at, int32_t(slotHash), value);
    if (keyed_ || ((uint32_t(slot) - slotHash - 1) & uint32_t(mask_)) <= kMaxDisplacement) return slot;
    SwitchToKeyedHash(
        [](const void* v, const void* k) {
          // Null values carry no key; they are never found anyway.
          return v ? WStringView((*static_cast<const KeyOf*>(k))(*static_cast<const V*>(v))) : WStringView();
        },
        &keyOf);
    return FindString<V>(hash, key, keyOf);
  }

  // Backward-shift removal of the entry at Slot; returns its value.
  void* RemoveAt(int32_t slot);

  // The value of the first occupied slot at or after Pos; Pos moves past it.
  // Null with Pos = capacity at the end.
  void* NextValue(int32_t& pos) const;

  // Count becomes 0 and every slot empty; the table is reused when
  // DictCapacityFor(NewCapacity, 0) equals the capacity, else reallocated.
  void ResetForClear(int32_t newCapacity);

  // Visits the slots from the last down to 0; each occupied slot is marked
  // empty first and its value then handed to Free.
  template <class Free>
  void DrainValues(Free&& free) {
    THtDictSlot* t = table_.get();
    if (!t) return;
    for (int32_t i = mask_; i >= 0; --i) {
      if (t[i].Key == i) continue;
      void* v = t[i].Value;
      t[i] = {i, nullptr};
      free(v);
    }
  }

 private:
  void GrowFull();

  std::unique_ptr<THtDictSlot[]> table_;
  int32_t count_ = 0;
  int32_t limit_ = 0;
  int32_t mask_ = -1;
  bool keyed_ = false;  // slot keys are KeyedHash values
};

// ---------------------------------------------------------------------------
// Integer-keyed dictionaries
// ---------------------------------------------------------------------------

// Integer key -> object. With OwnsObjects the dictionary owns its objects:
// they are deleted (std::default_delete<T>, so T needs a virtual destructor
// when derived objects are stored) on Clear, on destruction and, in the
// string-keyed variant, on replacement. Objects are passed in as
// std::unique_ptr<T> then; without ownership as plain T*.
template <class T, bool Owns = true>
class THtIdObjectDictionary : public THtDictTable {
 public:
  static constexpr bool OwnsObjects = Owns;
  // How an object enters the dictionary, and how a removed one leaves it.
  using TObjectPtr = std::conditional_t<Owns, std::unique_ptr<T>, T*>;

  explicit THtIdObjectDictionary(int32_t capacity) : THtDictTable(capacity) {}
  ~THtIdObjectDictionary() override { FreeObjects(); }

  THtDictSlots<T> Table() const { return THtDictSlots<T>(Slots()); }

  // The slot of Key, or ~(insertion slot) when absent.
  int32_t FindIndex(int32_t key) const { return FindKey(key); }

  // Absent: inserts and returns the slot. Present: the table is unchanged and
  // the result is ~slot (negative); an owned Obj is then deleted on return,
  // since the dictionary does not keep it.
  int32_t Add(int32_t key, TObjectPtr obj) {
    GrowForInsert();
    const int32_t r = FindKey(key);
    if (r >= 0) return ~r;
    return InsertAt(~r, key, Release(obj));
  }

  // Iteration in slot order; start with Pos = 0, null at the end.
  T* GetNext(int32_t& pos) const { return static_cast<T*>(NextValue(pos)); }

  // Removes every entry (deleting owned objects) and sizes the table for
  // NewCapacity entries.
  void Clear(int32_t newCapacity) {
    FreeObjects();
    ResetForClear(newCapacity);
  }

 protected:
  static void* Release(TObjectPtr& obj) {
    if constexpr (Owns)
      return ToSlotValue(obj.release());
    else
      return ToSlotValue(obj);
  }
  static T* Get(const TObjectPtr& obj) {
    if constexpr (Owns)
      return obj.get();
    else
      return obj;
  }
  static TObjectPtr Adopt(void* value) { return TObjectPtr(static_cast<T*>(value)); }
  static void FreeValue(void* value) {
    if constexpr (Owns) std::default_delete<T>()(static_cast<T*>(value));
  }

 private:
  void FreeObjects() {
    if constexpr (Owns) DrainValues(&FreeValue);
  }
};

// Integer key -> pointer; pointers are never freed.
template <class T = void>
class THtIdPointerDictionary : public THtDictTable {
 public:
  explicit THtIdPointerDictionary(int32_t capacity) : THtDictTable(capacity) {}

  THtDictSlots<T> Table() const { return THtDictSlots<T>(Slots()); }

  int32_t FindIndex(int32_t key) const { return FindKey(key); }

  // Absent: inserts; present: replaces the pointer. Returns the slot.
  int32_t SetValue(int32_t key, T* p) {
    GrowForInsert();
    const int32_t r = FindKey(key);
    if (r < 0) return InsertAt(~r, key, ToSlotValue(p));
    Slots()[r].Value = ToSlotValue(p);
    return r;
  }

  void Clear(int32_t newCapacity) { ResetForClear(newCapacity); }
};

// ---------------------------------------------------------------------------
// String-keyed dictionaries: the key is a UTF-16 string that the stored value
// carries, read by KeyOf (a functor: const T& -> something convertible to
// WStringView, e.g. HtMemberKey<&T::Name>). The slot key is the string's hash
// under the dictionary's HashFunc; callers that look the same key up in
// several tables compute the hash once and use the WithHash/Buf variants.
// Stored values must not be null: a null value has no key and is never found.
// ---------------------------------------------------------------------------

// The string-key layer over an integer-keyed table Base: the hash function,
// the key reader and the look-up by key. DefaultHash serves when the caller
// names none.
template <class Base, class T, class KeyOf, THtHashFunc DefaultHash>
class THtStringKeyed : public Base {
 public:
  explicit THtStringKeyed(int32_t capacity, THtHashFunc hashFunc = nullptr, KeyOf keyOf = KeyOf())
      : Base(capacity), hashFunc_(hashFunc ? hashFunc : DefaultHash), keyOf_(std::move(keyOf)) {}

  THtHashFunc HashFunc() const { return hashFunc_; }
  uint32_t Hash(WStringView key) const { return hashFunc_(key.data(), key.size()); }
  const KeyOf& KeyExtractor() const { return keyOf_; }

  // Hash must come from HashFunc.
  int32_t FindIndex(uint32_t hash, WStringView key) const {
    return this->template FindString<T>(hash, key, keyOf_);
  }
  int32_t FindIndexBuf(uint32_t hash, const WChar* buffer, size_t length) const {
    return FindIndex(hash, WStringView(buffer, length));
  }

 protected:
  // Files Value under Key; Replaced receives the value the slot held.
  int32_t PutKeyed(uint32_t hash, WStringView key, void* value, void*& replaced) {
    return this->template PutString<T>(hash, key, value, keyOf_, replaced);
  }

 private:
  THtHashFunc hashFunc_;
  [[no_unique_address]] KeyOf keyOf_;
};

template <class T, class KeyOf, bool Owns = true>
class THtObjectDictionary : public THtStringKeyed<THtIdObjectDictionary<T, Owns>, T, KeyOf, &HashTextChars> {
  using Base = THtIdObjectDictionary<T, Owns>;
  using Keyed = THtStringKeyed<Base, T, KeyOf, &HashTextChars>;

 public:
  using typename Base::TObjectPtr;
  using Keyed::FindIndex;
  using Keyed::Hash;

  // HashFunc null: HashTextChars.
  using Keyed::Keyed;

  // Absent: inserts. Present: replaces the object; an owned earlier object is
  // deleted. Returns the slot.
  int32_t AddWithHash(uint32_t hash, WStringView key, TObjectPtr obj) {
    this->GrowForInsert();  // before taking the object over, in case it throws
    void* replaced;
    void* value = Base::Release(obj);
    const int32_t slot = this->PutKeyed(hash, key, value, replaced);
    if (replaced != value) Base::FreeValue(replaced);  // deleting null is a no-op
    return slot;
  }
  int32_t Add(WStringView key, TObjectPtr obj) { return AddWithHash(Hash(key), key, std::move(obj)); }

  // The object filed under Key (Hash from HashFunc); when there is none,
  // Make() gives one (its key equal to Key), filed with one probe for both
  // the lookup and the insertion. Make must not return null.
  template <class Make>
  T* FindOrAddWithHash(uint32_t hash, WStringView key, Make&& make) {
    const int32_t slot = this->template FindOrPutString<T>(hash, key, this->KeyExtractor(), [&] {
      TObjectPtr obj = make();
      assert(Base::Get(obj) && WStringView(this->KeyExtractor()(*Base::Get(obj))) == key);
      return Base::Release(obj);
    });
    return this->Table()[slot].Value;
  }

  // Files Obj under its own key; returns Obj (null Obj: nothing is added).
  T* AddObject(TObjectPtr obj) {
    T* p = Base::Get(obj);
    if (!p) return nullptr;
    WStringView key(this->KeyExtractor()(*p));
    AddWithHash(Hash(key), key, std::move(obj));
    return p;
  }

  // Backward-shift removal. The object goes to the caller (std::unique_ptr
  // when owned) and is never deleted here; null when the key is absent.
  TObjectPtr RemoveWithHash(uint32_t hash, WStringView key) {
    const int32_t slot = FindIndex(hash, key);
    if (slot < 0) return TObjectPtr();
    return Base::Adopt(this->RemoveAt(slot));
  }
  TObjectPtr Remove(WStringView key) { return RemoveWithHash(Hash(key), key); }

  bool ContainsKey(WStringView key) const { return FindIndex(Hash(key), key) >= 0; }
};

template <class T, class KeyOf>
class THtPointerDictionary : public THtStringKeyed<THtIdPointerDictionary<T>, T, KeyOf, &RSHash> {
  using Base = THtIdPointerDictionary<T>;
  using Keyed = THtStringKeyed<Base, T, KeyOf, &RSHash>;

 public:
  using Keyed::FindIndex;
  using Keyed::Hash;

  // HashFunc null: RSHash.
  using Keyed::Keyed;

  // Integer keys would bypass the key strings.
  int32_t SetValue(int32_t key, T* p) = delete;

  // Absent: inserts; present: replaces the pointer. Returns the slot.
  int32_t AddWithHash(uint32_t hash, WStringView key, T* p) {
    this->GrowForInsert();
    void* replaced;
    return this->PutKeyed(hash, key, this->ToSlotValue(p), replaced);
  }
  int32_t Add(WStringView key, T* p) { return AddWithHash(Hash(key), key, p); }

  bool TryGetValue(WStringView key, T*& p) const {
    const int32_t slot = FindIndex(Hash(key), key);
    p = slot >= 0 ? this->Table()[slot].Value : nullptr;
    return slot >= 0;
  }
  bool TryGetValueBuf(const WChar* buffer, size_t length, T*& p) const {
    return TryGetValue(WStringView(buffer, length), p);
  }
};

// ---------------------------------------------------------------------------
// String list: name -> pointer, as owned name/pointer pairs.
// ---------------------------------------------------------------------------

// Obj is not owned by the pair.
template <class T = void>
struct THtNameObjectPair {
  THtNameObjectPair(WString name, T* obj) : Name(std::move(name)), Obj(obj) {}
  WString Name;
  T* Obj;
};

template <class T = void>
using THtNamePairKey = HtMemberKey<&THtNameObjectPair<T>::Name>;

// Owning dictionary of THtNameObjectPair keyed by Name (exact comparison),
// hashed with HashTextChars. The objects the pairs point to are not owned.
template <class T = void>
class THtStringList : public THtObjectDictionary<THtNameObjectPair<T>, THtNamePairKey<T>, true> {
  using Base = THtObjectDictionary<THtNameObjectPair<T>, THtNamePairKey<T>, true>;

 public:
  explicit THtStringList(int32_t capacity) : Base(capacity, &HashTextChars) {}

  // Adds a pair {Name, Obj}, replacing (and deleting) the pair of an equal
  // name.
  void AddObject(WStringView name, T* obj) {
    Base::AddObject(std::make_unique<THtNameObjectPair<T>>(WString(name), obj));
  }
};

}  // namespace ht
