// Shorthand expansion: a section's declarations as written become the
// longhand declarations the cascade uses. Box shorthands spread one to four
// values over their sides, pair shorthands over two members; font, border,
// background and text-decoration are taken apart token by token; other
// shorthands hand their tokens to their members in member order.
#include <vector>

#include "base/htutils_colors.h"
#include "base/htutils_pool_prefetch.h"
#include "base/htutils_text.h"
#include "css/htmlcss_prepare.h"
#include "css/htmlcss_rules.h"
#include "css/htmlcss_text.h"
#include "css/htmlcss_values.h"

namespace ht {

using enum TCSSTokenType;

namespace {

// Whether members of A and B made from the same token, their only token,
// prepare alike: the same value facts, only name, record and hook of
// their own. Both must take Prepare's quick way with a name that decides
// nothing.
[[gnu::always_inline]] inline bool PrepareAlike(const TCSSPropRec& A, const TCSSPropRec& B, const TCSSToken& Token) {
  if (!A.LowerCaseName || !B.LowerCaseName || A.Name.empty() || B.Name.empty() ||
      A.NameRole != TCSSNameRole::None || B.NameRole != TCSSNameRole::None || A.Kind != B.Kind)
    return false;
  switch (A.Kind) {
    case TCSSPropKind::pkKeyword:
      return A.KeywordType == B.KeywordType && A.KeywordPrefix == B.KeywordPrefix &&
             (A.Id == cssprop::FontWeight) == (B.Id == cssprop::FontWeight);
    case TCSSPropKind::pkLength:
      // calc() gives each declaration tokens of its own; line-height and
      // font-size read some values their own way.
      return Token.TokenType != ctFunction && A.Id != cssprop::LineHeight && A.Id != cssprop::FontSize &&
             B.Id != cssprop::LineHeight && B.Id != cssprop::FontSize;
    default:
      return true;
  }
}

// What D.Prepare(Section, &Known) gives for a member D named by Known
// (its name a view of Known's) whose only token is a share of the token
// Prepared was made from, where PrepareAlike(*Prepared.Prop, Known, token)
// holds: the facts are taken from Prepared instead of read again. D is
// fresh from the expander: no second measure yet.
[[gnu::always_inline]] inline void PrepareLike(TCSSValue& D, const TCSSValue& Prepared, const TCSSPropRec& Known) {
  D.Name.SetView(Known.Name.data(), Known.Name.size());
  D.Tokens.front().CopyFields(Prepared.Tokens.front());
  D.IsCustom = Known.Name[0] == u'-';
  D.IsInherit = Prepared.IsInherit;
  D.Prop = &Known;
  D.ApplyHook = Known.KeepsDefaultHook ? &DefaultApplyHook : nullptr;
  D.Measure = Prepared.Measure;
  if (const TMeasure* m = Prepared.Extra.FindMeasure2()) D.Extra.SetMeasure2(m);
}

class TExpander {
 public:
  TExpander(TCSSSection& ASection, const TCSSValue& ASource) : Section(ASection), Source(ASource) {}

  TCSSSection& Section;
  const TCSSValue& Source;

  // A longhand takes part as written; one whose keyword names no value
  // takes no part.
  [[gnu::always_inline]] void Copy() {
    if (!IsUnknownKeyword(Source)) Section.ExpandedDeclarations.Stored().push_back(const_cast<TCSSValue*>(&Source));
  }

  void AddValue(WStringView Name, const TCSSToken& Token) { AddValue(Name, nullptr, Token); }
  // The member made, or null when it was dropped.
  const TCSSValue* AddValue(const TCSSPropRec& Member, const TCSSToken& Token) {
    return AddValue(Member.Name, &Member, Token);
  }
  // Member from Token, which Earlier (a member made from Token before, or
  // null when that one was dropped) was prepared from; when the two
  // prepare alike, the new one takes Earlier's facts. The member made, or
  // null.
  const TCSSValue* AddValueLike(const TCSSPropRec& Member, const TCSSToken& Token, const TCSSPropRec& EarlierMember,
                                const TCSSValue* Earlier) {
    if (!PrepareAlike(EarlierMember, Member, Token)) return AddValue(Member, Token);
    if (!Earlier) return nullptr;
    TCSSValue& d = Make(Member.Name);
    d.Tokens.emplace_back(Token, TCSSToken::kShare);
    PrepareLike(d, *Earlier, Member);
    return &d;
  }

