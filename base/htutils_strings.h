// The UTF-16 string builder that every writer of the engine assembles its
// text with, the sorted 8-bit string list, and a byte conversion helper.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/htutils_base.h"
#include "base/htutils_lists.h"

namespace ht {

// ---------------------------------------------------------------------------
// TFastString
// ---------------------------------------------------------------------------

// Append-only UTF-16 builder. Text goes into a chain of chunks; stored text
// is never moved: when the next piece does not fit the current chunk, a new
// chunk of max(MinChunk, piece length) characters is started and the room
// left in the old one stays empty (a piece is never split). The whole text
// is copied once, when it is read. Choose MinChunk close to the expected
// output size (1,024 to 1,048,576 characters).
//
// Every Add returns the builder, so calls chain. Writers derive from it.
// A text holds at most 2^31 - 1 characters; an Add beyond that raises
// EOutOfMemory and leaves the text as it was. Cuts that reach before the
// current chunk (RemoveLast, the trims) rebuild the text from a copy.
class TFastString {
 public:
  explicit TFastString(int32_t MinChunk = 1024) : minChunk_(MinChunk) {}
  virtual ~TFastString();
  TFastString(const TFastString&) = delete;
  TFastString& operator=(const TFastString&) = delete;

  // Character set the finished text is to be saved in. The builder never
  // reads it; the HTML writer declares it in a content-type meta element.
  std::string Charset;

  TFastString& Add(WStringView S) {
    const size_t n = S.size();
    if (n != 0) {
      WChar* p = Reserve(n);
      CopyUnits(p, S.data(), n);
      pos_ = p + n;
    }
    return *this;
  }
  // 8-bit text widened byte by byte (meant for ASCII tags and names; a byte
  // above 0x7F becomes the code point of the same value).
  TFastString& Add(std::string_view S) {
    const size_t n = S.size();
    if (n != 0) {
      WChar* p = Reserve(n);
      const char* s = S.data();
      for (size_t i = 0; i < n; ++i) p[i] = WChar(static_cast<unsigned char>(s[i]));
      pos_ = p + n;
    }
    return *this;
  }
  TFastString& Add(const char* S) { return Add(std::string_view(S)); }
  TFastString& Add(const WChar* S) { return Add(WStringView(S)); }
  TFastString& Add(const std::string& S) { return Add(std::string_view(S)); }

  TFastString& AddChar(WChar C) {
    WChar* p = Reserve(1);
    *p = C;
    pos_ = p + 1;
    return *this;
  }
  TFastString& AddCharPair(WChar C1, WChar C2) {
    WChar* p = Reserve(2);
    p[0] = C1;
    p[1] = C2;
    pos_ = p + 2;
    return *this;
  }
  // Count U+0020 characters; a Count below 1 adds nothing.
  TFastString& AddSpaces(int32_t Count);
  // Culture-independent decimal text: '.' separator, '-' for negatives, no
  // exponent, no thousands separator, no zero before the point and no
  // trailing zeros after it; Value is rounded to Decimals (0..8) places,
  // ties to even, and a result of zero is the single digit 0.
  TFastString& AddFloat(int32_t Decimals, double Value);

  void GetText(WString& Text) const;
  WString AsText() const {
    WString text;
    GetText(text);
    return text;
  }

  int32_t GetLength() const { return total_ + CurrentLength(); }
  // U+0000 when the text is empty.
  WChar LastChar() const { return pos_ != begin_ ? pos_[-1] : LastCharSlow(); }
  // Case-sensitive suffix test; false on an empty builder.
  bool EndsWith(WStringView S) const;
  // Drops the last Count characters (all of them when Count >= length).
  void RemoveLast(int32_t Count);
  // Drops trailing characters <= U+0020.
  void TrimTrailingBlanks();
  // Drops trailing U+0020 characters of the current chunk; when that chunk
  // ends up empty, the whole text loses its trailing characters <= U+0020.
  void TrimTrailingSpaces();
  // Empties the builder and releases all chunk storage; MinChunk is kept.
  void Clear();

  int32_t MinChunk() const { return minChunk_; }
  // Chunks holding storage (for diagnostics and tests).
  int32_t ChunkCount() const;

 private:
  // Length is kept for the chunks before the current one; the current
  // chunk's fill level is the write cursor (pos_ - begin_), so the append
  // paths touch only the cursor and the end of the chunk.
  struct TChunk {
    std::unique_ptr<WChar[]> Data;
    int32_t Capacity = 0;
    int32_t Length = 0;
    std::unique_ptr<TChunk> Next;
  };

  // Most pieces are a few characters long: those are copied with two
  // overlapping fixed-size moves instead of a library call. Every move stays
  // inside [s, s + n); the compiler cannot always see that on the branches
  // that a known n rules out, hence the silenced bounds warnings.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
#pragma GCC diagnostic ignored "-Wstringop-overread"
#endif
  static void CopyUnits(WChar* d, const WChar* s, size_t n) {
    if (n <= 8) {
      if (n >= 4) {
        uint64_t a, b;
        std::memcpy(&a, s, 8);
        std::memcpy(&b, s + n - 4, 8);
        std::memcpy(d, &a, 8);
        std::memcpy(d + n - 4, &b, 8);
      } else if (n >= 2) {
        uint32_t a, b;
        std::memcpy(&a, s, 4);
        std::memcpy(&b, s + n - 2, 4);
        std::memcpy(d, &a, 4);
        std::memcpy(d + n - 2, &b, 4);
      } else {
        *d = *s;
      }
    } else if (n <= 16) {
      uint64_t a[2], b[2];
      std::memcpy(a, s, 16);
      std::memcpy(b, s + n - 8, 16);
      std::memcpy(d, a, 16);
      std::memcpy(d + n - 8, b, 16);
    } else {
      std::memcpy(d, s, n * sizeof(WChar));
    }
  }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
  int32_t CurrentLength() const { return int32_t(pos_ - begin_); }
  int32_t ChunkLength(const TChunk* c) const { return c == current_ ? CurrentLength() : c->Length; }
  // Address where N more characters go, starting a chunk when they do not
  // fit the current one. The caller writes them and moves pos_ past them.
  WChar* Reserve(size_t N) {
    WChar* p = pos_;
    if (size_t(end_ - p) < N) [[unlikely]] return NewChunk(N);
    return p;
  }
  WChar* NewChunk(size_t N);
  WChar LastCharSlow() const;
  // Copies the last N characters (N <= GetLength()) to Dest.
  void CopyTail(size_t N, WChar* Dest) const;
  // Empties the builder and adds Text as its whole content.
  void Rebuild(WStringView Text);

