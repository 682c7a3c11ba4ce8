// Prints everything a style sheet read from UTF-8 files holds: every rule
// with its compound selectors (names, classes, conditions, matcher, weight, order,
// text places, whether the chain is left to the arena) and declarations
// (tokens with their fields), the lookup maps and their lists in the order
// they were made, with the ancestor keys of every filed selector, the
// flags, variables, fonts, key frames and imports. Two builds of the parser
// that read the same files must print the same text:
//
//   sheet_dump bench/data/sheets/*.css bench/data/bootstrap/*.css > a.txt
//
// and the same for sheets changed at random (scripts/mutate-sheets.py).
#include <algorithm>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "css/htmlcss_filter.h"
#include "css/htmlcss_rules.h"
#include "css/htmlcss_selectors.h"
#include "css/htmlcss_sheet.h"

namespace {

using namespace ht;

// Writes a parsed style sheet to a stream as plain text that can be compared line by line. Dump
// first gives rules and selectors names in names_, then prints the rules through Rule and Chain,
// the lookup maps through Maps, Map and List, and last the flags, variables and counts. Chain and
// List turn pointers into names through Name, so the naming pass has to be finished before either
// runs. main builds a new sheet and a new dumper for each file, so no names carry over between
// files.
class TSheetDump {
 public:
  explicit TSheetDump(std::ostream& AOut) : out_(AOut) {}

  void Dump(const TCSSStyleSheet& Sheet) {
    // Rules and selectors are named by their places, not their addresses.
    for (size_t i = 0; i < Sheet.Sections.size(); ++i) {
      const TCSSSection& s = *Sheet.Sections[i];
      names_[&s] = "s" + std::to_string(i);
      // Only the entries of Items get names, such as "s3.1" for the second selector of the fourth
      // rule. Compounds reached through Next or NotSelectors are not entered here.
      for (size_t k = 0; k < s.Selectors.Items.size(); ++k)
        names_[s.Selectors.Items[k]] = "s" + std::to_string(i) + "." + std::to_string(k);
    }
    for (size_t i = 0; i < Sheet.Sections.size(); ++i) Rule(i, *Sheet.Sections[i]);
    Maps("main", Sheet.Maps.get());
    Maps("before", Sheet.BeforeMaps.get());
    Maps("after", Sheet.AfterMaps.get());
    Maps("marker", Sheet.MarkerMaps.get());
    out_ << "flags sibling" << Sheet.HasSiblingRules << " adjacent" << Sheet.HasAdjacentRules << " media"
         << Sheet.HasMediaRules << " width" << Sheet.HasWidthMedia << "\n";
    if (Sheet.Variables) {
      // In name order: the table's order depends on its size.
      std::vector<std::string> lines;
      // GetNext moves pos forward itself; the walk has to start at 0 and ends at the first null.
      int32_t pos = 0;
      while (const TCSSVariable* v = Sheet.Variables->GetNext(pos)) {
        std::ostringstream line;
        line << "var " << WideToUtf8(v->Name);
        Tokens(line, v->Tokens);
        lines.push_back(line.str());
      }
      std::sort(lines.begin(), lines.end());
      for (const std::string& line : lines) out_ << line << "\n";
    }
    // A missing table prints 0, just as an empty one does, so the text does not tell them apart.
    out_ << "fonts " << (Sheet.Fonts ? Sheet.Fonts->Count() : 0) << " keyframes "
         << (Sheet.KeyFrames ? Sheet.KeyFrames->Count() : 0) << " imports";
    for (const std::string& i : Sheet.Imports) out_ << " " << i;
    out_ << "\n";
  }

 private:
  // Looks up with find, not operator[], so an unknown pointer prints "-" and adds no entry to the
  // map.
  std::string Name(const void* P) {
    const auto found = names_.find(P);
    return found == names_.end() ? "-" : found->second;
  }

  void Rule(size_t I, const TCSSSection& S) {
    out_ << "rule " << I << " text " << S.TextStart << "-" << S.TextEnd << " fontface" << S.IsFontFace
         << " selectors-end " << S.Selectors.TextEnd << "\n";
    for (size_t k = 0; k < S.Selectors.Items.size(); ++k) {
      out_ << " selector " << k << " left-to-arena" << S.Selectors.IsLeftToArena(k) << "\n";
      Chain(S.Selectors.Items[k], 2);
    }
    for (const auto& d : S.Declarations) {
      out_ << " declaration " << WideToUtf8(d->WrittenName()) << " important" << d->Important << " custom"
           << d->IsCustom;
      Tokens(out_, d->Tokens);
      out_ << "\n";
    }
  }

