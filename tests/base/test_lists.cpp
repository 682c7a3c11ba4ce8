/*
 * Exercises two containers: a list of object pointers that may own its items, and a list of
 * integer ids paired with an object pointer and a hidden Data word. Ownership is observed through
 * TLogged items, which append their id to a shared log as they die, so comparing the log shows
 * what was freed, how often and in which order. The log has to outlive the items, so tests declare
 * it before the list. The id-list half leans on Ids for a snapshot of the order, ErrorOf for the
 * message of a refused call and Tag for recognisable object pointers.
 */
#include <gtest/gtest.h>

#include <random>

#include "base/htutils_lists.h"

using namespace ht;

namespace {

// Records its destruction in a shared log, so tests see what was freed and
// in which order.
struct TLogged : THtObject {
  // The log is borrowed, not owned. It is written once more from the destructor, so it must still
  // exist then.
  TLogged(int id, std::vector<int>* log) : id_(id), log_(log) {}
  // Runs after the destructor body of a derived class, so whatever that body frees is logged ahead
  // of this id.
  ~TLogged() override { log_->push_back(id_); }
  int id_;
  std::vector<int>* log_;
};

std::unique_ptr<TLogged> Make(int id, std::vector<int>* log) { return std::make_unique<TLogged>(id, log); }

// Exposes the records, including the Data word, to the tests.
class TProbeIDList : public TIDList {
 public:
  using TIDList::Items;
};

std::vector<int32_t> Ids(const TIDList& l) {
  std::vector<int32_t> out;
  for (int32_t i = 0; i < l.Count(); ++i) out.push_back(l.GetId(i));
  return out;
}

// Runs f and returns the message of an EStringListError, or "no error" when nothing is thrown. An
// exception of another type passes through and fails the test.
template <class F>
std::string ErrorOf(F f) {
  try {
    f();
  } catch (const EStringListError& e) {
    return e.what();
  }
  return "no error";
}

// Turns a small number into a pointer that is only compared, never dereferenced.
void* Tag(intptr_t n) { return reinterpret_cast<void*>(n); }

}  // namespace

// ---------------------------------------------------------------------------
// THtObjectList
// ---------------------------------------------------------------------------

TEST(HtObjectList, OwningListFreesOnDeleteButNotOnExtract) {
  std::vector<int> freed;
  {
    THtObjectList l(true);
    for (int i = 0; i < 5; ++i) l.Add(Make(i, &freed));
    THtObject* two = l[2];
    l.Delete(0);
    EXPECT_EQ(freed, (std::vector<int>{0}));
    std::unique_ptr<THtObject> taken = l.Extract(two);  // the caller owns it now
    EXPECT_EQ(taken.get(), two);
    EXPECT_EQ(freed, (std::vector<int>{0}));
    EXPECT_EQ(l.IndexOf(two), -1);
    EXPECT_EQ(l.Extract(two), nullptr);
    // With 0 deleted and 2 extracted the list holds 1, 3, 4, so index 0 is item 1. Remove returns
    // the index the item had.
    EXPECT_EQ(l.Remove(l[0]), 0);  // item 1
    EXPECT_EQ(l.Remove(two), -1);
    EXPECT_EQ(freed, (std::vector<int>{0, 1}));
    l.Add(Make(5, &freed));
    l.Add(Make(6, &freed));
    l.Clear();  // 3, 4, 5, 6 in index order
    EXPECT_EQ(freed, (std::vector<int>{0, 1, 3, 4, 5, 6}));
    EXPECT_EQ(l.Count(), 0);
    l.Add(Make(7, &freed));
    l.Insert(0, Make(8, &freed));
  }
  // The extracted item goes with `taken` (declared last), then the list
  // frees 8 and 7.
  EXPECT_EQ(freed, (std::vector<int>{0, 1, 3, 4, 5, 6, 2, 8, 7}));
}

