// The rules of a very large sheet that wait as text until an element names
// them. A rule of one class or one id and plain declarations
// (".name{...}", "#name{...}") is filed by its name only; an element with
// that class or id has it read, selector, declarations and lookup list, as
// the parser reads any rule. A sheet of hundreds of thousands of such rules
// keeps 20 bytes for each instead of the records of a read rule (above 600
// bytes), most of which no element of the document would ever look at.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/htutils_base.h"
#include "css/htmlcss_rules.h"
#include "css/htmlcss_tokentext.h"

namespace ht {

class TCSSPendingRules {
 public:
  struct TRule {
    uint32_t Start;  // offset of the "." or "#" in its store's text
    uint32_t End;    // offset after the "}"
    int32_t Order;   // the order its selector takes, as when read at once
    uint32_t Next;   // the next rule of the same name plus 1; 0 for none
    uint32_t Batch;  // index into Batches
  };
  // What the rules of one text share: the text, the sheet's base address
  // and the weight its rules were added with.
  struct TBatch {
    TCSSTextStorePtr Store;
    TCSSSharedString BaseURL;
    int32_t Weight;
  };
  std::vector<TBatch> Batches;

  // The rule at P (after blanks) when it may wait: "." or "#", a name of
  // ASCII letters, digits, "_" and "-" (starting with a letter or "_"; a
  // class in any case waits under its name in lower case, as it is
  // matched), blanks, and a block of printable ASCII without strings,
  // comments, escapes, nested blocks, at-keywords or custom properties.
  // Start becomes the place of the "." or "#"; the place after the "}",
  // or null for any other rule. End is the end of the text.
  static const WChar* Scan(const WChar* P, const WChar* End, const WChar*& Start);

  // Files the rule [Start, Stop) of the batch's text at Base.
  void Add(uint32_t Batch, const WChar* Base, const WChar* Start, const WChar* Stop, int32_t Order);
  // Moves the rules filed under Name (an id's when Id, else a class's)
  // to Out, in their order; they are filed no more.
  void Take(bool Id, WStringView Name, std::vector<TRule>& Out);
  // Moves every rule still filed to Out, in order.
  void TakeAll(std::vector<TRule>& Out);
  // Gives every rule filed the order Map answers for its own.
  template <class F>
  void Renumber(F&& Map) {
    for (TRule& r : rules_) r.Order = Map(r.Order);
  }
  bool Empty() const { return live_ == 0; }
  // Rules were added or taken since the sheet last put its rules in order.
  bool Taken = false;
  size_t Count() const { return live_; }

 private:
  static constexpr uint32_t kGone = UINT32_MAX;
  // The name of a rule filed (without the "." or "#") and whether it is an id's.
  WStringView NameOf(const TRule& Rule, bool& Id) const;
  static uint32_t HashOf(bool Id, WStringView Name);
  // The slot of (Id, Name): the one holding it, or the empty one where it
  // would go.
  size_t Find(bool Id, WStringView Name, uint32_t Hash) const;
  void Rehash(size_t Slots);
  std::vector<TRule> rules_;
  // The first rule of a name plus 1; 0 empty; kGone for a name taken.
  std::vector<uint32_t> slots_;
  size_t used_ = 0;  // slots not empty
  size_t live_ = 0;  // rules still filed
};

}  // namespace ht