  // Follows Next in a loop and recurses only for negated selectors, two columns deeper per level:
  // Rule starts at 2, so compounds inside a not stand at 4. Enums are printed as numbers, so
  // renumbering their values changes the text even when the parse is the same.
  void Chain(const TCSSSelector* S, int Indent) {
    const std::string pad(size_t(Indent), ' ');
    for (; S; S = S->Next.get()) {
      out_ << pad << "compound matcher" << int(S->Matcher) << " combinator" << int(S->Combinator) << " universal"
           << S->Universal << " first-pseudo" << int(S->FirstPseudoClass) << " pseudo-count" << S->PseudoClassCount
           << " pseudo" << S->PseudoClasses.Mask() << " nth" << S->NthA << "n+" << S->NthB << " weight" << S->Weight << " order"
           << S->Order << " text " << S->TextStart << "-" << S->TextEnd << " tag[" << S->Tag.View() << "] id["
           << S->Id.View() << "] attributes[" << S->AttributeText.View() << "] rule " << Name(S->Section) << "\n";
      // The brackets look alike for an empty value and for one with a null data pointer; "none"
      // marks the latter.
      for (const TCSSCondition& c : S->Conditions)
        out_ << pad << " condition[" << c.Name << "] op" << int(c.Op) << " [" << WideToUtf8(c.Value) << "]"
             << (c.Value.data() ? "" : " none") << "\n";
      for (const TCSSClassRec& c : S->Classes)
        out_ << pad << " class[" << WideToUtf8(c.Name.View()) << "] hash" << c.Hash << "\n";
      for (const TCSSSelector* n : S->NotSelectors) {
        out_ << pad << " not\n";
        Chain(n, Indent + 2);
      }
    }
  }

  // AncestorKeys runs parallel to Items: entry i holds the keys of selector i, so both must have
  // the same length.
  void List(const TCSSSelectors& L) {
    out_ << " list[" << WideToUtf8(L.Name) << "] " << L.Items.size() << "\n";
    for (size_t i = 0; i < L.Items.size(); ++i) {
      out_ << "  " << Name(L.Items[i]) << " keys";
      for (uint32_t k : L.AncestorKeys[i].Keys) out_ << " " << k;
      out_ << "\n";
    }
  }

  void Map(const char* Kind, const TCSSStyleMap* M) {
    if (!M) return;
    out_ << "map " << Kind << " selectors" << M->SelectorCount << " pseudo-mode" << M->PseudoMode << " pseudo-mask"
         << M->PseudoMask.Mask() << " lists" << M->Lists.size() << " keys" << M->Count() << "\n";
    for (const TCSSSelectors* l : M->Lists) {
      List(*l);
      // Every list is found again under its own name.
      if (const_cast<TCSSStyleMap*>(M)->ListFor(l->Name, false) != l) out_ << " not found again\n";
    }
    for (const auto& e : M->PseudoEntries) {
      out_ << " pseudo " << int(e.Key) << "\n";
      List(*e.Selectors);
    }
    // Sorted so that the text does not depend on how ByAttribute iterates. The list names within a
    // line keep their stored order, so a change there still shows.
    std::vector<std::string> indexed;
    for (const auto& [name, lists] : M->ByAttribute) {
      std::string line = " by-attribute[" + WideToUtf8(name) + "]";
      for (const TCSSSelectors* l : lists) line += " " + WideToUtf8(l->Name);
      indexed.push_back(line);
    }
    std::sort(indexed.begin(), indexed.end());
    for (const std::string& line : indexed) out_ << line << "\n";
    for (const TCSSSelectors* l : M->Unindexed) out_ << " unindexed " << WideToUtf8(l->Name) << "\n";
  }

  // A missing set prints nothing, while a set whose maps are all null still prints its heading.
  void Maps(const char* Kind, const TCSSStyleMaps* M) {
    if (!M) return;
    out_ << "maps " << Kind << "\n";
    Map("id", M->IdMap.get());
    Map("tag", M->TagMap.get());
    Map("class", M->ClassMap.get());
    Map("attribute", M->AttributeMap.get());
    Map("pseudo", M->PseudoMap.get());
  }

  // Takes the stream as a parameter because Dump collects variables in string streams for sorting,
  // while Rule writes straight to out_. The line end is left to the caller.
  static void Tokens(std::ostream& Out, const TCSSTokens& T) {
    for (const TCSSToken& t : T)
      Out << " {" << int(t.TokenType) << " " << WideToUtf8(t.Text.View()) << " " << t.StartPos << "-" << t.EndPos
          << " " << t.Code << " " << int(t.Unit) << " " << int(t.SystemColor) << "}";
  }

  std::ostream& out_;
  // Keys are addresses used only for lookup, so their order, which can differ between runs, never
  // reaches the output.
  std::map<const void*, std::string> names_;
};

}  // namespace

// Stops with 1 at the first file that cannot be opened, after the dumps of the files before it
// have been written.
int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    // Binary mode keeps line ends as they are in the file, since translating them could shift the
    // printed text places.
    std::ifstream file(argv[i], std::ios::binary);
    if (!file) {
      std::cerr << "sheet_dump: cannot read " << argv[i] << "\n";
      return 1;
    }
    std::stringstream bytes;
    // For an empty file this sets the fail bit on bytes, but str() still returns an empty string
    // and the sheet is dumped as usual.
    bytes << file.rdbuf();
    std::cout << "== " << argv[i] << "\n";
    auto sheet = std::make_unique<ht::TCSSStyleSheet>();
    sheet->AddCSSUtf8(bytes.str(), -1);
    TSheetDump(std::cout).Dump(*sheet);
  }
  return 0;
}
