// Basic vocabulary of the engine: string types, exceptions, rounding,
// class descriptors and enumerations with keyword tables.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include <fmt/format.h>

#include "base/htutils_ascii.h"

namespace ht {

// ---------------------------------------------------------------------------
// Strings
// ---------------------------------------------------------------------------

// Document text, node names and CSS text are UTF-16.
using WChar = char16_t;
using WString = std::u16string;
using WStringView = std::u16string_view;

// The two halves of a UTF-16 surrogate pair.
constexpr bool IsHighSurrogate(WChar c) { return c >= 0xD800 && c <= 0xDBFF; }
constexpr bool IsLowSurrogate(WChar c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Lossless conversions. Ill-formed input (bad UTF-8 sequences, lone
// surrogates) becomes U+FFFD rather than failing.
WString Utf8ToWide(std::string_view s);
std::string WideToUtf8(WStringView s);

// ASCII tests, case changes and comparisons (AsciiLower, IsAsciiLetter,
// AsciiEqualsIgnoreCase, ...): base/htutils_ascii.h, included above.

// Counts the nesting of a recursion for as long as it lives, so that the
// recursion can switch to a loop beyond a bound (Depth is usually a
// thread_local counter).
class THtDepthGuard {
 public:
  explicit THtDepthGuard(int& Depth) : depth_(Depth) { ++depth_; }
  ~THtDepthGuard() { --depth_; }
  THtDepthGuard(const THtDepthGuard&) = delete;
  THtDepthGuard& operator=(const THtDepthGuard&) = delete;

 private:
  int& depth_;
};

// Raises a flag for as long as it lives and lowers it when the scope ends,
// also by an exception (passes that must not re-enter themselves).
class THtFlagScope {
 public:
  explicit THtFlagScope(bool& Flag) : flag_(Flag) { flag_ = true; }
  // The form that leaves the flag as it stands and only lowers it at the end
  // (a flag that an earlier step set for this scope).
  struct TKeep {};
  THtFlagScope(bool& Flag, TKeep) : flag_(Flag) {}
  ~THtFlagScope() { flag_ = false; }
  THtFlagScope(const THtFlagScope&) = delete;
  THtFlagScope& operator=(const THtFlagScope&) = delete;

 private:
  bool& flag_;
};

// ---------------------------------------------------------------------------
// Exceptions
// ---------------------------------------------------------------------------

// Root of every exception the engine raises; the message is the fixed
// English text of the failure.
class EHtException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

#define HT_DECLARE_EXCEPTION(Name, Base)  \
  class Name : public Base {              \
   public:                                \
    using Base::Base;                     \
  };

// Errors of the runtime services: abstract calls, conversions, ranges, lists,
// streams and files.
HT_DECLARE_EXCEPTION(EAbstractError, EHtException)    // abstract operation called
HT_DECLARE_EXCEPTION(EConvertError, EHtException)     // text is not a number/date
HT_DECLARE_EXCEPTION(EListError, EHtException)        // list index/order errors
HT_DECLARE_EXCEPTION(EStringListError, EListError)    // sorted/id list errors
HT_DECLARE_EXCEPTION(EOutOfMemory, EHtException)      // request too large to allocate
HT_DECLARE_EXCEPTION(EInOutError, EHtException)       // file could not be read/written
HT_DECLARE_EXCEPTION(ERangeError, EHtException)       // argument outside its allowed range

// The engine's own failures, one class per subsystem.
HT_DECLARE_EXCEPTION(EHtmlParserException, EHtException)
HT_DECLARE_EXCEPTION(EHtXML, EHtException)
HT_DECLARE_EXCEPTION(ECSSParserError, EHtException)
HT_DECLARE_EXCEPTION(EHtInetException, EHtException)
HT_DECLARE_EXCEPTION(EHtmlEditorException, EHtException)
// Script errors carry where they happened. Parser is the script that raised
// it (declared by script/); Line is 0-based; the message can be completed on
// the way out of a call, so it is held here rather than fixed at creation.
class THtScriptParser;
class EHtScriptException : public EHtException {
 public:
  explicit EHtScriptException(const std::string& message) : EHtException(message), Message(message) {}
  explicit EHtScriptException(const char* message) : EHtScriptException(std::string(message)) {}
  const char* what() const noexcept override { return Message.c_str(); }

  std::string Message;
  THtScriptParser* Parser = nullptr;
  int32_t Position = 0;
  int32_t Line = 0;
  WString UnitName;
  WString SourceLine;
  WString CallStack;
};
HT_DECLARE_EXCEPTION(EHtTemplate, EHtException)
HT_DECLARE_EXCEPTION(EHtReportException, EHtException)
HT_DECLARE_EXCEPTION(EBarcodeException, EHtException)
HT_DECLARE_EXCEPTION(ETooManyFields, EHtException)
HT_DECLARE_EXCEPTION(EHtGIFException, EHtException)

// Raises E with a message formatted by libfmt ("{}" placeholders).
template <class E, class... Args>
[[noreturn]] void HtRaise(fmt::format_string<Args...> format, Args&&... args) {
  throw E(fmt::format(format, std::forward<Args>(args)...));
}

template <class E>
[[noreturn]] void HtRaise(const char* message) {
  throw E(message);
}

// What an operation a base class leaves abstract raises when called.
[[noreturn]] inline void HtRaiseAbstract() { HtRaise<EAbstractError>("Abstract error"); }

// ---------------------------------------------------------------------------
// Rounding. Engine code never calls std::round / lround: the engine's
// arithmetic rounds ties to even, and some places half away from zero.
// Values beyond the result type (from hostile CSS such as 1e300px) saturate
// to its limits, and NaN gives 0, instead of an undefined conversion.
// ---------------------------------------------------------------------------

// Nearest integer, ties to even (the processor's default rounding).
int64_t RoundEven(double x);
// Truncation of x + 0.5 (x >= 0) or x - 0.5 (x < 0): 2.5 gives 3, -2.5 gives -3.
int32_t RoundHalfAwayFromZero(double x);
// Toward zero.
int64_t Trunc(double x);
// a * b / c with a 64-bit intermediate product, rounded half away from zero;
// -1 when c is 0 or the result does not fit 32 bits.
int32_t MulDiv(int32_t a, int32_t b, int32_t c);

// ---------------------------------------------------------------------------
// Class descriptors: class references and virtual constructors.
// ---------------------------------------------------------------------------

// Describes one class of a hierarchy: its name and its parent. Registries map
// names to descriptors; "exactly this class" is descriptor identity.
class THtClassInfo {
 public:
  constexpr THtClassInfo(std::string_view name, const THtClassInfo* parent)
      : name_(name), parent_(parent) {}
  THtClassInfo(const THtClassInfo&) = delete;
  THtClassInfo& operator=(const THtClassInfo&) = delete;

  constexpr std::string_view ClassName() const { return name_; }
  constexpr const THtClassInfo* ClassParent() const { return parent_; }

  // True when this class is other or descends from it.
  constexpr bool InheritsFrom(const THtClassInfo* other) const {
    for (const THtClassInfo* c = this; c; c = c->parent_)
      if (c == other) return true;
    return false;
  }

 private:
  std::string_view name_;
  const THtClassInfo* parent_;
};

// A class reference that can also create instances: the virtual constructor
// of a hierarchy whose root is Base and whose constructors take Args.
template <class Base, class... Args>
class THtClassRef : public THtClassInfo {
 public:
  using Factory = std::unique_ptr<Base> (*)(Args...);

  constexpr THtClassRef(std::string_view name, const THtClassInfo* parent, Factory factory)
      : THtClassInfo(name, parent), factory_(factory) {}

  // Null for abstract classes.
  Factory GetFactory() const { return factory_; }

  std::unique_ptr<Base> Create(Args... args) const {
    if (!factory_) HtRaise<EAbstractError>("Cannot create an instance of abstract class {}", ClassName());
    return factory_(std::forward<Args>(args)...);
  }

 private:
  Factory factory_;
};

// Factory helper: HtFactory<Base, Derived, Args...> creates a Derived.
template <class Base, class Derived, class... Args>
std::unique_ptr<Base> HtFactory(Args... args) {
  return std::make_unique<Derived>(std::forward<Args>(args)...);
}

// ---------------------------------------------------------------------------
// Enumerations with keyword tables.
//
//   #define HT_DISPLAY_STYLE(X) X(dsNone) X(dsInline) X(dsInlineBlock)
//   HT_DEFINE_ENUM(TDisplayStyle, uint8_t, HT_DISPLAY_STYLE)
//
// declares `enum class TDisplayStyle : uint8_t { dsNone, ... }` with ordinals
// in list order, and a name table so that HtEnumFromKeyword<TDisplayStyle>
// ("inline-block", "ds") finds dsInlineBlock: the keyword with every "-"
// removed is compared without regard to ASCII case with the value name after
// its prefix.
// ---------------------------------------------------------------------------

#define HT_ENUM_VALUE_(name) name,
#define HT_ENUM_NAME_(name) #name,

// The name table is found through argument-dependent lookup, so enumerations
// can be declared in any namespace.
#define HT_DEFINE_ENUM(Type, Underlying, LIST)                                  \
  enum class Type : Underlying { LIST(HT_ENUM_VALUE_) };                        \
  inline constexpr std::string_view Type##_Names_[] = {LIST(HT_ENUM_NAME_)};    \
  constexpr std::span<const std::string_view> HtEnumNames(Type) { return Type##_Names_; }

// Number of values of an enumeration declared with HT_DEFINE_ENUM.
template <class E>
constexpr int HtEnumCount() {
  return int(HtEnumNames(E{}).size());
}

// The value's identifier ("dsInlineBlock"); empty for an out-of-range value.
template <class E>
constexpr std::string_view HtEnumName(E value) {
  auto names = HtEnumNames(E{});
  auto i = static_cast<size_t>(value);
  return i < names.size() ? names[i] : std::string_view();
}

// Compares a keyword (dashes ignored, any case) with a value name after its
// prefix (also compared without regard to ASCII case). Works for 8-bit and
// UTF-16 keywords.
template <class CharT>
constexpr bool HtKeywordMatchesName(std::basic_string_view<CharT> keyword, std::string_view name,
                                    std::string_view prefix) {
  if (!AsciiEqualsIgnoreCase(name.substr(0, prefix.size()), prefix)) return false;
  name.remove_prefix(prefix.size());
  size_t n = 0;
  for (CharT ch : keyword) {
    if (ch == CharT('-')) continue;
    if (n >= name.size()) return false;
    if (static_cast<std::make_unsigned_t<CharT>>(ch) > 0x7F) return false;
    if (AsciiLower(char(ch)) != AsciiLower(name[n])) return false;
    ++n;
  }
  return n == name.size();
}

template <class E, class CharT>
constexpr std::optional<E> HtEnumFromKeyword(std::basic_string_view<CharT> keyword,
                                             std::string_view prefix) {
  auto names = HtEnumNames(E{});
  for (size_t i = 0; i < names.size(); ++i)
    if (HtKeywordMatchesName(keyword, names[i], prefix)) return static_cast<E>(i);
  return std::nullopt;
}

template <class E>
constexpr std::optional<E> HtEnumFromKeyword(const char* keyword, std::string_view prefix) {
  return HtEnumFromKeyword<E>(std::string_view(keyword), prefix);
}

// ---------------------------------------------------------------------------
// Sets over small enumerations as bit masks.
// ---------------------------------------------------------------------------

template <class E, class Bits = uint64_t>
class THtSet {
 public:
  constexpr THtSet() = default;
  constexpr THtSet(std::initializer_list<E> items) {
    for (E e : items) bits_ |= Bit(e);
  }
  constexpr bool Contains(E e) const { return (bits_ & Bit(e)) != 0; }
  constexpr THtSet& Include(E e) { bits_ |= Bit(e); return *this; }
  constexpr THtSet& Exclude(E e) { bits_ &= ~Bit(e); return *this; }
  constexpr bool Empty() const { return bits_ == 0; }
  constexpr Bits Mask() const { return bits_; }
  constexpr THtSet operator|(THtSet o) const { return FromMask(bits_ | o.bits_); }
  constexpr THtSet operator&(THtSet o) const { return FromMask(bits_ & o.bits_); }
  constexpr THtSet operator-(THtSet o) const { return FromMask(bits_ & ~o.bits_); }
  constexpr bool operator==(const THtSet&) const = default;
  static constexpr THtSet FromMask(Bits b) { THtSet s; s.bits_ = b; return s; }

 private:
  static constexpr Bits Bit(E e) { return Bits(1) << static_cast<unsigned>(e); }
  Bits bits_ = 0;
};

}  // namespace ht
