// The template tokenizer and the parser that builds the node tree.
#include "reports/httemplates.h"

#include "base/htutils_text.h"

namespace ht {

namespace {

// These words must stay in lower case, since MatchLower folds the text but not the word.
constexpr WStringView kTemplateStart = u"<template-";
constexpr WStringView kScriptStart = u"<script";
// Query elements of data packets and charts: their text and attributes reach
// a data adapter, so a template never writes data into them.
constexpr WStringView kSqlStart = u"<sql";

WChar LowerAscii(WChar c) { return c >= 'A' && c <= 'Z' ? WChar(c + 32) : c; }

// The text at At begins with Word, the text's ASCII letters lower-cased.
bool MatchLower(WStringView text, size_t at, WStringView word) {
  if (at + word.size() > text.size()) return false;
  for (size_t k = 0; k < word.size(); ++k)
    if (LowerAscii(text[at + k]) != word[k]) return false;
  return true;
}

bool MatchExact(WStringView text, size_t at, WStringView word) {
  return at + word.size() <= text.size() && text.compare(at, word.size(), word) == 0;
}

// "<sql" as a whole tag name, in any case.
bool StartsSqlTag(WStringView text, size_t at) {
  if (!MatchLower(text, at, kSqlStart)) return false;
  const size_t next = at + kSqlStart.size();
  // A text that ends right after "<sql" does not count as a tag; "<sqlx" is refused below because
  // the name goes on.
  if (next >= text.size()) return false;
  const WChar c = text[next];
  return c == '>' || c == '/' || c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

}  // namespace

// ---------------------------------------------------------------------------
// THtTemplateTokenizer
// ---------------------------------------------------------------------------

bool THtTemplateTokenizer::StartsRawBlock(size_t at) const {
  // With ScriptTags set, a script element is no raw block, so the tags inside it are expanded like
  // those in other text.
  return MatchLower(text_, at, kTemplateStart) || (!ScriptTags && MatchLower(text_, at, kScriptStart)) ||
         StartsSqlTag(text_, at);
}

// Reads one token into Kind and Token. Each of the three readers moves pos_ forward by at least
// one character, which is what makes the callers' loops end.
bool THtTemplateTokenizer::Next() {
  Token.clear();
  if (pos_ >= text_.size()) {
    Eof = true;
    return false;
  }
  if (text_[pos_] == '<' && StartsRawBlock(pos_)) {
    ReadRawBlock();
  } else if (text_[pos_] == '{' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '{') {
    ReadTag();
  } else {
    ReadText();
  }
  return true;
}

// Takes the element verbatim, start and end tags included, so "{{" inside it is left for a later
// pass. The first matching end tag closes it; nested elements of the same name are not counted.
void THtTemplateTokenizer::ReadRawBlock() {
  const size_t start = pos_;
  if (StartsSqlTag(text_, start)) {
    ReadSqlBlock();
    return;
  }
  // The name runs up to a space or ">": "<template-row id=1>" gives "template-row" and so the end
  // tag "</template-row>".
  size_t nameEnd = start + 1;
  while (nameEnd < text_.size() && text_[nameEnd] != ' ' && text_[nameEnd] != '>') ++nameEnd;
  WString endTag = u"</";
  endTag.append(text_.substr(start + 1, nameEnd - start - 1));
  endTag += u'>';
  // The end tag is compared with the text lower-cased, so a name written
  // with capitals never finds it and the block takes the rest of the text.
  size_t p = start + 1;
  // Preset for the case that no end tag is found: the block then takes the rest of the text.
  pos_ = text_.size();
  while (p < text_.size()) {
    if (text_[p] == '<' && MatchLower(text_, p, endTag)) {
      pos_ = p + endTag.size();
      break;
    }
    ++p;
  }
  Kind = THtTemplateTokenKind::ttRawBlock;
  Token.assign(text_.substr(start, pos_ - start));
}

// A query element up to its end tag (any case), or only its start tag when
// that closes itself; an element never closed takes the rest of the text.
void THtTemplateTokenizer::ReadSqlBlock() {
  const size_t start = pos_;
  size_t p = start + kSqlStart.size();
  WChar quote = 0;
  // Quotes are tracked so that a ">" inside an attribute value, as in a condition "a > 5", does
  // not end the start tag.
  while (p < text_.size() && (quote || text_[p] != '>')) {
    if (quote && text_[p] == quote)
      quote = 0;
    else if (!quote && (text_[p] == '"' || text_[p] == '\''))
      quote = text_[p];
    ++p;
  }
  pos_ = text_.size();
  // p stands on the closing ">". For "<sql/>" that is index 5 with "/" before it, so the token
  // ends at 6 and no end tag is searched for.
  if (p < text_.size() && text_[p - 1] == '/') {
    pos_ = p + 1;
  } else {
    for (; p < text_.size(); ++p)
      if (text_[p] == '<' && MatchLower(text_, p, u"</sql>")) {
        // 6 is the length of "</sql>".
        pos_ = p + 6;
        break;
      }
  }
  Kind = THtTemplateTokenKind::ttRawBlock;
  Token.assign(text_.substr(start, pos_ - start));
}

// Leaves the text between the braces in Token: "{{{a}}}" gives a triple tag "a". The first closing
// braces end the tag, and a tag never closed takes the rest of the text.
void THtTemplateTokenizer::ReadTag() {
  pos_ += 2;
  bool triple = false;
  if (pos_ < text_.size() && text_[pos_] == '{') {
    triple = true;
    ++pos_;
  }
  const WStringView close = triple ? WStringView(u"}}}") : WStringView(u"}}");
  size_t end = text_.find(close, pos_);
  if (end == WStringView::npos) {
    Token.assign(text_.substr(pos_));
    pos_ = text_.size();
  } else {
    Token.assign(text_.substr(pos_, end - pos_));
    pos_ = end + close.size();
  }
  Kind = triple ? THtTemplateTokenKind::ttTripleTag : THtTemplateTokenKind::ttDoubleTag;
}

void THtTemplateTokenizer::ReadText() {
  const size_t start = pos_;
  size_t p = pos_ + 1;  // the first character is text whatever it is
  while (p < text_.size()) {
    const WChar c = text_[p];
    // A single brace is plain text; only a pair starts a tag.
    if (c == '{' && p + 1 < text_.size() && text_[p + 1] == '{') break;
    if (c == '<' && (MatchExact(text_, p, kTemplateStart) || (!ScriptTags && MatchExact(text_, p, kScriptStart)) ||
                     StartsSqlTag(text_, p)))
      break;
    ++p;
  }
  pos_ = p;
  Kind = THtTemplateTokenKind::ttText;
  Token.assign(text_.substr(start, p - start));
}

// ---------------------------------------------------------------------------
// Parsing
// ---------------------------------------------------------------------------

THtTemplate::THtTemplate(WStringView Text, bool ScriptTags) : text_(Text) {
  // Without any "{{" there is nothing to expand, so no nodes are built and Render returns the text
  // unchanged.
  plain_ = Text.find(u"{{") == WStringView::npos;
  if (plain_) return;
  THtTemplateTokenizer tokens(text_);
  tokens.ScriptTags = ScriptTags;
  while (tokens.Next()) {
    // The node is added first and filled in place. The reference stays valid because ParseNode
    // appends only to that node's own Children, not to nodes_.
    nodes_.emplace_back();
    ParseNode(tokens, nodes_.back(), 0);
  }
}

THtTemplate::~THtTemplate() = default;

// Turns the tokenizer's current token into a node. For a section it goes on pulling tokens,
// calling itself for each child, and returns with the tokenizer just past the end tag, so the
// caller's next token is the section's sibling.
void THtTemplate::ParseNode(THtTemplateTokenizer& tokens, THtTemplateNode& node, int depth) {
  using enum THtTemplateNodeKind;
  node.Text = tokens.Token;
  switch (tokens.Kind) {
    case THtTemplateTokenKind::ttTripleTag:
      node.Kind = tnValue;
      break;
    case THtTemplateTokenKind::ttText:
    case THtTemplateTokenKind::ttRawBlock:
      node.Kind = tnLiteral;
      return;
    case THtTemplateTokenKind::ttDoubleTag:
      if (node.Text.empty()) {  // "{{}}" writes nothing
        node.Kind = tnComment;
        return;
      }
      // Set ahead of the switch as the rule for double tags; the "&" case below is the one that
      // takes it back.
      node.Escape = true;
      switch (node.Text[0]) {
        case '!':
          node.Kind = tnComment;
          return;
        case '#':
        case '^':
          node.Kind = tnSection;
          node.Inverted = node.Text[0] == '^';
          // Blanks around the name are dropped, so "{{# rows }}" is named "rows" and is closed by
          // "{{/rows}}".
          node.Text = WString(TrimControls(WStringView(node.Text).substr(1)));
          // Only "#" sections can call a function; an inverted section tests data even when its
          // name is that of a function.
          if (!node.Inverted) node.Function = FindTemplateFunction(node.Text);
          break;
        case '&':
          node.Kind = tnValue;
          // "{{&name}}" writes the field "name" unescaped. A tag that begins with an escaped
          // "&lt;" is not that form: its ampersand belongs to the text, so it stays whole and
          // escaped.
          if (!StrStartsWith(node.Text, u"&lt;")) {
            node.Escape = false;
            node.Text = WString(TrimControls(WStringView(node.Text).substr(1)));
          }
          break;
        default:
          node.Kind = tnValue;
          break;
      }
      break;
  }
  if (node.Kind == tnSection) {
    // Top-level sections have depth 0, so exactly kMaxTemplateNesting levels are accepted. The
    // limit bounds the recursion here and also in RenderNode, which descends the same tree.
    if (depth >= kMaxTemplateNesting)
      HtRaise<EHtTemplate>("Template sections nested deeper than {} levels", kMaxTemplateNesting);
    // The end tag is compared exactly, including case and blanks. If it does not appear, the loop
    // ends with the text and the section holds all that followed.
    WString endTag = u"/" + node.Text;
    while (tokens.Next()) {
      if (tokens.Kind == THtTemplateTokenKind::ttDoubleTag && tokens.Token == endTag) break;
      node.Children.emplace_back();
      ParseNode(tokens, node.Children.back(), depth + 1);
    }
  } else if (node.Kind == tnValue && !node.Text.empty() && node.Text[0] == '@') {
    // The "@" is tested after the "&" was removed, so "{{&@field}}" is both unescaped and
    // indirect.
    node.Indirect = true;
    node.Text.erase(0, 1);
  }
}

}  // namespace ht
