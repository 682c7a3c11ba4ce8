/*
 * Builds long UTF-16 text by appending to a chain of chunks, and keeps a list of 8-bit strings
 * with an object attached to each. Appends write at the cursor pos_; when a chunk is full,
 * NewChunk books its length in total_ and starts the next, so the text length is total_ plus the
 * distance from begin_ to pos_. Cuts move the cursor back while they stay inside the current chunk
 * and otherwise copy the text and rebuild it. In the list, order, search and duplicate handling
 * rest on CompareStrings, so the items must be sorted again whenever that comparison changes.
 */
#include "base/htutils_strings.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ht {

// ---------------------------------------------------------------------------
// TFastString
// ---------------------------------------------------------------------------

TFastString::~TFastString() { Clear(); }

// Reached through Reserve when the current chunk lacks room for N characters. It returns the write
// address without moving past it; the caller fills the characters and advances pos_.
WChar* TFastString::NewChunk(size_t N) {
  constexpr int64_t kMaxLength = std::numeric_limits<int32_t>::max();
  const int64_t held = int64_t(total_) + CurrentLength();
  // Lengths are 32-bit: text beyond that is refused before anything changes,
  // and no chunk reaches past it, so the in-chunk fast path cannot overflow.
  if (N > uint64_t(kMaxLength - held)) HtRaise<EOutOfMemory>("Text too long for the string builder");
  // With a minimum of 1024, a piece of 3 characters gets a chunk of 1024 and a piece of 5000 gets
  // one of exactly 5000. Near the length limit the chunk shrinks to what may still be added.
  const int64_t capacity = std::min(std::max<int64_t>(minChunk_, int64_t(N)), kMaxLength - held);
  // Allocate before linking, so a failed allocation leaves the text intact.
  auto data = std::make_unique_for_overwrite<WChar[]>(size_t(capacity));
  if (current_->Capacity != 0) {
    auto chunk = std::make_unique<TChunk>();
    chunk->Data = std::move(data);
    // The fill level must be stored before current_ and the cursors move: CurrentLength is
    // computed from them, and ChunkLength reads the stored Length for a chunk that is no longer
    // current.
    current_->Length = CurrentLength();
    total_ += current_->Length;
    current_->Next = std::move(chunk);
    current_ = current_->Next.get();
  } else {
    // The first chunk gets its storage only when the first character comes.
    current_->Data = std::move(data);
  }
  current_->Capacity = int32_t(capacity);
  current_->Length = 0;
  begin_ = pos_ = current_->Data.get();
  end_ = begin_ + capacity;
  return pos_;
}

void TFastString::Clear() {
  // Freed one by one: a recursive release of a long chain could exhaust the
  // stack.
  std::unique_ptr<TChunk> next = std::move(first_.Next);
  while (next) next = std::move(next->Next);
  // The first chunk is a member, so only its storage is released. Capacity 0 makes the next
  // NewChunk fill this chunk instead of linking another one.
  first_.Data.reset();
  first_.Capacity = 0;
  first_.Length = 0;
  current_ = &first_;
  // With equal cursors Reserve finds no room, which sends the next append to NewChunk.
  pos_ = end_ = begin_ = nullptr;
  total_ = 0;
}

int32_t TFastString::ChunkCount() const {
  int32_t count = 0;
  for (const TChunk* c = &first_; c; c = c->Next.get())
    if (c->Capacity != 0) ++count;
  return count;
}

TFastString& TFastString::AddSpaces(int32_t Count) {
  if (Count > 0) {
    WChar* p = Reserve(size_t(Count));
    std::fill_n(p, Count, u' ');
    pos_ = p + Count;
  }
  return *this;
}

namespace {

// A double of smaller magnitude than this can be converted to int64_t without overflow.
constexpr double kTwoPow63 = 9223372036854775808.0;
constexpr uint64_t kScales[9] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

// Decimal digits of V, most significant first; returns their count.
size_t PutDigits(uint64_t v, WChar* out) {
  // The largest 64-bit value has 20 digits. They come out lowest first and are reversed below; the
  // do loop makes 0 yield one digit.
  WChar tmp[20];
  size_t n = 0;
  do {
    tmp[n++] = WChar(u'0' + v % 10);
    v /= 10;
  } while (v != 0);
  for (size_t i = 0; i < n; ++i) out[i] = tmp[n - 1 - i];
  return n;
}

}  // namespace

