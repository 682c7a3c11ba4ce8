#include "markup/htmlpars_tree.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "base/htdictionary.h"
#include "base/htutils_text.h"
#include "markup/htmlpars_nodelist.h"

namespace ht {

// ---------------------------------------------------------------------------
// Tree building
// ---------------------------------------------------------------------------

namespace {

using namespace htmltags;

constexpr TTagSet kTableBoundaries = TagSet({tiTd, tiTh, tiTr, tiTable, tiTbody, tiThead});

// Most text between tags is a line break and the next line's indentation,
// of spaces or of tabs: such a text, too long to live in its node's string,
// is lent from these (each a line break, Depth indenting characters and a
// NUL) instead of taking a block for every node. A node that changes it
// takes a copy of its own.
constexpr size_t kIndentMax = 40;
struct TIndentTexts {
  WChar spaces[kIndentMax + 1][kIndentMax + 2];
  WChar tabs[kIndentMax + 1][kIndentMax + 2];
};
constexpr TIndentTexts MakeIndentTexts() {
  TIndentTexts t{};
  for (size_t depth = 0; depth <= kIndentMax; ++depth) {
    t.spaces[depth][0] = t.tabs[depth][0] = u'\n';
    for (size_t i = 1; i <= depth; ++i) {
      t.spaces[depth][i] = u' ';
      t.tabs[depth][i] = u'\t';
    }
  }
  return t;
}
constexpr TIndentTexts kIndentTexts = MakeIndentTexts();

// The shared text equal to Text, or null.
const WChar* SharedIndentText(WStringView text) {
  const size_t n = text.size();
  if (n <= THtPooledString::kInlineChars || n > kIndentMax + 1 || text[0] != u'\n') return nullptr;
  const WChar c = text[1];
  if (c != u' ' && c != u'\t') return nullptr;
  for (size_t i = 2; i < n; ++i)
    if (text[i] != c) return nullptr;
  return c == u' ' ? kIndentTexts.spaces[n - 1] : kIndentTexts.tabs[n - 1];
}

// Walks up from N; at the first node whose tag is in Set returns the node
// visited just before it (null when N itself matches, or none matches). The
// walk goes up to Stop and no further. Stop itself may match, as the node
// returned then lies below it: so "<li>a<li>b" read into a list gives two
// items, while Stop, the root of the text being read, is never closed.
THtNode* FindOpenBelow(THtNode* n, TTagSet set, const THtNode* stop) {
  THtNode* below = nullptr;
  for (THtNode* node = n; node; node = node->Parent) {
    if (InSet(TagInfo(*node).Id, set)) return below;
    if (node == stop || node->Parent == node) break;
    below = node;
  }
  return nullptr;
}

// Walks up from N and returns the first node whose tag is in Set. With table
// boundaries, a td, th, tr, table, tbody or thead met first ends the walk
// with null. The walk never examines Stop or anything above it.
THtNode* FindOpenInScope(THtNode* n, TTagSet set, bool tableBoundaries, const THtNode* stop) {
  for (THtNode* node = n; node && node != stop; node = node->Parent) {
    const TTagId id = TagInfo(*node).Id;
    if (InSet(id, set)) return node;
    if (tableBoundaries && InSet(id, kTableBoundaries)) return nullptr;
    if (node->Parent == node) break;
  }
  return nullptr;
}

// A reading of an element's children (one ReadChildren call) in progress
// on this thread, with what it found out about the element's ancestors:
// the nearest a and the nearest p in scope (FindOpenInScope(Node, {a} or
// {p}, true, Stop)). A start tag of an a, or of a block that closes a p,
// asks for them; walking the ancestors every time costs the depth of the
// tree per tag. A reading answers once, from one step up and the answer
// of the reading around it when that one is of the parent (the ancestors
// of an element being read do not change while it is read).
class TScopeMemo {
 public:
  TScopeMemo(THtNode* node, const THtNode* stop) : node_(node), stop_(stop), outer_(tInnermost) {
    tInnermost = this;
  }
  ~TScopeMemo() { tInnermost = outer_; }
  TScopeMemo(const TScopeMemo&) = delete;
  TScopeMemo& operator=(const TScopeMemo&) = delete;

