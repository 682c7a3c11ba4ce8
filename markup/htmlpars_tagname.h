// The tag name a node holds: one pointer to a shared, immutable string.
//
// Element names repeat endlessly within a document and across documents,
// so the names of known elements are kept once per process and a node only
// points at its name; copying that pointer is all that tagging a node costs,
// and the node is 24 bytes smaller than with a string of its own. A name
// outside that set (a custom element, an XML name, a case the parser kept)
// that the parser reads is kept for the process as well, while a bounded
// table has room for it (markup/htmlpars_intern.h): a page built from
// templates repeats its own names in every copy. Any other name gets a
// string of the node's own, freed with it: hostile input cannot make the
// process keep more names than that table holds.
//
// Reading is as with a WString: the name converts to const WString& and to
// WStringView, compares with either, and offers the string's read-only
// members. Writing goes through the node's SetTag.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/htdictionary.h"

#include "base/htutils_base.h"
#include "markup/htmlpars_tags.h"

namespace ht {

// A name kept once per process, followed by its classification, so that a
// node's tag is classified by reading next to the name it points at.
struct THtSharedTagName {
  WString Name;
  htmltags::TTagInfo Info;
};

// A shared name of up to eight ASCII characters, found by its characters
// packed into one word, a byte each, the first in the lowest byte (no
// character is NUL, so the word also tells the length).
struct THtPackedTagName {
  uint64_t Key = 0;  // 0: a free slot
  const WString* Name = nullptr;
  uint32_t Hash = 0;
};

namespace tagname_internal {
inline constexpr size_t kPackedMax = 8;
inline constexpr size_t kPackedSlots = 512;  // a power of two, well above the short names' count
inline size_t PackedSlot(uint64_t Key) { return size_t((Key * 0x9E3779B97F4A7C15ull) >> 55) & (kPackedSlots - 1); }
// Filled with the shared names (SharedCount() makes sure they are), open
// addressing by PackedSlot.
extern constinit THtPackedTagName gPackedNames[kPackedSlots];
// The empty name, shared as well and never destroyed (nodes freed late in
// the process still point at it), so a new node takes it without asking
// for the other shared names. Its constructor is constexpr: where the
// standard library's empty string is a constant, it is made without code.
// (It is not declared constinit: not every compiler and library pairing
// takes an empty string in a union as a constant.)
union TEmptyTagName {
  THtSharedTagName Value;
  constexpr TEmptyTagName() : Value() {}
  ~TEmptyTagName() {}
};
extern TEmptyTagName gEmptyName;
}  // namespace tagname_internal

class THtTagName {
 public:
  using size_type = WString::size_type;
  using const_iterator = WString::const_iterator;
  static constexpr size_type npos = WString::npos;

  THtTagName() noexcept : bits_(reinterpret_cast<uintptr_t>(&tagname_internal::gEmptyName.Value.Name)) {}
  ~THtTagName() {
    if (Owned()) Release();
  }
  THtTagName(const THtTagName&) = delete;
  THtTagName& operator=(const THtTagName&) = delete;