// The tree's way of freeing: last item first. An item whose destructor
// deletes an earlier item, or adds one, leaves nothing freed twice or behind.
TEST(HtObjectList, FreeOwnedFromLastSurvivesDestructorsThatChangeTheList) {
  // Makes FreeOwnedFromLast callable from the test.
  class TTreeList : public THtObjectList {
   public:
    using THtObjectList::FreeOwnedFromLast;
  };
  // An item that changes its own list while being destroyed: it either appends item 99 or deletes
  // the first entry. The body runs before ~TLogged, so the change happens before this item's id
  // reaches the log.
  struct TMeddler : TLogged {
    TMeddler(int id, std::vector<int>* log, TTreeList* list, bool add) : TLogged(id, log), list_(list), add_(add) {}
    ~TMeddler() override {
      if (add_) list_->Add(Make(99, log_));
      else list_->Delete(0);
    }
    TTreeList* list_;
    bool add_;
  };
  std::vector<int> freed;
  TTreeList l;
  for (int i = 0; i < 3; ++i) l.Add(Make(i, &freed));
  l.Add(std::make_unique<TMeddler>(3, &freed, &l, false));  // frees 0 on its way out
  l.Add(Make(4, &freed));
  l.Add(std::make_unique<TMeddler>(5, &freed, &l, true));   // adds 99 while going
  // Starts from 0 1 2 3 4 5. Item 5 adds 99, which has to wait until the earlier items are gone; 4
  // follows; 3 deletes 0, which shifts 1 and 2 down, yet both are still freed once, 2 before 1.
  l.FreeOwnedFromLast();
  EXPECT_EQ(freed, (std::vector<int>{5, 4, 0, 3, 2, 1, 99}));  // 3 frees 0 before its own log line
  EXPECT_EQ(l.Count(), 0);
}

TEST(HtObjectList, NonOwningListFreesNothing) {
  std::vector<int> freed;
  // Stack objects, so a list that freed them would corrupt memory. They log their ids only when
  // the test function ends, after the last check of the log.
  TLogged a(1, &freed), b(2, &freed);
  {
    THtObjectList l(false);
    l.Add(&a);
    l.Add(&b);
    l.Add(static_cast<THtObject*>(nullptr));
    l.Delete(0);
    l.Clear();
    l.Add(&a);
    // Replaces a without freeing it, as the list does not own its items.
    l.SetItem(0, &b);
    // Ownership cannot be handed to a list that does not take it: refused,
    // and the item is freed rather than leaked.
    EXPECT_THROW(l.Add(Make(3, &freed)), EListError);
    EXPECT_EQ(freed, (std::vector<int>{3}));
    // Nor can it hand over what it does not own; the item stays listed.
    EXPECT_THROW(l.Extract(&b), EListError);
    EXPECT_EQ(l.IndexOf(&b), 0);
  }
  EXPECT_EQ(freed, (std::vector<int>{3}));
}

TEST(HtObjectList, NotificationsAndReplacement) {
  class TWatched : public THtObjectList {
   public:
    using THtObjectList::THtObjectList;
    // Clears here because virtual calls made from the base destructor no longer reach this Notify.
    // During this body the override and the seen member are both still alive.
    ~TWatched() override { Clear(); }
    std::vector<std::pair<int, TListNotification>> seen;

   protected:
    void Notify(THtObject* item, TListNotification action) override {
      // The id is read before forwarding, since the item may be freed by the time the base call
      // returns. The cast holds because this test lists only TLogged items.
      seen.emplace_back(static_cast<TLogged*>(item)->id_, action);
      THtObjectList::Notify(item, action);
    }
  };
  using N = TListNotification;
  std::vector<int> freed;
  TWatched l(true);
  l.Add(Make(1, &freed));
  l.Insert(0, Make(2, &freed));
  // The raw-pointer SetItem takes over the item, hence release(). The old item's notification
  // comes before the new one's.
  l.SetItem(1, Make(3, &freed).release());  // 1 deleted (freed), 3 added
  std::unique_ptr<THtObject> taken = l.Extract(l[0]);
  l.Delete(0);
  EXPECT_EQ(l.seen, (std::vector<std::pair<int, N>>{{1, N::lnAdded}, {2, N::lnAdded}, {1, N::lnDeleted},
                                                    {3, N::lnAdded}, {2, N::lnExtracted}, {3, N::lnDeleted}}));
  EXPECT_EQ(freed, (std::vector<int>{1, 3}));
}