  // FindOpenInScope(n, {id}, true, stop) for id tiA or tiP.
  static THtNode* OpenInScope(THtNode* n, TTagId id, const THtNode* stop) {
    TScopeMemo* m = tInnermost;
    if (m && m->node_ == n && m->stop_ == stop) return m->Answer(id);
    return FindOpenInScope(n, TagSet({id}), true, stop);
  }

 private:
  THtNode* Answer(TTagId id) {
    const int slot = id == tiA ? 0 : 1;
    if (!known_[slot]) {
      found_[slot] = Step(id);
      known_[slot] = true;
    }
    return found_[slot];
  }
  // One step of FindOpenInScope's walk from the node; the rest of the walk
  // from the reading around this one when it is of the parent.
  THtNode* Step(TTagId id) {
    if (node_ == stop_) return nullptr;
    const TTagId nid = TagInfo(*node_).Id;
    if (nid == id) return node_;
    THtNode* parent = node_->Parent;
    if (InSet(nid, kTableBoundaries) || !parent || parent == node_) return nullptr;
    if (outer_ && outer_->node_ == parent && outer_->stop_ == stop_) return outer_->Answer(id);
    return FindOpenInScope(parent, TagSet({id}), true, stop_);
  }

  static thread_local TScopeMemo* tInnermost;
  THtNode* node_;
  const THtNode* stop_;
  TScopeMemo* outer_;
  THtNode* found_[2] = {};
  bool known_[2] = {};
};

thread_local TScopeMemo* TScopeMemo::tInnermost = nullptr;

// Hands the parser's attribute list to a node that is not an HTML node.
void GiveAttributes(THtNode* node, THtmlParser& parser) {
  if (THtmlNode* html = AsHtmlNode(node))
    html->TakeAttributes(parser);
  else if (parser.Attributes)
    node->Attributes = std::move(parser.Attributes);
}

// Reads child C (step "reading a child"): its ReadChildren, then Depth back
// down. A child that is not an HTML node takes its start tag and no content.
THtNode* ReadChild(THtNode* child, THtmlParser& parser) {
  THtNode* result = nullptr;
  if (THtmlNode* html = AsHtmlNode(child)) {
    result = html->ReadChildren(parser);
  } else {
    ++parser.Depth;
    if (!parser.Pushback) {
      if (!parser.TagName.empty() && child->Tag.empty())
        child->SetTag(parser.TagName, parser.TagHash, parser.TagShared, parser.RecentOwnTag(parser.TagHash));
      child->NodeType = parser.EventKind;
      GiveAttributes(child, parser);
    }
  }
  --parser.Depth;
  return result;
}

// One ReadChildren call: the event loop of node N.
class TChildReader {
 public:
  TChildReader(THtmlNode* node, THtmlParser& parser)
      : n_(node), p_(parser), info_(TagInfo(*node)), scope_(node, parser.RootNode) {}

  // Reads the events; the result is that of ReadChildren. ImpliedEnd tells
  // that a start tag closed N (no ChildrenLoaded then).
  THtNode* Run();
  bool ImpliedEnd() const { return impliedEnd_; }

 private:
  // Outcome of handling one event.
  enum class TNext { Continue, Leave };

  TNext EndTag();
  TNext Reopen();
  TNext StartTag();
  void AddRaw(WStringView tag, THtmlTokenKind kind, bool withTag);
  void AddText();
  // Result R' of reading a child: a node whose parent is not N ends N's
  // reading with that result.
  TNext ChildResult(THtNode* r) {
    if (r && r->Parent != n_) {
      result_ = r;
      return TNext::Leave;
    }
    return TNext::Continue;
  }
  // A new child of N with the class for Tag, tagged; null when the class is
  // nothing.
  THtNode* NewChild(THtNode* parent, WStringView tag) {
    THtNode* c = parent->AddChild(n_->GetNodeClass(tag, p_.ContextNode));
    if (c && !tag.empty()) c->SetTag(tag);
    return c;
  }
  // As NewChild, for an element that the builder creates itself and hands
  // the pending event (an implied row or cell, a reopened element): only an
  // HTML node reads events, so another class creates nothing, as a class
  // that is nothing does. Handed to a node that cannot read it, the event
  // would come back to N and create such elements forever.
  const THtNodeClass* ReadingClass(WStringView tag) {
    const THtNodeClass* cls = n_->GetNodeClass(tag, p_.ContextNode);
    return cls && cls->InheritsFrom(&THtmlNode::ClassInfo()) ? cls : nullptr;
  }
  THtNode* NewReadingChild(THtNode* parent, WStringView tag) {
    const THtNodeClass* cls = ReadingClass(tag);
    if (!cls) return nullptr;
    THtNode* c = parent->AddChild(cls);
    c->SetTag(tag);
    return c;
  }
  // The last td or th child of N (a row), tracked while this reading adds
  // cells so that block content in a long row is placed in constant time.
  THtNode* LastCell();