TFastString& TFastString::AddFloat(int32_t Decimals, double Value) {
  Decimals = std::clamp(Decimals, 0, 8);
  // Text without an exponent has no form for these.
  if (!std::isfinite(Value)) return AddChar(u'0');
  if (!(std::fabs(Value) < kTwoPow63)) {
    // Such a double is a whole number; its exact digits are written.
    const std::string digits = fmt::format("{:.0f}", Value);
    return Add(std::string_view(digits));
  }

  const uint64_t scale = kScales[Decimals];
  WChar buf[48];
  size_t n = 0;

  const int64_t r = RoundEven(Value);
  // True when Value lies less than half a unit of the last kept place from a whole number. With 2
  // decimals, 2.996 is 0.004 away from 3, and 0.004 * 100 = 0.4, so "3" is written.
  if (Decimals == 0 || std::fabs(Value - double(r)) * double(scale) < 0.5) {
    // A whole number; zero (also negative zero) is the single digit 0.
    uint64_t magnitude = uint64_t(r);
    if (r < 0) {
      buf[n++] = u'-';
      magnitude = uint64_t(0) - magnitude;
    }
    n += PutDigits(magnitude, buf + n);
    return Add(WStringView(buf, n));
  }

  bool negative;
  uint64_t whole, fraction;
  // The usual path rounds once, on the scaled value: 1.25 with 1 decimal becomes 12.5, rounds to
  // 12 and splits into whole 1 and fraction 2, giving "1.2".
  const double scaled = Value * double(scale);
  if (std::fabs(scaled) < kTwoPow63) {
    const int64_t v = RoundEven(scaled);
    negative = v < 0;
    const uint64_t magnitude = negative ? uint64_t(0) - uint64_t(v) : uint64_t(v);
    whole = magnitude / scale;
    fraction = magnitude % scale;
  } else {
    // The scaled value leaves 64 bits: whole part and fraction separately
    // (both are exact in a double), the fraction rounded at the scale.
    const double integral = std::trunc(Value);
    const int64_t f = RoundEven((Value - integral) * double(scale));
    negative = Value < 0;
    whole = uint64_t(std::fabs(integral));
    fraction = uint64_t(f < 0 ? -f : f);
    // A fraction rounded up to the full scale carries into the whole part, so it still fits in
    // Decimals digits.
    if (fraction >= scale) {
      whole += 1;
      fraction -= scale;
    }
  }
  // Reached by a tie such as 0.05 with 1 decimal: 0.5 passes the whole-number test above but
  // rounds to 0 here. Leaving now also keeps a minus sign from being written before it.
  if (whole == 0 && fraction == 0) return AddChar(u'0');
  if (negative) buf[n++] = u'-';
  if (whole != 0) n += PutDigits(whole, buf + n);
  // The leading zeros of the fraction count: 1.05 with 3 decimals has fraction 50, is written as
  // "050" and then cut to "05". The cut stops in time because a nonzero fraction holds a nonzero
  // digit.
  if (fraction != 0) {
    buf[n++] = u'.';
    // Exactly Decimals digits, then the trailing zeros dropped.
    for (int32_t i = Decimals - 1; i >= 0; --i) {
      buf[n + size_t(i)] = WChar(u'0' + fraction % 10);
      fraction /= 10;
    }
    n += size_t(Decimals);
    while (buf[n - 1] == u'0') --n;
  }
  return Add(WStringView(buf, n));
}

void TFastString::GetText(WString& Text) const {
  Text.clear();
  Text.resize(size_t(GetLength()));
  WChar* out = Text.data();
  for (const TChunk* c = &first_; c; c = c->Next.get()) {
    const int32_t length = ChunkLength(c);
    // Skipping empty chunks also keeps the copy away from the null storage of a builder that never
    // got a character.
    if (length > 0) {
      std::memcpy(out, c->Data.get(), size_t(length) * sizeof(WChar));
      out += length;
    }
  }
}

WChar TFastString::LastCharSlow() const {
  // The current chunk is empty: the last character lies in an earlier one.
  WChar last = 0;
  // The links lead only forward, so the whole chain is walked and the last hit wins; an empty
  // builder ends with 0.
  for (const TChunk* c = &first_; c; c = c->Next.get())
    if (ChunkLength(c) > 0) last = c->Data[size_t(ChunkLength(c) - 1)];
  return last;
}

// Copies from each chunk the part that lies behind the start of the tail. With chunks of 5 and 4
// characters and N = 6, start is 3: two characters come from the first chunk, then four from the
// second go to Dest + 2.
void TFastString::CopyTail(size_t N, WChar* Dest) const {
  const size_t start = size_t(GetLength()) - N;
  size_t pos = 0;
  for (const TChunk* c = &first_; c; c = c->Next.get()) {
    const size_t end = pos + size_t(ChunkLength(c));
    if (end > start) {
      const size_t from = std::max(pos, start);
      std::memcpy(Dest + (from - start), c->Data.get() + (from - pos), (end - from) * sizeof(WChar));
    }
    pos = end;
  }
}

