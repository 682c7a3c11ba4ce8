// Shadow and transform readers of the computed style: box-shadow and
// text-shadow into a shadow record, transform and transform-origin into a
// list of transform functions with running transform transitions laid over
// them.
#include "css/htmlcss_decoration.h"
#include "css/htmlcss_decoration_util.h"
#include "css/htmlcss_node.h"
#include "css/htmlcss_style.h"
#include "css/htmlcss_text.h"

namespace ht {

namespace {

using enum TCSSTokenType;
using enum TMeasureUnit;
using enum TTransformType;

// Tests the token type alone and looks no name up, so an identifier such as "none" passes too;
// SetTextShadowFromTokens relies on this to spot a colour written before the offsets.
bool IsColourToken(const TCSSToken& T) {
  return T.TokenType == ctIdent || T.TokenType == ctHash || T.TokenType == ctFunction;
}

// Reads a length at the cursor into M, keeping its owner and base; a token
// that is no length (a colour name, say) leaves M unread.
void ReadLength(TMeasure& M, const TCSSTokenSequence& Cursor) {
  const TCSSToken& t = *Cursor.Current;
  const bool calc = t.TokenType == ctFunction && CSSTextIsIgnoreCase(t.Text, "calc");
  if (!IsCSSLengthToken(t) && !calc) return;
  // Owner and base are put back after the parse, so the Base that GetBoxShadow and GetTextShadow
  // set beforehand survives whatever SetFromTokens does to these fields. The cursor is const here:
  // moving on is the caller's job.
  TBaseElementStyle* owner = M.Style;
  const float* base = M.Base;
  M.SetFromTokens(Cursor);
  M.Style = owner;
  M.Base = base;
}

// The flag is set by hand because no token is parsed here. ReadTail needs it for its blur of 0:
// IsEmpty takes a shadow whose blur is auto for no shadow.
void SetNumber(TMeasure& M, float Value, TMeasureUnit Unit) {
  M.SetValue(Value);
  M.Flags.Include(TMeasureFlag::mfNotAuto);
  M.Unit = Unit;
}

}  // namespace

// ---- Shadows -----------------------------------------------------------------------

void TShadow::Clear(TBaseElementStyle* Style) {
  // Strength starts at 0 and only a completed ReadTail raises it, so a reader that returns early
  // leaves a record that IsEmpty reports as empty.
  OffsetX.Init(Style);
  OffsetY.Init(Style);
  Blur.Init(Style);
  Colour = 0;
  Strength = 0;
  Inset = false;
}

bool TShadow::IsEmpty() const { return OffsetX.IsAuto() || OffsetY.IsAuto() || Blur.IsAuto() || Strength == 0; }

void TShadow::SetFromTokens(TCSSTokenSequence& Cursor) {
  if (Cursor.AtEnd) return;
  if (Cursor.Current->TokenType == ctIdent) {
    if (CSSTextIsIgnoreCase(Cursor.Current->Text, "none")) return;
    if (CSSTextIsIgnoreCase(Cursor.Current->Text, "inset")) Inset = true;
    if (!Cursor.Advance(1)) return;
  }
  // For "inset 2px 3px 4px 1px red" the keyword has set Inset and the cursor is on 2px: the
  // offsets become 2 and 3, then ReadTail takes 4 as the blur, passes over 1px and reads the
  // colour.
  ReadLength(OffsetX, Cursor);
  if (Cursor.Advance(1)) ReadLength(OffsetY, Cursor);
  ReadTail(Cursor, true);
}

void TShadow::SetTextShadowFromTokens(TCSSTokenSequence& Cursor) {
  if (Cursor.AtEnd) return;
  // "none" also takes this path: it is an identifier with nothing after it, so the Advance below
  // fails and Strength stays 0, which means no shadow.
  if (IsColourToken(*Cursor.Current)) {
    Cursor.ReadColor(Colour);
    if (!Cursor.Advance(1)) return;
  }
  ReadLength(OffsetX, Cursor);
  if (Cursor.Advance(1)) ReadLength(OffsetY, Cursor);
  ReadTail(Cursor, false);
}

// After the two offsets: an optional blur length, an optional spread
// length (passed over), the colour and, for box shadows, "inset", up to the
// comma before the next shadow. A shadow without a blur has sharp edges
// (blur 0).
void TShadow::ReadTail(TCSSTokenSequence& Cursor, bool Box) {
  // Both offsets are required. With one missing or unreadable the shadow is dropped here, Strength
  // still being 0.
  if (OffsetX.IsAuto() || OffsetY.IsAuto()) return;
  bool blurRead = false, colourRead = false;
  while (Cursor.Advance(1)) {
    const TCSSToken& t = *Cursor.Current;
    if (t.TokenType == ctComma) break;  // the next shadow of a list
    if (IsCSSLengthToken(t)) {
      if (!blurRead) ReadLength(Blur, Cursor);  // a second length, the spread, is passed over
      blurRead = true;
    } else if (Box && t.TokenType == ctIdent && CSSTextIsIgnoreCase(t.Text, "inset")) {
      Inset = true;
    } else if (!colourRead) {
      Cursor.ReadColor(Colour);
      colourRead = true;
      // Reading a colour can use up the last tokens, so the end is tested before the loop advances
      // again.
      if (Cursor.AtEnd) break;
    }
  }
  if (Blur.IsAuto()) SetNumber(Blur, 0, muPX);
  Strength = 1;
}

void TBaseElementStyle::GetBoxShadow(TShadow& S) {
  S.Clear(this);
  if (!Present.test(cssprop::BoxShadow)) return;
  TCSSValue* decl = FindValue(cssprop::BoxShadow);
  if (!decl) return;
  // Set after Clear, which initialises the measures, and before parsing, since ReadLength carries
  // the base over. It points into the element, so S must not be used once the element is gone.
  S.OffsetX.Base = S.OffsetY.Base = Element ? &Element->ContentWidth : nullptr;
  TCSSTokenSequence cursor(decl->Tokens);
  S.SetFromTokens(cursor);
}

namespace {
struct TLookupEpochs {
  uint32_t Current = 0;  // 0: no scope
  uint32_t Last = 0;     // the last epoch handed out
};
// One pair of counters per thread, so scopes on different threads do not see each other's epochs.
TLookupEpochs& LookupEpochs() {
  thread_local TLookupEpochs epochs;
  return epochs;
}
}  // namespace

// Opening a scope takes a fresh number, which makes all memos of earlier scopes stale without
// touching them. When the counter wraps to 0 it steps on to 1, because 0 means no scope.
TStyleLookupScope::TStyleLookupScope() : saved_(LookupEpochs().Current) {
  TLookupEpochs& e = LookupEpochs();
  if (++e.Last == 0) ++e.Last;
  e.Current = e.Last;
}
// Scopes must end in the reverse order of their start. With an outer scope 5 and an inner one 6,
// Current returns to 5 while Last stays 6, so the next scope gets 7.
TStyleLookupScope::~TStyleLookupScope() { LookupEpochs().Current = saved_; }
uint32_t TStyleLookupScope::Epoch() { return LookupEpochs().Current; }

// Walks up twice: first to find the answer, then, within a scope, to store it in every style
// passed. If a span's lookup ends at its grandparent, the parent knows the answer too, and a
// sibling span stops there. Declarations and parent links must therefore stay unchanged while a
// scope is open.
TCSSValue* TBaseElementStyle::NearestTextShadow() {
  const uint32_t epoch = TStyleLookupScope::Epoch();
  const auto parentOf = [](TBaseElementStyle* S) -> TBaseElementStyle* {
    if (!S->Element) return nullptr;
    // Ancestors without a style of their own are stepped over, not taken as the end of the chain.
    for (TStyledHTMLNode* n = S->Element->StyledParent(); n; n = n->StyledParent())
      if (n->Style) return n->Style.get();
    return nullptr;
  };
  // Up to the first style that declares one or, within a scope, knows the
  // answer.
  TCSSValue* found = nullptr;
  TBaseElementStyle* stop = this;
  for (; stop; stop = parentOf(stop)) {
    if (epoch && stop->TextShadowMemoEpoch == epoch) {
      found = stop->TextShadowMemo;
      break;
    }
    if (stop->Present.test(cssprop::TextShadow)) {
      found = stop->FindValue(cssprop::TextShadow);
      break;
    }
  }
  if (epoch) {
    // When no style declares a shadow, stop is null and the whole chain stores a null answer, so a
    // miss is remembered as well.
    for (TBaseElementStyle* s = this; s && s != stop; s = parentOf(s)) {
      s->TextShadowMemo = found;
      s->TextShadowMemoEpoch = epoch;
    }
    if (stop) {
      stop->TextShadowMemo = found;
      stop->TextShadowMemoEpoch = epoch;
    }
  }
  return found;
}

void TBaseElementStyle::GetTextShadow(TShadow& S) {
  S.Clear(this);
  TCSSValue* decl = NearestTextShadow();
  if (!decl) return;
  // The declaration may come from an ancestor, but the base is this element's own content width.
  S.OffsetX.Base = S.OffsetY.Base = Element ? &Element->ContentWidth : nullptr;
  TCSSTokenSequence cursor(decl->Tokens);
  S.SetTextShadowFromTokens(cursor);
}

// The cheap tests come first; only then is the value parsed, which also catches "none" and
// incomplete shadows.
bool TBaseElementStyle::IsBoxShadowNone() {
  if (!Present.test(cssprop::BoxShadow) || GetOpacity() == 0) return true;
  TShadow s;
  GetBoxShadow(s);
  return s.IsEmpty();
}

bool TBaseElementStyle::IsTextShadowNone() { return !NearestTextShadow() || GetOpacity() == 0; }

// ---- Transforms ------------------------------------------------------------------

void TTransform::Clear() {
  // Style must be set before this call, since the origins are initialised with it.
  Items.clear();
  OriginX.Init(Style);
  OriginY.Init(Style);
}

// Reads functions until the first token that is not a known one and keeps those already read.
// "none" is no function token, so it leaves the list empty.
void TTransform::SetFromTokens(TCSSTokenSequence& Cursor) {
  Items.clear();
  while (!Cursor.AtEnd) {
    TTransformType kind{};
    const TCSSToken& f = *Cursor.Current;
    if (f.TokenType != ctFunction || !TryStrToEnumPrefixed("tt", f.Text, kind) || kind == ttNone) break;
    TTransformItem& item = Items.emplace_back();
    item.Kind = kind;
    while (Cursor.Advance(1) && Cursor.Current->TokenType != ctClosePar) {
      const TCSSTokenType type = Cursor.Current->TokenType;
      if (type == ctOpenPar || type == ctComma || type == ctSpace) continue;
      TMeasure& m = item.Args.emplace_back();
      m.Init(Style);
      m.SetFromTokens(Cursor);
      m.Style = Style;
    }
    // translate(x) and scale(s) speak for both directions.
    if (item.Args.size() == 1 && (kind == ttTranslate || kind == ttTranslate3d || kind == ttScale)) {
      // translate(10px) becomes 10px and 0, scale(2) becomes 2 and 2. GetTranslateY and GetScaleY
      // look for the second argument and would otherwise miss it.
      TMeasure second = item.Args[0];
      if (kind != ttScale) second.SetValue(0);
      item.Args.push_back(second);
    }
    Cursor.Advance(1);
  }
}

void TTransform::SetOriginFromTokens(TCSSTokenSequence& Cursor) {
  if (Cursor.AtEnd) return;
  OriginX.SetFromTokens(Cursor);
  OriginX.Style = Style;
  if (!Cursor.Advance(1)) return;
  // In "top left" the first word belongs to the vertical axis: it moves to OriginY and the second
  // word is read into OriginX. With the single word "left", OriginY keeps the centre GetTransform
  // gave it.
  const bool vertical = OriginX.Flags.Contains(TMeasureFlag::mfTop) || OriginX.Flags.Contains(TMeasureFlag::mfBottom);
  if (vertical) OriginY.Assign(OriginX);
  TMeasure& second = vertical ? OriginX : OriginY;
  second.SetFromTokens(Cursor);
  second.Style = Style;
}

namespace {
struct TComponent {
  TTransformType Kind;
  size_t Arg;
};

// The first item in list order that has the wanted argument wins; the argument count is checked
// because a function may have been written with too few. A created item goes to the end of the
// list, after the declared functions. Use the pointer before adding further items, which may move
// it.
TMeasure* FindComponent(TTransform& T, std::initializer_list<TComponent> Where, TTransformType NewKind,
                        float NewValue, TMeasureUnit Unit, bool Create) {
  for (TTransformItem& item : T.Items)
    for (const TComponent& c : Where)
      if (item.Kind == c.Kind && item.Args.size() > c.Arg) return &item.Args[c.Arg];
  if (!Create) return nullptr;
  TTransformItem& item = T.Items.emplace_back();
  item.Kind = NewKind;
  TMeasure& m = item.Args.emplace_back();
  m.Init(T.Style);
  SetNumber(m, NewValue, Unit);
  return &m;
}

// Takes the margins off BoxRect: edges 0 and 120 with margins of 10 each give 100. Without an
// element the size is left as it was.
void SetBoxSize(TTransform& T, bool Height) {
  TStyledHTMLNode* e = T.Style ? T.Style->Element : nullptr;
  if (!e) return;
  if (Height)
    T.BoxHeight = e->BoxRect.Bottom - e->BoxRect.Top - e->MarginTop - e->MarginBottom;
  else
    T.BoxWidth = e->BoxRect.Right - e->BoxRect.Left - e->MarginLeft - e->MarginRight;
}
}  // namespace

TMeasure* TTransform::GetTranslateX(bool Create) {
  SetBoxSize(*this, false);
  TMeasure* m = FindComponent(*this, {{ttTranslate, 0}, {ttTranslateX, 0}, {ttTranslate3d, 0}},
                              ttTranslateX, 0, muPX, Create);
  // The base is a field of this object, so the measure is only good while this TTransform stays
  // alive and in place.
  if (m) m->Base = &BoxWidth;
  return m;
}

TMeasure* TTransform::GetTranslateY(bool Create) {
  SetBoxSize(*this, true);
  TMeasure* m = FindComponent(*this, {{ttTranslate, 1}, {ttTranslate3d, 1}, {ttTranslateY, 0}},
                              ttTranslateY, 0, muPX, Create);
  if (m) m->Base = &BoxHeight;
  return m;
}

// A created scale starts at 1, which changes nothing, where offsets and angles start at 0.
TMeasure* TTransform::GetScaleX(bool Create) {
  return FindComponent(*this, {{ttScale, 0}, {ttScaleX, 0}}, ttScaleX, 1, muNone, Create);
}

TMeasure* TTransform::GetScaleY(bool Create) {
  return FindComponent(*this, {{ttScale, 1}, {ttScaleY, 0}}, ttScaleY, 1, muNone, Create);
}

TMeasure* TTransform::GetRotate(bool Create) {
  return FindComponent(*this, {{ttRotate, 0}}, ttRotate, 0, muDeg, Create);
}

TMeasure* TTransform::GetRotateX(bool Create) {
  return FindComponent(*this, {{ttRotateX, 0}}, ttRotateX, 0, muDeg, Create);
}

void TBaseElementStyle::GetTransform(TTransform& T, bool WithAnimation) {
  T.Style = this;
  T.Clear();
  TCSSTokens centre(1);
  centre[0].TokenType = ctIdent;
  static constexpr WStringView kCenter = u"center";  // a literal: a view suffices
  centre[0].Text.SetView(kCenter.data(), kCenter.size());
  // Both origins start at the centre, so a declaration that gives one value or none leaves the
  // rest centred.
  for (TMeasure* m : {&T.OriginX, &T.OriginY}) {
    m->SetFromTokens(TCSSTokenSequence(centre));
    m->Style = this;
  }
  if (Present.test(cssprop::Transform) || (WithAnimation && !Transitions.empty())) {
    if (TCSSValue* decl = Present.test(cssprop::Transform) ? FindValue(cssprop::Transform) : nullptr) {
      TCSSTokenSequence cursor(decl->Tokens);
      T.SetFromTokens(cursor);
    }
    if (TCSSValue* decl = Present.test(cssprop::TransformOrigin) ? FindValue(cssprop::TransformOrigin) : nullptr) {
      TCSSTokenSequence cursor(decl->Tokens);
      T.SetOriginFromTokens(cursor);
    }
  }
  if (!WithAnimation) return;
  // Comes after the declared functions are parsed, since SetFromTokens empties the list. The
  // running value replaces the declared one, unit included: translate(50%, 5px) with transform.x
  // at 30 becomes translate(30px, 5px). The getters are called with Create true and so do not
  // return null.
  for (const auto& t : Transitions) {
    if (!t->Running) continue;
    const WString& n = t->Name;
    if (CSSTextIsIgnoreCase(n, "transform.x"))
      SetNumber(*T.GetTranslateX(true), t->Number, muPX);
    else if (CSSTextIsIgnoreCase(n, "transform.y"))
      SetNumber(*T.GetTranslateY(true), t->Number, muPX);
    else if (CSSTextIsIgnoreCase(n, "transform.r"))
      SetNumber(*T.GetRotate(true), t->Number, muDeg);
    else if (CSSTextIsIgnoreCase(n, "transform.sx"))
      SetNumber(*T.GetScaleX(true), t->Number, muNone);
    else if (CSSTextIsIgnoreCase(n, "transform.sy"))
      SetNumber(*T.GetScaleY(true), t->Number, muNone);
    else if (CSSTextIsIgnoreCase(n, "transform.rx"))
      SetNumber(*T.GetRotateX(true), t->Number, muDeg);
  }
}

// Answers without parsing the value. Transitions count only while running, known either by their
// property record or by the "transform." names that GetTransform lays over the list.
bool TBaseElementStyle::HasTransform() {
  if (Present.test(cssprop::Transform)) return true;
  for (const auto& t : Transitions)
    if (t->Running && ((t->PropRec && t->PropRec->Id == cssprop::Transform) || StrStartsWith(t->Name, u"transform.")))
      return true;
  return false;
}

}  // namespace ht