  THtmlNode* n_;
  THtmlParser& p_;
  TTagInfo info_;
  TScopeMemo scope_;
  THtNode* result_ = nullptr;
  bool impliedEnd_ = false;
  bool lastCellKnown_ = false;
  THtNode* lastCell_ = nullptr;
};

[[gnu::hot]] THtNode* TChildReader::Run() {
  while (p_.NextInPlace()) {
    TNext next;
    if (p_.EventKind == THtmlTokenKind::tkName && p_.EndTag) {
      next = EndTag();
    } else if (!p_.FormattingList.empty()) {
      next = Reopen();
    } else {
      switch (p_.EventKind) {
        case THtmlTokenKind::tkName:
          next = StartTag();
          break;
        case THtmlTokenKind::tkText:
          AddText();
          next = TNext::Continue;
          break;
        case THtmlTokenKind::tkScript:
        case THtmlTokenKind::tkStyle:
          AddRaw(p_.TagName, p_.EventKind, true);
          next = TNext::Continue;
          break;
        case THtmlTokenKind::tkComment:
          AddRaw(u"!", THtmlTokenKind::tkComment, true);
          next = TNext::Continue;
          break;
        case THtmlTokenKind::tkProcessing:
          AddRaw(u"?", THtmlTokenKind::tkProcessing, true);
          next = TNext::Continue;
          break;
        case THtmlTokenKind::tkCData:
          AddRaw(u"!", THtmlTokenKind::tkCData, false);
          next = TNext::Continue;
          break;
        default:  // declarations belong to the document
          next = TNext::Continue;
          break;
      }
    }
    if (next == TNext::Leave) break;
  }
  return result_;
}

[[gnu::hot]] TChildReader::TNext TChildReader::EndTag() {
  std::vector<THtNode*>& list = p_.FormattingList;
  const WString& name = p_.TagName;
  // A shared name is the same name exactly when it is the same string.
  const WString* shared = p_.TagShared;
  auto named = [&](const THtNode* node) { return shared ? node->Tag.Is(shared) : node->Tag == name; };
  if (named(n_)) {
    if (!list.empty())
      std::erase_if(list, [this](THtNode* e) { return e->IsDescendantOf(n_); });
    return TNext::Leave;
  }
  if (!list.empty()) std::erase_if(list, named);
  const size_t mark = list.size();

  const TTagId id = THtTagName::SharedInfo(shared).Id;
  const bool rowOrP = InSet(id, TagSet({tiTr, tiTd, tiTh, tiP}));
  const bool tablePart = InSet(id, TagSet({tiTable, tiTr, tiTd, tiTh}));
  for (THtNode* node = n_; node; node = node->Parent) {
    const TTagInfo t = TagInfo(*node);
    if ((rowOrP && t.Id == tiTable) || (!tablePart && InSet(t.Id, TagSet({tiTable, tiTr, tiTd, tiTh}))) ||
        (id == tiSpan && t.Id == tiDiv) || t.Id == tiBody || t.Id == tiHtml)
      break;
    if (named(node)) {
      result_ = node;
      return TNext::Leave;
    }
    if (t.Flags & htfFormatting) list.push_back(node);
    // The fragment being parsed ends at its root: an end tag never closes
    // an element outside it.
    if (node == p_.RootNode || node->Parent == node) break;
  }
  list.resize(mark);
  return TNext::Continue;
}

TChildReader::TNext TChildReader::Reopen() {
  std::vector<THtNode*>& list = p_.FormattingList;
  while (!list.empty()) {
    THtNode* entry = list.back();
    list.pop_back();
    THtNode* c = NewReadingChild(n_, entry->Tag);
    if (!c) continue;
    if (entry->Attributes) c->Attributes = entry->Attributes->Clone();
    p_.Pushback = true;
    return ChildResult(ReadChild(c, p_));
  }
  // No class for any entry: the event is handled here after all.
  p_.Pushback = true;
  return TNext::Continue;
}

// Texts come from the tokenizer's characters (NextInPlace), or from the
// parser's Text for events it assembled; a node copies them once, also
// through SetContent, and Text is left empty as a node that took it over
// would leave it (a long text's buffer goes with it, so that it does not sit
// beside the node's copy for the rest of the parse). A text nothing takes
// stays in Text.

void TChildReader::AddRaw(WStringView tag, THtmlTokenKind kind, bool withTag) {
  THtNode* c = n_->AddChild(n_->GetNodeClass(tag, p_.ContextNode));
  if (!c) {
    p_.Text.assign(p_.EventText());
    return;
  }
  c->NodeType = kind;
  c->Content = p_.EventText();
  p_.ClearText();
  // CDATA sections have no tag and take no attributes.
  if (withTag) {
    c->SetTag(tag);
    GiveAttributes(c, p_);
  }
}

[[gnu::hot]] void TChildReader::AddText() {
  const THtNodeClass* cls = n_->GetNodeClass(WStringView(), p_.ContextNode);
  THtNode* c = n_->AddChild(cls);
  // The plain node class stores the text as SetContent would. (A class
  // descriptor makes nodes of its own class.)
  if (c && cls == &THtmlNode::ClassInfo()) {
    const WStringView text = p_.EventText();
    if (const WChar* shared = SharedIndentText(text))
      c->Content.AssignBorrowed(shared, text.size());
    else
      c->Content = text;
    p_.ClearText();
    return;
  }
  if (!c) {
    p_.Text.assign(p_.EventText());
    return;
  }
  c->SetContent(p_.EventText());
  p_.ClearText();
}

THtNode* TChildReader::LastCell() {
  if (!lastCellKnown_) {
    lastCellKnown_ = true;
    for (int32_t i = n_->GetCount() - 1; i >= 0; --i) {
      THtNode* child = n_->Nodes->GetNode(i);
      if (child && InSet(TagInfo(*child).Id, TagSet({tiTd, tiTh}))) {
        lastCell_ = child;
        break;
      }
    }
  }
  return lastCell_;
}

[[gnu::hot]] TChildReader::TNext TChildReader::StartTag() {
  const WString& tag = p_.TagName;
  // Resolved once: the shared name classifies the tag and tags the node.
  const WString* shared = p_.TagShared;
  const TTagInfo t = THtTagName::SharedInfo(shared);
  const TTagId nid = info_.Id;
  const bool inTableSection = InSet(nid, TagSet({tiTable, tiThead, tiTbody}));
  THtNode* r = nullptr;

  if (t.Flags & htfVoid) {
    p_.SelfClosed = true;
  } else {
    if (inTableSection && (t.Id == tiTd || t.Id == tiTh)) {
      // A cell directly in a table: an implied row takes it.
      THtNode* row = NewReadingChild(n_, u"tr");
      if (!row) return TNext::Continue;
      p_.Pushback = true;
      return ChildResult(ReadChild(row, p_));
    }
    if (inTableSection && t.Id == tiP) {
      if (p_.Depth >= kHtmlMaxNestingDepth) {
        // The implied cell would be read beyond the nesting limit, where it
        // refuses every start tag; handing the paragraph back to this table
        // would create rows forever, so the table closes instead.
        p_.Pushback = true;
        impliedEnd_ = true;
        result_ = n_;
        return TNext::Leave;
      }
      // A paragraph directly in a table: an implied row and cell take it.
      THtNode* row = ReadingClass(u"td") ? NewChild(n_, u"tr") : nullptr;
      THtNode* cell = row ? NewReadingChild(row, u"td") : nullptr;
      if (!cell) return TNext::Continue;
      p_.Pushback = true;
      THtNode* res = ReadChild(cell, p_);
      // The cell sits in a row of this table, not directly in it: a result
      // naming the cell closes it here, like one naming the row.
      return ChildResult(res == cell ? nullptr : res);
    }
    if (t.Id == tiTd) {
      r = FindOpenBelow(n_, TagSet({tiTr}), p_.RootNode);
    } else if (t.Id == tiTr && nid == tiTr) {
      r = FindOpenInScope(n_, TagSet({tiTr}), false, p_.RootNode);
    } else if (nid == tiTr && InSet(t.Id, TagSet({tiP, tiSpan, tiUl, tiDiv}))) {
      // Block content in a row goes into its last cell.
      if (THtNode* cell = LastCell(); cell && AsHtmlNode(cell)) {
        p_.Pushback = true;
        return ChildResult(ReadChild(cell, p_));
      }
    } else {
      r = n_->GetInsertionParent(tag, t, p_.RootNode);
    }
    if (!r && p_.Depth > kHtmlMaxNestingDepth && n_->Parent && n_ != p_.RootNode) r = n_->Parent;
    if (r) {
      p_.Pushback = true;
      impliedEnd_ = true;
      result_ = r;
      return TNext::Leave;
    }
  }

  // Placement.
  const THtNodeClass* cls = n_->GetNodeClass(tag, p_.ContextNode);
  if (!cls) return TNext::Continue;
  THtNode* c;
  THtNode* grand = n_->Parent ? n_->Parent->Parent : nullptr;
  // A fragment's elements never land outside the node being filled.
  if (p_.SelfClosed && nid == tiTbody && t.Id != tiTr && grand && n_ != p_.RootNode && n_->Parent != p_.RootNode) {
    // Fostered: a void element directly in a table body goes before the
    // table, which is still open and so the last child of its parent.
    c = grand->AddChild(cls);
    THtNodeList* siblings = grand->Nodes.get();
    const int32_t count = siblings->GetCount();
    if (count >= 2) siblings->Move(count - 1, count - 2);
  } else {
    c = n_->AddChild(cls);
    if (nid == tiTr && (t.Id == tiTd || t.Id == tiTh)) {
      lastCellKnown_ = true;
      lastCell_ = c;
    }
  }
  c->SetTag(tag, p_.TagHash, shared, p_.RecentOwnTag(p_.TagHash));
  return ChildResult(ReadChild(c, p_));
}

// Adds to N a wrapper child of the class for "div" that is an HTML node (the
// plain class when the registry's is not). The wrapper stands for N while
// HTML is read into it, so it carries N's tag when N has one: list items,
// rows and cells of the text then close against N as they would inside it
// (a tagless wrapper, or a "div", would let "<td>a<td>b" nest its cells).
THtmlNode* CreateWrapper(THtmlNode* n) {
  const THtNodeClass* cls = n->GetNodeClass(u"div", nullptr);
  if (cls && !cls->InheritsFrom(&THtmlNode::ClassInfo())) cls = nullptr;
  if (!cls) cls = &THtmlNode::ClassInfo();
  auto* wrapper = static_cast<THtmlNode*>(n->CreateChild(cls));
  if (!n->Tag.empty()) wrapper->SetTag(n->Tag);
  return wrapper;
}

// Removes the wrapper, also when parsing failed half-way.
class TWrapperGuard {
 public:
  TWrapperGuard(THtmlNode* owner, THtmlNode* wrapper) : owner_(owner), wrapper_(wrapper) {}
  ~TWrapperGuard() {
    if (wrapper_ && owner_->Nodes && owner_->Nodes->IndexOf(wrapper_) >= 0) owner_->Nodes->Delete(owner_->Nodes->IndexOf(wrapper_));
  }
  // Moves the wrapper's children in its place and removes it.
  void Unwrap() {
    wrapper_->MoveChildrenToParent(true);
    THtmlNode* w = std::exchange(wrapper_, nullptr);
    owner_->RemoveChild(w);
  }
  TWrapperGuard(const TWrapperGuard&) = delete;
  TWrapperGuard& operator=(const TWrapperGuard&) = delete;

