// Rendering a parsed template over XML data: sections, the context stack,
// values with their paths, "@" indirection and "(format)" suffixes.
#include <algorithm>

#include "base/htutils_ascii.h"
#include "base/htutils_strings.h"
#include "base/htutils_text.h"
#include "markup/htmlpars_entities.h"
#include "reports/httemplates.h"

namespace ht {

namespace {

// Folds a only, so b has to be given in lower case.
bool SameNoCase(WStringView a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    WChar c = a[i];
    if (c >= 'A' && c <= 'Z') c = WChar(c + 32);
    if (c != WChar(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

// Gives null for a null pointer as well as for a node of another class, so callers need just one
// test.
THtXMLNode* AsXML(THtNode* node) { return dynamic_cast<THtXMLNode*>(node); }

THtXMLNode* ChildNode(THtXMLNode* node, WStringView name) {
  if (!node || name.empty()) return nullptr;
  return node->FindNode(name);
}

// Numbers as the "(format)" suffix reads them: blanks, a sign, digits with
// "." or "," and an optional exponent; nothing else.
bool LooksLikeNumber(WStringView s) {
  s = TrimControls(s);
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  size_t digits = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  if (i < s.size() && (s[i] == '.' || s[i] == ',')) {
    ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  }
  // Digits may stand on either side of the separator: ".5" and "5." pass, "." alone does not.
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    size_t e = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++e;
    if (e == 0) return false;
  }
  // Anything left over refuses the text, so "12 kg" is no number.
  return i == s.size();
}

}  // namespace

// The name "." stands for the current node, so setting it moves the context at once as well as
// storing the variable Render starts from.
void THtTemplate::SetVariable(WStringView Name, THtXMLNode* Node) {
  if (Name == u".") Context.Node = Node;
  variables_[WString(Name)] = Node;
}

// A name set to null reads the same as a name never set.
THtXMLNode* THtTemplate::GetVariable(WStringView Name) const {
  auto it = variables_.find(WString(Name));
  return it == variables_.end() ? nullptr : it->second;
}

// ---------------------------------------------------------------------------
// Render
// ---------------------------------------------------------------------------

WString THtTemplate::Render() {
  if (plain_) return text_;
  // The counters and the start node are set anew here, so the limits apply to each Render call and
  // not to the life of the template.
  Context.Node = GetVariable(u".");
  // Gives sections a fixed name for the start node, however deep the context has moved.
  variables_[u"context"] = Context.Node;
  steps_ = 0;
  written_ = 0;
  outputLimit_ = OutputLimit();
  // First buffer size: twice the template, held between 4096 and 1048576. A template of 1000
  // characters asks for 2000 and gets 4096.
  const int64_t chunk = std::clamp<int64_t>(int64_t(text_.size()) * 2, 4096, 1 << 20);
  TFastString out{int32_t(chunk)};
  RenderNodes(nodes_, out);
  return out.AsText();
}

// The limit grows with the template's length but does not fall below kMinOutputLimit for short
// ones; MaxOutputLength is applied last and so wins over both.
int64_t THtTemplate::OutputLimit() const {
  const int64_t byTemplate = std::max(kMinOutputLimit, int64_t(text_.size()) * kOutputPerTemplateChar);
  return std::min(MaxOutputLength, byTemplate);
}

// Called before the text is added, so output beyond the limit is not appended. Text inside a
// function section counts twice, once in the section's own buffer and once as the function's
// result.
void THtTemplate::CountWritten(size_t Length) {
  written_ += int64_t(Length);
  if (written_ > outputLimit_)
    HtRaise<EHtTemplate>("Template output exceeds the limit of {} characters", outputLimit_);
}

void THtTemplate::RenderNodes(const std::vector<THtTemplateNode>& nodes, TFastString& out) {
  for (const THtTemplateNode& node : nodes) RenderNode(node, out);
}

void THtTemplate::WriteValue(TFastString& out, const WString& value, bool escape, bool isData) {
  WString v = escape ? HTMLEncodeAttr(value) : value;
  // Data never becomes a tag of a later pass: the first brace of every
  // "{{" is written as a character reference.
  if (isData && v.find(u"{{") != WString::npos) v = ReplaceStr(v, u"{{", u"&#123;{");
  // Counted after escaping, which can make the value longer than the data was.
  CountWritten(v.size());
  out.Add(v);
}

void THtTemplate::RenderNode(const THtTemplateNode& node, TFastString& out) {
  using enum THtTemplateNodeKind;
  // Counts nodes rendered, once per row for those in a loop, so nested loops that write nothing
  // are bounded too.
  if (++steps_ > MaxSteps) HtRaise<EHtTemplate>("Template rendering took more than {} steps", MaxSteps);
  switch (node.Kind) {
    case tnLiteral:
      CountWritten(node.Text.size());
      out.Add(node.Text);
      break;
    case tnComment:
      break;
    case tnValue: {
      WString v = GetValue(node.Text);
      // The second lookup reads a field named by data: it is a plain path,
      // never a "%" tag or a hook-only name.
      if (node.Indirect) v = (v.empty() || v[0] == '%') ? WString() : PathValue(v);
      // "{{%name}}" writes a tag for a later pass on purpose.
      WriteValue(out, v, node.Escape, node.Indirect || node.Text.empty() || node.Text[0] != '%');
      break;
    }
    case tnSection:
      if (node.Function) {
        // A function needs its whole input, so the body goes to a buffer of its own first. It is
        // rendered in the current context, with no push, and the result is added as it is, neither
        // escaped nor parsed.
        TFastString body(4096);
        RenderNodes(node.Children, body);
        WString result;
        node.Function(body.AsText(), result);
        CountWritten(result.size());
        out.Add(result);
      } else {
        RenderSection(node, out);
      }
      break;
  }
}

// stack_ holds the enclosing contexts, the nearest at the back. PathValue reads it for "..", so
// every push needs its pop or later paths climb to the wrong node.
void THtTemplate::PushContext() { stack_.push_back(Context); }

void THtTemplate::PopContext() {
  if (stack_.empty()) HtRaise<EHtTemplate>("Pop from empty stack");
  Context = stack_.back();
  stack_.pop_back();
}

// Tries the forms in a fixed order: "-first" and "-last", then a value of "false", then "?tag",
// and last the node list. With a list the body runs once per node; without one it runs at most
// once.
void THtTemplate::RenderSection(const THtTemplateNode& node, TFastString& out) {
  const WString& name = node.Text;
  // Renders the body in a pushed copy of the context, popping it however
  // the body ends.
  auto renderPushed = [&](const IHtNodeList& list) {
    PushContext();
    try {
      if (list && list->GetCount() > 0) {
        // Index and Count are what "-first", "-last" and "-index" read inside the body.
        Context.Count = list->GetCount();
        for (int32_t i = 0; i < Context.Count; ++i) {
          Context.Index = i;
          // A node that is not XML gives a null context, in which "." and paths through the
          // context are empty.
          Context.Node = AsXML(list->GetNode(i));
          RenderNodes(node.Children, out);
        }
      } else {
        RenderNodes(node.Children, out);
      }
    } catch (...) {
      PopContext();
      throw;
    }
    PopContext();
  };

  if (name == u"-first" || name == u"-last") {
    bool shown = name == u"-first" ? Context.Index == 0 : Context.Index == Context.Count - 1;
    if (node.Inverted) shown = !shown;
    // The pushed copy keeps Index and Count, so "-index" inside still names the same row.
    if (shown) renderPushed(nullptr);
    return;
  }
  const WString v = SectionValue(name);
  const bool isFalse = SameNoCase(v, "false");
  const bool isTrue = SameNoCase(v, "true");
  // Decided before the node list is fetched: a field whose text is "false" does exist as a node,
  // and its section would otherwise be shown.
  if (isFalse && !node.Inverted) return;
  // "{{#?row}}" shows its body when the current node's tag is "row". Nothing is looked up below
  // the node.
  if (!name.empty() && name[0] == '?') {
    if (Context.Node && WStringView(Context.Node->Tag) == WStringView(name).substr(1)) renderPushed(nullptr);
    return;
  }
  IHtNodeList list = GetNodeList(name);
  if (node.Inverted) {
    if (list || isTrue) return;
  } else if (!list && !isTrue) {
    return;
  }
  if (isTrue || isFalse) {
    // A flag renders its body once in the context as it is.
    if (list && list->GetCount() > 0) {
      renderPushed(list);
    } else {
      RenderNodes(node.Children, out);
    }
    return;
  }
  // Two cases arrive here: a list that was found, rendered row by row, and an inverted section
  // that found nothing, whose body runs once.
  renderPushed(list);
}

// Only "true" and "false" matter for a section, so the XML text of a
// variable or of a context node with children (which always begins with
// "<") is not built.
WString THtTemplate::SectionValue(WStringView name) {
  // A value hook may answer for any name, so the shortcuts apply only when there is none.
  if (!OnGetValue) {
    if (name == u".") return Context.Node && Context.Node->GetCount() == 0 ? Context.Node->GetNodeText() : WString();
    // Empty stands for "neither true nor false"; the node list then decides whether the section
    // shows.
    if (name.find(u'.') == WStringView::npos && GetVariable(name)) return {};
  }
  return GetValue(name);
}

// ---------------------------------------------------------------------------
// Node lists
// ---------------------------------------------------------------------------

THtXMLNode* THtTemplate::Resolve(WStringView path) {
  // Finds the node of a dotted path. The first part is tried as the context node's own tag, then
  // as its child, then as a variable; the other parts must be children. With the context on
  // "order", "order.items" gives its child "items".
  const size_t dot = path.find(u'.');
  const WStringView head = path.substr(0, dot);
  THtXMLNode* node = nullptr;
  if (Context.Node && WStringView(Context.Node->Tag) == head) {
    node = Context.Node;
  } else {
    node = ChildNode(Context.Node, head);
    if (!node) node = GetVariable(head);
  }
  WStringView rest = dot == WStringView::npos ? WStringView() : path.substr(dot + 1);
  // A part that is not found makes node null, which ends the walk and is the result.
  while (node && dot != WStringView::npos) {
    const size_t next = rest.find(u'.');
    node = ChildNode(node, rest.substr(0, next));
    if (next == WStringView::npos) break;
    rest = rest.substr(next + 1);
  }
  return node;
}

// Handles three forms: a path with "/" is a query run by SelectNodes, a name with "(" goes to the
// data hook if one is set, and the rest is a dotted path. Null means nothing was found, which is
// what inverted sections test for.
IHtNodeList THtTemplate::GetNodeList(WStringView path) {
  const size_t slash = path.find(u'/');
  if (slash != WStringView::npos) {
    const WStringView head = path.substr(0, slash);
    const WStringView rest = path.substr(slash + 1);
    THtXMLNode* base = nullptr;
    // An empty head, "." or the context's own tag start the query at the context node, so "/row"
    // and "./row" search from the same place.
    if (Context.Node && (head.empty() || head == u"." || WStringView(Context.Node->Tag) == head))
      base = Context.Node;
    else if (!head.empty() && head != u".")
      base = ChildNode(Context.Node, head);
    if (!base && !head.empty()) base = GetVariable(head);
    if (!base) return nullptr;
    return base->SelectNodes(rest, false, base);
  }
  THtXMLNode* node = nullptr;
  const size_t paren = path.find(u'(');
  if (paren != WStringView::npos && OnDataRequest) {
    // The hook gets the whole text, and its answer is read from a variable: for "orders(5)" it has
    // to set "orders".
    OnDataRequest(*this, WideToUtf8(path));
    node = GetVariable(path.substr(0, paren));
  } else {
    node = Resolve(path);
  }
  if (!node) return nullptr;
  // For a data packet the section runs over the rows, not over the packet's own children.
  if (WStringView(node->Tag) == u"DATAPACKET") {
    THtXMLNode* rows = node->FindNode(u"ROWDATA");
    if (rows) node = rows;
  }
  IHtNodeList list = THtNodeList::CreateResult();
  // A node without children stands for itself, so a section on a leaf renders once with that leaf
  // as context.
  if (node->GetCount() > 0) {
    for (int32_t i = 0; i < node->GetCount(); ++i) list->Add(node->GetChild(i));
  } else {
    list->Add(node);
  }
  return list;
}

// ---------------------------------------------------------------------------
// Values
// ---------------------------------------------------------------------------

WString THtTemplate::GetValue(WStringView name) {
  // The hook is asked first and can override every name, the built-in ones included. After it come
  // the reserved names, variables, and last the path.
  if (OnGetValue) {
    WString value;
    if (OnGetValue(*this, WideToUtf8(name), value)) return value;
  }
  // "%name" gives the text "{{name}}".
  if (!name.empty() && name[0] == '%') return u"{{" + WString(name.substr(1)) + u"}}";
  // Index counts from 0 and the written number from 1, so the first row shows 1.
  if (name == u"-index") return Utf8ToWide(std::to_string(Context.Index + 1));
  if (name == u".") {
    if (!Context.Node) return {};
    return Context.Node->GetCount() == 0 ? Context.Node->GetNodeText() : Context.Node->GetXML();
  }
  // A variable wins over a field of the same name in the context, and is written as its XML.
  if (name.find(u'.') == WStringView::npos) {
    if (THtXMLNode* var = GetVariable(name)) return var->GetXML();
  }
  return PathValue(name);
}

// Walks from the context node to the last part of the path and reads that part as a field.
// "..price(0.00)" climbs one level, reads "price" there and formats it with "0.00". A part that
// leads nowhere gives an empty text; climbing past the outermost context raises.
WString THtTemplate::PathValue(WStringView name) {
  WStringView format;
  bool hasFormat = false;
  // The suffix is cut off before the dots are examined, because a pattern such as "0.00" contains
  // dots of its own.
  if (!name.empty() && name.back() == ')') {
    const size_t open = name.find(u'(');
    if (open != WStringView::npos) {
      // The 2 drops both parentheses: in "a(0.0)" the size is 6 and open is 1, which leaves 3
      // characters, "0.0".
      format = name.substr(open + 1, name.size() - open - 2);
      name = name.substr(0, open);
      hasFormat = true;
    }
  }
  THtXMLNode* node = Context.Node;
  bool first = true;
  while (name.find(u'.') != WStringView::npos) {
    if (StrStartsWith(name, u"..")) {
      // Each pair of dots climbs one level, so "....name" reads from two contexts up. Level 1 is
      // the last entry pushed.
      size_t level = 0;
      while (StrStartsWith(name, u"..")) {
        name.remove_prefix(2);
        ++level;
      }
      if (level > stack_.size()) HtRaise<EListError>("List index out of bounds ({})", int64_t(stack_.size()) - int64_t(level));
      node = stack_[stack_.size() - level].Node;
    } else if (name[0] == '.') {
      // A single leading dot means the current node and is dropped.
      name.remove_prefix(1);
    } else {
      const size_t dot = name.find(u'.');
      const WStringView part = name.substr(0, dot);
      name.remove_prefix(dot + 1);
      if (node) {
        THtXMLNode* child = ChildNode(node, part);
        // Only the first part may name a variable; later parts that are not children end the path.
        if (!child && first) child = GetVariable(part);
        node = child;
        // Nothing follows the last dot, so there is no field to read.
        if (node && name.empty()) return {};
      } else {
        node = GetVariable(part);
      }
    }
    first = false;
    if (!node) return {};
  }
  if (!node) return {};
  // A last part "@key" takes the field's name from an attribute of the context node: when that has
  // key="price", "a.@key" reads "price" of a.
  WString field(name);
  if (!field.empty() && field[0] == '@')
    field = Context.Node ? WString(Context.Node->GetAttribute(WStringView(field).substr(1))) : WString();
  // A child element is preferred to an attribute of the same name.
  WString value;
  if (THtXMLNode* child = ChildNode(node, field))
    value = child->GetNodeText();
  else if (!field.empty())
    value = node->GetAttribute(field);
  return hasFormat ? ApplyFormat(value, format) : value;
}

// The first character of the pattern decides: "#", ",", "." or a digit means a number, as in
// "0.00"; anything else is a date pattern, as in "dd.mm.yyyy". A value that does not fit the kind
// is returned unchanged.
WString THtTemplate::ApplyFormat(const WString& value, WStringView format) {
  if (format.empty() || BlankString(value)) return value;
  const WChar c = format[0];
  const std::string pattern = WideToUtf8(format);
  try {
    if (c == '#' || c == ',' || c == '.' || (c >= '0' && c <= '9')) {
      // Checked before converting, so text such as "n/a" in a number column is written as it
      // stands.
      if (!LooksLikeNumber(value)) return value;
      return Utf8ToWide(FormatFloat(pattern, iStrToFloat(WideToUtf8(value)), FormatSettings));
    }
    const TDateTime date = StrToDateFmt(WideToUtf8(value), "");
    if (date == 0) return value;
    return Utf8ToWide(FormatDateTime(pattern, date, FormatSettings));
  } catch (const EHtException&) {
    return value;
  }
}

}  // namespace ht
