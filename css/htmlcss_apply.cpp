// Applying declarations to the dedicated fields of a computed style: the
// apply hooks the parser gives declarations and the style's ApplyValue.
#include <algorithm>
#include <cstdlib>

#include "css/htmlcss_node.h"
#include "css/htmlcss_style.h"
#include "css/htmlcss_text.h"
#include "css/htmlcss_values.h"

namespace ht {

namespace {

using enum TCSSTokenType;

// Null for a style without an element, for an element without a styled parent, and for a parent
// that has no style yet, so callers must test the result.
TBaseElementStyle* ParentOf(TBaseElementStyle& Style) {
  TStyledHTMLNode* parent = Style.Element ? Style.Element->StyledParent() : nullptr;
  return parent ? parent->Style.get() : nullptr;
}

// Guards the casts from a token's code to an enum: the code must index one of E's keyword names.
// Callers leave the field unchanged when it does not.
template <class E>
bool IsOrdinalOf(uint32_t Code) {
  return Code < CSSKeywordType<E>()->ValueNames.size();
}

// Bit is a mask, not a position: clearing 2 in a value of 6 leaves 4.
void SetBit(uint8_t& Bits, uint8_t Bit, bool On) { Bits = On ? uint8_t(Bits | Bit) : uint8_t(Bits & ~Bit); }

TElementBackground& BackgroundOf(TBaseElementStyle& Style) { return Style.GetBackground(); }

// The image, gradient and placement of a background or background-image
// value.
void ReadBackground(TBaseElementStyle& Style, TCSSValue& Declaration, TCSSTokenSequence& Cursor) {
  TElementBackground& bg = Style.GetBackground();
  bg.SetFromTokens(Cursor);
  // A declaration without a section leaves the BaseURL that is already there.
  if (Declaration.Section) bg.BaseURL = Declaration.Section->BaseURL.str();
}

// The cursor is const here and does not move, so a caller reading two values must advance it in
// between.
void ReadMeasureAt(TBaseElementStyle& Style, const TCSSTokenSequence& Cursor, TMeasure& M) {
  M.Init(&Style);
  M.SetFromTokens(Cursor);
}

}  // namespace

// Gives the member function the signature of a hook. Properties with a hook of their own, such as
// display, do not pass through ApplyValue or its checks.
void DefaultApplyHook(TBaseElementStyle& Style, TCSSValue& Declaration, TCSSTokenSequence& Cursor) {
  Style.ApplyValue(Declaration, Cursor);
}

void ApplyBackground(TBaseElementStyle& Style, TCSSValue& Declaration, TCSSTokenSequence& Cursor) {
  ReadBackground(Style, Declaration, Cursor);
}

void ApplyDisplay(TBaseElementStyle& Style, TCSSValue&, TCSSTokenSequence& Cursor) {
  if (!Cursor.Current) return;
  const uint32_t code = Cursor.Current->Code;
  // Inherit is handled before the ordinal test because it names no display value itself. The
  // parent's Display is copied as it stands now, so the parent must have been computed first;
  // without a parent the result is inline.
  if (code == CSSValueInherit) {
    TBaseElementStyle* parent = ParentOf(Style);
    Style.Display = parent ? parent->Display : TDisplayStyle::dsInline;
  } else if (IsOrdinalOf<TDisplayStyle>(code)) {
    Style.Display = TDisplayStyle(code);
  }
}

// Maps a weight to flag bits: 1 is bold, 16 and 32 are two lighter grades. For example 700 sets 1,
// 350 sets 16 and 200 sets 32, while 400 to 600 only clear the bold bit.
void ApplyFontWeight(TBaseElementStyle& Style, TCSSValue&, TCSSTokenSequence& Cursor) {
  if (!Cursor.Current) return;
  const TCSSToken& t = *Cursor.Current;
  uint8_t& bits = Style.FontBits;
  if (t.TokenType == ctNumber) {
    char* end = nullptr;
    const std::string text = WideToUtf8(t.Text);
    const long n = std::strtol(text.c_str(), &end, 10);
    // No digits could be read, so the declaration is ignored and the bits stay as they were.
    if (text.empty() || end == text.c_str()) return;
    if (n > 600) {
      bits |= 1;
    } else {
      bits &= ~1;
      if (n < 300)
        bits |= 32;
      else if (n < 400)
        bits |= 16;
    }
  } else if (t.TokenType == ctIdent &&
             (CSSTextIsIgnoreCase(t.Text, "bold") || CSSTextIsIgnoreCase(t.Text, "bolder"))) {
    bits |= 1;
  } else if (t.TokenType == ctIdent && CSSTextIsIgnoreCase(t.Text, "lighter")) {
    bits = uint8_t((bits & ~1) | 16);
  } else {
    // Any other token, such as normal, ends bold.
    bits &= ~1;
  }
}

void ApplyWhiteSpace(TBaseElementStyle& Style, TCSSValue&, TCSSTokenSequence& Cursor) {
  if (Cursor.Current && IsOrdinalOf<TWhiteSpace>(Cursor.Current->Code))
    Style.WhiteSpace = TWhiteSpace(Cursor.Current->Code);
}

void TBaseElementStyle::ApplyValue(TCSSValue& Decl, TCSSTokenSequence& Cursor) {
  if (Decl.Name.size() < 2 || !Cursor.Current || !Decl.Prop) return;
  // The variable is resolved before the switch, so the cases see the tokens it stands for. That
  // can leave the cursor with no token, hence the second test below.
  if (Cursor.Current->TokenType == ctFunction && CSSTextIsIgnoreCase(Cursor.Current->Text, "var"))
    ResolveVariable(Cursor);
  if (!Cursor.Current) return;
  // Bound only after the variable is resolved; taken earlier, it would refer to the var token
  // itself.
  const TCSSToken& first = *Cursor.Current;
  const uint32_t code = first.Code;
  TBaseElementStyle* parent = nullptr;
  switch (Decl.Prop->Id) {
    case cssprop::Position:
      if (IsOrdinalOf<TElementPosition>(code)) Position = TElementPosition(code);
      break;
    case cssprop::Transition: ParseTransitions(*this, Cursor); break;
    case cssprop::TextDecorationLine:
      if (code == CSSValueInherit) {
        if ((parent = ParentOf(*this))) SetBit(FontBits, 4, parent->FontBits & 4);
      } else if (code == 0) {
        // Code 0 removes both lines, whereas the two branches below each add one. Applying
        // underline and then line-through therefore leaves both bits set.
        FontBits &= ~(4 | 8);
      } else if (code == uint32_t(TCSSTextDecorationLine::tlUnderline)) {
        FontBits |= 4;
      } else if (code == uint32_t(TCSSTextDecorationLine::tlLineThrough)) {
        FontBits |= 8;
      }
      break;
    case cssprop::TextDecoration:
      if (code == CSSValueInherit) {
        if ((parent = ParentOf(*this))) FontBits = parent->FontBits;
      } else {
        // Codes 4 and 8 match the flag bits, so both lines can come in one code. With FontBits 5
        // and code 8, the underline goes, bold stays and the result is 9.
        FontBits = uint8_t((FontBits & ~(4 | 8)) | (code & 12));
      }
      break;
    case cssprop::FontStyle: SetBit(FontBits, 2, CSSTextIs(first.Text, "italic")); break;
    case cssprop::BackgroundColor:
      // A colour drops the gradient stops of an existing background, and the test avoids creating
      // a background just to clear it.
      if (Background) Background->Gradient.Stops.clear();
      break;
    case cssprop::BackgroundImage: ReadBackground(*this, Decl, Cursor); break;
    case cssprop::BackgroundPositionX: ReadMeasureAt(*this, Cursor, BackgroundOf(*this).PositionX); break;
    case cssprop::BackgroundPositionY: ReadMeasureAt(*this, Cursor, BackgroundOf(*this).PositionY); break;
    case cssprop::BackgroundPosition: {
      TElementBackground& bg = BackgroundOf(*this);
      // Decides which axis the first value belongs to: "top left" reads top into PositionY and
      // left into PositionX, while "10px 20px" fills X first. With a single value the other axis
      // is not touched.
      const bool verticalFirst = CSSTextIsIgnoreCase(first.Text, "top") || CSSTextIsIgnoreCase(first.Text, "bottom");
      ReadMeasureAt(*this, Cursor, verticalFirst ? bg.PositionY : bg.PositionX);
      if (Cursor.Advance(1)) ReadMeasureAt(*this, Cursor, verticalFirst ? bg.PositionX : bg.PositionY);
      break;
    }
    case cssprop::BackgroundAttachment:
      if (IsOrdinalOf<TBackgroundAttachment>(code)) BackgroundOf(*this).Attachment = TBackgroundAttachment(code);
      break;
    case cssprop::BackgroundSize: {
      TElementBackground& bg = BackgroundOf(*this);
      if (CSSTextIsIgnoreCase(first.Text, "cover")) {
        bg.SizeKind = TBackgroundSize::bsCover;
      } else if (CSSTextIsIgnoreCase(first.Text, "contain")) {
        bg.SizeKind = TBackgroundSize::bsContain;
      } else {
        // A lone value sets the width only; SizeHeight is written just when a second token
        // follows.
        bg.SizeKind = TBackgroundSize::bsSize;
        ReadMeasureAt(*this, Cursor, bg.SizeWidth);
        if (Cursor.Advance(1)) ReadMeasureAt(*this, Cursor, bg.SizeHeight);
      }
      break;
    }
    case cssprop::Visibility:
      if (IsOrdinalOf<TCSSVisibility>(code)) Visibility = TCSSVisibility(code);
      break;
    case cssprop::ZIndex:
      // Keywords such as auto leave ZIndex unchanged. Clamping in double to 100 million either way
      // keeps the conversion to int32_t defined.
      if (IsCSSLengthToken(first))
        ZIndex = int32_t(RoundEven(std::clamp(double(first.Number), -1e8, 1e8)));
      break;
    case cssprop::Direction:
      if (IsOrdinalOf<TCSSDirection>(code)) Direction = TCSSDirection(code);
      break;
    case cssprop::WordWrap:
      // (overflow-wrap, the property's other name, sets it too)
      if (code == uint32_t(TCSSWordWrap::wwBreakWord) || code == uint32_t(TCSSWordWrap::wwAnywhere)) {
        // This property writes WordBreak too, so whichever of word-wrap and word-break is applied
        // later decides that field.
        WordBreak = TCSSWordBreak::wbBreakWord;
        WordWrap = TCSSWordWrap(code);
      }
      break;
    case cssprop::WordBreak:
      if (IsOrdinalOf<TCSSWordBreak>(code)) {
        WordBreak = TCSSWordBreak(code);
        // The keyword break-word splits words as overflow-wrap: anywhere does.
        if (WordBreak == TCSSWordBreak::wbBreakWord) WordWrap = TCSSWordWrap::wwAnywhere;
      }
      break;
    case cssprop::Zoom:
      // A percentage becomes a factor, so 150% and 1.5 both store 1.5.
      if (IsCSSLengthToken(first))
        Zoom = first.TokenType == ctPercentage ? first.Number / 100 : first.Number;
      break;
    case cssprop::Hyphens:
      // Shares the WordBreak field, so auto replaces a value that word-break set earlier.
      if (code == uint32_t(TCSSHyphens::chAuto)) WordBreak = TCSSWordBreak::wbHyphens;
      break;
    case cssprop::Animation: ParseAnimation(*this, Cursor); break;
    // Creates the animation when there is none. An animation shorthand applied afterwards then
    // finds it and does not overwrite its fields.
    case cssprop::AnimationName: GetAnimation().Name = first.Text; break;
    case cssprop::AnimationDuration:
      if (IsCSSLengthToken(first)) GetAnimation().Duration = CSSTimeToMs(first);
      break;
    case cssprop::AnimationTimingFunction:
      if (IsOrdinalOf<TCSSTiming>(code)) GetAnimation().Timing = TCSSTiming(code);
      break;
    case cssprop::Clear:
      if (CSSTextIsIgnoreCase(first.Text, "left"))
        Clear = 1;
      else if (CSSTextIsIgnoreCase(first.Text, "right"))
        Clear = 2;
      else if (CSSTextIsIgnoreCase(first.Text, "both"))
        Clear = 3;
      break;
    case cssprop::CounterReset:
      if (Element) {
        // The optional start value is the declaration's second token: "section 3" starts at 3,
        // while "section" alone or followed by a word starts at 0.
        const TCSSToken* value = Decl.Tokens.size() > 1 ? &Decl.Tokens[1] : nullptr;
        const double n = (value && IsCSSLengthToken(*value)) ? double(value->Number) : 0.0;
        Element->SetCounter(WideToUtf8(first.Text), int32_t(RoundEven(std::clamp(n, -2e9, 2e9))));
      }
      break;
    case cssprop::CounterIncrement:
      if (Element) Element->IncrementCounter(first.Text.Str());
      break;
    // Changes only transitions already filed, giving each the same duration, so it has no effect
    // when applied before the transition shorthand.
    case cssprop::TransitionDuration:
      if (IsCSSLengthToken(first))
        for (auto& t : Transitions) t->Duration = CSSTimeToMs(first);
      break;
    default: break;
  }
}

}  // namespace ht
