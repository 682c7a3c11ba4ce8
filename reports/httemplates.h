// The template engine: a small logic-less language with double-brace
// placeholders ("{{name}}", "{{{raw}}}", "{{#section}}...{{/section}}") that
// reports, data-packet tables and charts fill with XML data.
//
// THtTemplateTokenizer cuts a template text into tags, text and raw blocks;
// THtTemplate builds the tree of template nodes from them and renders it over
// named variables (XML nodes) and a current context node that sections move
// through. Template functions ("upper", "padleft", ...) are sections whose
// rendered body is handed to a registered function.
//
// Template texts are trusted code. The data is not: values are HTML-escaped
// unless the template asks for a raw value, and a value is never read as a
// template again (a "{{" inside data is written with its first brace as a
// character reference, so no later expansion pass sees a tag). Query elements
// ("<sql ...>...</sql>") are copied as written: their text and attributes go
// to a data adapter, which takes values only as bound ":name" parameters.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/htutils_base.h"
#include "base/htutils_format.h"
#include "markup/htxml.h"

namespace ht {

class TFastString;
class THtTemplate;

// Sections nest at most this deep; a deeper one raises EHtTemplate.
constexpr int32_t kMaxTemplateNesting = 256;

// ---------------------------------------------------------------------------
// Tokenizer
// ---------------------------------------------------------------------------

#define HT_TEMPLATE_TOKEN(X) X(ttDoubleTag) X(ttTripleTag) X(ttText) X(ttRawBlock)
HT_DEFINE_ENUM(THtTemplateTokenKind, uint8_t, HT_TEMPLATE_TOKEN)
#undef HT_TEMPLATE_TOKEN

class THtTemplateTokenizer {
 public:
  explicit THtTemplateTokenizer(WStringView Text) : text_(Text) {}

  // Reads the next token; false at the end of the text (Eof becomes true).
  bool Next();

  THtTemplateTokenKind Kind = THtTemplateTokenKind::ttText;
  WString Token;
  bool Eof = false;
  // With script tags on, "<script" blocks are template text like any other;
  // off, they are copied as written.
  bool ScriptTags = false;

 private:
  bool StartsRawBlock(size_t At) const;
  void ReadRawBlock();
  void ReadSqlBlock();
  void ReadTag();
  void ReadText();

  WStringView text_;
  size_t pos_ = 0;
};

// ---------------------------------------------------------------------------
// Template nodes and functions
// ---------------------------------------------------------------------------

#define HT_TEMPLATE_NODE(X) X(tnSection) X(tnValue) X(tnLiteral) X(tnComment)
HT_DEFINE_ENUM(THtTemplateNodeKind, uint8_t, HT_TEMPLATE_NODE)
#undef HT_TEMPLATE_NODE

// A template function: Text is the rendered body, Result the text written in
// place of the section.
using THtTemplateFunction = void (*)(const WString& Text, WString& Result);

struct THtTemplateNode {
  THtTemplateNodeKind Kind = THtTemplateNodeKind::tnLiteral;
  bool Escape = false;
  bool Inverted = false;
  bool Indirect = false;
  // Section or value name, literal text or comment.
  WString Text;
  THtTemplateFunction Function = nullptr;
  // A section's body.
  std::vector<THtTemplateNode> Children;
};

// Registers Function under Name (compared ignoring case); a second
// registration of a name replaces the first.
void RegisterTemplateFunction(std::string_view Name, THtTemplateFunction Function);
// The function registered under Name (ignoring case), or null.
THtTemplateFunction FindTemplateFunction(WStringView Name);
// Registers the standard functions (upper, lower, trim, include,
// charstorects, padleft, date, formatmoney, formatdate, eq).
void RegisterStandardTemplateFunctions();
// Empties the function table.
void ClearTemplateFunctions();

// ---------------------------------------------------------------------------
// THtTemplate
// ---------------------------------------------------------------------------

struct THtContext {
  int32_t Index = 0;
  int32_t Count = 0;
  THtXMLNode* Node = nullptr;
};

class THtTemplate {
 public:
  // Parses Text (nothing is built for a text without "{{"). Raises
  // EHtTemplate for sections nested deeper than kMaxTemplateNesting.
  explicit THtTemplate(WStringView Text, bool ScriptTags = false);
  ~THtTemplate();
  THtTemplate(const THtTemplate&) = delete;
  THtTemplate& operator=(const THtTemplate&) = delete;

  // Sets or replaces a variable (names compare exactly); "." sets the
  // initial context node. The node is not owned.
  void SetVariable(WStringView Name, THtXMLNode* Node);
  THtXMLNode* GetVariable(WStringView Name) const;

  // Expands the template. Raises what template functions and the hooks
  // raise, and EHtTemplate when the output or the work grows beyond
  // OutputLimit() / MaxSteps.
  WString Render();

  // The nodes a section iterates (null when the path names nothing).
  IHtNodeList GetNodeList(WStringView Path);
  // The text of a value.
  WString GetValue(WStringView Name);

  // Called for a section path written as a name and "(...)": the owner is
  // expected to register a variable of that name in response.
  std::function<void(THtTemplate& Sender, const std::string& Request)> OnDataRequest;
  // Asked first for every value; true means Value is final.
  std::function<bool(THtTemplate& Sender, const std::string& Name, WString& Value)> OnGetValue;

  // Separators and names for the "(format)" suffix of values.
  TFormatSettings FormatSettings;
  // Limits against runaway templates: characters written, and nodes rendered.
  // The output may grow to kOutputPerTemplateChar characters for each
  // character of the template, or kMinOutputLimit when that is more, and
  // never beyond MaxOutputLength (included files add to the output, not to
  // the template, so a template repeating one include stays within memory).
  static constexpr int64_t kMinOutputLimit = int64_t(1) << 23;
  static constexpr int64_t kOutputPerTemplateChar = 4;
  int64_t MaxOutputLength = int64_t(1) << 28;
  int64_t MaxSteps = int64_t(1) << 27;
  // The number of characters Render may write for this template.
  int64_t OutputLimit() const;

  const std::vector<THtTemplateNode>& Nodes() const { return nodes_; }
  bool IsPlain() const { return plain_; }
  THtContext Context;

 private:
  void ParseNode(THtTemplateTokenizer& Tokens, THtTemplateNode& Node, int Depth);
  void RenderNodes(const std::vector<THtTemplateNode>& Nodes, TFastString& Out);
  void RenderNode(const THtTemplateNode& Node, TFastString& Out);
  void RenderSection(const THtTemplateNode& Node, TFastString& Out);
  void WriteValue(TFastString& Out, const WString& Value, bool Escape, bool IsData);
  void PushContext();
  void PopContext();
  WString PathValue(WStringView Name);
  WString SectionValue(WStringView Name);
  THtXMLNode* Resolve(WStringView Path);
  WString ApplyFormat(const WString& Value, WStringView Format);

  std::unordered_map<WString, THtXMLNode*> variables_;
  std::vector<THtContext> stack_;
  std::vector<THtTemplateNode> nodes_;
  WString text_;
  bool plain_ = false;
  int64_t steps_ = 0;
  int64_t written_ = 0;
  int64_t outputLimit_ = 0;
  void CountWritten(size_t Length);
};

}  // namespace ht
