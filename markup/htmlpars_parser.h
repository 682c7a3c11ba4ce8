// HTML pull parser: one event per call, with charset detection.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/htutils_base.h"
#include "base/htutils_charset.h"
#include "markup/htmlpars_attributes.h"
#include "markup/htmlpars_tagname.h"
#include "markup/htmlpars_tokenizer.h"

namespace ht {

class THtNode;

// Turns the token stream into events: element start (EventKind tkName, EndTag
// false, SelfClosed for "<x/>"), end tag (tkName, EndTag true), script or
// style element (tkScript/tkStyle with the start tag's name and attributes
// and the raw content in Text; no separate end-tag event), tkText,
// tkComment, tkProcessing, tkCData, tkDeclaration. Text is never trimmed.
//
// The tree builder reads the public fields between calls and sets RootNode,
// ContextNode, Encoding, CodePage, NoCharset and Pushback before reading.
class THtmlParser {
 public:
  // A parser over UTF-16 text. A UTF-8 byte-order mark read as three units
  // (U+00EF U+00BB U+00BF) is skipped and switches to UTF-8; U+FEFF is
  // skipped. strict selects XML rules for the parser and its tokenizer.
  THtmlParser(WString text, bool strict = false);
  // The same over a text that the caller keeps, unchanged, while the parser
  // reads it (see THtBorrowedText): the text is read in place, not copied.
  // A charset switch re-decodes the unread rest into a text of the
  // parser's own, as it does for an owned text.
  THtmlParser(THtBorrowedText text, bool strict = false);
  virtual ~THtmlParser();

  THtmlParser(const THtmlParser&) = delete;
  THtmlParser& operator=(const THtmlParser&) = delete;

  // A parser over the bytes of a document; the bytes are kept so that a
  // charset switch re-decodes from them. A byte-order mark selects UTF-8 or
  // UTF-16 (LE/BE). Without one, bytes that are well-formed UTF-8 with at
  // least one multi-byte sequence are read as UTF-8 (Encoding heUTF8);
  // bytes that declare no charset (see DeclaresCharset) in the legacy
  // charset GuessLegacyCodePage finds (Encoding heANSI); anything else as
  // Windows-1252 (Encoding heDefault) until an XML declaration at the start
  // or a "meta" element declares the charset.
  static std::unique_ptr<THtmlParser> FromBytes(std::string bytes, bool strict = false);

  // Reads the next event. False when the text ended before an event was
  // complete, or when the text was already at its end.
  bool Next();
  // Reads the next event as Next does, except that the text of an event
  // made of one token (text, comment, raw content, CDATA, declaration) is
  // left where the tokenizer keeps it: EventText shows it, valid until the
  // next read, and Text is not written. The tree builder reads this way and
  // copies each text once, into its node. A Next that returns the same
  // event again (Pushback) fills Text after all.
  bool NextInPlace() { return Read(true); }
  // The current event's text: Text, or the tokenizer's characters after
  // NextInPlace.
  WStringView EventText() const { return textInPlace_ ? tokenizer_->Token().Text : WStringView(Text); }

  // Empties Text, as a node that took the event's text over leaves it. The
  // buffer of a long text goes too, so that it is not held beside the
  // node's copy for the rest of the parse; a short one stays for the next
  // event.
  void ClearText() {
    if (Text.capacity() > kKeptTextCapacity)
      WString().swap(Text);
    else
      Text.clear();
  }

  // Switches the source to UTF-8 (other requests are ignored): the unread
  // rest is re-decoded from the source bytes when they hold UTF-8, and so is
  // the text of RootNode's subtree. encoding becomes heUTF8 either way.
  void SetEncoding(THtmlEncoding encoding, uint32_t codePage = 0);

  // Tag and attribute names keep their case; attribute lists are
  // case-sensitive. Strict keeps the value given at creation.
  void SetStrict(bool value) { CaseSensitive = value; }
  bool Strict() const { return strict_; }
  bool CharsetFound() const { return charsetFound_; }