TEST(HtObjectList, IndexErrorsAndReordering) {
  std::vector<int> freed;
  THtObjectListOf<TLogged> l(true);
  for (int i = 0; i < 4; ++i) l.Add(Make(i, &freed));
  EXPECT_THROW(l.Items(4), EListError);
  EXPECT_THROW(l.Delete(-1), EListError);
  // The count is 4, so 5 is out of range. The item was already handed over, so the refused call
  // frees it, as the log shows next.
  EXPECT_THROW(l.Insert(5, Make(9, &freed)), EListError);
  EXPECT_EQ(freed, (std::vector<int>{9}));
  try {
    l.Items(7);
    FAIL();
  } catch (const EListError& e) {
    EXPECT_STREQ(e.what(), "List index out of bounds (7)");
  }
  l.Move(0, 3);   // 1 2 3 0
  l.Exchange(0, 1);  // 2 1 3 0
  // The target index counts after the item is taken out: 0 leaves 2 1 3 and goes back in at index
  // 1.
  l.Move(3, 1);   // 2 0 1 3
  std::vector<int> order;
  for (TLogged* item : l) order.push_back(item->id_);
  EXPECT_EQ(order, (std::vector<int>{2, 0, 1, 3}));
  EXPECT_EQ(l.First()->id_, 2);
  EXPECT_EQ(l.Last()->id_, 3);
}

TEST(HtObjectList, VirtualConstructor) {
  class TDerivedList : public THtObjectList {
   public:
    using THtObjectList::THtObjectList;
    // One descriptor per class, built on first use: its name, its parent and a factory for the
    // constructor taking a bool. Classes are compared by descriptor address, so there must be just
    // one instance.
    static const THtObjectListClass& ClassInfo() {
      static const THtObjectListClass info("TDerivedList", &THtObjectList::ClassInfo(),
                                           &HtFactory<THtObjectList, TDerivedList, bool>);
      return info;
    }
    // Without this override an instance would report the descriptor of THtObjectList, and the
    // identity check below would fail.
    const THtObjectListClass& ClassType() const override { return ClassInfo(); }
  };
  const THtObjectListClass* cls = &TDerivedList::ClassInfo();
  // Creates a TDerivedList knowing only the descriptor; the argument goes on to the inherited
  // constructor as the ownership flag.
  std::unique_ptr<THtObjectList> l = cls->Create(false);
  EXPECT_FALSE(l->OwnsObjects());
  EXPECT_EQ(&l->ClassType(), cls);
  EXPECT_TRUE(l->ClassType().InheritsFrom(&THtObjectList::ClassInfo()));
  EXPECT_TRUE(THtObjectList::ClassInfo().Create(true)->OwnsObjects());
}

// ---------------------------------------------------------------------------
// TIDList
// ---------------------------------------------------------------------------

TEST(IDList, AddKeepsIdOrderAndInsertionOrderOfEqualIds) {
  TIDList l;
  EXPECT_TRUE(l.Sorted());
  EXPECT_EQ(l.AddObject(3, Tag(1)), 0);
  EXPECT_EQ(l.AddObject(1, Tag(2)), 0);
  EXPECT_EQ(l.AddObject(2, Tag(3)), 1);
  EXPECT_EQ(l.AddObject(1, Tag(4)), 1);  // after the first 1
  EXPECT_EQ(l.AddObject(2, Tag(5)), 3);  // inside: through the search
  EXPECT_EQ(l.AddObject(-4, Tag(6)), 0);  // signed: before everything
  EXPECT_EQ(Ids(l), (std::vector<int32_t>{-4, 1, 1, 2, 2, 3}));
  // Objects travel with their ids: the two 1s carry tags 2 and 4, the two 2s tags 3 and 5, in the
  // order they were added.
  EXPECT_EQ(l.GetObject(1), Tag(2));
  EXPECT_EQ(l.GetObject(2), Tag(4));
  EXPECT_EQ(l.GetObject(3), Tag(3));
  EXPECT_EQ(l.GetObject(4), Tag(5));

  // Unsorted: appended.
  TIDList u;
  u.SetSorted(false);
  u.Add(5);
  u.Add(1);
  EXPECT_EQ(Ids(u), (std::vector<int32_t>{5, 1}));
}

TEST(IDList, DuplicatesPolicy) {
  // dupIgnore does not drop a repeated id: like dupAccept it files the second 5 behind the first,
  // at index 2. Only dupError refuses it.
  for (TDuplicates policy : {TDuplicates::dupIgnore, TDuplicates::dupAccept, TDuplicates::dupError}) {
    TIDList l;
    l.SetDuplicates(policy);
    for (int32_t id : {1, 5, 9}) l.Add(id);
    if (policy == TDuplicates::dupError) {
      EXPECT_EQ(ErrorOf([&] { l.Add(5); }), "SDuplicateString");
      EXPECT_EQ(Ids(l), (std::vector<int32_t>{1, 5, 9}));
      // Ids at the ends take the shortcut without a search; fresh ids pass.
      EXPECT_EQ(l.Add(10), 3);
      EXPECT_EQ(l.Add(0), 0);
    } else {
      EXPECT_EQ(l.Add(5), 2);
      EXPECT_EQ(Ids(l), (std::vector<int32_t>{1, 5, 5, 9}));
    }
  }
}

