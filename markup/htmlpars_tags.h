// The tag names that rules of the tree builder and of the writers mention,
// with their ids and memberships.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "markup/htutils_base.h"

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

// Tag classification shared by the builder and the writers.
namespace htmltags {

enum TTagId : uint8_t {
  tiOther,  // none of the names below (never a member of a set)
  tiA, tiBody, tiBr, tiDd, tiDiv, tiDl, tiDt, tiHead, tiHtml, tiImg, tiLi, tiMeta, tiNoscript,
  tiOl, tiP, tiScript, tiSpan, tiStyle, tiTable, tiTbody, tiTd, tiText, tiTfoot, tiTh, tiThead,
  tiTr, tiUl, tiXbody,
};

using TTagSet = uint64_t;

constexpr TTagSet TagSet(std::initializer_list<TTagId> ids) {
  TTagSet s = 0;
  for (TTagId id : ids) s |= TTagSet(1) << id;
  return s;
}
constexpr bool InSet(TTagId id, TTagSet set) { return id != tiOther && ((set >> id) & 1) != 0; }

struct TTagInfo {
  TTagId Id = tiOther;
  uint32_t Flags = 0;
};

TTagInfo TagInfo(WStringView Tag);
TTagInfo TagInfo(const THtNode& Node);

}  // namespace htmltags

}  // namespace ht
