// The tag name a node holds: one pointer to a shared, immutable string.
//
// Element names repeat endlessly within a document and across documents,
// so the names of known elements are kept once per process and a node only
// points at its name; copying that pointer is all that tagging a node costs,
// and the node is 24 bytes smaller than with a string of its own. A name
// outside that set (a custom element, an XML name, a case the parser kept)
// gets a string of the node's own, freed with it: the set never grows, so
// hostile input cannot make the process keep names it has seen.
//
// Reading is as with a WString: the name converts to const WString& and to
// WStringView, compares with either, and offers the string's read-only
// members. Writing goes through the node's SetTag.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "base/htutils_base.h"
#include "markup/htmlpars_tags.h"

namespace ht {

// A name kept once per process, followed by its classification, so that a
// node's tag is classified by reading next to the name it points at.
struct THtSharedTagName {
  WString Name;
  htmltags::TTagInfo Info;
};

class THtTagName {
 public:
  using size_type = WString::size_type;
  using const_iterator = WString::const_iterator;
  static constexpr size_type npos = WString::npos;

  THtTagName() noexcept;
  ~THtTagName() {
    if (Owned()) Release();
  }
  THtTagName(const THtTagName&) = delete;
  THtTagName& operator=(const THtTagName&) = delete;

  // The name becomes S. Hash is the RSHash of S with A-Z lower-cased.
  void Assign(WStringView S, uint32_t Hash);
  // The name kept once per process that equals S (Hash as for Assign), or
  // null: a tag resolved once serves both its classification and the node.
  static const WString* FindShared(WStringView S, uint32_t Hash) noexcept;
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
  // The low bit of bits_ marks a string of the node's own.
  static constexpr uintptr_t kOwned = 1;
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
