// Shared list containers: the owning object list that most lists of the
// engine derive from, and the id-keyed sorted list behind the CSS weight
// list and the keyframe list.
#pragma once

#include <cstdint>
#include <iterator>
#include <limits>
#include <memory>
#include <type_traits>
#include <vector>

#include "base/htutils_base.h"
#include "base/htutils_pool.h"

namespace ht {

// ---------------------------------------------------------------------------
// Root object
// ---------------------------------------------------------------------------

// Common root of every object that the engine's generic lists hold and may
// free: THtObjectList and TFastStringList store THtObject pointers and
// delete them through this virtual destructor when they own their items.
// It carries nothing else; copying is left to derived classes so that a
// THtObject is never sliced by accident.
class THtObject {
 public:
  THtObject() = default;
  virtual ~THtObject() = default;

 protected:
  THtObject(const THtObject&) = default;
  THtObject(THtObject&&) = default;
  THtObject& operator=(const THtObject&) = default;
  THtObject& operator=(THtObject&&) = default;
};

// Policy of a sorted list for a key that is already present.
#define HT_DUPLICATES(X) X(dupIgnore) X(dupAccept) X(dupError)
HT_DEFINE_ENUM(TDuplicates, int32_t, HT_DUPLICATES)
#undef HT_DUPLICATES

// Why an item entered or left a THtObjectList.
#define HT_LIST_NOTIFICATION(X) X(lnAdded) X(lnExtracted) X(lnDeleted)
HT_DEFINE_ENUM(TListNotification, uint8_t, HT_LIST_NOTIFICATION)
#undef HT_LIST_NOTIFICATION

// ---------------------------------------------------------------------------
// THtObjectList
// ---------------------------------------------------------------------------

// The pointer array of a list: the first few pointers live in the list
// itself (most child lists hold a few nodes), more in a pool block. The
// operations are those of std::vector that the list uses.
class THtPtrArray {
 public:
  using iterator = THtObject**;
  static constexpr uint32_t kInline = 4;

  THtPtrArray() = default;
  ~THtPtrArray() { Release(); }
  THtPtrArray(const THtPtrArray&) = delete;
  THtPtrArray& operator=(const THtPtrArray&) = delete;

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  size_t capacity() const { return capacity_; }
  THtObject** data() { return data_; }
  THtObject* const* data() const { return data_; }
  iterator begin() { return data_; }
  iterator end() { return data_ + size_; }
  THtObject* const* begin() const { return data_; }
  THtObject* const* end() const { return data_ + size_; }
  THtObject*& operator[](size_t i) { return data_[i]; }
  THtObject* operator[](size_t i) const { return data_[i]; }
  THtObject*& back() { return data_[size_ - 1]; }
  void pop_back() { --size_; }
  void reserve(size_t n) {
    if (n > capacity_) Reallocate(n);
  }
  // Gives a pool block back once the array is empty.
  void shrink_to_fit() {
    if (size_ == 0) Release();
  }
  iterator insert(iterator pos, THtObject* item);
  void push_back(THtObject* item) {
    if (size_ < capacity_)
      data_[size_++] = item;
    else
      insert(end(), item);
  }
  iterator erase(iterator pos);

 private:
  void Reallocate(size_t capacity);
  void Release() {
    if (data_ != inline_) THtPool::Free(data_, capacity_ * sizeof(THtObject*));
    data_ = inline_;
    capacity_ = kInline;
  }

  THtObject** data_ = inline_;
  uint32_t size_ = 0;
  uint32_t capacity_ = kInline;
  THtObject* inline_[kInline];
};

class THtObjectList;
// Class reference of object lists: ClassInfo().Create(OwnsObjects) builds
// a list of the described class.
using THtObjectListClass = THtClassRef<THtObjectList, bool>;

// A list of object pointers (0-based) that frees its items when it owns
// them. Items that enter or leave go through Notify: added by Add, Insert
// and SetItem; deleted by Delete, Remove and SetItem (an owned item is freed
// then); extracted by Extract (never freed: the caller takes it over). Clear
// frees owned items directly and notifies the others as deleted. Null items
// are allowed and never notified.
//
// The destructor frees owned items like Clear, but a derived class's Notify
// is no longer reachable then: a derived list that must see those deletions
// calls Clear() in its own destructor.
class THtObjectList : public THtObject {
 public:
  using const_iterator = THtObject* const*;

  explicit THtObjectList(bool AOwnsObjects = true) : ownsObjects_(AOwnsObjects) {}
  ~THtObjectList() override;
  THtObjectList(const THtObjectList&) = delete;
  THtObjectList& operator=(const THtObjectList&) = delete;

  // Descriptor of this class and of the object's own class.
  static const THtObjectListClass& ClassInfo();
  virtual const THtObjectListClass& ClassType() const { return ClassInfo(); }

  bool OwnsObjects() const { return ownsObjects_; }
  void SetOwnsObjects(bool Value) { ownsObjects_ = Value; }