  // The name becomes S. Hash is the RSHash of S with A-Z lower-cased.
  void Assign(WStringView S, uint32_t Hash);
  // As Assign for an S the parser read, that no shared name equals: the
  // name becomes the string kept for the process for S (classified as a
  // name of the node's own is), made when S is new. When S is too long to
  // keep or the table is full, Recent serves, the name of this kind made
  // last (kept by the caller, empty at first): when Recent is S, the name
  // shares Recent's string instead of making one, else it makes one and
  // Recent becomes it as well. A page that repeats a name of its own keeps
  // it once, not once per element.
  void AssignOwn(WStringView S, uint32_t Hash, THtTagName& Recent);
  // The name kept once per process that equals S (Hash as for Assign), or
  // null: a tag resolved once serves both its classification and the node.
  static const WString* FindShared(WStringView S, uint32_t Hash) noexcept;
  // Resolves a tag name as read, for the parser: Out becomes Name with A-Z
  // lower-cased (Name unchanged when KeepCase), Hash the RSHash of Name
  // with A-Z lower-cased, and the answer is FindShared(Out, Hash).
  static const WString* Resolve(WStringView Name, bool KeepCase, WString& Out, uint32_t& Hash);
  // The same for a short name without hashing it first: a name of 1 to
  // kShortName ASCII characters (none of them NUL), with kShortName units
  // readable from S, is read as one vector and found by its characters
  // packed into one word. Lower receives the name with A-Z lower-cased
  // (units past N are zero), HasUpper whether that changed a character;
  // Hash and Shared are those of Resolve for the lower-cased name. False,
  // with nothing set, for any other name. The shared names must have been
  // made (SharedCount()).
  static constexpr size_t kShortName = tagname_internal::kPackedMax;
  static bool ResolveShort(const WChar* S, size_t N, WChar (&Lower)[kShortName], bool& HasUpper, uint32_t& Hash,
                           const WString*& Shared) noexcept {
#if defined(__SSE2__)
    if (N - 1 >= kShortName) return false;
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(S));
    // The units past the name's end are masked off.
    const __m128i inName = _mm_cmplt_epi16(_mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7), _mm_set1_epi16(int16_t(N)));
    // Every character is ASCII and none is NUL (a NUL would make the key
    // of a shorter name).
    const __m128i ascii = _mm_cmpeq_epi16(_mm_and_si128(v, _mm_set1_epi16(int16_t(0xFF80))), _mm_setzero_si128());
    const __m128i nul = _mm_cmpeq_epi16(v, _mm_setzero_si128());
    if (_mm_movemask_epi8(_mm_andnot_si128(_mm_andnot_si128(nul, ascii), inName)) != 0) return false;
    // ASCII units compare as signed numbers.
    const __m128i upper = _mm_and_si128(
        inName, _mm_and_si128(_mm_cmpgt_epi16(v, _mm_set1_epi16(u'A' - 1)), _mm_cmplt_epi16(v, _mm_set1_epi16(u'Z' + 1))));
    const __m128i lower = _mm_and_si128(_mm_add_epi16(v, _mm_and_si128(upper, _mm_set1_epi16(32))), inName);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(Lower), lower);
    HasUpper = _mm_movemask_epi8(upper) != 0;
    const uint64_t key = uint64_t(_mm_cvtsi128_si64(_mm_packus_epi16(lower, _mm_setzero_si128())));
    using namespace tagname_internal;
    for (size_t p = PackedSlot(key); gPackedNames[p].Key; p = (p + 1) & (kPackedSlots - 1)) {
      if (gPackedNames[p].Key == key) {
        Hash = gPackedNames[p].Hash;
        Shared = gPackedNames[p].Name;
        return true;
      }
    }
    // Every shared name of this form is packed: an unknown key is none.
    Hash = RSHash(Lower, N);
    Shared = nullptr;
    return true;
#else
    (void)S, (void)N, (void)Lower, (void)HasUpper, (void)Hash, (void)Shared;
    return false;
