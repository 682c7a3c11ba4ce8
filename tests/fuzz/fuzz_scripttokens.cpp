// The script tokenizer over any text, twice: once raising its syntax errors
// (the run ends at the first), once absorbing them as the script does when
// it collects errors. Checks that every token lies inside the text, that
// the scanner always moves on (at most two empty generic marks stand
// before a character is consumed) and that lines only grow. Odd first
// bytes read the input as raw UTF-16 units, so lone surrogates and U+0000
// get in too.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "script/htscriptparse_tokenizer.h"
#include "tests/fuzz/fuzz_text.h"

using namespace ht;

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

void Run(const WString& text, bool absorb) {
  THtScriptUnit unit;
  unit.SetName(absorb ? u"Program" : u"Fuzzed");
  unit.Source = text;
  TScriptTokenizer t(text);
  t.ScriptUnit = &unit;
  if (absorb)
    t.OnError = [](TScriptTokenizer& tk, const std::string& msg) {
      tk.ScriptUnit->AddWarning(msg, tk.Token.Line, 0, tk.Token.EndPos, tk.Token.Pos);
      return true;
    };
  const int32_t size = int32_t(text.size());
  int32_t lastPos = 0, lastLine = 0, stalls = 0;
  try {
    while (t.NextToken()) {
      const TScriptToken& tk = t.Token;
      Check(tk.Pos >= 1 && tk.Pos <= size + 1);
      Check(tk.EndPos >= tk.Pos - 1 && tk.EndPos <= size);
      Check(tk.Line >= lastLine && t.Line >= tk.Line);
      const int32_t pos = t.Scanner.Position();
      stalls = pos == lastPos ? stalls + 1 : 0;
      Check(stalls <= 2);
      lastPos = pos;
      lastLine = tk.Line;
    }
    Check(t.Eof);
  } catch (const EHtScriptException& e) {
    Check(!absorb);
    Check(e.Line >= 0 && e.Position >= 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > HT_FUZZ_MAX_INPUT) return 0;
  uint8_t mode;
  const WString text = ht::fuzz::ReadFuzzText(data, size, mode);
  Run(text, false);
  Run(text, true);
  return 0;
}
