/*
 * Parses style sheets into sections and writes selectors, declarations and whole sheets as compact
 * text for comparison. ParseSheet drives the parser rule by rule and keeps it with the result. The
 * describing functions build on each other: a sheet is written from its sections' selectors and
 * declarations, and a selector from its compounds.
 */
#include "parser_test_util.h"

#include <vector>

namespace ht::csstest {

TParsedSheet ParseSheet(std::u16string_view Text) {
  TParsedSheet sheet;
  sheet.Parser = std::make_unique<TCSSParser>(WString(Text));
  while (sheet.Parser->ParseRule()) {
    // The section is moved out before the next ParseRule call. Both vectors grow on each pass, so
    // one index refers to the same rule in both.
    sheet.Sections.push_back(std::move(sheet.Parser->Section));
    sheet.KeyframesNames.push_back(sheet.Parser->KeyframesName);
  }
  return sheet;
}

namespace {

std::string DescribeCompound(const TCSSSelector& c) {
  std::string out = c.Tag.str();
  if (!c.Id.empty()) out += "#" + c.Id.str();
  for (const TCSSClassRec& k : c.Classes) out += "." + WideToUtf8(k.Name);
  // Counting starts at 1, so the value 0 is never printed. Pseudo-classes appear in enum order,
  // whatever their order in the selector text.
  for (int p = 1; p < 32; ++p)
    if (c.PseudoClasses.Contains(TCSSPseudoClass(p))) {
      out += ":" + std::string(HtEnumName(TCSSPseudoClass(p)).substr(2));
      // With NthA 2 and NthB 1 this adds "(2n+1)"; a negative NthB keeps its sign after the plus,
      // as in "(2n+-1)".
      if (TCSSPseudoClass(p) == TCSSPseudoClass::pcNthChild || TCSSPseudoClass(p) == TCSSPseudoClass::pcNthOfType)
        out += "(" + std::to_string(c.NthA) + "n+" + std::to_string(c.NthB) + ")";
    }
  if (!c.AttributeText.empty()) {
    // The replacement below works on a copy, so the selector keeps its \x01 separators.
    std::string attr = c.AttributeText.str();
    for (char& ch : attr)
      if (ch == '\x01') ch = '|';
    out += "[" + attr + "]";
  }
  for (const auto& n : c.NotSelectors) out += ":not(" + DescribeCompound(*n) + ")";
  return out;
}

}  // namespace

std::string DescribeSelector(const TCSSSelector& Subject) {
  std::vector<const TCSSSelector*> chain;
  // Next leads from the subject to the compounds on its left. For "div > p" the chain holds p,
  // then div, and has to be printed backwards.
  for (const TCSSSelector* s = &Subject; s; s = s->Next.get()) chain.push_back(s);
  std::string out;
  // Comparing before decrementing lets the unsigned index reach 0 without wrapping inside the
  // body.
  for (size_t i = chain.size(); i-- > 0;) {
    out += DescribeCompound(*chain[i]);
    if (i > 0) {
      static const char* const kCombinators[] = {" ", " > ", " + ", " ~ "};
      // The combinator is stored with the compound on its right, hence i - 1: in "div > p" it
      // belongs to p. The mask keeps the index inside the four-entry table.
      out += kCombinators[chain[i - 1]->Combinator & 3];
    }
  }
  return out;
}

std::string DescribeSelectors(const TCSSSection& Section) {
  std::string out;
  for (const TCSSSelector* s : Section.Selectors.Items) {
    if (!out.empty()) out += ", ";
    out += DescribeSelector(*s);
  }
  return out;
}

std::string DescribeDeclarations(const TCSSValueList& Declarations) {
  TCSSValueRefs all;
  // Only pointers are collected; Declarations keeps ownership and outlives the call.
  for (const auto& d : Declarations) all.push_back(d.get());
  return DescribeDeclarations(all);
}

std::string DescribePrepared(const TCSSValue& D) {
  // A declaration without a property record prints "-". The hook is told apart by address as
  // missing, the default one, or the property's own.
  std::string s = WideToUtf8(D.Name) + (D.Prop ? " " + WideToUtf8(D.Prop->Name) : " -") +
                  (D.ApplyHook == nullptr             ? " null"
                   : D.ApplyHook == &DefaultApplyHook ? " default"
                                                      : " own") +
                  (D.IsInherit ? " inherit" : "") + (D.IsCustom ? " custom" : "");
  for (const TCSSToken& t : D.Tokens) s += " " + std::to_string(t.Code) + "/" + std::to_string(t.SystemColor);
  // Each measure prints as value/unit/flags with the unit as its number, and a trailing "c" marks
  // a calculated one.
  for (const TMeasure& m : {D.Measure.Measure(), D.Extra.Measure2()})
    s += " m" + std::to_string(m.Value) + "/" + std::to_string(int(m.Unit)) + "/" + std::to_string(m.Flags.Mask()) +
         (m.Calc ? "c" : "");
  return s;
}

std::string DescribeDeclarations(const TCSSValueRefs& Declarations) {
  std::string out;
  for (const TCSSValue* d : Declarations) {
    if (!out.empty()) out += ";";
    out += WideToUtf8(d->WrittenName()) + ":";
    for (size_t i = 0; i < d->Tokens.size(); ++i) {
      if (i > 0) out += ' ';
      out += WideToUtf8(d->Tokens[i].Text);
    }
    if (d->Important) out += "!";
  }
  return out;
}

std::string DescribeSheet(const TParsedSheet& Sheet) {
  std::string out;
  for (const auto& s : Sheet.Sections) {
    if (!out.empty()) out += " ";
    out += DescribeSelectors(*s) + "{" + DescribeDeclarations(s->Declarations) + "}";
  }
  return out;
}

}  // namespace ht::csstest