  // Characters of Text's buffer that ClearText keeps for the next event.
  static constexpr size_t kKeptTextCapacity = 16 * 1024;

  THTMLTokenizer& Tokenizer() { return *tokenizer_; }
  const THTMLTokenizer& Tokenizer() const { return *tokenizer_; }

  // Current event.
  THtmlTokenKind EventKind = THtmlTokenKind::tkNone;
  WString TagName;  // empty for events that are not elements
  // RSHash of TagName with A-Z lower-cased, the TagHash of a node tagged
  // with it: hashed once per tag, not by every step that classifies it.
  uint32_t TagHash = 0;
  // The built-in name kept once per process that equals TagName
  // (THtTagName::FindShared(TagName, TagHash)), or null: the name is
  // resolved once per tag, and a node tagged with it only points at it.
  const WString* TagShared = nullptr;
  // The tag names of the page's own (none of TagShared's) made last, a
  // few by their hash, for the names the process does not keep (too long,
  // or no room left): the nodes named alike share one string
  // (THtTagName::AssignOwn). The slot is taken from the high bits of the
  // hash multiplied by a large odd number: the low bits of the hash alone
  // put the names of one prefix ("app:label", "app:include") in one slot,
  // where they would take turns and each be made again and again.
  THtTagName& RecentOwnTag(uint32_t Hash) { return recentOwnTags_[(Hash * 0x9E3779B1u) >> kRecentOwnShift]; }
  WString Text;     // text, raw content or body of the event
  bool SelfClosed = false;
  bool EndTag = false;
  // The attributes of the current tag; a node takes the list over
  // (std::move), which leaves it empty here.
  std::unique_ptr<THtAttributes> Attributes;
  // StartPos of the last token read: 0-based byte offset (two per UTF-16
  // unit) in the current source text.
  int32_t SourcePos = 0;

  // State of the tree builder.
  bool Pushback = false;  // the next Next returns the current event again
  int32_t Depth = 0;
  bool CaseSensitive = false;
  THtNode* RootNode = nullptr;     // subtree being built; re-decoded on a switch (OnRecode)
  THtNode* ContextNode = nullptr;  // node asked for element classes
  std::vector<THtNode*> FormattingList;  // open formatting elements to reopen (not owned)

  // Source encoding; CodePage when Encoding is heANSI.
  THtmlEncoding Encoding = THtmlEncoding::heDefault;
  uint32_t CodePage = 0;
  bool NoCharset = false;  // charset declarations of "meta" elements are ignored

  // Called after a charset switch re-decoded the unread rest of the source,
  // with the new encoding and code page, so that the text already read can
  // be re-decoded as well: the tree builder re-decodes RootNode's subtree
  // (SetParserRoot). The parser itself knows nothing of nodes.
  std::function<void(THtmlEncoding, uint32_t)> OnRecode;

 private:
  bool Read(bool textInPlace);
  // Fills Text from the tokenizer when the current event left it there.
  void KeepEventText() {
    if (textInPlace_) {
      Text.assign(tokenizer_->Token().Text);
      textInPlace_ = false;
    }
  }
  bool ReadTag();
  // TagName, TagHash, TagShared and EventKind of an element event named
  // name, which lies in the tokenizer's source.
  void SetTagName(WStringView name);
  // Builds Attributes from those of simpleTag_, entered straight into the
  // list (what ReadTag queues and FlushAttributes enters, in one step).
  void ListSimpleTagAttributes();
  void ReadRawElementEnd(std::u16string_view name, THtmlTokenKind kind);
  // The entry after the queued ones, where the attribute being read goes,
  // with its name (as the list keeps it) and asRead set from name.
  struct TPendingAttribute;
  TPendingAttribute& PendingSlot(WStringView name);
  // Queues the attribute read into PendingSlot; bare: a later bare
  // attribute replaces an earlier one, while of valued ones the first wins.
  void QueueAttribute(bool bare);
  // Builds Attributes from the queued attributes of the tag; their names
  // and values move into the list.
  void FlushAttributes();
  void DetectCharset();
  // Acts on a charset the text declares (a meta element, an XML
  // declaration): later declarations are ignored.
  void UseDeclaredCharset(uint32_t cp);
  // The source bytes of the unread rest; false when the source is not
  // byte-based text (or was decoded in a way that cannot be undone).
  bool UnreadBytes(std::string& bytes) const;
  // Makes decoded (from the unread rest's bytes) the new source.
  void ReplaceRest(std::string&& bytes, WString decoded);
  [[noreturn]] void RaiseValueExpected(WStringView name);