  void AddKeyword(WStringView Name, WStringView Text) {
    TCSSValue& d = Make(Name);
    TCSSToken& t = d.Tokens.emplace_back();
    t.TokenType = ctIdent;
    t.Text.SetView(Text.data(), Text.size());  // a string literal
    if (!Finish(d, nullptr)) RemoveLast();
  }

  // Member from a list of Source's tokens.
  template <class List>
  void AddTokens(const TCSSPropRec& Member, const List& Tokens) {
    TCSSValue& d = Make(Member.Name);
    d.Tokens.reserve(Tokens.size());
    for (const TCSSToken* k : Tokens) d.Tokens.emplace_back(*k, TCSSToken::kShare);
    if (!Finish(d, &Member)) {
      RemoveLast();
      return;
    }
    // A length of several tokens (calc(), "h / v") is read whole; the
    // quick way reads one number.
    if (d.Prop && d.Prop->Kind == TCSSPropKind::pkLength && d.Tokens.size() > 1 &&
        d.Tokens.front().TokenType != ctFunction)
      cssdecl::ReadOtherLength(d, &Section);
  }

  // A length member from Source's tokens First to Last, a long calc(), that
  // shows them where Source keeps them instead of copying them: the
  // members of one margin would otherwise hold four copies of a value that
  // may run to millions of tokens. Only while every text of Source's tokens
  // is a view (nothing a copy would own); the member goes with its rule,
  // before or together with Source, and a change of Source's tokens
  // expands the rule again.
  void AddShownRange(const TCSSPropRec& Member, size_t First, size_t Last) {
    TCSSValue& d = Make(Member.Name);
    d.Tokens.ShowForeign(const_cast<TCSSToken*>(&Source.Tokens[First]), Last + 1 - First);
    // Its destructor forgets the tokens without destroying them.
    d.ViewTokens.Set();
    if (!Finish(d, &Member)) RemoveLast();
  }

  // Source's tokens First to Last.
  void AddRange(WStringView Name, size_t First, size_t Last) {
    TCSSValue& d = Make(Name);
    d.Tokens.reserve(Last + 1 - First);
    for (size_t i = First; i <= Last; ++i) d.Tokens.emplace_back(Source.Tokens[i], TCSSToken::kShare);
    (void)Finish(d, nullptr);
    if (IsUnknownKeyword(d)) RemoveLast();
  }

  // A keyword the property does not know; a var() is none: it is read once
  // the element's custom properties are written in.
  static bool IsUnknownKeyword(const TCSSValue& D) {
    return D.Prop && D.Prop->Kind == TCSSPropKind::pkKeyword && !D.Tokens.empty() &&
           D.Tokens.front().Code == CSSValueUnknown &&
           !(D.Tokens.front().TokenType == ctFunction && CSSTextIsIgnoreCase(D.Tokens.front().Text, "var"));
  }

 private:

  const TCSSValue* AddValue(WStringView Name, const TCSSPropRec* Known, const TCSSToken& Token) {
    TCSSValue& d = Make(Name);
    d.Tokens.emplace_back(Token, TCSSToken::kShare);
    if (Finish(d, Known)) return &d;
    RemoveLast();
    return nullptr;
  }

  void RemoveLast() {
    Section.ExpandedDeclarations.Stored().pop_back();
    Section.ExpandedOwned().pop_back();
  }