#endif
  }
  // The name becomes Shared, a name FindShared returned.
  void AssignShared(const WString* Shared) noexcept {
    if (Owned()) Release();
    bits_ = reinterpret_cast<uintptr_t>(Shared);
  }

  const WString& str() const noexcept { return *Ptr(); }

  // The classification of the name (htmltags::TagInfo of it); a name of the
  // node's own is none of the tags the rules name.
  htmltags::TTagInfo Info() const noexcept { return Owned() ? htmltags::TTagInfo{} : InfoOf(Ptr()); }
  // The classification of Shared, a name FindShared returned (null: none).
  static htmltags::TTagInfo SharedInfo(const WString* Shared) noexcept {
    return Shared ? InfoOf(Shared) : htmltags::TTagInfo{};
  }

  // The names kept once per process (0 .. SharedCount() - 1). Every tag
  // that the tree builder's rules name is one of them.
  static size_t SharedCount() noexcept;
  static const WString& SharedName(size_t Index) noexcept;
  // Whether the name is Shared, a name FindShared returned (null: never).
  // A name of the node's own or one kept by AssignOwn never equals a
  // shared one, so for a shared name this is the same as comparing the
  // characters.
  bool Is(const WString* Shared) const noexcept { return Ptr() == Shared; }
  operator const WString&() const noexcept { return *Ptr(); }
  operator WStringView() const noexcept { return *Ptr(); }

  bool empty() const noexcept { return Ptr()->empty(); }
  size_type size() const noexcept { return Ptr()->size(); }
  size_type length() const noexcept { return Ptr()->size(); }
  const WChar* data() const noexcept { return Ptr()->data(); }
  const WChar* c_str() const noexcept { return Ptr()->c_str(); }
  const WChar& operator[](size_type I) const noexcept { return (*Ptr())[I]; }
  const WChar& at(size_type I) const { return Ptr()->at(I); }
  const WChar& front() const noexcept { return Ptr()->front(); }
  const WChar& back() const noexcept { return Ptr()->back(); }
  const_iterator begin() const noexcept { return Ptr()->begin(); }
  const_iterator end() const noexcept { return Ptr()->end(); }
  WString substr(size_type Pos = 0, size_type N = npos) const { return Ptr()->substr(Pos, N); }
  size_type find(WChar C, size_type Pos = 0) const noexcept { return Ptr()->find(C, Pos); }
  size_type find(WStringView S, size_type Pos = 0) const noexcept { return Ptr()->find(S, Pos); }
  size_type rfind(WChar C, size_type Pos = npos) const noexcept { return Ptr()->rfind(C, Pos); }
  int compare(WStringView S) const noexcept { return WStringView(*Ptr()).compare(S); }
  bool starts_with(WStringView S) const noexcept { return WStringView(*Ptr()).starts_with(S); }
  bool ends_with(WStringView S) const noexcept { return WStringView(*Ptr()).ends_with(S); }

  friend bool operator==(const THtTagName& A, const THtTagName& B) noexcept {
    return A.Ptr() == B.Ptr() || *A.Ptr() == *B.Ptr();
  }
  friend bool operator==(const THtTagName& A, WStringView B) noexcept { return WStringView(*A.Ptr()) == B; }
  friend bool operator==(const THtTagName& A, const WString& B) noexcept { return *A.Ptr() == B; }
  friend bool operator==(const THtTagName& A, const WChar* B) noexcept { return WStringView(*A.Ptr()) == B; }
  friend auto operator<=>(const THtTagName& A, WStringView B) noexcept { return WStringView(*A.Ptr()) <=> B; }
  friend WString operator+(const THtTagName& A, WStringView B) {
    WString r = *A.Ptr();
    r.append(B);
    return r;
  }
  friend WString operator+(WStringView A, const THtTagName& B) {
    WString r(A);
    r.append(*B.Ptr());
    return r;
  }

 private:
  // The low bit of bits_ marks a string of the node's own, which names
  // may share (Refs counts them).
  static constexpr uintptr_t kOwned = 1;
  struct TOwnName {
    WString Name;  // first: the string's address is the block's
    uint32_t Refs;
  };
  bool Owned() const noexcept { return (bits_ & kOwned) != 0; }
  const WString* Ptr() const noexcept { return reinterpret_cast<const WString*>(bits_ & ~kOwned); }
  void Release() noexcept;
  // Every name not of the node's own, the empty one too, is the Name of a
  // THtSharedTagName.
  static htmltags::TTagInfo InfoOf(const WString* Shared) noexcept {
    static_assert(std::is_standard_layout_v<THtSharedTagName>);
    return reinterpret_cast<const THtSharedTagName*>(Shared)->Info;
  }

  uintptr_t bits_;
};

}  // namespace ht
