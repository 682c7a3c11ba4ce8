#include "css/htmlcss_parser.h"

#include <algorithm>
#include <climits>

#include "css/htmlcss_text.h"
#include "markup/htutils_text.h"

namespace ht {

using TT = TCSSTokenType;

TCSSMediaSet* DefaultMediaSet() {
  static TCSSMediaSet set;
  return &set;
}

TCSSParser::TCSSParser(WString Text) {
  if (!Text.empty()) Tokenizer = std::make_unique<TCSSTokenizer>(std::move(Text));
}

TCSSParser::~TCSSParser() = default;

bool TCSSParser::Next() {
  Tokenizer->NextToken();
  return !Tokenizer->AtEnd;
}

TCSSTokenType TCSSParser::Type() const { return Tokenizer->AtEnd ? TT::ctUnknown : Tokenizer->Token.TokenType; }

bool TCSSParser::ReadTokens(TCSSTokens& Tokens) {
  if (!Tokenizer) return false;
  bool more = true;
  while (more) {
    more = Tokenizer->NextToken();
    if (Tokenizer->AtEnd) break;
    Tokens.push_back(Tokenizer->Token);
  }
  return false;
}

bool TCSSParser::SkipToBlockEnd() {
  do {
    if (!Next()) return false;
  } while (Type() != TT::ctBlockEnd);
  return Next();
}

TCSSTokenType TCSSParser::SkipToDeclarationEnd() {
  while (!Tokenizer->AtEnd) {
    const TT type = Type();
    if (type == TT::ctBlockEnd || type == TT::ctSemicolon) return type;
    Next();
  }
  return TT::ctUnknown;
}

bool TCSSParser::ParseRule() {
  if (!Tokenizer || !Tokenizer->NextToken()) return false;
  Section = std::make_unique<TCSSSection>();
  Section->TextStart = Current().StartPos;
  DropRule_ = false;
  bool inBlock = false;
  while (!Tokenizer->AtEnd && !inBlock) {
    switch (Type()) {
      case TT::ctIdent: case TT::ctHash: case TT::ctNumber: case TT::ctPercentage: case TT::ctDimension:
      case TT::ctFunction: case TT::ctColon: case TT::ctOpenBr: case TT::ctSlash:
        ParseSelector();
        break;
      case TT::ctDelimiter:
        if (CSSTextIs(Current().Text, "*") || CSSTextIs(Current().Text, "."))
          ParseSelector();
        else
          Next();
        break;
      case TT::ctAtKeyword:
        ParseAtRule();
        break;
      case TT::ctBlockStart:
        inBlock = true;
        break;
      case TT::ctBlockEnd:  // ends an @media or @keyframes block
        if (CurrentMediaSet && CurrentMediaSet->MediaTypes.Empty())
          CurrentMediaSet->MediaTypes = {TCSSMedia::cmAll};
        CurrentMediaSet = nullptr;
        KeyframesName.clear();
        Next();
        break;
      case TT::ctString: case TT::ctURI: case TT::ctCDO: case TT::ctCDC: case TT::ctSemicolon:
      case TT::ctOpenPar: case TT::ctClosePar: case TT::ctCloseBr:
        SkipToBlockEnd();
        break;
      case TT::ctComment: case TT::ctComma: case TT::ctSpace:
        Next();
        break;
      default:
        HtRaise<ECSSParserError>("Unknown token type");
    }
  }
  TCSSSelectors& selectors = Section->Selectors;
  if (!selectors.Items.empty()) selectors.TextEnd = selectors.Items.back()->TextEnd;
  if (inBlock) ParseDeclarationBlock();
  if (DropRule_) {
    selectors.Items.clear();
    selectors.Owned.clear();
    Section->Declarations.clear();
  }
  Section->TextEnd = Current().EndPos;
  Section->MediaSet = CurrentMediaSet ? CurrentMediaSet : DefaultMediaSet();
  Section->ExpandShorthands();
  return !(Tokenizer->AtEnd && selectors.Items.empty() && Section->Declarations.empty());
}

// ---------------------------------------------------------------------------
// Selectors
// ---------------------------------------------------------------------------

void TCSSParser::ParseSelector() {
  if (Section->Selectors.Items.empty()) Section->TextStart = Current().StartPos;
  RuleCount_ = 0;
  if (Type() != TT::ctComment && Type() != TT::ctSlash) AppendRuleToken();
  int32_t depth = 0;
  if (Type() == TT::ctOpenPar) ++depth;
  for (bool reading = true; reading && Next();) {
    switch (Type()) {
      case TT::ctComment: case TT::ctSlash:
        break;
      case TT::ctComma:
        // A comma inside parentheses, as in :not(a, b), belongs to the
        // selector.
        if (depth > 0) {
          AppendRuleToken();
          break;
        }
        reading = false;
        break;
      case TT::ctBlockStart:
        reading = false;
        break;
      case TT::ctOpenPar:
        ++depth;
        AppendRuleToken();
        break;
      case TT::ctClosePar:
        if (depth > 0) --depth;
        AppendRuleToken();
        break;
      case TT::ctBlockEnd: case TT::ctURI: case TT::ctCDO: case TT::ctCDC: case TT::ctSemicolon:
        SkipToBlockEnd();
        return;
      default:
        AppendRuleToken();
        break;
    }
  }
  while (RuleCount_ > 0 && RuleTokens[RuleCount_ - 1].TokenType == TT::ctSpace) --RuleCount_;
  if (RuleCount_ == 0) return;
  if (int32_t(Section->Selectors.Items.size()) >= kMaxSelectors) {
    DropRule_ = true;
    return;
  }
  BuildCompounds();
}

namespace {

bool IsDelimiter(const TCSSToken& t, std::string_view text) {
  return t.TokenType == TT::ctDelimiter && CSSTextIs(t.Text, text);
}

// Reads the compound parts that :not() and ordinary compounds share, at
// Tokens[I]; returns the index after the part, or I when the token is no
// such part.
class TPartReader {
 public:
  TPartReader(const TCSSTokens& ATokens, size_t ACount) : Tokens(ATokens), N(ACount) {}