  // Appends a member named Name, without tokens yet; its tokens are
  // written into it in place, then Finish prepares it.
  [[gnu::always_inline]] TCSSValue& Make(WStringView Name) {
    // Every member has its initializer: no zero-filling before them.
    auto d = std::make_unique_for_overwrite<TCSSValue>();
    CSSArenaPrefetchNext<sizeof(TCSSValue)>();
    // Member names are string literals or the property records' own names,
    // which outlive every section.
    d->Name.SetView(Name.data(), Name.size());
    d->Important = Source.Important;
    d->Section = &Section;
    TCSSValue& made = *d;
    Section.ExpandedDeclarations.Stored().push_back(d.get());
    Section.ExpandedOwned().push_back(std::move(d));
    return made;
  }
  // Prepares the member Make appended; the result is Prepare's.
  bool Finish(TCSSValue& D, const TCSSPropRec* Known) { return D.Prepare(&Section, Known); }
};

template <class E>
bool Names(WStringView Text, std::string_view Prefix) {
  E value;
  return TryStrToEnumPrefixed(Prefix, Text, value);
}

bool IsNumeric(TCSSTokenType Type) { return Type == ctNumber || Type == ctPercentage || Type == ctDimension; }

// One value to each of four sides: 1 → all, 2 → vertical horizontal,
// 3 → top horizontal bottom, 4 → top right bottom left.
void ExpandBoxValues(TExpander& X, const TCSSPropRec& Prop);
size_t FunctionEnd(const TCSSTokens& T, size_t I);

void ExpandBox(TExpander& X, const TCSSPropRec& Prop) {
  const TCSSTokens& t = X.Source.Tokens;
  if (t.size() == 3 && t[1].TokenType == ctDelimiter) {
    X.Copy();
    return;
  }
  // Values of more than one token (calc(), "h / v" radii) take the
  // general way.
  for (const TCSSToken& k : t)
    if (k.TokenType == ctFunction || k.TokenType == ctSlash) return ExpandBoxValues(X, Prop);
  // The member that first takes each token: later ones from the same
  // token are prepared like it.
  static constexpr size_t kPick[4][4] = {{0, 0, 0, 0}, {0, 1, 0, 1}, {0, 1, 2, 1}, {0, 1, 2, 3}};
  static constexpr int kFirst[4][4] = {{-1, 0, 0, 0}, {-1, -1, 0, 1}, {-1, -1, -1, 1}, {-1, -1, -1, -1}};
  const size_t shape = std::min<size_t>(t.size(), 4) - 1;
  const TCSSValue* made[4];
  for (size_t m = 0; m < 4; ++m) {
    const int first = kFirst[shape][m];
    const TCSSToken& token = t[kPick[shape][m]];
    made[m] = first < 0 ? X.AddValue(*Prop.Members[m], token)
                        : X.AddValueLike(*Prop.Members[m], token, *Prop.Members[first], made[first]);
  }
}

// The box rule over values that may span several tokens: a function runs
// to its closing parenthesis; with a "/", the values before it and those
// after it each follow the box rule, and every member takes "h / v"
// (border-radius: 5px 10px / 20px).
void ExpandBoxValues(TExpander& X, const TCSSPropRec& Prop) {
  const TCSSTokens& t = X.Source.Tokens;
  struct TRange {
    size_t First, Last;
  };
  // Nearly every value has at most four groups on each side: they stay
  // on the stack.
  THtSmallVector<TRange, 4> groups[2];
  size_t slash = t.size();
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i].TokenType == ctSlash) {
      if (slash != t.size()) return;  // a second "/": the value is not valid
      slash = i;
      continue;
    }
    const size_t last = t[i].TokenType == ctFunction ? FunctionEnd(t, i) : i;
    groups[slash == t.size() ? 0 : 1].push_back({i, last});
    i = last;
  }
  const size_t n0 = groups[0].size(), n1 = groups[1].size();
  if (n0 == 0 || n0 > 4 || n1 > 4 || (slash != t.size() && n1 == 0)) return;
  static constexpr size_t kPick[4][4] = {{0, 0, 0, 0}, {0, 1, 0, 1}, {0, 1, 2, 1}, {0, 1, 2, 3}};
  // A long function (calc() of many terms) is shown to the members where
  // the source keeps it; short values are copied as usual.
  constexpr size_t kShownTokens = 64;
  THtSmallVector<const TCSSToken*, 8> tokens;
  for (size_t m = 0; m < 4; ++m) {
    tokens.clear();
    const TRange h = groups[0][kPick[n0 - 1][m]];
    const TCSSPropRec& member = *Prop.Members[m];
    if (n1 == 0 && h.Last + 1 - h.First >= kShownTokens && X.Source.ViewTokens &&
        member.Kind == TCSSPropKind::pkLength && t[h.First].TokenType == ctFunction) {
      X.AddShownRange(member, h.First, h.Last);
      continue;
    }
    for (size_t i = h.First; i <= h.Last; ++i) tokens.push_back(&t[i]);
    if (n1 > 0) {
      const TRange v = groups[1][kPick[n1 - 1][m]];
      tokens.push_back(&t[slash]);
      for (size_t i = v.First; i <= v.Last; ++i) tokens.push_back(&t[i]);
    }
    X.AddTokens(*Prop.Members[m], tokens);
  }
}

