/*
 * Cuts HTML text into tokens, one per call of Next: a kind, a text, and start and end offsets.
 * Outside a tag, text and markup alternate; the "<" of a tag sets inTag_, and until its ">" Next
 * chooses by the class of the current character. A token's text is a view, into the source where
 * the characters serve as they stand, into buf_ where references were decoded or comment marks
 * removed, so it must be used or copied before the next read. Unless strict, a script or style tag
 * name sets rawKind_, which makes the closing ">" deliver the element's raw content.
 */
#include "markup/htmlpars_tokenizer.h"

#include <algorithm>

#include "markup/htmlpars_entities.h"
#include "markup/htmlpars_tokenizer_chars.h"

namespace ht {

using namespace tokscan;

namespace {

// Case-insensitive match of a lower-case ASCII keyword at P.
inline bool MatchLower(const WChar* p, const WChar* end, std::u16string_view keyword) {
  // The length is compared first, so the view never reaches past end.
  return size_t(end - p) >= keyword.size() && AsciiLowerEquals(WStringView(p, keyword.size()), keyword);
}

// The end tag of a raw-text element: "</script" or "</style" in any case,
// followed by ">", "/", a blank or the end of the text.
const WChar* FindRawEnd(const WChar* p, const WChar* end, std::u16string_view closer) {
  for (;;) {
    p = FindChar(p, end, u'<');
    if (p == end) return end;
    if (MatchLower(p, end, closer)) {
      const WChar* q = p + closer.size();
      if (q == end || *q == u'>' || *q == u'/' || *q <= 0x20) return p;
    }
    // Steps over the "<" just rejected, as in "</scripts>", where an "s" follows the closer;
    // otherwise FindChar would stop at it again.
    ++p;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Tokenizer
// ---------------------------------------------------------------------------

THTMLTokenizer::THTMLTokenizer(WString text, bool strict) : text_(std::move(text)), source_(text_), strict_(strict) {
  // source_ views the characters of text_, so text_ has to be initialised before it. Leading
  // blanks and control characters are skipped here, but not by SetText.
  Reset();
  while (cur_ < end_ && *cur_ <= 0x20) ++cur_;
}

// The characters stay the caller's and must outlive the tokenizer's use of them; text_ is not
// filled.
THTMLTokenizer::THTMLTokenizer(THtBorrowedText text, bool strict) : source_(text.Text), strict_(strict) {
  Reset();
  while (cur_ < end_ && *cur_ <= 0x20) ++cur_;
}

// source_ must be set before the call, since the cursor and the end are taken from it. Clearing
// the two views drops what may still point into an earlier text.
void THTMLTokenizer::Reset() {
  cur_ = source_.data();
  end_ = cur_ + source_.size();
  lastTagName_ = {};
  rawKind_ = 0;
  token_.Text = {};
  eof_ = false;
}

void THTMLTokenizer::SetText(WString text) {
  text_ = std::move(text);
  source_ = text_;
  Reset();
}

void THTMLTokenizer::StepBack() {
  if (cur_ > begin()) --cur_;
}

// The cursor must stand at the first character of the content. rawKind_ is cleared so that a later
// ">" does not read raw content again.
void THTMLTokenizer::ReadRawText(bool script) {
  token_.StartPos = ByteOffset();
  rawKind_ = 0;
  ReadRawContent(script);
  token_.EndPos = ByteOffset();
}

// Counts line breaks from the start of the text on each call, so the first line is 0 and the cost
// grows with the position.
int THTMLTokenizer::LineNumber() const {
  return int(std::count(static_cast<const WChar*>(begin()), cur_, u'\n'));
}

void THTMLTokenizer::Finish(THtmlTokenKind kind, const WChar* start, const WChar* stop) {
  token_.Kind = kind;
  token_.Text = WStringView(start, size_t(stop - start));
}

void THTMLTokenizer::FinishBuffered(THtmlTokenKind kind) {
  token_.Kind = kind;
  token_.Text = buf_;
}

// start may lie before cur_: ReadMarkup passes a "<" that is already stepped over. Text without a
// reference becomes a view of the source; the first "&" switches to buf_.
[[gnu::hot]] void THTMLTokenizer::ReadText(const WChar* start) {
  const WChar* p = FindEither(cur_, end_, u'<', u'&');
  if (p == end_ || *p == u'<') {
    cur_ = p;
    Finish(THtmlTokenKind::tkText, start, p);
    return;
  }
  buf_.assign(start, p);
  bool sized = false;
  for (;;) {
    // Zero means that no reference starts here: the "&" is kept as a character, and n = 1 keeps
    // the loop moving.
    size_t n = DecodeCharacterReference(p, end_, false, buf_);
    if (n == 0) {
      buf_ += u'&';
      n = 1;
    }
    p += n;
    const WChar* q = FindEither(p, end_, u'<', u'&');
    if (!sized && buf_.size() + size_t(q - p) > kLongBuffer) {
      // A long text: the buffer is sized once for the rest of it (no
      // reference decodes to more units than it is long), instead of
      // doubling up to twice the text.
      sized = true;
      buf_.reserve(buf_.size() + size_t(FindChar(p, end_, u'<') - p));
    }
    buf_.append(p, q);
    p = q;
    if (p == end_ || *p == u'<') break;
  }
  cur_ = p;
  FinishBuffered(THtmlTokenKind::tkText);
}

// Returns the closing quote, or end_ when there is none. Without a reference, out is left
// untouched and the caller uses the source range; otherwise out receives the whole value, so
// a&amp;b gives "a&b".
const WChar* THTMLTokenizer::ScanQuoted(const WChar* start, WChar quote, WString& out, bool& decoded) const {
  const WChar* p = FindEither(start, end_, quote, u'&');
  decoded = p != end_ && *p != quote;
  if (!decoded) return p;
  out.append(start, p);
  for (;;) {
    size_t n = DecodeCharacterReference(p, end_, true, out);
    if (n == 0) {
      out += u'&';
      n = 1;
    }
    p += n;
    const WChar* q = FindEither(p, end_, quote, u'&');
    out.append(p, q);
    p = q;
    if (p == end_ || *p == quote) return p;
  }
}

void THTMLTokenizer::ReadQuoted() {
  const WChar* start = cur_ + 1;
  bool decoded;
  buf_.clear();
  const WChar* p = ScanQuoted(start, *cur_, buf_, decoded);
  if (decoded)
    FinishBuffered(THtmlTokenKind::tkText);
  else
    Finish(THtmlTokenKind::tkText, start, p);
  // An unclosed value runs to the end of the text, where there is no quote to step over.
  cur_ = p == end_ ? p : p + 1;
}

// MatchLower tests only a prefix, so the exact length is what keeps "scripts" from counting as
// "script". rawKind_ is 1 for script and 2 for style; in strict mode it stays 0.
void THTMLTokenizer::SetLastTagName(WStringView name) {
  lastTagName_ = name;
  rawKind_ = 0;
  if (!strict_) {
    const WChar* start = name.data();
    const WChar* stop = start + name.size();
    if (name.size() == 6 && MatchLower(start, stop, u"script")) rawKind_ = 1;
    else if (name.size() == 5 && MatchLower(start, stop, u"style")) rawKind_ = 2;
  }
}

void THTMLTokenizer::ReadTagName() {
  const WChar* start = cur_;
  cur_ = TagNameEnd(cur_ + 1, end_);
  Finish(THtmlTokenKind::tkName, start, cur_);
  SetLastTagName(token_.Text);
}

void THTMLTokenizer::ReadAttrName() {
  const WChar* start = cur_;
  // The first character is taken unexamined, so even one that is no name character is consumed and
  // Next always advances.
  cur_ = AttrNameEnd(cur_ + 1, end_);
  Finish(THtmlTokenKind::tkName, start, cur_);
}

void THTMLTokenizer::RaiseInvalidTag(const WChar* lt) const {
  std::string ch = lt + 1 < end_ ? WideToUtf8(WStringView(lt + 1, 1)) : std::string();
  int line = int(std::count(static_cast<const WChar*>(begin()), lt, u'\n'));
  HtRaise<EHtmlParserException>("Invalid tag name {}. Line {} position {}", ch, line,
                                int(lt - begin()) + 1);
}

[[gnu::hot]] void THTMLTokenizer::ReadMarkup() {
  const WChar* lt = cur_;
  const WChar* n = lt + 1;
  WChar c1 = n < end_ ? *n : WChar(0);

  if (c1 == u'!') {
    WChar c2 = n + 1 < end_ ? n[1] : WChar(0);
    if (c2 == u'-') {
      // Comment: ends at a ">" preceded by "--"; those may be the dashes of
      // the opening "<!--", so "<!-->" is empty.
      const WChar* body = std::min(lt + 4, end_);
      const WChar* g = body;
      while ((g = FindChar(g, end_, u'>')) < end_) {
        // Both look-backs stay inside the markup, because g is at least four characters past the
        // "<".
        if (g[-1] == u'-' && g[-2] == u'-') break;
        ++g;
      }
      if (g == end_) {
        Finish(THtmlTokenKind::tkComment, body, end_);
        cur_ = end_;
      } else {
        // In "<!-->" body and g both stand at the ">", so g - 2 lies before body; the maximum
        // makes the text empty instead of negative in length.
        Finish(THtmlTokenKind::tkComment, body, std::max(body, g - 2));
        cur_ = g + 1;
      }
      return;
    }
    if (end_ - lt >= 6 && WStringView(lt, 6) == u"<![CDA") {
      const WChar* body = std::min(lt + 9, end_);
      const WChar* g = body;
      for (;;) {
        g = FindChar(g, end_, u']');
        // Fewer than three characters cannot hold "]]>", so an unclosed section takes the rest of
        // the text. The test also makes g[1] and g[2] readable.
        if (end_ - g < 3) {
          g = end_;
          break;
        }
        if (g[1] == u']' && g[2] == u'>') break;
        // Advances by one only, so that "]]]>" ends at its second bracket and the first stays in
        // the text.
        ++g;
      }
      Finish(THtmlTokenKind::tkCData, body, g);
      cur_ = g == end_ ? end_ : g + 3;
      return;
    }
    // Declaration; an empty one ("<!>") is an empty comment.
    const WChar* body = std::min(lt + 2, end_);
    const WChar* g = FindChar(body, end_, u'>');
    Finish(g == body ? THtmlTokenKind::tkComment : THtmlTokenKind::tkDeclaration, body, g);
    cur_ = g == end_ ? end_ : g + 1;
    return;
  }

  if (c1 == u'?') {
    const WChar* body = lt + 2;
    const WChar* g = FindChar(body, end_, u'>');
    if (g == end_) {
      Finish(THtmlTokenKind::tkProcessing, body, end_);
      cur_ = end_;
    } else {
      // The "?" before the ">" is dropped, but in "<?>" it is the opening one, which g > body
      // leaves alone.
      Finish(THtmlTokenKind::tkProcessing, body, (g > body && g[-1] == u'?') ? g - 1 : g);
      cur_ = g + 1;
    }
    return;
  }

  if (n < end_ && (c1 >= 0x80 || IsAsciiLetter(c1) || c1 == u'-' || c1 == u'.' || c1 == u'/' ||
                   c1 == u':' || c1 == u'_')) {
    // Only the "<" is consumed. The next call recognises the tag name by the tkTagOpen kind left
    // in token_.
    cur_ = n;
    inTag_ = true;
    Finish(THtmlTokenKind::tkTagOpen, lt, n);
    return;
  }

  if (strict_) RaiseInvalidTag(lt);
  // A "<" that starts nothing is text.
  cur_ = n;
  // The search starts after the "<", which would otherwise end the text at once, while lt keeps it
  // in the token.
  ReadText(lt);
}

void THTMLTokenizer::ReadRawContent(bool script) {
  const WChar* start = cur_;
  const WChar* stop = FindRawEnd(start, end_, script ? u"</script" : u"</style");
  cur_ = stop;  // the end tag is left for the parser
  if (script) {
    while (start < stop && *start <= 0x20) ++start;
    while (stop > start && stop[-1] <= 0x20) --stop;
    WStringView s(start, size_t(stop - start));
    // The opener is removed before the end is tested, so its dashes cannot serve as the closer
    // too: "<!-->" leaves ">".
    if (s.starts_with(u"<!--")) {
      start += 4;
      s.remove_prefix(4);
      if (s.size() >= 3 && s.substr(s.size() - 3) == u"-->") stop -= 3;
    }
    Finish(THtmlTokenKind::tkScript, start, stop);
    return;
  }
  // Style: every "<!--" is removed, and after it the first "-->" not removed
  // yet. One pass: each "<!--" seen leaves one "-->" to drop, so that the
  // n-th opener pairs with the n-th closer that follows it.
  WStringView s(start, size_t(stop - start));
  size_t open = s.find(u"<!--");
  if (open == WStringView::npos) {
    Finish(THtmlTokenKind::tkStyle, start, stop);
    return;
  }
  buf_.assign(s.substr(0, open));
  // For "a-->b<!--c-->d-->" the result is "a-->bcd-->": the first closer precedes any opener, and
  // the last finds pending back at 0.
  size_t pending = 0;
  size_t copied = open;  // start of the run not yet copied
  for (size_t i = open; i < s.size();) {
    if (s[i] == u'<' && s.compare(i, 4, u"<!--") == 0) {
      buf_.append(s.substr(copied, i - copied));
      ++pending;
      i += 4;
      copied = i;
    } else if (pending != 0 && s[i] == u'-' && s.compare(i, 3, u"-->") == 0) {
      buf_.append(s.substr(copied, i - copied));
      --pending;
      i += 3;
      copied = i;
    } else {
      ++i;
    }
  }
  buf_.append(s.substr(copied));
  FinishBuffered(THtmlTokenKind::tkStyle);
}

// For a raw element the content token replaces tkTagClose, so the caller gets tkScript or tkStyle
// instead, even for empty content; its StartPos is still that of the ">".
void THTMLTokenizer::CloseTag(const WChar* gt) {
  cur_ = gt + 1;
  inTag_ = false;
  Finish(THtmlTokenKind::tkTagClose, gt, cur_);
  if (rawKind_ != 0) {
    bool script = rawKind_ == 1;
    rawKind_ = 0;
    ReadRawContent(script);
  }
}

[[gnu::hot]] bool THTMLTokenizer::Next(bool valueExpected) {
  // The last token's text goes now; a long decoded text's buffer goes with
  // it rather than being kept beside the node that copied it.
  if (buf_.capacity() > kLongBuffer) [[unlikely]]
    WString().swap(buf_);
  if (cur_ >= end_) {
    eof_ = true;
    return false;
  }
  token_.StartPos = ByteOffset();
  if (!inTag_) {
    // Outside a tag only "<" matters: text and markup alternate, and
    // this two-way branch predicts better than the dispatch below.
    if (*cur_ == u'<')
      ReadMarkup();
    else
      ReadText(cur_);
    token_.EndPos = ByteOffset();
    return true;
  }
  // Where no value is expected, stray quotes are skipped rather than read as a quoted text that
  // could swallow the rest of the tag.
  if (!valueExpected) {
    while (cur_ < end_ && (*cur_ == u'"' || *cur_ == u'\'')) ++cur_;
    if (cur_ >= end_) {
      eof_ = true;
      return false;
    }
  }
  bool result = true;
  const WChar* start = cur_;
  switch (ClassOf(*cur_, inTag_)) {
    case ccOther:
      if (inTag_)
        ReadAttrName();
      else
        ReadText(cur_);
      break;
    case ccName:
      // After the slash of an end tag the kind is tkSlash, so its name is read as an attribute
      // name is and does not set rawKind_.
      if (token_.Kind == THtmlTokenKind::tkTagOpen)
        ReadTagName();
      else
        ReadAttrName();
      break;
    case ccBlank:
      cur_ = SkipBlanks(cur_, end_);
      Finish(THtmlTokenKind::tkBlank, start, cur_);
      // Blanks that reach the end of the text give false, although the token is filled in.
      result = cur_ < end_;
      break;
    case ccQuote:
      ReadQuoted();
      break;
    case ccLess:
      // A tag may start inside an unclosed one. After a comment found here inTag_ is still set, so
      // the outer tag goes on.
      ReadMarkup();
      break;
    case ccGreater:
      CloseTag(start);
      break;
    case ccSlash:
      ++cur_;
      // Forgetting the name means that a ">" after the slash starts no raw content.
      lastTagName_ = {};
      rawKind_ = 0;
      Finish(THtmlTokenKind::tkSlash, start, cur_);
      break;
    case ccEquals:
      ++cur_;
      Finish(THtmlTokenKind::tkEquals, start, cur_);
      break;
  }
  token_.EndPos = ByteOffset();
  return result;
}

}  // namespace ht
