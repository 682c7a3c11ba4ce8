// The text of a CSS token, and the store that the texts of one parse point
// into.
//
// A parse reads many thousands of small texts, nearly all of them spans of
// the source as written. A token text is therefore either a view of
// characters kept elsewhere (the text store of the parse, which every rule
// section read from it keeps alive) or a text of its own (short ones inside
// the object). Copying a text always gives a text of its own, so a token
// copied out of its section stays valid after the section is gone; a view is
// made only on purpose (SetView, TCSSToken::ShareFrom) by code that keeps the
// store alive for as long as the view.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "base/htutils_base.h"
#include "base/htutils_parser.h"

namespace ht {

class TCSSText {
 public:
  static constexpr size_t kInline = 8;  // characters kept inside the object

  TCSSText() noexcept : ptr_(nullptr) {}
  // Copies: a text of its own.
  TCSSText(WStringView S) : ptr_(nullptr) { Assign(S); }  // NOLINT: implicit on purpose
  TCSSText(const WString& S) : TCSSText(WStringView(S)) {}
  TCSSText(const WChar* S) : TCSSText(WStringView(S)) {}
  TCSSText(const TCSSText& Other) : ptr_(nullptr) { Assign(Other.View()); }
  // Moves keep a view a view.
  TCSSText(TCSSText&& Other) noexcept : ptr_(nullptr) { Steal(Other); }
  TCSSText& operator=(const TCSSText& Other) {
    if (this != &Other) Assign(Other.View());
    return *this;
  }
  TCSSText& operator=(TCSSText&& Other) noexcept {
    if (this != &Other) {
      Release();
      Steal(Other);
    }
    return *this;
  }
  TCSSText& operator=(WStringView S) {
    Assign(S);
    return *this;
  }
  TCSSText& operator=(const WString& S) { return *this = WStringView(S); }
  TCSSText& operator=(const WChar* S) { return *this = WStringView(S); }
  // Only a text of its own on the heap has anything to give back.
  ~TCSSText() {
    if (mode_ == kHeap) delete[] ptr_;
  }

  // Points at [P, P + N) without copying; the caller keeps the characters
  // alive for as long as this text refers to them.
  void SetView(const WChar* P, size_t N) noexcept {
    Release();
    ptr_ = P;
    size_ = uint32_t(N);
    mode_ = kView;
  }
  // SetView for a text known to have no memory of its own (a view, or a
  // short text kept inside): nothing to give back, so no test for it. The
  // tokenizer writes every token of the parser's reading loops this way.
  void SetViewOverView(const WChar* P, size_t N) noexcept {
    assert(mode_ != kHeap);
    ptr_ = P;
    // The size and the mode (kView is 0) as one write.
    const uint64_t sizeAndMode = uint32_t(N);
    std::memcpy(&size_, &sizeAndMode, sizeof sizeAndMode);
  }
  // Share for a text known to be a view, into one that has no memory of
  // its own.
  void ShareView(const TCSSText& Other) noexcept {
    assert(Other.mode_ == kView && mode_ != kHeap);
    SetViewOverView(Other.ptr_, Other.size_);
  }
  // Becomes a view of Other's characters when Other is a view, else a
  // copy of them.
  void Share(const TCSSText& Other) {
    if (Other.IsView())
      SetView(Other.ptr_, Other.size_);
    else
      *this = Other;
  }
  void clear() noexcept { SetView(nullptr, 0); }
  // Whether the text is a view of characters kept elsewhere.
  bool IsView() const { return mode_ == kView; }
  // Whether the text has memory of its own to free.
  bool OwnsMemory() const { return mode_ == kHeap; }

  const WChar* data() const { return mode_ == kOwnInline ? buf_ : ptr_; }
  size_t size() const { return size_; }
  size_t length() const { return size_; }
  bool empty() const { return size_ == 0; }
  WChar operator[](size_t I) const { return data()[I]; }
  WChar front() const { return data()[0]; }
  WChar back() const { return data()[size_ - 1]; }
  const WChar* begin() const { return data(); }
  const WChar* end() const { return data() + size_; }

  WStringView View() const { return WStringView(data(), size_); }
  operator WStringView() const { return View(); }  // NOLINT: implicit on purpose
  WString Str() const { return WString(View()); }