  // The attributes of the tag being read, in source order; entries beyond
  // pendingCount_ are kept for reuse.
  struct TPendingAttribute {
    THtAttrName name;  // in the list's case
    THtPooledString value;
    bool bare = false;
    // The value holds the name as read: a name with "{" keeps its case as
    // the value of a bare attribute (and in messages), although the list
    // lower-cases it.
    bool asRead = false;
  };
  std::vector<TPendingAttribute> pending_;
  // out becomes name in the list's case (as THtAttrName::Assign does);
  // answers whether name holds a "{". The names the parser made last are
  // kept in a few slots: a name that comes again (the same few names fill
  // a page's tags) is a copy of the kept one, neither looked up again nor,
  // for a name of its own block, copied into a new block.
  bool AssignAttrName(THtAttrName& out, WStringView name);
  struct TNameCacheEntry {
    THtAttrName name;
    bool lower = false;  // made in the list's lower-cased mode
    bool brace = false;  // the name holds a "{"
  };
  static constexpr size_t kNameCacheSlots = 64;
  static constexpr size_t kRecentOwnTags = 32;
  static constexpr unsigned kRecentOwnShift = 27;
  static_assert(kRecentOwnTags == size_t(1) << (32 - kRecentOwnShift));
  // The longer tag names SetTagName resolved last, a few by their length
  // and first and last characters: a page's custom and prefixed names
  // repeat, and a name read again is copied, not lower-cased, hashed and
  // looked up again.
  static constexpr size_t kLongTagChars = 32;
  static constexpr size_t kLongTagSlots = 16;
  // A slot's length is kept apart from the rest, which is written only
  // when the slot is filled: a new parser sets one line of lengths, not a
  // line or two per slot.
  struct TLongTagEntry {
    bool caseSensitive;
    uint32_t hash;
    const WString* shared;
    WChar read[kLongTagChars];  // the name as read
    WChar name[kLongTagChars];  // TagName for it
  };
  uint32_t longTagSizes_[kLongTagSlots] = {};  // 0: an empty slot
  TLongTagEntry longTags_[kLongTagSlots];
  THtTagName recentOwnTags_[kRecentOwnTags];
  TNameCacheEntry nameCache_[kNameCacheSlots];
  size_t pendingCount_ = 0;
  std::vector<uint32_t> pendingOrder_;

  std::unique_ptr<THTMLTokenizer> tokenizer_;
  THTMLSimpleTag simpleTag_;  // the tag ReadSimpleTag read
  bool strict_;
  bool charsetFound_ = false;
  bool lastComplete_ = true;  // the last Next delivered an event (or none was read)
  // The current event's text is the tokenizer's current token, not Text.
  // Nothing reads the tokenizer between events, so the token stays; it is
  // not copied here either, as a copy right after the tokenizer wrote it
  // would stall on the halves of the view still being stored.
  bool textInPlace_ = false;
  // Source bytes, when known: the current source text starts at byte
  // bytesBase_ and, while oneUnitPerByte_ holds, unit i came from byte
  // bytesBase_ + i.
  bool hasBytes_ = false;
  bool oneUnitPerByte_ = false;
  std::string bytes_;
  size_t bytesBase_ = 0;
};

}  // namespace ht