  WChar* pos_ = nullptr;    // next free unit of the current chunk
  WChar* end_ = nullptr;    // end of the current chunk's storage
  WChar* begin_ = nullptr;  // start of the current chunk's storage
  TChunk* current_ = &first_;
  int32_t total_ = 0;
  int32_t minChunk_;
  TChunk first_;
};

// ---------------------------------------------------------------------------
// THString
// ---------------------------------------------------------------------------

class THString {
 public:
  // One byte per character: the low 8 bits of each UTF-16 unit.
  static std::vector<uint8_t> WideStrToBytes(WStringView S);
};

// ---------------------------------------------------------------------------
// TFastStringList
// ---------------------------------------------------------------------------

// A list of 8-bit strings with an object each (0-based indexes). While
// Sorted, Add keeps the strings in order and Duplicates says what an equal
// string does; Insert and Put are then refused. Strings compare byte-wise
// (CaseSensitive) or with a..z folded to A..Z (the default); a common prefix
// makes the shorter string smaller.
//
// With OwnsObjects the list frees an item's object when the item is deleted,
// replaced, cleared or destroyed. Errors raise EStringListError and leave the
// list unchanged.
class TFastStringList : public THtObject {
 public:
  explicit TFastStringList(bool AOwnsObjects = false) : ownsObjects_(AOwnsObjects) {}
  ~TFastStringList() override;
  TFastStringList(const TFastStringList&) = delete;
  TFastStringList& operator=(const TFastStringList&) = delete;

  int32_t Count() const { return int32_t(items_.size()); }
  const std::string& Strings(int32_t Index) const {
    CheckIndex(Index);
    return items_[size_t(Index)].Str;
  }
  THtObject* Objects(int32_t Index) const {
    CheckIndex(Index);
    return items_[size_t(Index)].Obj;
  }
  // Replaces a string (unsorted lists only).
  void Put(int32_t Index, std::string S);
  // Replaces an object; an owned old object is freed.
  void PutObject(int32_t Index, THtObject* Obj);

  // Sorted: position by Find; an equal string is ignored (its index is
  // returned and the object is not stored), accepted (inserted before the
  // equal ones) or refused, by Duplicates. Unsorted: appended.
  int32_t Add(std::string S) { return AddObject(std::move(S), static_cast<THtObject*>(nullptr)); }
  // With a raw pointer the caller keeps an object that is not stored.
  int32_t AddObject(std::string S, THtObject* Obj);
  // Ownership passes to the list (which must own its objects); an object
  // that is not stored is freed.
  int32_t AddObject(std::string S, std::unique_ptr<THtObject> Obj);
  // Unsorted lists only; Index in 0..Count.
  void Insert(int32_t Index, std::string S) { InsertObject(Index, std::move(S), nullptr); }
  void InsertObject(int32_t Index, std::string S, THtObject* Obj);
  void Delete(int32_t Index);
  // Empties the list, freeing owned objects.
  void Clear();
  // Frees every item's object whether the list owns them or not, then
  // empties the list.
  void FreeObjectsAndClear();

  // Binary search (regardless of Sorted): Index receives the first item not
  // smaller than S, so the leftmost equal item on a hit and the insertion
  // point on a miss.
  virtual bool Find(std::string_view S, int32_t& Index) const;
  // Find on a sorted list, a linear search otherwise; -1 when absent.
  virtual int32_t IndexOf(std::string_view S) const;
  int32_t IndexOfObject(const THtObject* Obj) const;
  // Sorts an unsorted list (a sorted one is already in order).
  virtual void Sort();
  // Negative, zero or positive as S1 sorts before, with or after S2.
  virtual int CompareStrings(std::string_view S1, std::string_view S2) const;

  bool Sorted() const { return sorted_; }
  void SetSorted(bool Value);
  TDuplicates Duplicates() const { return duplicates_; }
  void SetDuplicates(TDuplicates Value) { duplicates_ = Value; }
  bool CaseSensitive() const { return caseSensitive_; }
  // A sorted list is sorted again under the new comparison.
  void SetCaseSensitive(bool Value);
  bool OwnsObjects() const { return ownsObjects_; }
  void SetOwnsObjects(bool Value) { ownsObjects_ = Value; }

 private:
  struct TItem {
    std::string Str;
    THtObject* Obj;
  };
  void CheckIndex(int32_t Index) const {
    if (Index < 0 || Index >= Count()) IndexError(Index);
  }
  [[noreturn]] static void IndexError(int32_t Index);
  // Adds by the rules of AddObject; Inserted tells whether S was stored.
  int32_t AddItem(std::string&& S, THtObject* Obj, bool& Inserted);
  void FreeObjects();

  std::vector<TItem> items_;
  bool sorted_ = false;
  TDuplicates duplicates_ = TDuplicates::dupIgnore;
  bool caseSensitive_ = false;
  bool ownsObjects_;
};

}  // namespace ht