void ExpandPair(TExpander& X, const TCSSPropRec& Prop) {
  const TCSSTokens& t = X.Source.Tokens;
  const TCSSValue* first = X.AddValue(*Prop.Members[0], t[0]);
  if (t.size() >= 2)
    X.AddValue(*Prop.Members[1], t[1]);
  else
    X.AddValueLike(*Prop.Members[1], t[0], *Prop.Members[0], first);
}

bool Fits(const TCSSToken& T, const TCSSPropRec& Member) {
  switch (T.TokenType) {
    case ctIdent:
      if (Member.Kind == TCSSPropKind::pkColor)
        return LookupColorName(T.Text) != 0 || LookupSystemColorName(WideToUtf8(T.Text)) != 0;
      if (Member.KeywordType) {
        int ordinal;
        return Member.MatchKeyword(T.Text, ordinal);
      }
      // The line width keywords of outline-width and the like.
      return Member.Kind == TCSSPropKind::pkLength &&
             (CSSTextIsIgnoreCase(T.Text, "thin") || CSSTextIsIgnoreCase(T.Text, "medium") ||
              CSSTextIsIgnoreCase(T.Text, "thick"));
    case ctHash:
      return Member.Kind == TCSSPropKind::pkColor;
    case ctNumber:
      return Member.Kind == TCSSPropKind::pkNumber;
    case ctPercentage: case ctDimension:
      return Member.Kind == TCSSPropKind::pkLength;
    default:
      return false;
  }
}

// Each token goes to the first member, in member order, that it fits and
// that has no token yet; the tokens may come in any order ("outline: 2px
// solid red" sets the style, the colour and the width).
void Distribute(TExpander& X, const TCSSPropRec& Prop) {
  const TCSSTokens& t = X.Source.Tokens;
  const size_t n = Prop.Members.size();
  std::vector<bool> taken(n, false);
  for (const TCSSToken& token : t)
    for (size_t m = 0; m < n; ++m)
      if (!taken[m] && Fits(token, *Prop.Members[m])) {
        X.AddValue(*Prop.Members[m], token);
        taken[m] = true;
        break;
      }
}

// flex: "none" is 0 0 auto, "auto" 1 1 auto; otherwise up to two numbers
// (grow, shrink) and a basis, in any order, where a missing basis with a
// number given is 0 (free space is shared from nothing).
void ExpandFlex(TExpander& X, const TCSSPropRec& Prop) {
  const TCSSTokens& t = X.Source.Tokens;
  const TCSSPropRec &grow = *Prop.Members[0], &shrink = *Prop.Members[1], &basis = *Prop.Members[2];
  auto number = [](float V) {
    TCSSToken k;
    k.TokenType = ctNumber;
    k.Number = V;
    k.Text = V == 0 ? u"0" : u"1";
    return k;
  };
  std::vector<const TCSSToken*> words;
  for (const TCSSToken& k : t)
    if (k.TokenType != ctSpace && k.TokenType != ctComment) words.push_back(&k);
  if (words.size() == 1 && words[0]->TokenType == ctIdent) {
    const bool none = CSSTextIsIgnoreCase(words[0]->Text, "none");
    if (none || CSSTextIsIgnoreCase(words[0]->Text, "auto")) {
      X.AddValue(grow, number(none ? 0 : 1));
      X.AddValue(shrink, number(none ? 0 : 1));
      TCSSToken autoBasis;
      autoBasis.TokenType = ctIdent;
      autoBasis.Text = u"auto";
      X.AddValue(basis, autoBasis);
      return;
    }
  }
  int numbers = 0;
  bool hasBasis = false;
  for (const TCSSToken* k : words) {
    if (k->TokenType == ctNumber && numbers < 2) {
      X.AddValue(numbers == 0 ? grow : shrink, *k);
      ++numbers;
    } else if (!hasBasis && (k->TokenType == ctPercentage || k->TokenType == ctDimension ||
                             (k->TokenType == ctIdent && CSSTextIsIgnoreCase(k->Text, "auto")))) {
      X.AddValue(basis, *k);
      hasBasis = true;
    }
  }
  if (numbers > 0 && !hasBasis) X.AddValue(basis, number(0));
}