 private:
  THtmlNode* owner_;
  THtmlNode* wrapper_;
};

}  // namespace

void ReadAllChildren(THtmlNode& Node, THtmlParser& Parser) {
  Node.ReadChildren(Parser);
  while (!Parser.Pushback && Parser.Next()) {
    Parser.Pushback = true;
    Parser.Depth = 0;
    Node.ReadChildren(Parser);
  }
}

[[gnu::hot]] THtNode* THtmlNode::ReadChildren(THtmlParser& Parser) {
  ++Parser.Depth;
  if (!Parser.Pushback) {
    if (!Parser.TagName.empty() && Tag.empty())
      SetTag(Parser.TagName, Parser.TagHash, Parser.TagShared, Parser.RecentOwnTag(Parser.TagHash));
    NodeType = Parser.EventKind;
    TakeAttributes(Parser);
    if (Parser.SelfClosed) return nullptr;
  }
  TChildReader reader(this, Parser);
  THtNode* result = reader.Run();
  if (!reader.ImpliedEnd()) ChildrenLoaded();
  return result;
}

THtNode* THtmlNode::GetInsertionParent(WStringView Tag, THtNode* Stop) {
  return GetInsertionParent(Tag, TagInfo(Tag), Stop);
}

[[gnu::hot]] THtNode* THtmlNode::GetInsertionParent(WStringView Tag, const TTagInfo& t, THtNode* Stop) {
  const TTagId nid = TagInfo(*this).Id;
  if (nid == tiTr && !(t.Flags & htfRowContent)) return FindOpenInScope(this, TagSet({tiTable}), false, Stop);
  if (!Tag.empty() && Tag[0] == u't') {
    switch (t.Id) {
      case tiThead:
      case tiTbody:
        return FindOpenBelow(this, TagSet({tiTable}), Stop);
      case tiTr: {
        THtNode* r = FindOpenBelow(this, TagSet({tiThead, tiTbody, tiTfoot, tiTable}), Stop);
        if (!r && !InSet(nid, TagSet({tiThead, tiTbody, tiTfoot, tiTable})))
          r = FindOpenInScope(this, TagSet({tiTr}), false, Stop);
        return r;
      }
      case tiTd:
      case tiTh:
        return FindOpenBelow(this, TagSet({tiTr}), Stop);
      case tiTable:
        // Stop (the root of the text being read) is never closed.
        return nid == tiTable && this != Stop ? this : nullptr;
      default:
        return nullptr;
    }
  }
  switch (t.Id) {
    case tiLi:
      return FindOpenBelow(this, TagSet({tiUl, tiOl}), Stop);
    case tiDt:
      return FindOpenBelow(this, TagSet({tiDl}), Stop);
    case tiDd: {
      // Inside a list the dd closes the list's open item; a dd only
      // closes an open dd up the tree when no list stands between.
      THtNode* r = FindOpenBelow(this, TagSet({tiDl}), Stop);
      if (r || nid == tiDl) return r;
      return FindOpenInScope(this, TagSet({tiDd}), true, Stop);
    }
    case tiBody:
      return FindOpenInScope(this, TagSet({tiHead}), true, Stop);
    case tiA:
      return TScopeMemo::OpenInScope(this, tiA, Stop);
    default:
      break;
  }
  if (nid == tiHead && !(t.Flags & htfHeadContent)) return FindOpenInScope(this, TagSet({tiHead}), true, Stop);
  if (t.Flags & htfClosesP) return TScopeMemo::OpenInScope(this, tiP, Stop);
  return nullptr;
}

void THtmlNode::SetInnerHTML(const WString& HTML) {
  if (Nodes) Nodes->Clear();
  THtmlNode* wrapper = CreateWrapper(this);
  TWrapperGuard guard(this, wrapper);
  // The wrapper reads the text as its content, as if it were preceded by a
  // "<div>" start tag; there is no closing "</div>": the wrapper ends with
  // the text, and an unterminated script, style, comment or CDATA section
  // at the end cannot take it in as its content. A parser over the text
  // itself skips blanks and a byte-order mark at its start: a text that
  // starts with one is read behind a real "<div>", in a copy; any other is
  // read in place, where the caller keeps it (a paste of megabytes holds
  // no second copy of its markup while it is parsed).
  const bool inPlace = HTML.empty() || (HTML[0] > 0x20 && HTML[0] != 0xFEFF && HTML[0] != 0xEF);
  std::optional<THtmlParser> parser;
  if (inPlace) {
    parser.emplace(THtBorrowedText{HTML}, false);
  } else {
    WString text;
    text.reserve(HTML.size() + 5);
    text.append(u"<div>").append(HTML);
    parser.emplace(std::move(text), false);
  }
  SetParserRoot(*parser, wrapper, GetRoot());
  THtmlNode* context = AsHtmlNode(parser->ContextNode);
  parser->SetStrict(context ? !context->GetQuirksMode() : false);
  if (inPlace) {
    // The event the "<div>" would have been.
    parser->EventKind = THtmlTokenKind::tkName;
    parser->TagShared = THtTagName::Resolve(u"div", parser->CaseSensitive, parser->TagName, parser->TagHash);
  }
  if (inPlace || parser->Next()) ReadAllChildren(*wrapper, *parser);
  guard.Unwrap();
}

void THtmlNode::SetOuterHTML(const WString& HTML) {
  Nodes = std::make_unique<THtNodeList>(true);
  Attributes.reset();
  THtmlParser parser(THtBorrowedText{HTML}, false);
  SetParserRoot(parser, this, GetRoot());
  if (!parser.Next()) return;
  // Leading declarations (a DOCTYPE) and blank text are passed, and so are
  // stray end tags, which would name the node: the node becomes the first
  // element, also after a line break.
  while (parser.EventKind == THtmlTokenKind::tkDeclaration ||
         (parser.EventKind == THtmlTokenKind::tkName && parser.EndTag) ||
         (parser.EventKind == THtmlTokenKind::tkText && BlankString(parser.Text))) {
    if (!parser.Next()) return;
  }
  SetTag(WStringView());
  Content.clear();
  const THtmlTokenKind kind = parser.EventKind;
  // A void element takes none of the text after it as its content.
  if (kind == THtmlTokenKind::tkName && (TagInfo(parser.TagName, parser.TagHash).Flags & htfVoid)) parser.SelfClosed = true;
  ReadChildren(parser);
  // A first event that is not an element start makes the node what the
  // builder makes of it as a child, with the event's text.
  switch (kind) {
    case THtmlTokenKind::tkText:
      NodeType = THtmlTokenKind::tkNone;
      SetContent(parser.Text);
      break;
    case THtmlTokenKind::tkComment:
      SetTag(u"!");
      Content = parser.Text;
      break;
    case THtmlTokenKind::tkProcessing:
      SetTag(u"?");
      Content = parser.Text;
      break;
    case THtmlTokenKind::tkScript:
    case THtmlTokenKind::tkStyle:
    case THtmlTokenKind::tkCData:
      Content = parser.Text;
      break;
    default:
      break;
  }
}

void THtmlNode::ParseHTML(const WString& HTML) {
  if (Nodes) Nodes->Clear();
  THtmlParser parser(THtBorrowedText{HTML}, false);
  SetParserRoot(parser, this, GetRoot());
  ReadAllChildren(*this, parser);
  if (!Parent && !FindChild(u"body") && !FindChild(u"html")) SetTag(u"body");
}

THtNode* THtmlNode::AppendHTML(const WString& HTML) {
  THtmlNode* wrapper = CreateWrapper(this);
  TWrapperGuard guard(this, wrapper);
  wrapper->ParseHTML(HTML);
  THtNode* first = wrapper->GetChildNodes(0);
  guard.Unwrap();
  return first;
}

void SetAttributesText(THtNode& Node, WStringView Text) {
  WString source;
  // The blank before "/>" keeps an unquoted last value from taking the "/".
  source.reserve(Text.size() + 6);
  source.append(u"<x ").append(Text).append(u" />");
  THtmlParser parser(std::move(source), false);
  if (!parser.Next() || !parser.Attributes) return;
  GiveAttributes(&Node, parser);
}

void THtmlNode::SetAttributesText(WStringView Text) { ht::SetAttributesText(*this, Text); }

}  // namespace ht