  int32_t Count() const { return int32_t(items_.size()); }
  // Checked access; raises EListError outside 0..Count-1.
  THtObject* Items(int32_t Index) const {
    CheckIndex(Index);
    return items_[size_t(Index)];
  }
  THtObject* operator[](int32_t Index) const { return Items(Index); }
  THtObject* First() const { return Items(0); }
  THtObject* Last() const { return Items(Count() - 1); }
  // Replaces an item: the old one is notified as deleted (freed when owned),
  // the new one as added. Storing the item already there does nothing.
  void SetItem(int32_t Index, THtObject* Item);

  // Appends; returns the index. With a raw pointer the list takes the item
  // over when it owns its items.
  int32_t Add(THtObject* Item);
  // Appends an item whose ownership passes to the list; raises EListError
  // (and frees the item) when the list does not own its items.
  int32_t Add(std::unique_ptr<THtObject> Item);
  // Inserts before Index (0..Count); raises EListError otherwise.
  void Insert(int32_t Index, THtObject* Item);
  void Insert(int32_t Index, std::unique_ptr<THtObject> Item);
  // Removes the item at Index; an owned item is freed.
  void Delete(int32_t Index);
  // Removes the first occurrence of Item like Delete; returns its former
  // index or -1 when absent.
  int32_t Remove(THtObject* Item);
  // Takes the first occurrence of Item out without freeing it and hands it
  // to the caller (null when absent). Only a list that owns its items has
  // one to hand over: on another list it raises EListError "List does not
  // own its items" (Remove takes an item out of such a list).
  std::unique_ptr<THtObject> Extract(THtObject* Item);
  int32_t IndexOf(const THtObject* Item) const;
  void Exchange(int32_t Index1, int32_t Index2);
  // Moves the item at CurIndex so that it ends up at NewIndex.
  void Move(int32_t CurIndex, int32_t NewIndex);
  // Frees every owned item (in index order), then empties the list.
  virtual void Clear();

  const_iterator begin() const { return items_.data(); }
  const_iterator end() const { return items_.data() + items_.size(); }

 protected:
  // Called for every non-null item that enters or leaves the list, after
  // the list has changed. Frees owned items on lnDeleted; derived lists that
  // override it call the base last.
  virtual void Notify(THtObject* Item, TListNotification Action);
  void CheckIndex(int32_t Index) const {
    if (Index < 0 || Index >= Count()) IndexError(Index);
  }
  [[noreturn]] static void IndexError(int32_t Index);
  // Frees the owned items from the last to the first, without notification,
  // and empties the list. A tree freed this way hands its memory back in the
  // reverse order of its allocation, which the C library's allocator merges
  // much faster than the index order of Clear (a quarter of the time of
  // parsing and freeing a large page).
  //
  // Items are fetched a few turns before theirs, so that several are on
  // their way from memory while one is freed. Fetch, when given, is called
  // on an item a few turns before it goes, once its own memory has had time
  // to arrive: it asks for what the item's destructor will touch next (the
  // memory the item points to). It must only read the item.
  using TFetchHook = void (*)(const THtObject* Item);
  void FreeOwnedFromLast(TFetchHook Fetch = nullptr);
  // Appends Item without notifying, for a derived list whose own append
  // does what its Notify would do; raises as Add does when the list is
  // full.
  void StoreLast(THtObject* Item) {
    if (items_.size() >= size_t(std::numeric_limits<int32_t>::max())) TooManyItems();
    items_.push_back(Item);
  }

 private:
  // Puts Item into the array at Index (0..Count) without notifying.
  void Store(int32_t Index, THtObject* Item);
  [[noreturn]] static void TooManyItems();
  THtPtrArray items_;
  bool ownsObjects_;

 protected:
  // For a derived list: the index of the change under way, which its own
  // operations leave here so that Notify need not search for it (-1: not
  // known). Declared last, it takes room beside ownsObjects_ that the list
  // has anyway, so a child list stays a pool size class smaller.
  int32_t notifyHint_ = -1;
};

// Typed view over THtObjectList for lists whose items are all of class T
// (which derives from THtObject).
template <class T>
class THtObjectListOf : public THtObjectList {
  static_assert(std::is_base_of_v<THtObject, T>, "list items must derive from THtObject");

 public:
  class const_iterator {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = T*;
    using difference_type = std::ptrdiff_t;
    using pointer = T* const*;
    using reference = T*;
    const_iterator() = default;
    explicit const_iterator(THtObject* const* p) : p_(p) {}
    T* operator*() const { return static_cast<T*>(*p_); }
    const_iterator& operator++() { ++p_; return *this; }
    const_iterator operator++(int) { auto t = *this; ++p_; return t; }
    bool operator==(const const_iterator&) const = default;

   private:
    THtObject* const* p_ = nullptr;
  };

  using THtObjectList::THtObjectList;