bool TFastString::EndsWith(WStringView S) const {
  const size_t n = S.size();
  const int32_t length = GetLength();
  if (length == 0 || size_t(length) < n) return false;
  if (n == 0) return true;
  // The suffix lies wholly in the current chunk and is compared in place; otherwise it may span
  // chunks and is gathered into one buffer first.
  if (n <= size_t(CurrentLength())) return std::memcmp(pos_ - n, S.data(), n * sizeof(WChar)) == 0;
  auto tail = std::make_unique_for_overwrite<WChar[]>(n);
  CopyTail(n, tail.get());
  return std::memcmp(tail.get(), S.data(), n * sizeof(WChar)) == 0;
}

// Text must not point into this builder, because Clear frees the chunks before Add reads it. A
// non-empty text ends up in a single chunk.
void TFastString::Rebuild(WStringView Text) {
  Clear();
  Add(Text);
}

void TFastString::RemoveLast(int32_t Count) {
  if (Count <= 0) return;
  // A Count equal to the chunk's length leaves the current chunk empty while earlier ones hold
  // text, the case LastCharSlow exists for.
  if (Count <= CurrentLength()) {
    pos_ -= Count;
    return;
  }
  const int32_t length = GetLength();
  WString text;
  GetText(text);
  text.resize(Count >= length ? 0 : size_t(length - Count));
  Rebuild(text);
}

namespace {

void TrimBlanks(WString& text) {
  size_t end = text.size();
  while (end > 0 && text[end - 1] <= u' ') --end;
  text.resize(end);
}

}  // namespace

void TFastString::TrimTrailingBlanks() {
  while (pos_ != begin_ && pos_[-1] <= u' ') --pos_;
  // Reaching the chunk's start does not tell whether the blanks go on before it, so the whole text
  // is checked. GetText already sees the shortened chunk, since its length follows pos_.
  if (pos_ == begin_) {
    WString text;
    GetText(text);
    TrimBlanks(text);
    Rebuild(text);
  }
}

void TFastString::TrimTrailingSpaces() {
  while (pos_ != begin_ && pos_[-1] == u' ') --pos_;
  if (pos_ == begin_) {
    // The blanks may go on in earlier chunks: the whole text is trimmed,
    // of every character <= U+0020.
    WString text;
    GetText(text);
    TrimBlanks(text);
    Rebuild(text);
  }
}

// ---------------------------------------------------------------------------
// THString
// ---------------------------------------------------------------------------

std::vector<uint8_t> THString::WideStrToBytes(WStringView S) {
  std::vector<uint8_t> bytes(S.size());
  // U+00E9 becomes E9, while U+20AC loses its high byte and becomes AC.
  for (size_t i = 0; i < S.size(); ++i) bytes[i] = uint8_t(S[i] & 0xFF);
  return bytes;
}

// ---------------------------------------------------------------------------
// TFastStringList
// ---------------------------------------------------------------------------

namespace {

void FreeObject(THtObject* obj) { std::unique_ptr<THtObject> freed(obj); }

}  // namespace

TFastStringList::~TFastStringList() {
  if (ownsObjects_) FreeObjects();
  items_.clear();
}

void TFastStringList::IndexError(int32_t Index) {
  HtRaise<EStringListError>("List index out of bounds ({})", Index);
}

// Leaves the strings in place with null objects and does not look at ownsObjects_; that decision
// is the caller's.
void TFastStringList::FreeObjects() {
  // By index, with the slot nulled first: an object's destructor may look
  // at (or change) the list.
  for (size_t i = 0; i < items_.size(); ++i) {
    THtObject* obj = items_[i].Obj;
    items_[i].Obj = nullptr;
    FreeObject(obj);
  }
}

int TFastStringList::CompareStrings(std::string_view S1, std::string_view S2) const {
  const size_t n = std::min(S1.size(), S2.size());
  if (caseSensitive_) {
    const int c = n ? std::memcmp(S1.data(), S2.data(), n) : 0;
    if (c != 0) return c < 0 ? -1 : 1;
  } else {
    for (size_t i = 0; i < n; ++i) {
      // Compared as unsigned, so bytes from 0x80 up sort after ASCII.
      const auto a = static_cast<unsigned char>(AsciiUpper(S1[i]));
      const auto b = static_cast<unsigned char>(AsciiUpper(S2[i]));
      if (a != b) return a < b ? -1 : 1;
    }
  }
  return S1.size() < S2.size() ? -1 : S1.size() > S2.size() ? 1 : 0;
}

// In A, B, B, C a search for B hits index 1, goes on to the left, finds A smaller and ends with
// Index 1. The result is meaningful only when the items are in CompareStrings order.
bool TFastStringList::Find(std::string_view S, int32_t& Index) const {
  int32_t lo = 0, hi = Count() - 1;
  bool found = false;
  while (lo <= hi) {
    const int32_t mid = int32_t(uint32_t(lo + hi) >> 1);
    const int c = CompareStrings(items_[size_t(mid)].Str, S);
    if (c < 0) {
      lo = mid + 1;
    } else {
      // A hit goes on to the left: the first of equal items is wanted.
      hi = mid - 1;
      if (c == 0) found = true;
    }
  }
  Index = lo;
  return found;
}