void ExpandFont(TExpander& X) {
  const TCSSTokens& t = X.Source.Tokens;
  bool style = false, weight = false;
  for (size_t i = 0; i < t.size(); ++i) {
    const TCSSToken& k = t[i];
    if (k.TokenType == ctIdent) {
      if (!style && Names<TCSSFontStyle>(k.Text, "cfs")) {
        X.AddValue(u"font-style", k);
        style = true;
      } else if (!weight && Names<TCSSFontWeight>(k.Text, "fw")) {
        X.AddValue(u"font-weight", k);
        weight = true;
      } else {
        X.AddValue(u"font-family", k);
      }
    } else if (k.TokenType == ctString) {
      X.AddValue(u"font-family", k);
    } else if (IsNumeric(k.TokenType)) {
      X.AddValue(u"font-size", k);
      if (i + 2 < t.size() && CSSTextIs(t[i + 1].Text, "/")) {
        X.AddValue(u"line-height", t[i + 2]);
        i += 2;
      }
    }
  }
  if (!style) X.AddKeyword(u"font-style", u"normal");
  if (!weight) X.AddKeyword(u"font-weight", u"normal");
}

void ExpandBorder(TExpander& X, TCSSValue& D) {
  TCSSTokenSequence cursor(D.Tokens);
  for (; !cursor.AtEnd; cursor.Advance(1)) {
    TCSSToken& k = *cursor.Current;
    switch (k.TokenType) {
      case ctIdent:
        if (Names<TLineStyle>(k.Text, "ls")) {
          // The sides after the first take its facts when they prepare
          // alike; a side named by its record prepares as one named by
          // the same text.
          static constexpr const char16_t* kSides[4] = {u"border-top-style", u"border-right-style",
                                                        u"border-bottom-style", u"border-left-style"};
          const TCSSPropRec* top = FindTableCSSProperty(kSides[0]);
          const TCSSValue* made = top ? X.AddValue(*top, k) : (X.AddValue(kSides[0], k), nullptr);
          for (size_t side = 1; side < 4; ++side) {
            const TCSSPropRec* rec = top ? FindTableCSSProperty(kSides[side]) : nullptr;
            if (rec)
              X.AddValueLike(*rec, k, *top, made);
            else
              X.AddValue(kSides[side], k);
          }
        } else if (CSSTextIs(k.Text, "thin") || CSSTextIs(k.Text, "medium") || CSSTextIs(k.Text, "thick")) {
          X.AddValue(u"border-width", k);
        } else {
          X.AddValue(u"border-color", k);
        }
        break;
      case ctHash:
        X.AddValue(u"border-color", k);
        break;
      case ctNumber: case ctDimension:
        X.AddValue(u"border-width", k);
        break;
      case ctFunction: {
        // The colour function is read here into its token, which then
        // stands for the whole colour.
        uint32_t color = k.Code;
        cursor.ReadColor(color);
        k.Code = color;
        X.AddValue(u"border-color", k);
        if (cursor.AtEnd) return;
        break;
      }
      default:
        break;
    }
  }
}