  const TCSSTokens& Tokens;
  size_t N;

  // Index after the ")" that closes the group whose content starts at I.
  size_t PastClose(size_t I) const {
    int depth = 0;
    for (; I < N; ++I) {
      const TT type = Tokens[I].TokenType;
      if (type == TT::ctOpenPar) {
        ++depth;
      } else if (type == TT::ctClosePar) {
        if (depth == 0) return I + 1;
        --depth;
      }
    }
    return N;
  }

  // "(" ... ")" or a function's arguments: the texts up to ")" go into
  // the attribute text.
  size_t ReadParenGroup(TCSSSelector& C, size_t I) const {
    WString text;
    for (++I; I < N && Tokens[I].TokenType != TT::ctClosePar; ++I) text += Tokens[I].Text;
    C.AttributeText += WideToUtf8(text);
    return std::min(I + 1, N);
  }

  // "[" ... "]": one attribute group; strings without quotes, white space
  // as one space.
  size_t ReadBracketGroup(TCSSSelector& C, size_t I) const {
    WString text;
    for (++I; I < N && Tokens[I].TokenType != TT::ctCloseBr; ++I) {
      if (Tokens[I].TokenType == TT::ctSpace)
        text += u' ';
      else
        text += Tokens[I].Text;
    }
    if (!C.AttributeText.empty()) C.AttributeText += '\x01';
    C.AttributeText += WideToUtf8(text);
    return std::min(I + 1, N);
  }
};

}  // namespace

// The pseudo-class at Tokens[I] (a ":"); with an argument the index moves
// past its ")". :not() reads its negated compounds.
static size_t ReadPseudo(TCSSParser& Parser, const TPartReader& R, TCSSSelector& C, size_t I, bool AllowNot,
                         size_t (TCSSParser::*NotList)(TCSSSelector&, size_t)) {
  ++I;
  if (I < R.N && R.Tokens[I].TokenType == TT::ctColon) ++I;
  if (I >= R.N) return I;
  const std::string name = WideToUtf8(R.Tokens[I].Text);
  if (I + 1 < R.N && R.Tokens[I + 1].TokenType == TT::ctOpenPar) {
    I += 2;
    if (I < R.N && R.Tokens[I].TokenType == TT::ctClosePar) {
      C.AddPseudoClass(name, nullptr);
      return I + 1;
    }
    if (CSSTextIsIgnoreCase(R.Tokens[I - 2].Text, "not")) {
      if (AllowNot) return (Parser.*NotList)(C, I);
      // A negation inside a negation is not supported: the compound never
      // matches.
      C.AddPseudoClass("-unknown-", nullptr);
      return R.PastClose(I);
    }
    C.AddPseudoClass(name, I < R.N ? &R.Tokens[I] : nullptr);
    return R.PastClose(I);
  }
  C.AddPseudoClass(name, nullptr);
  return I + 1;
}

size_t TCSSParser::ParseNotList(TCSSSelector& C, size_t I) {
  const TPartReader r(RuleTokens, RuleCount_);
  auto x = std::make_unique<TCSSSelector>();
  TCSSSelector* X = x.get();
  C.NotSelectors.push_back(std::move(x));
  while (I < r.N) {
    const TCSSToken& t = RuleTokens[I];
    switch (t.TokenType) {
      case TT::ctClosePar:
        return I + 1;
      case TT::ctColon:
        I = ReadPseudo(*this, r, *X, I, false, &TCSSParser::ParseNotList);
        continue;
      case TT::ctHash:
        X->Id = WideToUtf8(t.Text);
        break;
      case TT::ctFunction: case TT::ctOpenPar:
        I = r.ReadParenGroup(*X, I);
        continue;
      case TT::ctOpenBr:
        I = r.ReadBracketGroup(*X, I);
        continue;
      case TT::ctIdent:
        // An element name: the negation tests it like any compound.
        X->Tag = CSSLowerUtf8(t.Text);
        break;
      case TT::ctSpace:
        break;
      case TT::ctComma: {
        auto more = std::make_unique<TCSSSelector>();
        X = more.get();
        C.NotSelectors.push_back(std::move(more));
        break;
      }
      case TT::ctDelimiter:
        if (CSSTextIs(t.Text, "*")) {
          X->Tag = "*";
          X->Universal = true;
          break;
        }
        if (CSSTextIs(t.Text, ".")) {
          if (I + 1 < r.N && RuleTokens[I + 1].TokenType == TT::ctIdent) X->AddClass(WStringView(RuleTokens[++I].Text));
          break;
        }
        [[fallthrough]];
      default:
        // Combinators and other selectors inside a negation are not
        // supported: the compound never matches.
        C.AddPseudoClass("-unknown-", nullptr);
        return r.PastClose(I);
    }
    ++I;
  }
  return I;
}

void TCSSParser::BuildCompounds() {
  const TPartReader r(RuleTokens, RuleCount_);
  const TCSSTokens& tokens = RuleTokens;
  auto c = std::make_unique<TCSSSelector>();
  int32_t compounds = 1;
  size_t i = 0;
  bool first = true;
  while (i < r.N) {
    if (!first) {
      if (++compounds > kMaxCompounds) {
        DropRule_ = true;
        return;
      }
      c = std::make_unique<TCSSSelector>(std::move(c));
    }
    first = false;
    const size_t start = i;
    TCSSSelector& C = *c;
    if (tokens[i].TokenType == TT::ctSpace) ++i;
    if (i < r.N && tokens[i].TokenType == TT::ctDelimiter && !CSSTextIs(tokens[i].Text, ".") &&
        !CSSTextIs(tokens[i].Text, "*")) {
      const WString& d = tokens[i].Text;
      if (CSSTextIs(d, "+"))
        C.Combinator = 2;
      else if (CSSTextIs(d, ">"))
        C.Combinator = 1;
      else if (CSSTextIs(d, "~"))
        C.Combinator = 3;
      ++i;
      while (i < r.N && tokens[i].TokenType == TT::ctSpace) ++i;
    }
    if (i < r.N) {
      const TCSSToken& t = tokens[i];
      switch (t.TokenType) {
        case TT::ctIdent: case TT::ctAtKeyword: case TT::ctString: case TT::ctNumber: case TT::ctPercentage:
        case TT::ctDimension:
          C.Tag = CSSLowerUtf8(t.Text);
          ++i;
          break;
        default:
          if (IsDelimiter(t, "*")) {
            C.Tag = "*";
            ++i;
          }
          break;
      }
    }
    // Every compound that names "*" is universal, not just the subject.
    C.Universal = C.Tag == "*";
    bool inCompound = true;
    while (inCompound && i < r.N) {
      const TCSSToken& t = tokens[i];
      switch (t.TokenType) {
        case TT::ctColon:
          i = ReadPseudo(*this, r, C, i, true, &TCSSParser::ParseNotList);
          break;
        case TT::ctHash:
          C.Id = WideToUtf8(t.Text);
          ++i;
          break;
        case TT::ctFunction: case TT::ctOpenPar:
          i = r.ReadParenGroup(C, i);
          break;
        case TT::ctOpenBr:
          i = r.ReadBracketGroup(C, i);
          break;
        case TT::ctClosePar: case TT::ctCloseBr:
          ++i;
          inCompound = false;
          break;
        default:
          if (IsDelimiter(t, ".")) {
            if (i + 1 < r.N && tokens[i + 1].TokenType == TT::ctIdent) C.AddClass(WStringView(tokens[++i].Text));
            ++i;
          } else {
            inCompound = false;
          }
          break;
      }
    }
    if (i == start) ++i;  // a token that fits nowhere
  }
  c->TextStart = tokens[0].StartPos;
  c->TextEnd = tokens[r.N - 1].EndPos;
  c->Compile();
  Section->AddSelector(std::move(c));
}

// ---------------------------------------------------------------------------
// At-rules
// ---------------------------------------------------------------------------

void TCSSParser::ParseAtRule() {
  const WString& name = Current().Text;
  if (CSSTextIsIgnoreCase(name, "@charset")) {
    while (Type() != TT::ctSemicolon)
      if (!Next()) return;
    Next();
  } else if (CSSTextIsIgnoreCase(name, "@font-face") || CSSTextIsIgnoreCase(name, "@page")) {
    Section->IsFontFace = CSSTextIsIgnoreCase(name, "@font-face");
    ParseSelector();
  } else if (CSSTextIsIgnoreCase(name, "@import")) {
    ParseImport();
  } else if (CSSTextIsIgnoreCase(name, "@keyframes")) {
    while (Next() && Type() != TT::ctBlockStart)
      if (Type() == TT::ctIdent || Type() == TT::ctString) KeyframesName = WideToUtf8(Current().Text);
    Next();
  } else if (CSSTextIsIgnoreCase(name, "@media")) {
    ParseMedia();
  } else {
    // Any other at-rule: a statement ends at ";", a block at its matching
    // "}" (nested blocks such as @supports rules are skipped whole).
    int depth = 0;
    while (Next()) {
      const TT type = Type();
      if (type == TT::ctSemicolon && depth == 0) break;
      if (type == TT::ctBlockStart) ++depth;
      if (type == TT::ctBlockEnd && --depth <= 0) break;
    }
    Next();
  }
}

void TCSSParser::ParseImport() {
  if (!Next()) return;
  while (Type() == TT::ctSpace)
    if (!Next()) return;
  if (Type() == TT::ctSemicolon) {
    Next();
    return;
  }
  TCSSImport import;
  import.Token = Current();
  while (Next() && Type() != TT::ctSemicolon) {
    const TT type = Type();
    if (type == TT::ctIdent || type == TT::ctString || type == TT::ctFunction) import.Tokens.push_back(Current());
  }
  Imports.push_back(std::move(import));
  Next();
}

namespace {

constexpr size_t kMaxMediaName = 64;

void LookUpMedia(WStringView Text, TCSSMediaTypes& Types) {
  TCSSMedia media;
  if (TryStrToEnumPrefixed("cm", Text, media)) Types.Include(media);
}

// Reads one "(feature: value)" of a media query; the current token is
// "(". Stops at ")" (stored), or before "{" and ";".
void ReadMediaFeature(TCSSTokenizer& Tokenizer, TCSSMediaSet& Set) {
  auto type = [&] { return Tokenizer.Token.TokenType; };
  auto stop = [&] { return type() == TT::ctBlockStart || type() == TT::ctSemicolon; };
  if (!Set.AddNextToken(Tokenizer) || stop()) return;
  const WString feature = Tokenizer.Token.Text;
  while (type() != TT::ctColon && type() != TT::ctClosePar)
    if (!Set.AddNextToken(Tokenizer) || stop()) return;
  int32_t value = 0;
  if (type() == TT::ctColon) {
    do {
      if (!Set.AddNextToken(Tokenizer) || stop()) return;
    } while (type() == TT::ctSpace);
    if (type() == TT::ctNumber || type() == TT::ctDimension) {
      value = int32_t(std::clamp<int64_t>(RoundEven(Tokenizer.Token.Number), INT32_MIN, INT32_MAX));
      if (!Set.AddNextToken(Tokenizer) || stop()) return;
    }
    while (type() != TT::ctClosePar)
      if (!Set.AddNextToken(Tokenizer) || stop()) return;
  }
  if (CSSTextIs(feature, "min-width"))
    Set.MinWidth = value;
  else if (CSSTextIs(feature, "max-width"))
    Set.MaxWidth = value;
  else if (CSSTextIs(feature, "min-device-width"))
    Set.MinDeviceWidth = value;
  else if (CSSTextIs(feature, "max-device-width"))
    Set.MaxDeviceWidth = value;
}

}  // namespace

void TCSSParser::ParseMedia() {
  MediaSets.push_back(std::make_unique<TCSSMediaSet>());
  TCSSMediaSet& set = *MediaSets.back();
  CurrentMediaSet = &set;
  TCSSTokenizer& tokenizer = *Tokenizer;
  // One query of the comma-separated list: its types, and whether it
  // started with "not" (then it stands for every other medium).
  TCSSMediaTypes queryTypes;
  bool negated = false, wordsSeen = false, queryStart = true;
  WString gathered;  // texts since the last ":" outside parentheses
  auto lookUpGathered = [&] {
    if (gathered.size() <= kMaxMediaName) LookUpMedia(CSSTrim(gathered), queryTypes);
    gathered.clear();
  };
  auto endQuery = [&] {
    if (negated) {
      if (!queryTypes.Contains(TCSSMedia::cmAll))
        for (int m = int(TCSSMedia::cmAural); m < int(TCSSMedia::cmUnknown); ++m)
          if (!queryTypes.Contains(TCSSMedia(m))) set.MediaTypes.Include(TCSSMedia(m));
    } else {
      set.MediaTypes = set.MediaTypes | queryTypes;
    }
    queryTypes = {};
    negated = false;
    queryStart = true;
  };
  bool more = set.AddNextToken(tokenizer);
  while (more && Type() != TT::ctBlockStart && Type() != TT::ctSemicolon) {
    const TCSSToken& t = tokenizer.Token;
    switch (t.TokenType) {
      case TT::ctOpenPar:
        ReadMediaFeature(tokenizer, set);
        queryStart = false;
        break;
      case TT::ctSpace:
        break;
      case TT::ctColon:
        lookUpGathered();
        wordsSeen = true;
        break;
      case TT::ctComma:
        lookUpGathered();
        endQuery();
        wordsSeen = true;
        break;
      case TT::ctIdent:
        if (CSSTextIsIgnoreCase(t.Text, "not") && queryStart) negated = true;
        if (!CSSTextIsIgnoreCase(t.Text, "only") && !CSSTextIsIgnoreCase(t.Text, "and")) wordsSeen = true;
        LookUpMedia(t.Text, queryTypes);
        queryStart = false;
        [[fallthrough]];
      default:
        if (t.TokenType != TT::ctIdent) {
          wordsSeen = true;
          queryStart = false;
        }
        if (gathered.size() <= kMaxMediaName) {
          gathered += u' ';
          gathered += t.Text;
        }
        break;
    }
    if (Tokenizer->AtEnd) break;
    if (Type() == TT::ctBlockStart || Type() == TT::ctSemicolon) break;
    more = set.AddNextToken(tokenizer);
  }
  lookUpGathered();
  endQuery();
  if (set.MediaTypes.Empty() && wordsSeen) set.MediaTypes = {TCSSMedia::cmUnknown};
  if (Tokenizer->AtEnd) return;
  if (Type() == TT::ctSemicolon) {
    // "@media print;" has no block: it gives no rule a media set.
    CurrentMediaSet = nullptr;
    Next();
    return;
  }
  set.AddNextToken(tokenizer);
}

// ---------------------------------------------------------------------------
// Declarations
// ---------------------------------------------------------------------------

void TCSSParser::ParseDeclarationBlock() {
  if (!Tokenizer || !Section) return;
  Next();
  bool inBlock = true;
  while (inBlock && !Tokenizer->AtEnd) {
    switch (Type()) {
      case TT::ctIdent:
        ParseDeclaration();
        break;
      case TT::ctBlockEnd: case TT::ctCDC:
        inBlock = false;
        break;
      case TT::ctCDO: case TT::ctComment: case TT::ctSemicolon: case TT::ctSlash: case TT::ctSpace:
        Next();
        break;
      case TT::ctDelimiter:
        if (CSSTextIs(Current().Text, "*"))
          SkipToDeclarationEnd();
        else
          Next();
        break;
      default:
        SkipToDeclarationEnd();
        break;
    }
  }
  if (HasHoles_) {
    auto& decls = Section->Declarations;
    decls.erase(std::remove(decls.begin(), decls.end(), nullptr), decls.end());
    HasHoles_ = false;
  }
  NameIndex_.clear();
}

void TCSSParser::ParseDeclaration() {
  TCSSToken nameToken = Current();
  do {
    if (!Next()) return;
  } while (Type() == TT::ctSpace);
  if (Type() != TT::ctColon) return;
  RuleCount_ = 0;
  bool important = false;
  int32_t depth = 0;
  bool tooDeep = false;
  bool reading = true;
  while (reading && Next()) {
    const TT type = Type();
    switch (type) {
      case TT::ctBlockEnd: case TT::ctSemicolon: case TT::ctCDO:
        reading = false;
        break;
      case TT::ctAtKeyword: case TT::ctBlockStart: case TT::ctCDC:
        SkipToDeclarationEnd();
        return;
      case TT::ctComment: case TT::ctSpace:
        break;
      case TT::ctDelimiter:
        if (CSSTextIs(Current().Text, "!")) {
          if (!Next()) break;
          const TT after = Type();
          // A "!" just before the end of the declaration or block is
          // dropped; the ";" or "}" still ends the value.
          if (after == TT::ctSemicolon || after == TT::ctBlockEnd) {
            reading = false;
          } else if (after == TT::ctIdent && CSSTextIsIgnoreCase(Current().Text, "important")) {
            important = true;
          } else {
            AppendRuleToken();
          }
          break;
        }
        AppendRuleToken();
        break;
      case TT::ctOpenPar:
        if (++depth > kMaxNesting) tooDeep = true;
        AppendRuleToken();
        break;
      case TT::ctClosePar:
        --depth;
        AppendRuleToken();
        break;
      default:
        AppendRuleToken();
        break;
    }
  }
  if (tooDeep || RuleCount_ == 0) return;
  auto value = std::make_unique<TCSSValue>();
  value->NameToken = std::move(nameToken);
  value->Important = important;
  value->Section = Section.get();
  value->Tokens.assign(RuleTokens.begin(), RuleTokens.begin() + ptrdiff_t(RuleCount_));
  // An earlier declaration of the same name stays when this one cannot be
  // read ("color: red; color: hsl(...)" keeps red).
  if (!value->Prepare(Section.get())) return;
  StoreDeclaration(std::move(value));
}

void TCSSParser::StoreDeclaration(std::unique_ptr<TCSSValue> Value) {
  auto& decls = Section->Declarations;
  const WStringView name = Value->NameToken.Text;
  // Small blocks are searched; large ones keep an index so that a block of
  // many declarations costs linear time.
  constexpr size_t kSearchLimit = 16;
  if (NameIndex_.empty() && decls.size() < kSearchLimit) {
    for (auto& d : decls)
      if (d && d->NameToken.Text == name) {
        d.reset();
        HasHoles_ = true;
        break;
      }
    decls.push_back(std::move(Value));
    return;
  }
  if (NameIndex_.empty())
    for (size_t i = 0; i < decls.size(); ++i)
      if (decls[i]) NameIndex_[decls[i]->NameToken.Text] = i;
  auto found = NameIndex_.find(name);
  if (found != NameIndex_.end()) {
    const size_t old = found->second;
    NameIndex_.erase(found);
    decls[old].reset();
    HasHoles_ = true;
  }
  decls.push_back(std::move(Value));
  NameIndex_[decls.back()->NameToken.Text] = decls.size() - 1;
}

}  // namespace ht