  T* Items(int32_t Index) const { return static_cast<T*>(THtObjectList::Items(Index)); }
  T* operator[](int32_t Index) const { return Items(Index); }
  T* First() const { return Items(0); }
  T* Last() const { return Items(Count() - 1); }
  void SetItem(int32_t Index, T* Item) { THtObjectList::SetItem(Index, Item); }
  int32_t Add(T* Item) { return THtObjectList::Add(Item); }
  int32_t Add(std::unique_ptr<T> Item) { return THtObjectList::Add(std::unique_ptr<THtObject>(std::move(Item))); }
  void Insert(int32_t Index, T* Item) { THtObjectList::Insert(Index, Item); }
  void Insert(int32_t Index, std::unique_ptr<T> Item) {
    THtObjectList::Insert(Index, std::unique_ptr<THtObject>(std::move(Item)));
  }
  int32_t Remove(T* Item) { return THtObjectList::Remove(Item); }
  std::unique_ptr<T> Extract(T* Item) {
    return std::unique_ptr<T>(static_cast<T*>(THtObjectList::Extract(Item).release()));
  }
  int32_t IndexOf(const T* Item) const { return THtObjectList::IndexOf(Item); }

  const_iterator begin() const { return const_iterator(THtObjectList::begin()); }
  const_iterator end() const { return const_iterator(THtObjectList::end()); }
};

// ---------------------------------------------------------------------------
// TIDList
// ---------------------------------------------------------------------------

// One record of a TIDList. Obj is a reference the list never frees. Data is
// kept for derived lists (the weight list stores the declaration order
// there); the list zeroes it in new records and otherwise leaves it alone,
// and Sort and Exchange move only Id and Obj.
struct TIDItem {
  int32_t Id;
  void* Obj;
  uint32_t Data;
};

class TIDList;
using TIDListClass = THtClassRef<TIDList, int32_t>;

// Items keyed by a 32-bit id, stored inline and kept in id order while
// Sorted (true from construction). Indexes are 0-based. Every violation
// raises EStringListError with exactly "SDuplicateString",
// "SListIndexError" or "SSortedListError" and leaves the list unchanged.
//
// Add and Find order ids as signed numbers; FindCardinal and Sort as
// unsigned ones, so negative ids sort after all others there. Lists that use
// ids as unsigned keys insert through FindCardinal themselves.
class TIDList : public THtObject {
 public:
  explicit TIDList(int32_t Capacity = 0);
  ~TIDList() override;
  TIDList(const TIDList&) = delete;
  TIDList& operator=(const TIDList&) = delete;

  static const TIDListClass& ClassInfo();
  virtual const TIDListClass& ClassType() const { return ClassInfo(); }

  // Inserts {Id, null} after every item with the same id (sorted list, see
  // Duplicates) or at the end (unsorted list); returns the index.
  virtual int32_t Add(int32_t Id);
  int32_t AddObject(int32_t Id, void* Obj);
  // Unsorted lists only; Index in 0..Count.
  virtual void Insert(int32_t Index, int32_t Id);
  virtual void Delete(int32_t Index);
  // Empties the list and keeps its storage.
  virtual void Clear();

  int32_t GetId(int32_t Index) const;
  virtual void* GetObject(int32_t Index) const;
  // Unsorted lists only.
  virtual void PutId(int32_t Index, int32_t Id);
  virtual void PutObject(int32_t Index, void* Obj);
  // Swaps id and object of two items (unsorted lists only).
  virtual void Exchange(int32_t Index1, int32_t Index2);

  // Binary search: Index receives the first position whose id is not below
  // Id (the leftmost equal item on a hit, the insertion point on a miss).
  virtual bool Find(int32_t Id, int32_t& Index) const;
  virtual bool FindCardinal(uint32_t Id, int32_t& Index) const;
  // Find's index on a hit, else -1.
  virtual int32_t IndexOf(int32_t Id) const;
  // Sorts an unsorted list by unsigned id (not stable); a sorted list is
  // left as it is.
  virtual void Sort();

  bool Sorted() const { return sorted_; }
  // Switching on sorts first.
  void SetSorted(bool Value);
  TDuplicates Duplicates() const { return duplicates_; }
  void SetDuplicates(TDuplicates Value) { duplicates_ = Value; }
  int32_t Count() const { return count_; }
  int32_t Capacity() const { return capacity_; }
  // Raises "SListCapacityError" below Count.
  virtual void SetCapacity(int32_t NewCapacity);

 protected:
  // Unchecked access for derived lists.
  TIDItem* Items() { return items_.get(); }
  const TIDItem* Items() const { return items_.get(); }
  // Inserts {Id, Obj, 0} at Position (0..Count, unchecked), growing the
  // storage when full; returns the new record.
  TIDItem& InsertItem(int32_t Position, int32_t Id, void* Obj);
  void CheckIndex(int32_t Index) const {
    if (Index < 0 || Index >= count_) HtRaise<EStringListError>("SListIndexError");
  }

 private:
  void Grow();
  void QuickSort(int32_t L, int32_t R);

  std::unique_ptr<TIDItem[]> items_;
  int32_t capacity_ = 0;
  bool sorted_ = true;
  TDuplicates duplicates_ = TDuplicates::dupIgnore;
  int32_t count_ = 0;
};

}  // namespace ht