// The index of the first ")" closing the function at I, or the last index.
size_t FunctionEnd(const TCSSTokens& T, size_t I) {
  int depth = 0;
  for (size_t k = I + 1; k < T.size(); ++k) {
    if (T[k].TokenType == ctOpenPar) ++depth;
    if (T[k].TokenType == ctClosePar && --depth <= 0) return k;
  }
  return T.size() - 1;
}

// The index of the next "]" from I, or the last index.
size_t NextCloseBr(const TCSSTokens& T, size_t I) {
  for (size_t k = I; k < T.size(); ++k)
    if (T[k].TokenType == ctCloseBr) return k;
  return T.size() - 1;
}

void ExpandBackground(TExpander& X) {
  const TCSSTokens& t = X.Source.Tokens;
  bool image = false, horizontal = false;
  auto position = [&](const TCSSToken& k) {
    if (horizontal) {
      X.AddValue(u"background-position-y", k);
    } else {
      X.AddValue(u"background-position-x", k);
      horizontal = true;
    }
  };
  for (size_t i = 0; i < t.size(); ++i) {
    const TCSSToken& k = t[i];
    switch (k.TokenType) {
      case ctIdent:
        if (CSSTextIs(k.Text, "none")) {
          X.AddValue(u"background-color", k);
          X.AddValue(u"background-image", k);
          image = true;
        } else if (k.Code != 0) {
          X.AddValue(u"background-color", k);
        } else if (Names<TBackgroundRepeat>(k.Text, "br")) {
          X.AddValue(u"background-repeat", k);
        } else if (Names<TBackgroundOrigin>(k.Text, "bo")) {
          X.AddValue(u"background-origin", k);
        } else if (Names<TBackgroundAttachment>(k.Text, "ba")) {
          X.AddValue(u"background-attachment", k);
        } else if (CSSTextIs(k.Text, "left") || CSSTextIs(k.Text, "right")) {
          X.AddValue(u"background-position-x", k);
          horizontal = true;
        } else if (CSSTextIs(k.Text, "top") || CSSTextIs(k.Text, "bottom") || CSSTextIs(k.Text, "middle")) {
          X.AddValue(u"background-position-y", k);
        } else if (CSSTextIs(k.Text, "center")) {
          position(k);
        } else {
          X.AddValue(u"background-color", k);
        }
        break;
      case ctHash:
        X.AddValue(u"background-color", k);
        break;
      case ctNumber: case ctDimension: case ctPercentage:
        position(k);
        break;
      case ctURI:
        X.AddValue(u"background-image", k);
        image = true;
        break;
      case ctFunction:
        if (CSSTextIs(k.Text, "linear-gradient") || CSSTextIs(k.Text, "radial-gradient")) {
          image = true;
          const size_t last = NextCloseBr(t, i);
          X.AddRange(u"background-image", i, last);
          i = last;
        } else if (StrStartsWith(k.Text, u"rgb")) {
          // The colour ends at its ")", so an image after it is still read.
          const size_t last = FunctionEnd(t, i);
          X.AddRange(u"background-color", i, last);
          i = last;
        } else {
          i = NextCloseBr(t, i);
        }
        break;
      default:
        break;
    }
  }
  if (!image) X.AddKeyword(u"background-image", u"none");
}

void ExpandTextDecoration(TExpander& X, TCSSValue& D) {
  for (TCSSToken& k : D.Tokens) {
    if (k.TokenType == ctIdent) {
      if (CSSTextIs(k.Text, "inherit")) {
        k.Code = CSSValueInherit;
        X.AddValue(u"text-decoration-line", k);
      } else if (Names<TCSSTextDecorationLine>(k.Text, "tl")) {
        X.AddValue(u"text-decoration-line", k);
      } else if (Names<TCSSTextDecorationStyle>(k.Text, "ts")) {
        X.AddValue(u"text-decoration-style", k);
      }
    } else if (k.TokenType == ctHash) {
      X.AddValue(u"text-decoration-color", k);
    }
  }
}

}  // namespace