int32_t TFastStringList::IndexOf(std::string_view S) const {
  if (sorted_) {
    int32_t index;
    return Find(S, index) ? index : -1;
  }
  for (size_t i = 0; i < items_.size(); ++i)
    if (CompareStrings(items_[i].Str, S) == 0) return int32_t(i);
  return -1;
}

int32_t TFastStringList::IndexOfObject(const THtObject* Obj) const {
  for (size_t i = 0; i < items_.size(); ++i)
    if (items_[i].Obj == Obj) return int32_t(i);
  return -1;
}

int32_t TFastStringList::AddItem(std::string&& S, THtObject* Obj, bool& Inserted) {
  Inserted = false;
  // The append position, used as it is for an unsorted list; on a sorted one Find overwrites it
  // with the insertion point.
  int32_t index = Count();
  if (sorted_ && Find(S, index)) {
    if (duplicates_ == TDuplicates::dupIgnore) return index;
    if (duplicates_ == TDuplicates::dupError) HtRaise<EStringListError>("String list does not allow duplicates");
  }
  if (items_.size() >= size_t(std::numeric_limits<int32_t>::max()))
    HtRaise<EOutOfMemory>("Too many items in a list");
  items_.insert(items_.begin() + index, TItem{std::move(S), Obj});
  Inserted = true;
  return index;
}

int32_t TFastStringList::AddObject(std::string S, THtObject* Obj) {
  bool inserted;
  return AddItem(std::move(S), Obj, inserted);
}

int32_t TFastStringList::AddObject(std::string S, std::unique_ptr<THtObject> Obj) {
  if (!ownsObjects_) HtRaise<EStringListError>("List does not own its objects");
  bool inserted;
  // Obj keeps ownership until the item is stored, so an exception or an ignored duplicate frees
  // the object here.
  const int32_t index = AddItem(std::move(S), Obj.get(), inserted);
  if (inserted) Obj.release();
  return index;
}

void TFastStringList::InsertObject(int32_t Index, std::string S, THtObject* Obj) {
  if (sorted_) HtRaise<EStringListError>("Operation not allowed on sorted list");
  if (Index < 0 || Index > Count()) IndexError(Index);
  if (items_.size() >= size_t(std::numeric_limits<int32_t>::max()))
    HtRaise<EOutOfMemory>("Too many items in a list");
  items_.insert(items_.begin() + Index, TItem{std::move(S), Obj});
}

void TFastStringList::Put(int32_t Index, std::string S) {
  if (sorted_) HtRaise<EStringListError>("Operation not allowed on sorted list");
  CheckIndex(Index);
  items_[size_t(Index)].Str = std::move(S);
}

void TFastStringList::PutObject(int32_t Index, THtObject* Obj) {
  CheckIndex(Index);
  THtObject* old = items_[size_t(Index)].Obj;
  items_[size_t(Index)].Obj = Obj;
  // Storing the same pointer again must not free it. The slot already holds the new object when
  // the old one is destroyed.
  if (ownsObjects_ && old != Obj) FreeObject(old);
}

void TFastStringList::Delete(int32_t Index) {
  CheckIndex(Index);
  THtObject* obj = items_[size_t(Index)].Obj;
  // The item goes first, so a destructor that looks at the list no longer finds the object being
  // freed.
  items_.erase(items_.begin() + Index);
  if (ownsObjects_) FreeObject(obj);
}

void TFastStringList::Clear() {
  if (ownsObjects_) FreeObjects();
  items_.clear();
}

void TFastStringList::FreeObjectsAndClear() {
  FreeObjects();
  items_.clear();
}

void TFastStringList::Sort() {
  if (sorted_ || items_.size() < 2) return;
  // The stable sort keeps strings that compare equal, such as "a" and "A" when case is ignored, in
  // their former order.
  std::stable_sort(items_.begin(), items_.end(),
                   [this](const TItem& a, const TItem& b) { return CompareStrings(a.Str, b.Str) < 0; });
}

void TFastStringList::SetSorted(bool Value) {
  if (Value == sorted_) return;
  // Sorting has to come before the flag is set, because Sort returns at once on a list marked as
  // sorted.
  if (Value) Sort();
  sorted_ = Value;
}

void TFastStringList::SetCaseSensitive(bool Value) {
  if (Value == caseSensitive_) return;
  caseSensitive_ = Value;
  if (sorted_) {
    // The flag is dropped for the moment so that Sort does its work under the new comparison.
    sorted_ = false;
    Sort();
    sorted_ = true;
  }
}

}  // namespace ht
