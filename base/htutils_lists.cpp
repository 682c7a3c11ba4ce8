#include "base/htutils_lists.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

namespace ht {

// ---------------------------------------------------------------------------
// THtPtrArray
// ---------------------------------------------------------------------------

[[gnu::hot]] void THtPtrArray::Reallocate(size_t capacity) {
  auto* items = static_cast<THtObject**>(THtPool::Allocate(capacity * sizeof(THtObject*)));
  if (size_ > 0) std::memcpy(items, data_, size_ * sizeof(THtObject*));
  if (data_ != inline_) THtPool::Free(data_, capacity_ * sizeof(THtObject*));
  data_ = items;
  capacity_ = uint32_t(capacity);
}

[[gnu::hot]] THtPtrArray::iterator THtPtrArray::insert(iterator pos, THtObject* item) {
  const size_t index = size_t(pos - data_);
  if (size_ == capacity_) Reallocate(2 * size_t(capacity_));
  std::memmove(data_ + index + 1, data_ + index, (size_ - index) * sizeof(THtObject*));
  data_[index] = item;
  ++size_;
  return data_ + index;
}

THtPtrArray::iterator THtPtrArray::erase(iterator pos) {
  std::memmove(pos, pos + 1, size_t(end() - pos - 1) * sizeof(THtObject*));
  --size_;
  return pos;
}

// ---------------------------------------------------------------------------
// THtObjectList
// ---------------------------------------------------------------------------

const THtObjectListClass& THtObjectList::ClassInfo() {
  static const THtObjectListClass info("THtObjectList", nullptr,
                                       &HtFactory<THtObjectList, THtObjectList, bool>);
  return info;
}

// Virtual calls from here reach only this class's Notify, which is what the
// header promises.
THtObjectList::~THtObjectList() {
  if (!items_.empty()) THtObjectList::Clear();
}

void THtObjectList::IndexError(int32_t Index) {
  HtRaise<EListError>("List index out of bounds ({})", Index);
}

void THtObjectList::Notify(THtObject* Item, TListNotification Action) {
  // Adopting the pointer frees it; the list's own slot is already gone.
  if (ownsObjects_ && Action == TListNotification::lnDeleted) std::unique_ptr<THtObject> freed(Item);
}

void THtObjectList::SetItem(int32_t Index, THtObject* Item) {
  CheckIndex(Index);
  THtObject* old = items_[size_t(Index)];
  if (old == Item) return;
  items_[size_t(Index)] = Item;
  if (old) Notify(old, TListNotification::lnDeleted);
  if (Item) Notify(Item, TListNotification::lnAdded);
}

void THtObjectList::TooManyItems() { HtRaise<EOutOfMemory>("Too many items in a list"); }

void THtObjectList::Store(int32_t Index, THtObject* Item) {
  if (Index < 0 || Index > Count()) IndexError(Index);
  if (items_.size() >= size_t(std::numeric_limits<int32_t>::max())) TooManyItems();
  items_.insert(items_.begin() + Index, Item);
}

int32_t THtObjectList::Add(THtObject* Item) {
  const int32_t index = Count();
  Insert(index, Item);
  return index;
}

int32_t THtObjectList::Add(std::unique_ptr<THtObject> Item) {
  const int32_t index = Count();
  Insert(index, std::move(Item));
  return index;
}

void THtObjectList::Insert(int32_t Index, THtObject* Item) {
  Store(Index, Item);
  if (Item) Notify(Item, TListNotification::lnAdded);
}

void THtObjectList::Insert(int32_t Index, std::unique_ptr<THtObject> Item) {
  if (!ownsObjects_) HtRaise<EListError>("List does not own its items");
  // Until the list holds the pointer, the caller's unique_ptr keeps owning
  // it; from then on only the list does, even if a notification throws.
  Store(Index, Item.get());
  THtObject* item = Item.release();
  if (item) Notify(item, TListNotification::lnAdded);
}

void THtObjectList::Delete(int32_t Index) {
  CheckIndex(Index);
  THtObject* item = items_[size_t(Index)];
  items_.erase(items_.begin() + Index);
  if (item) Notify(item, TListNotification::lnDeleted);
}

int32_t THtObjectList::Remove(THtObject* Item) {
  int32_t index = IndexOf(Item);
  if (index >= 0) Delete(index);
  return index;
}

std::unique_ptr<THtObject> THtObjectList::Extract(THtObject* Item) {
  if (!ownsObjects_) HtRaise<EListError>("List does not own its items");
  int32_t index = IndexOf(Item);
  if (index < 0) return nullptr;
  items_.erase(items_.begin() + index);
  if (Item) Notify(Item, TListNotification::lnExtracted);
  return std::unique_ptr<THtObject>(Item);
}

int32_t THtObjectList::IndexOf(const THtObject* Item) const {
  auto it = std::find(items_.begin(), items_.end(), Item);
  return it == items_.end() ? -1 : int32_t(it - items_.begin());
}

void THtObjectList::Exchange(int32_t Index1, int32_t Index2) {
  CheckIndex(Index1);
  CheckIndex(Index2);
  std::swap(items_[size_t(Index1)], items_[size_t(Index2)]);
}

void THtObjectList::Move(int32_t CurIndex, int32_t NewIndex) {
  if (CurIndex == NewIndex) return;
  CheckIndex(CurIndex);
  CheckIndex(NewIndex);
  auto first = items_.begin();
  if (CurIndex < NewIndex)
    std::rotate(first + CurIndex, first + CurIndex + 1, first + NewIndex + 1);
  else
    std::rotate(first + NewIndex, first + CurIndex, first + CurIndex + 1);
}

void THtObjectList::Clear() {
  // Owned items are freed in index order, without notification; each slot
  // is nulled as its item goes, so a destructor that looks at the list never
  // meets a freed item (and indexes stay valid if it changes the list).
  if (ownsObjects_) {
    for (size_t i = 0; i < items_.size(); ++i) {
      THtObject* item = items_[i];
      items_[i] = nullptr;
      std::unique_ptr<THtObject> freed(item);
    }
  }
  // What is left (items of a list that does not own them) leaves from the
  // end, each one notified as deleted.
  while (!items_.empty()) {
    THtObject* item = items_.back();
    items_.pop_back();
    if (item) Notify(item, TListNotification::lnDeleted);
  }
  items_.shrink_to_fit();
}

[[gnu::hot]] void THtObjectList::FreeOwnedFromLast(TFetchHook Fetch) {
  if (!ownsObjects_) return;
  // The items are cold by now. Item i - kAhead is asked for while item i
  // goes, and Fetch reads item i - kAhead / 2, asked for a few turns ago.
  // (Asking for all items at once stalls on a long list: the processor
  // keeps only so many fetches outstanding.) An object spans up to three
  // cache lines of a pool block.
  constexpr size_t kAhead = 8;
  constexpr size_t kFetchAhead = kAhead / 2;
  size_t i = items_.size();
  // What the turns before the first would ask for: the last items, and
  // the parts of the last few (most lists are that short).
  {
    THtObject* const* items = items_.data();
    for (size_t k = i < kAhead ? i : kAhead; k > 0; --k) {
      const char* p = reinterpret_cast<const char*>(items[i - k]);
      __builtin_prefetch(p);
      __builtin_prefetch(p + 64);
    }
    if (Fetch)
      for (size_t k = i < kFetchAhead ? i : kFetchAhead; k > 0; --k)
        if (items[i - k]) Fetch(items[i - k]);
  }
  // As in Clear, each slot is nulled before its item goes, and a destructor
  // that shortens the list moves the cursor down with it. The array is
  // read again every turn, as a destructor may have moved it.
  for (;;) {
    if (i > items_.size()) i = items_.size();
    if (i == 0) break;
    --i;
    THtObject** items = items_.data();
    if (i >= kAhead) {
      const char* p = reinterpret_cast<const char*>(items[i - kAhead]);
      __builtin_prefetch(p);
      __builtin_prefetch(p + 64);
    }
    if (Fetch && i >= kFetchAhead && items[i - kFetchAhead]) Fetch(items[i - kFetchAhead]);
    THtObject* item = items[i];
    items[i] = nullptr;
    delete item;
  }
  // Items a destructor added are freed the same way.
  while (!items_.empty()) {
    std::unique_ptr<THtObject> freed(std::exchange(items_.back(), nullptr));
    items_.pop_back();
  }
  items_.shrink_to_fit();
}

// ---------------------------------------------------------------------------
// TIDList
// ---------------------------------------------------------------------------

const TIDListClass& TIDList::ClassInfo() {
  static const TIDListClass info("TIDList", nullptr, &HtFactory<TIDList, TIDList, int32_t>);
  return info;
}

TIDList::TIDList(int32_t Capacity) {
  if (Capacity != 0) TIDList::SetCapacity(Capacity);
}

TIDList::~TIDList() = default;

void TIDList::SetCapacity(int32_t NewCapacity) {
  if (NewCapacity < count_) HtRaise<EStringListError>("SListCapacityError");
  if (NewCapacity == capacity_) return;
  std::unique_ptr<TIDItem[]> items;
  if (NewCapacity > 0) {
    items = std::make_unique_for_overwrite<TIDItem[]>(size_t(NewCapacity));
    if (count_ > 0) std::memcpy(items.get(), items_.get(), size_t(count_) * sizeof(TIDItem));
  }
  items_ = std::move(items);
  capacity_ = NewCapacity;
}

void TIDList::Grow() {
  int32_t delta = capacity_ > 64 ? capacity_ / 4 : capacity_ > 8 ? 16 : 4;
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  if (capacity_ == kMax) HtRaise<EOutOfMemory>("Too many items in a list");
  SetCapacity(capacity_ > kMax - delta ? kMax : capacity_ + delta);
}

TIDItem& TIDList::InsertItem(int32_t Position, int32_t Id, void* Obj) {
  if (count_ == capacity_) Grow();
  TIDItem* p = items_.get() + Position;
  if (Position < count_) std::memmove(p + 1, p, size_t(count_ - Position) * sizeof(TIDItem));
  *p = TIDItem{Id, Obj, 0};
  ++count_;
  return *p;
}

int32_t TIDList::Add(int32_t Id) {
  int32_t position;
  if (count_ == 0 || !sorted_) {
    position = count_;
  } else if (Id < items_[0].Id) {
    position = 0;
  } else if (Id > items_[size_t(count_ - 1)].Id) {
    position = count_;
  } else {
    if (Find(Id, position) && duplicates_ == TDuplicates::dupError)
      HtRaise<EStringListError>("SDuplicateString");
    // Equal ids keep their insertion order: the new one goes last.
    while (position < count_ && items_[size_t(position)].Id == Id) ++position;
  }
  InsertItem(position, Id, nullptr);
  return position;
}

int32_t TIDList::AddObject(int32_t Id, void* Obj) {
  int32_t index = Add(Id);
  items_[size_t(index)].Obj = Obj;
  return index;
}

void TIDList::Insert(int32_t Index, int32_t Id) {
  if (sorted_) HtRaise<EStringListError>("SSortedListError");
  if (Index < 0 || Index > count_) HtRaise<EStringListError>("SListIndexError");
  InsertItem(Index, Id, nullptr);
}

void TIDList::Delete(int32_t Index) {
  CheckIndex(Index);
  --count_;
  if (Index < count_)
    std::memmove(items_.get() + Index, items_.get() + Index + 1, size_t(count_ - Index) * sizeof(TIDItem));
}

void TIDList::Clear() { count_ = 0; }

int32_t TIDList::GetId(int32_t Index) const {
  CheckIndex(Index);
  return items_[size_t(Index)].Id;
}

void* TIDList::GetObject(int32_t Index) const {
  CheckIndex(Index);
  return items_[size_t(Index)].Obj;
}

void TIDList::PutId(int32_t Index, int32_t Id) {
  if (sorted_) HtRaise<EStringListError>("SSortedListError");
  CheckIndex(Index);
  items_[size_t(Index)].Id = Id;
}

void TIDList::PutObject(int32_t Index, void* Obj) {
  CheckIndex(Index);
  items_[size_t(Index)].Obj = Obj;
}

void TIDList::Exchange(int32_t Index1, int32_t Index2) {
  // Both items are read (and their indexes checked) before anything is
  // written, so a failure leaves the list as it was.
  int32_t id1 = GetId(Index1);
  void* obj1 = GetObject(Index1);
  int32_t id2 = GetId(Index2);
  void* obj2 = GetObject(Index2);
  PutId(Index1, id2);
  PutObject(Index1, obj2);
  PutId(Index2, id1);
  PutObject(Index2, obj1);
}

namespace {

// Leftmost position whose key is not below Key.
template <class Key>
bool FindIn(const TIDItem* items, int32_t count, Key key, int32_t& index) {
  int32_t lo = 0, hi = count - 1;
  bool found = false;
  while (lo <= hi) {
    int32_t mid = int32_t(uint32_t(lo + hi) >> 1);
    Key k = static_cast<Key>(items[mid].Id);
    if (k < key) {
      lo = mid + 1;
    } else {
      // On a hit the search goes on to the left, so that duplicates yield
      // the first of them.
      hi = mid - 1;
      if (k == key) found = true;
    }
  }
  index = lo;
  return found;
}

}  // namespace

bool TIDList::Find(int32_t Id, int32_t& Index) const { return FindIn<int32_t>(items_.get(), count_, Id, Index); }

bool TIDList::FindCardinal(uint32_t Id, int32_t& Index) const {
  return FindIn<uint32_t>(items_.get(), count_, Id, Index);
}

int32_t TIDList::IndexOf(int32_t Id) const {
  int32_t index;
  return Find(Id, index) ? index : -1;
}

void TIDList::Sort() {
  if (!sorted_ && count_ > 1) QuickSort(0, count_ - 1);
}

void TIDList::QuickSort(int32_t L, int32_t R) {
  // Hoare partitioning around the middle item's id, compared unsigned. The
  // smaller side is sorted by recursion and the larger one by the loop, so
  // the depth stays logarithmic; the sides are disjoint, so the order in
  // which they are done does not change the result.
  TIDItem* items = items_.get();
  while (L < R) {
    int32_t I = L, J = R;
    const uint32_t pivot = uint32_t(items[uint32_t(L + R) >> 1].Id);
    do {
      while (uint32_t(items[I].Id) < pivot) ++I;
      while (uint32_t(items[J].Id) > pivot) --J;
      if (I <= J) {
        std::swap(items[I].Id, items[J].Id);
        std::swap(items[I].Obj, items[J].Obj);
        ++I;
        --J;
      }
    } while (I <= J);
    if (J - L < R - I) {
      if (L < J) QuickSort(L, J);
      L = I;
    } else {
      if (I < R) QuickSort(I, R);
      R = J;
    }
  }
}

void TIDList::SetSorted(bool Value) {
  if (Value == sorted_) return;
  if (Value) Sort();
  sorted_ = Value;
}

}  // namespace ht