namespace {

// Whether declarations of Prop take part as written, as a longhand does:
// the kinds and member counts no expansion below takes apart.
[[gnu::always_inline]] inline bool TakesPartAsWritten(const TCSSPropRec& Prop) {
  const size_t members = Prop.Members.size();
  switch (Prop.Kind) {
    case TCSSPropKind::pkNumber:
      return true;
    case TCSSPropKind::pkCompound:
      return members == 0 && Prop.Id != cssprop::Font && Prop.Id != cssprop::Border &&
             Prop.Id != cssprop::Background && Prop.Id != cssprop::TextDecoration;
    default:
      return members != 4 && members != 2;
  }
}

// Whether D takes no part in the cascade at all.
[[gnu::always_inline]] inline bool TakesNoPart(const TCSSValue& D) {
  return D.IsCustom || !D.Prop || D.Prop->Id == cssprop::Unknown || D.Tokens.empty();
}

bool HasVarCall(const TCSSValue& D) {
  for (const TCSSToken& t : D.Tokens)
    if (t.TokenType == ctFunction && CSSTextIsIgnoreCase(t.Text, "var")) return true;
  return false;
}

// Frees the members an earlier expansion made.
[[gnu::noinline]] void FreeMembers(TCSSValueList& Members) { Members.clear(); }

// ExpandShorthands from the declaration at First on, the first shorthand;
// the longhands before it are listed already.
[[gnu::noinline]] void ExpandFrom(TCSSSection& Section, size_t First) {
  const TCSSValueList& decls = Section.Declarations;
  // Room for every longhand and the usual members of each shorthand, so
  // that the lists are allocated once.
  size_t shorthands = 0;
  for (size_t i = First; i < decls.size(); ++i) {
    const TCSSValue& D = *decls[i];
    if (D.Prop && (D.Prop->Kind == TCSSPropKind::pkCompound || !D.Prop->Members.empty())) ++shorthands;
  }
  Section.ExpandedDeclarations.Stored().reserve(decls.size() + 3 * shorthands);
  if (shorthands) Section.ExpandedOwned().reserve(4 * shorthands);
  for (size_t i = First; i < decls.size(); ++i) {
    TCSSValue& D = *decls[i];
    if (TakesNoPart(D)) continue;
    const TCSSPropRec& prop = *D.Prop;
    TExpander x(Section, D);
    // A value with var() is taken apart once each element has its
    // custom properties written in.
    if (HasVarCall(D)) {
      x.Copy();
      continue;
    }
    switch (prop.Kind) {
      case TCSSPropKind::pkNumber:
        x.Copy();
        break;
      case TCSSPropKind::pkCompound:
        switch (prop.Id) {
          // The compound properties taken apart by an expansion of their own.
          case cssprop::Font: ExpandFont(x); break;
          case cssprop::Border: ExpandBorder(x, D); break;
          case cssprop::Background: ExpandBackground(x); break;
          case cssprop::TextDecoration: ExpandTextDecoration(x, D); break;
          case cssprop::Flex: ExpandFlex(x, prop); break;
          default:
            if (prop.Members.empty())
              x.Copy();
            else
              Distribute(x, prop);
            break;
        }
        break;
      default:
        if (prop.Members.size() == 4)
          ExpandBox(x, prop);
        else if (prop.Members.size() == 2)
          ExpandPair(x, prop);
        else
          x.Copy();
        break;
    }
  }
}

}  // namespace

void TCSSSection::ExpandShorthands() {
  ExpansionPending = false;
  TCSSValueRefs& expanded = ExpandedDeclarations.Stored();
  expanded.clear();
  // A rule just read has no members yet; freeing old ones stays out of the
  // way of the loop below.
  if (TCSSValueList* owned = FindExpandedOwned(); owned && !owned->empty()) FreeMembers(*owned);
  // Most rules declare longhands only: they are listed as written, and the
  // expansion proper starts at the first shorthand.
  const size_t count = Declarations.size();
  expanded.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    TCSSValue& D = *Declarations[i];
    if (TakesNoPart(D)) continue;
    if (!TakesPartAsWritten(*D.Prop)) return ExpandFrom(*this, i);
    if (!TExpander::IsUnknownKeyword(D)) expanded.push_back(&D);
  }
}

}  // namespace ht
