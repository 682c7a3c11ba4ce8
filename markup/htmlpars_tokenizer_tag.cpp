// The one-pass reader of a whole tag, the tokenizer's fast path.
#include "markup/htmlpars_tokenizer.h"

#include <bit>

#include "markup/htmlpars_entities.h"
#include "markup/htmlpars_tokenizer_chars.h"

namespace ht {

using namespace tokscan;

[[gnu::hot]] bool THTMLTokenizer::ReadSimpleTag(THTMLSimpleTag& tag) {
  const WChar* const end = end_;
  const WChar* p = cur_;
  tag.EndTag = p < end && *p == u'/';
  if (tag.EndTag) ++p;
  if (p >= end || !IsAsciiLetter(*p)) return false;
  const WChar* name = p;
  // An end tag's name is read as an attribute name: the "/" before it made
  // it one.
  p = tag.EndTag ? AttrNameEnd(p + 1, end) : TagNameEnd(p + 1, end);
  if (p == end) return false;
  tag.Name = WStringView(name, size_t(p - name));
  tag.SelfClosed = false;
  tag.Count = 0;
  if (tag.EndTag) {
    if (IsBlankClass(*p)) p = SkipBlanks(p, end);
    if (p == end || *p != u'>') return false;
    lastTagName_ = {};
    rawKind_ = 0;
    token_.StartPos = int32_t(2 * (p - begin()));
    CloseTag(p);
    token_.EndPos = ByteOffset();
    return true;
  }

  // Decoded values go to valueBuf_ one after another; their views are made
  // once all are read, as the buffer may move while it grows.
  if (valueBuf_.capacity() > kLongBuffer)
    WString().swap(valueBuf_);
  else
    valueBuf_.clear();
  uint32_t decodedMask = 0;
  size_t decodedAt[THTMLSimpleTag::kMaxAttributes];
  for (;;) {
    WChar c = *p;  // p < end
    // The usual space before an attribute is passed at once.
    if (c == u' ' && p + 1 < end && p[1] < 256 && kChars.inside[p[1]] == ccName) {
      ++p;
      goto attribute;
    }
    if (c < 256) {
      switch (kChars.inside[c]) {
        case ccBlank:
          p = SkipBlanks(p, end);
          if (p == end) return false;
          continue;
        case ccGreater:
          break;
        case ccSlash:
          if (p + 1 == end || p[1] != u'>') return false;
          tag.SelfClosed = true;
          ++p;
          break;
        case ccName:
        case ccOther:
          goto attribute;
        case ccQuote:
          // Quotes where a name may start are passed over, as the token
          // reader passes them over before a name ('title="a" b"'): a
          // template that writes a tag into a value leaves them behind.
          while (*p == u'"' || *p == u'\'') {
            if (++p == end) return false;
          }
          continue;
        default:  // "<" or "=" where a name may start
          return false;
      }
      // At the closing ">".
      for (uint32_t mask = decodedMask; mask != 0; mask &= mask - 1) {
        const int i = std::countr_zero(mask);
        WStringView& v = tag.Attributes[i].Value;
        v = WStringView(valueBuf_.data() + decodedAt[i], v.size());
      }
      if (tag.SelfClosed) {
        lastTagName_ = {};
        rawKind_ = 0;
      } else {
        SetLastTagName(tag.Name);
      }
      token_.StartPos = int32_t(2 * (p - begin()));
      CloseTag(p);
      token_.EndPos = ByteOffset();
      return true;
    }
  attribute:
    if (tag.Count == THTMLSimpleTag::kMaxAttributes) return false;
    THTMLSimpleTag::TAttribute& a = tag.Attributes[tag.Count];
    const WChar* attrName = p;
    p = AttrNameEnd(p + 1, end);
    if (p == end) return false;
    a.Name = WStringView(attrName, size_t(p - attrName));
    // Blanks and stray quotes before a "=" (or the next name) are passed
    // over alike.
    const WChar* q = p;
    for (;;) {
      if (IsBlankClass(*q))
        q = SkipBlanks(q, end);
      else if (*q == u'"' || *q == u'\'')
        ++q;
      else
        break;
      if (q == end) return false;
    }
    if (*q != u'=') {
      a.Bare = true;
      a.Value = {};
      ++tag.Count;
      p = q;
      continue;
    }
    ++q;
    if (q < end && IsBlankClass(*q)) q = SkipBlanks(q, end);
    if (q == end) return false;
    a.Bare = false;
    if (*q != u'"' && *q != u'\'') {
      // An unquoted value: a name's characters, then a blank or ">" (a "/"
      // or a quote right after it would join the value).
      // XML rules want quotes: the tokens raise the error.
      if (strict_ || (*q < 256 && kChars.inside[*q] != ccName && kChars.inside[*q] != ccOther)) return false;
      const WChar* stop = AttrNameEnd(q + 1, end);
      if (stop == end || (*stop != u'>' && !IsBlankClass(*stop))) return false;
      const WStringView value(q, size_t(stop - q));
      if (value.find(u'&') != WStringView::npos) {
        decodedMask |= 1u << tag.Count;
        decodedAt[tag.Count] = valueBuf_.size();
        valueBuf_ += DecodeCharacterReferences(value, true);
        a.Value = WStringView(q, valueBuf_.size() - decodedAt[tag.Count]);  // pointed into the buffer at the end
      } else {
        a.Value = value;
      }
      ++tag.Count;
      p = stop;
      continue;
    }
    // A value without character references (most of them) is found here
    // and left in the source; only one with "&" is decoded.
    const WChar* close = FindEither(q + 1, end, *q, u'&');
    bool decoded = false;
    const size_t at = valueBuf_.size();
    if (close != end && *close == u'&') close = ScanQuoted(q + 1, *q, valueBuf_, decoded);
    if (close == end || close + 1 == end) return false;
    if (decoded) {
      decodedMask |= 1u << tag.Count;
      decodedAt[tag.Count] = at;
      a.Value = WStringView(q, valueBuf_.size() - at);  // pointed into the buffer at the end
    } else {
      a.Value = WStringView(q + 1, size_t(close - (q + 1)));
    }
    ++tag.Count;
    p = close + 1;
  }
}

}  // namespace ht
