/*
 * Reads JSON text by recursive descent into a tree of TJson values. ParseJson takes one value from
 * the front and then calls End, so anything but white space after it is an error. The reader works
 * on a view of the text with one position, i_, which each reading method moves past what it
 * consumed and which failures report in their exception.
 */
#include "json_value.h"

#include <cstdlib>
#include <fstream>
#include <sstream>


namespace ht::csstest {

namespace {

class TReader {
 public:
  explicit TReader(std::string_view text) : s_(text) {}

  TJson Value() {
    Skip();
    if (i_ >= s_.size()) Fail();
    TJson v;
    const char c = s_[i_];
    if (c == '{') {
      v.Kind = TJson::TKind::Object;
      ++i_;
      Skip();
      // The empty object is handled before the loop because the loop demands a name on every pass.
      // That also rejects a trailing comma: in {"a":1,} String meets "}" where it expects a quote.
      if (Peek() == '}') { ++i_; return v; }
      for (;;) {
        Skip();
        WString name = String();
        Skip();
        Expect(':');
        // Repeated names are not merged: both members are stored in order, and TJson::Member
        // returns the first.
        v.Members.emplace_back(std::move(name), Value());
        Skip();
        if (Peek() == ',') { ++i_; continue; }
        Expect('}');
        return v;
      }
    }
    if (c == '[') {
      v.Kind = TJson::TKind::Array;
      ++i_;
      Skip();
      if (Peek() == ']') { ++i_; return v; }
      for (;;) {
        v.Items.push_back(Value());
        Skip();
        if (Peek() == ',') { ++i_; continue; }
        Expect(']');
        return v;
      }
    }
    if (c == '"') {
      v.Kind = TJson::TKind::String;
      v.String = String();
      return v;
    }
    // Kind already starts as Null, so only the position has to move.
    if (s_.substr(i_, 4) == "null") { i_ += 4; return v; }
    if (s_.substr(i_, 4) == "true") { i_ += 4; v.Kind = TJson::TKind::Bool; v.Bool = true; return v; }
    if (s_.substr(i_, 5) == "false") { i_ += 5; v.Kind = TJson::TKind::Bool; return v; }
    v.Kind = TJson::TKind::Number;
    // strtod needs a terminated string, which a view does not promise, so a short piece is copied
    // first.
    const std::string rest(s_.substr(i_, 64));
    char* end = nullptr;
    v.Number = std::strtod(rest.c_str(), &end);
    // Any character that starts no other kind of value ends up here, and strtod then consumes
    // nothing.
    if (end == rest.c_str()) Fail();
    i_ += size_t(end - rest.c_str());
    return v;
  }

  void End() {
    Skip();
    if (i_ != s_.size()) Fail();
  }

 private:
  // Returning '\0' at the end lets callers compare without a bounds check, and Expect fails there
  // by itself.
  char Peek() const { return i_ < s_.size() ? s_[i_] : '\0'; }
  void Skip() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\n' || s_[i_] == '\r' || s_[i_] == '\t')) ++i_;
  }
  void Expect(char c) {
    if (Peek() != c) Fail();
    ++i_;
  }
  [[noreturn]] void Fail() const { throw std::runtime_error("bad JSON at " + std::to_string(i_)); }

  uint32_t Hex4() {
    if (i_ + 4 > s_.size()) Fail();
    uint32_t v = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = s_[i_++];
      // Setting bit 0x20 turns "A" to "F" into lower case. For "00e9" v goes 0, 0, 14, 233.
      v = v * 16 + uint32_t(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
    }
    return v;
  }

  // Plain bytes collect in run and are converted together, so that a UTF-8 sequence of several
  // bytes is never split; escapes go straight to the UTF-16 result.
  WString String() {
    Expect('"');
    WString out;
    std::string run;
    auto flush = [&] {
      out += Utf8ToWide(run);
      run.clear();
    };
    for (;;) {
      if (i_ >= s_.size()) Fail();
      const char c = s_[i_++];
      if (c == '"') break;
      if (c != '\\') {
        run += c;
        continue;
      }
      // The pending bytes must be written before the escaped character to keep the order of the
      // text.
      flush();
      const char e = s_[i_++];
      switch (e) {
        case 'n': out += u'\n'; break;
        case 't': out += u'\t'; break;
        case 'r': out += u'\r'; break;
        case 'b': out += u'\b'; break;
        case 'f': out += u'\f'; break;
        case 'u': out += WChar(Hex4()); break;  // surrogates stay as written
        // Covers the quote, the backslash and the slash, which stand for themselves.
        default: out += WChar(e); break;
      }
    }
    flush();
    return out;
  }

  std::string_view s_;
  size_t i_ = 0;
};

}  // namespace

TJson ParseJson(std::string_view Text) {
  TReader r(Text);
  TJson v = r.Value();
  r.End();
  return v;
}

TJson ReadJsonFile(const std::string& Path) {
  std::ifstream in(Path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + Path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ParseJson(ss.str());
}

}  // namespace ht::csstest