TEST(IDList, ErrorsLeaveTheListUnchanged) {
  TIDList l;
  l.AddObject(1, Tag(1));
  l.AddObject(2, Tag(2));
  EXPECT_EQ(ErrorOf([&] { l.GetObject(2); }), "SListIndexError");
  EXPECT_EQ(ErrorOf([&] { l.GetId(-1); }), "SListIndexError");
  EXPECT_EQ(ErrorOf([&] { l.PutObject(2, nullptr); }), "SListIndexError");
  EXPECT_EQ(ErrorOf([&] { l.Delete(2); }), "SListIndexError");
  // A sorted list refuses insertion at a chosen index, a changed id and an exchange, since each
  // could break the order that searching relies on.
  EXPECT_EQ(ErrorOf([&] { l.Insert(0, 7); }), "SSortedListError");
  EXPECT_EQ(ErrorOf([&] { l.PutId(0, 7); }), "SSortedListError");
  EXPECT_EQ(ErrorOf([&] { l.Exchange(0, 1); }), "SSortedListError");
  // The index check comes before the sorted check, so a bad index is reported as such even on a
  // sorted list.
  EXPECT_EQ(ErrorOf([&] { l.Exchange(0, 5); }), "SListIndexError");
  // Capacity may not drop below the two entries held.
  EXPECT_EQ(ErrorOf([&] { l.SetCapacity(1); }), "SListCapacityError");
  EXPECT_EQ(Ids(l), (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(l.GetObject(0), Tag(1));
  EXPECT_EQ(l.GetObject(1), Tag(2));

  l.SetSorted(false);
  l.Insert(2, 7);  // at Count: appends
  l.Insert(0, 8);
  EXPECT_EQ(ErrorOf([&] { l.Insert(5, 9); }), "SListIndexError");
  EXPECT_EQ(ErrorOf([&] { l.Insert(-1, 9); }), "SListIndexError");
  // The list is 8 1 2 7 here. The exchange gives 7 1 2 8, and PutId then changes only the id at
  // index 1, leaving its object, Tag(1), in place.
  l.Exchange(0, 3);
  l.PutId(1, 4);
  EXPECT_EQ(Ids(l), (std::vector<int32_t>{7, 4, 2, 8}));
  EXPECT_EQ(l.GetObject(3), nullptr);
  EXPECT_EQ(l.GetObject(1), Tag(1));
  l.Delete(1);
  EXPECT_EQ(Ids(l), (std::vector<int32_t>{7, 2, 8}));
  l.Clear();
  EXPECT_EQ(l.Count(), 0);
  EXPECT_EQ(l.Capacity(), 4);  // storage kept
}

TEST(IDList, CapacityGrowthSequence) {
  TIDList l;
  std::vector<int32_t> seen{l.Capacity()};
  for (int32_t i = 0; i < 95; ++i) {
    l.Add(i);
    if (l.Capacity() != seen.back()) seen.push_back(l.Capacity());
  }
  // Growth adds 4 up to capacity 8, then 16 from 12 to 60, then a quarter rounded down: 76 + 19 =
  // 95, and 95 + 23 = 118 for the 96th entry below.
  EXPECT_EQ(seen, (std::vector<int32_t>{0, 4, 8, 12, 28, 44, 60, 76, 95}));
  l.Add(95);
  EXPECT_EQ(l.Capacity(), 118);
  EXPECT_EQ(TIDList(10).Capacity(), 10);
  EXPECT_EQ(TIDList::ClassInfo().Create(6)->Capacity(), 6);
}

TEST(IDList, SignedFindAndUnsignedFindCardinal) {
  // For a hit, index is the first match; for a miss, it is where the id would be inserted, which
  // may equal Count.
  struct Case {
    int32_t id;
    bool found;
    int32_t index;
  };
  // Kept in signed order by Add.
  TIDList added;
  for (int32_t id : {7, -5, 1, 1}) added.Add(id);
  EXPECT_EQ(Ids(added), (std::vector<int32_t>{-5, 1, 1, 7}));
  const Case signedCases[] = {{-5, true, 0}, {1, true, 1}, {7, true, 3}, {3, false, 3}, {-9, false, 0}, {8, false, 4}};
  for (const Case& c : signedCases) {
    // Starts at a value no case expects, so a search that leaves it unset is noticed.
    int32_t index = -1;
    EXPECT_EQ(added.Find(c.id, index), c.found) << c.id;
    EXPECT_EQ(index, c.index) << c.id;
  }
  EXPECT_EQ(added.IndexOf(1), 1);
  EXPECT_EQ(added.IndexOf(3), -1);
  // A hit yields the first of many equal ids.
  for (int i = 0; i < 12; ++i) added.Add(1);
  EXPECT_EQ(added.IndexOf(1), 1);

  // Sorted by Sort: unsigned order puts the negative id last.
  TIDList sorted;
  sorted.SetSorted(false);
  for (int32_t id : {7, -5, 1, 1}) sorted.Add(id);
  // Switching to sorted sorts the entries, comparing ids as unsigned: -5 is 0xFFFFFFFB and goes
  // last. A list ordered this way has to be searched with FindCardinal, as Find expects signed
  // order.
  sorted.SetSorted(true);
  EXPECT_EQ(Ids(sorted), (std::vector<int32_t>{1, 1, 7, -5}));
  const Case unsignedCases[] = {{-5, true, 3}, {1, true, 0}, {7, true, 2}, {3, false, 2}, {-1, false, 4}, {0, false, 0}};
  for (const Case& c : unsignedCases) {
    int32_t index = -1;
    EXPECT_EQ(sorted.FindCardinal(uint32_t(c.id), index), c.found) << c.id;
    EXPECT_EQ(index, c.index) << c.id;
  }
}

TEST(IDList, SortMovesIdAndObjectButNotData) {
  std::mt19937 rng(11);
  for (int n : {0, 1, 2, 3, 17, 1000}) {
    TProbeIDList l;
    l.SetSorted(false);
    for (int i = 0; i < n; ++i) {
      int32_t id = int32_t(rng() % 64) - 16;  // repeats and negative ids
      // The tag is computed from the id, so after sorting each pair can be checked without
      // remembering the input. Adding 1 keeps id 0 from giving a null pointer.
      l.AddObject(id, Tag(intptr_t(uint32_t(id)) + 1));
      l.Items()[i].Data = uint32_t(i);
    }
    l.Sort();
    for (int i = 0; i < n; ++i) {
      // Data was set to the position before sorting and must still equal it, while id and object
      // have moved together.
      EXPECT_EQ(l.Items()[i].Data, uint32_t(i));
      EXPECT_EQ(l.GetObject(i), Tag(intptr_t(uint32_t(l.GetId(i))) + 1));
      if (i > 0) {
        EXPECT_LE(uint32_t(l.GetId(i - 1)), uint32_t(l.GetId(i)));
      }
    }
  }
  // Large ascending, descending and constant inputs sort without deep
  // recursion.
  for (int shape = 0; shape < 3; ++shape) {
    TIDList l;
    l.SetSorted(false);
    const int n = 200000;
    // Shape 0 ascends, shape 1 descends and shape 2 repeats 42. No id is negative, so the signed
    // comparison below agrees with the unsigned sort.
    for (int i = 0; i < n; ++i) l.Add(shape == 0 ? i : shape == 1 ? n - i : 42);
    l.SetSorted(true);
    for (int i = 1; i < n; ++i) ASSERT_LE(l.GetId(i - 1), l.GetId(i));
  }
  // A sorted list ignores Sort: its (signed) order stays.
  TIDList s;
  // An actual sort would give 1, -1, because -1 is the largest unsigned value.
  s.Add(-1);
  s.Add(1);
  s.Sort();
  EXPECT_EQ(Ids(s), (std::vector<int32_t>{-1, 1}));
}

TEST(IDList, NewRecordsStartWithZeroData) {
  TProbeIDList l;
  l.Add(1);
  l.Add(3);
  l.Items()[0].Data = 77;
  l.Items()[1].Data = 88;
  // Goes in at index 1, where the record with 88 was. That record moves up whole, Data included,
  // and the freed place must be zeroed or the new id would inherit the 88.
  l.Add(2);
  l.Add(0);
  EXPECT_EQ(l.Items()[0].Data, 0u);
  EXPECT_EQ(l.Items()[1].Data, 77u);
  EXPECT_EQ(l.Items()[2].Data, 0u);
  EXPECT_EQ(l.Items()[3].Data, 88u);
}
