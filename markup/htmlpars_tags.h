// The tag names that rules of the tree builder and of the writers mention,
// with their ids and memberships.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "base/htutils_base.h"

namespace ht {

class THtNode;

// Membership of a tag in the name tables of the builder and the writers.
// Tags compare exactly (the parser delivers lower-cased names).
enum THtmlTagFlag : uint32_t {
  htfVoid = 1u << 0,            // never has children: br img link col hr frame input meta wbr
  htfFormatting = 1u << 1,      // reopened after an implied close: a b big code em font i ...
  htfClosesP = 1u << 2,         // a start tag that closes an open p
  htfHeadContent = 1u << 3,     // allowed in an open head
  htfRowContent = 1u << 4,      // allowed directly in an open tr
  htfFormatBlock = 1u << 5,     // block element of the indenting writer
  htfTextBreak = 1u << 6,       // WriteText ends it with a line break
  htfPlainBlock = 1u << 7,      // block element of GetPlainText
};

// The flags of a tag name, or of a node's tag (looked up by its TagHash).
uint32_t HtmlTagFlags(WStringView Tag);
uint32_t HtmlTagFlags(const THtNode& Node);

inline bool IsHtmlVoidElement(WStringView Tag) { return (HtmlTagFlags(Tag) & htfVoid) != 0; }
inline bool IsHtmlFormattingElement(WStringView Tag) { return (HtmlTagFlags(Tag) & htfFormatting) != 0; }

// Every tag that a rule of the builder or of a writer mentions, in the order
// of their names: X_ID(name, Id, flags) for a tag that rules name by its id
// tiId, X_TAG(name, flags) for the others. Flags (THtmlTagFlag): V void,
// F formatting, P closes p, H head content, R row content, B block of the
// indenting writer, T text break, L block of the plain text.
#define HT_HTML_TAGS(X_ID, X_TAG) \
  X_ID(a, A, F)                    \
  X_TAG(address, P | B)            \
  X_TAG(article, P)                \
  X_TAG(aside, P)                  \
  X_TAG(b, F)                      \
  X_TAG(base, H)                   \
  X_TAG(basefont, H)               \
  X_TAG(bgsound, H)                \
  X_TAG(big, F)                    \
  X_TAG(blockquote, P | B | T | L) \
  X_ID(body, Body, B)              \
  X_ID(br, Br, V)                  \
  X_TAG(caption, R | B)            \
  X_TAG(center, P | B)             \
  X_TAG(code, F)                   \
  X_TAG(col, V | B)                \
  X_TAG(colgroup, B)               \
  X_TAG(datapacket, B)             \
  X_ID(dd, Dd, B)                  \
  X_TAG(details, P)                \
  X_TAG(dir, P | B)                \
  X_ID(div, Div, P | B | T | L)    \
  X_ID(dl, Dl, P | B)              \
  X_ID(dt, Dt, B)                  \
  X_TAG(em, F)                     \
  X_TAG(fieldset, P | B)           \
  X_TAG(figcaption, P)             \
  X_TAG(figure, P)                 \
  X_TAG(font, F | R)               \
  X_TAG(footer, P)                 \
  X_TAG(foreignobject, B)          \
  X_TAG(form, B)                   \
  X_TAG(frame, V | B)              \
  X_TAG(frameset, B)               \
  X_TAG(h1, P | B | T | L)         \
  X_TAG(h2, P | B | T | L)         \
  X_TAG(h3, P | B | T | L)         \
  X_TAG(h4, P | B | T | L)         \
  X_TAG(h5, P | B | T | L)         \
  X_TAG(h6, P | B)                 \
  X_ID(head, Head, B)              \
  X_TAG(header, P)                 \
  X_TAG(hgroup, P)                 \
  X_TAG(hr, V | B)                 \
  X_ID(html, Html, B)              \
  X_TAG(i, F)                      \
  X_ID(img, Img, V)                \
  X_TAG(input, V)                  \
  X_ID(li, Li, B | T | L)          \
  X_TAG(link, V | H | B)           \
  X_TAG(menu, P | B)               \
  X_ID(meta, Meta, V | H | B)      \
  X_TAG(nav, P)                    \
  X_TAG(nobr, F)                   \
  X_TAG(noframes, B)               \
  X_ID(noscript, Noscript, H)      \
  X_ID(ol, Ol, P | B)              \
  X_ID(p, P, P | B | T | L)        \
  X_TAG(pre, P | B | T | L)        \
  X_TAG(s, F)                      \
  X_ID(script, Script, H)          \
  X_TAG(section, P)                \
  X_TAG(small, F)                  \
  X_ID(span, Span, 0)              \
  X_TAG(strike, F)                 \
  X_TAG(strong, F)                 \
  X_ID(style, Style, H)            \
  X_TAG(summary, P)                \
  X_ID(table, Table, B)            \
  X_ID(tbody, Tbody, R | B)        \
  X_ID(td, Td, R | B | T)          \
  X_ID(text, Text, T)              \
  X_ID(tfoot, Tfoot, R | B)        \
  X_ID(th, Th, R | B | T)          \
  X_ID(thead, Thead, R | B)        \
  X_TAG(title, H | B)              \
  X_ID(tr, Tr, R | B | T | L)      \
  X_TAG(tt, F)                     \
  X_TAG(u, F)                      \
  X_ID(ul, Ul, P | B)              \
  X_TAG(wbr, V)                    \
  X_ID(xbody, Xbody, B)            \
  X_TAG(xhtml, B)                 

// Tag classification shared by the builder and the writers.
namespace htmltags {

// The ids of the tags that rules name, generated from HT_HTML_TAGS.
enum class TTagId : uint8_t {
  tiOther,  // none of the tags that rules name (never a member of a set)
#define X_ID(name, Id, flags) ti##Id,
#define X_TAG(name, flags)
  HT_HTML_TAGS(X_ID, X_TAG)
#undef X_ID
#undef X_TAG
};
using enum TTagId;

using TTagSet = uint64_t;

constexpr TTagSet TagSet(std::initializer_list<TTagId> ids) {
  TTagSet s = 0;
  for (TTagId id : ids) s |= TTagSet(1) << unsigned(id);
  return s;
}
constexpr bool InSet(TTagId id, TTagSet set) { return id != tiOther && ((set >> unsigned(id)) & 1) != 0; }

struct TTagInfo {
  TTagId Id = tiOther;
  uint32_t Flags = 0;
};

TTagInfo TagInfo(WStringView Tag);
// As TagInfo(Tag), with Hash the RSHash of Tag lower-cased, already known.
TTagInfo TagInfo(WStringView Tag, uint32_t Hash);

}  // namespace htmltags

}  // namespace ht