  size_t find(WChar C, size_t Pos = 0) const { return View().find(C, Pos); }
  size_t find(WStringView S, size_t Pos = 0) const { return View().find(S, Pos); }
  WStringView substr(size_t Pos, size_t N = WStringView::npos) const { return View().substr(Pos, N); }

  friend bool operator==(const TCSSText& A, const TCSSText& B) { return A.View() == B.View(); }
  friend bool operator==(const TCSSText& A, WStringView B) { return A.View() == B; }
  friend bool operator==(const TCSSText& A, const WString& B) { return A.View() == WStringView(B); }
  friend bool operator==(const TCSSText& A, const WChar* B) { return A.View() == WStringView(B); }

 private:
  enum : uint8_t { kView, kOwnInline, kHeap };

  void Assign(WStringView S) {
    if (S.size() <= kInline) {
      WChar tmp[kInline];
      if (!S.empty()) std::memcpy(tmp, S.data(), S.size() * sizeof(WChar));
      Release();
      if (!S.empty()) std::memcpy(buf_, tmp, S.size() * sizeof(WChar));
      mode_ = kOwnInline;
    } else {
      auto* p = new WChar[S.size()];
      std::memcpy(p, S.data(), S.size() * sizeof(WChar));
      Release();
      ptr_ = p;
      mode_ = kHeap;
    }
    size_ = uint32_t(S.size());
  }
  void Steal(TCSSText& Other) noexcept {
    std::memcpy(buf_, Other.buf_, sizeof(buf_));
    size_ = Other.size_;
    mode_ = Other.mode_;
    Other.ptr_ = nullptr;
    Other.size_ = 0;
    Other.mode_ = kView;
  }
  void Release() noexcept {
    if (mode_ == kHeap) delete[] ptr_;
    mode_ = kView;
    ptr_ = nullptr;
    size_ = 0;
  }

  union {
    const WChar* ptr_;
    WChar buf_[kInline];
  };
  uint32_t size_ = 0;
  uint8_t mode_ = kView;

  static void CheckLayout();
};

// SetViewOverView writes the size, the mode and the padding after it as
// eight bytes.
inline void TCSSText::CheckLayout() {
  static_assert(offsetof(TCSSText, mode_) == offsetof(TCSSText, size_) + 4 &&
                offsetof(TCSSText, size_) + 8 <= sizeof(TCSSText) && kView == 0);
}

// The characters the tokens of one parse point into: the source text and
// the texts that differ from it (escapes resolved), at stable addresses.
// Shared by the tokenizer and every section read from it.
class TCSSTextStore {
 public:
  explicit TCSSTextStore(WString Text) : Source(std::move(Text)) {}
  TCSSTextStore(const TCSSTextStore&) = delete;
  TCSSTextStore& operator=(const TCSSTextStore&) = delete;

  TStringParser Source;  // the scanner over the source text

  // Whether the N characters at P lie in the source text (and so last as
  // long as the store).
  bool InSource(const WChar* P, size_t N) const {
    const WString& text = Source.Text();
    return std::less_equal<>()(text.data(), P) && std::less_equal<>()(P + N, text.data() + text.size());
  }

  // A lasting copy of S.
  WStringView Keep(WStringView S) {
    WChar* p = Room(S.size() + 1);
    if (!S.empty()) std::memcpy(p, S.data(), S.size() * sizeof(WChar));
    p[S.size()] = 0;
    return WStringView(p, S.size());
  }
  // Room for N characters that last as long as the store. The kept texts
  // (escapes resolved, class names lower-cased) are short and, in some
  // sheets, made by the thousand: they are carved one after the other from
  // blocks, not allocated one by one.
  WChar* Room(size_t N) {
    if (N > size_t(roomEnd_ - room_)) [[unlikely]]
      NewRoom(N);
    WChar* p = room_;
    room_ += N;
    return p;
  }

 private:
  static constexpr size_t kRoomBlock = 2048;  // characters
  void NewRoom(size_t N) {
    const size_t size = std::max(N, kRoomBlock);
    Extras_.push_back(std::make_unique_for_overwrite<WChar[]>(size));
    room_ = Extras_.back().get();
    roomEnd_ = room_ + size;
  }

  std::vector<std::unique_ptr<WChar[]>> Extras_;
  WChar* room_ = nullptr;
  WChar* roomEnd_ = nullptr;
};

using TCSSTextStorePtr = std::shared_ptr<TCSSTextStore>;

}  // namespace ht
