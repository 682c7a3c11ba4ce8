// CSS values: the tokenizer over any text, then the token readers on every
// token (colours, lengths with a style in a small tree, calc() over the
// whole value) and lengths from plain text. Odd first bytes read the input
// as raw UTF-16 units, so lone surrogates and U+0000 get in too.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "base/htutils_colors.h"
#include "css/htmlcss_cursor.h"
#include "css/htmlcss_measure.h"
#include "css/htmlcss_node.h"
#include "css/htmlcss_style.h"
#include "css/htmlcss_tokenizer.h"
#include "css/htmlcss_values.h"
#include "tests/fuzz/fuzz_text.h"

using namespace ht;

namespace {

class TFuzzNode : public TStyledHTMLNode {
 public:
  const TBaseElementStyleClass& GetStyleClass() override { return TBaseElementStyle::ClassInfo(); }
};

std::unique_ptr<TFuzzNode> MakeNode(const char16_t* tag, float fontSize, TFuzzNode* parent) {
  auto node = std::make_unique<TFuzzNode>();
  node->SetTag(tag);
  node->Parent = parent;
  node->BoxRect = {0, 0, 640, 480};
  node->CreateStyle();
  node->Style->FontSize = fontSize;
  return node;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  uint8_t mode = 0;
  const WString text = fuzz::ReadFuzzText(data, size, mode);

  // Tokens as the parser keeps them for a value: no white space or
  // comments, hash colours in Code.
  TCSSTokens tokens;
  TCSSTokenizer tokenizer(text);
  for (;;) {
    const bool more = tokenizer.NextToken();
    if (tokenizer.AtEnd) break;
    TCSSToken t = tokenizer.Token;
    if (t.TokenType == TCSSTokenType::ctHash) {
      const uint32_t color = StrToHTMLColor("#" + WideToUtf8(t.Text));
      if (color != HtColorInvalid) t.Code = color;
    }
    if (t.TokenType != TCSSTokenType::ctSpace && t.TokenType != TCSSTokenType::ctComment) tokens.push_back(t);
    if (!more) break;
  }

  auto html = MakeNode(u"html", 16, nullptr);
  auto body = MakeNode(u"body", 12, html.get());
  body->Style->Zoom = (mode & 2) ? 1.5f : 1.0f;
  const float base = 250;

  TCSSValue decl;
  decl.Tokens = tokens;
  (void)decl.GetCompoundKey();

  for (size_t i = 0; i < tokens.size(); ++i) {
    TCSSTokenSequence cursor(tokens);
    cursor.Advance(int32_t(i));
    uint32_t color = 0;
    (void)cursor.ReadColor(color);
    (void)cursor.GetIndex();

    cursor = TCSSTokenSequence(tokens);
    cursor.Advance(int32_t(i));
    TMeasure m;
    m.Init(body->Style.get());
    m.Base = &base;
    m.SetFromTokens(cursor);
    (void)m.ToPixels();
    (void)m.ToPixelsRounded();
    (void)m.GetAsText();
  }

  // The whole value as a calc() expression, read the way a declaration
  // reads it), from its tokens and from its compact form.
  TCSSTokens calc;
  TCSSTokenizer head(u"calc(");
  while (head.NextToken()) calc.push_back(head.Token);
  calc.insert(calc.end(), tokens.begin(), tokens.end());
  TMeasure m;
  m.Init(body->Style.get());
  m.Base = &base;
  m.SetFromTokens(TCSSTokenSequence(calc));
  (void)m.ToPixels();
  (void)m.ToPixelsRounded();
  const auto expr = std::make_shared<const TCSSCalcExpr>(calc);
  m.Calc = expr.get();
  (void)m.ToPixels();

  // Lengths from attribute text.
  TMeasure t;
  t.Init(html->Style.get());
  t.SetAsText(WideToUtf8(text));
  (void)t.ToPixels();
  (void)t.GetAsText();
  return 0;
}
