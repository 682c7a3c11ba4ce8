// The built-in library: special functions on the value stack, library
// profiles, string lists, TIniFile, the engine helpers and the visualizers.
// Functions Free Pascal also has are checked against it in the corpus
// (26_library_strings, 27_library_numbers_dates).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>

#include "base/htinit.h"
#include "script/htscriptparse_debug.h"
#include "script/htscriptparse_enum.h"
#include "script/htscriptparse_library.h"
#include "script/htscriptparse_stmt.h"
#include "tests/heap_peak.h"
#include "tests/script/script_corpus_lib.h"

using namespace ht;

namespace {

// Each test gets a freshly initialized script unit, which has to be in place before a parser is
// built.
class Library : public ::testing::Test {
 protected:
  void SetUp() override { HtInitialize(nullptr, {&HtScriptUnit()}); }
  void TearDown() override { HtFinalize(); }
};

// Runs Text in a script of the given profile; the output, or "error: " and
// the message's first line.
std::string RunScript(std::string_view Text, uint8_t Profile = HtProfileRestricted) {
  THtScriptParser s(Utf8ToWide(Text));
  // The profile is set before the library is registered and the script runs, so that it governs
  // which functions the script can find.
  s.Profile = Profile;
  std::string out;
  RegisterCorpusLibrary(s, out);
  try {
    s.Run();
  } catch (const std::exception& e) {
    std::string m = e.what();
    // The position is cut off so that the tables needn't follow where in a script the error arose.
    if (size_t cut = m.find(" at line"); cut != std::string::npos) m.resize(cut);
    // The error is appended, not put in place of the output: a script that prints "4 3z" and then
    // fails gives both, and the tables rely on this to show how far it got.
    out += "error: " + m;
  }
  return out;
}

// Holds bare pointers. A row made with c_str() from a temporary string is good until the end of
// the full expression, which covers the RunLibTable call it stands in, but the table can't be kept
// for later.
struct TLibCase {
  const char* Text;
  const char* Expected;
};

void RunLibTable(std::initializer_list<TLibCase> Cases, uint8_t Profile = HtProfileRestricted) {
  // Each row runs in a parser of its own, so variables don't carry over, and EXPECT lets the rows
  // after a failed one still run.
  for (const TLibCase& c : Cases) EXPECT_EQ(RunScript(c.Text, Profile), c.Expected) << c.Text;
}

}  // namespace

// Many of these functions need more than the values of their arguments: Inc, SetLength and Delete
// write back to a variable and refuse a constant, Decode takes a varying number of arguments, and
// Eval sees the variables of its caller. In F(4), Eval('y + 1') reads the local y and gives 5;
// Eval('F(1)') then gives 2, hence "52".
TEST_F(Library, SpecialFunctions) {
  // Some rows fix choices that are easy to change by accident. Inc past 2147483647 wraps to the
  // lowest integer. Round and RoundTo send a half to the even neighbour, so 2.5 gives 2 and 3.5
  // gives 4, while SimpleRoundTo gives 3 for 2.5. Ord(#$141) keeps the low byte: 321 is 256 + 65,
  // so 65. Decode without a match or a default gives null, and month or day numbers out of range
  // give an empty name.
  RunLibTable({
      {"var x: integer; begin x := 5; WriteLn(Inc(x, 3), ' ', x); end", "8 8\n"},
      {"Inc(5)", "error: Variable required for Inc procedure"},
      {"var x: integer; begin x := 2147483647; Inc(x); WriteLn(x); end", "-2147483648\n"},
      {"var x: double; begin x := 1.5; Inc(x, 2); Dec(x); WriteLn(x); end", "2.5\n"},
      {"Dec(1)", "error: Variable required for Dec procedure"},
      {"WriteLn(Decode(2, 1, 'one', 2, 'two', 'other'))", "two\n"},
      {"WriteLn(VarIsNullText(Decode(3, 1, 'one')))", "null\n"},
      {"WriteLn(Decode(3, 1, 'one', 'x'))", "x\n"},
      {"WriteLn(StrIn('b', 'a', 'b'), ' ', 1 + Ord(StrIn('c', 'a', 'b')))", "TRUE 1\n"},
      {"WriteLn(High(3), ' ', High(2), ' ', High(19), ' ', Length(5), ' ', High('abc'), ' ', High([1, 2, 3]))",
       "2147483647 32767 4294967295 -1 3 2\n"},
      {"WriteLn(Length('abc'), ' ', Length([1, 2]), ' ', Length(MakeArray()))", "3 2 0\n"},
      {"WriteLn(Max(2, 7.5), ' ', Max(2, 7), ' ', Min(2, 7), ' ', Min('b', 'a'))", "7.5 7 2 a\n"},
      {"WriteLn(Iif(1 > 2, 'yes', 'no'), ' ', IfThen(true, 1, 2))", "no 1\n"},
      {"WriteLn(InRange(5, 1, 10), ' ', InRange(0, 1, 10), ' ', InRange(11, 1, 10))", "TRUE FALSE FALSE\n"},
      {"var o: TObject; begin WriteLn(Assigned(o), ' ', Assigned(nil), ' ', Assigned(0), ' ', Assigned(1)); end",
       "FALSE FALSE FALSE TRUE\n"},
      {"var x: integer; begin x := 1; SetLength(x, 2); end", "error: SetLength works for string or array variables only"},
      {"var s: string; a: array of integer; begin s := 'abcdef'; SetLength(s, 3); SetLength(a, 4); a[3] := 9;"
       " WriteLn(s, ' ', Length(a), ' ', a[3], ' ', a[0]); end",
       "abc 4 9 0\n"},
      {"var s: string; begin s := 'abcdef'; Delete(s, 2, 2); Insert('XY', s, 1); WriteLn(s); end", "XYadef\n"},
      {"Delete('abc', 1, 1)", "error: Variable required for Delete procedure"},
      {"WriteLn(Format('%d-%s', [7, 'x']))", "7-x\n"},
      {"WriteLn(Format('%d', ['x']))", "error: Format '%d' invalid or incompatible with argument"},
      {"WriteLn(Format('%d %d', [1]))", "error: Invalid argument index in format \"%d %d\""},
      {"var x: integer; begin x := 41; WriteLn(Eval('x'), ' ', Eval('x + 1')); end", "41 42\n"},
      {"function F(y: integer): integer; begin result := Eval('y + 1'); end; WriteLn(F(4), Eval('F(1)'))", "52\n"},
      {"$('p')", "error: JQuery $() function is available only inside HTML document"},
      {"try StrToInt('12a'); except WriteLn(ExceptionMessage()); end", "\"12a\" is an invalid integer\n"},
      {"WriteLn(MonthNameEn(13), '|', DayNameEn(0), '|', DayNameEn(1), '|', MonthNameEn(2))", "||Mon|February\n"},
      {"WriteLn(Copy('abcdef', 3), ' ', PosEx('a', 'banana', 3), ' ', Round(2.5), ' ', Round(3.5))", "cdef 4 2 4\n"},
      {"WriteLn(FloatToStr(RoundTo(2.5, 0)), ' ', FloatToStr(SimpleRoundTo(2.5, 0)))", "2 3\n"},
      {"WriteLn(Ord(#$141), ' ', Integer(Null), ' [', string(Null), ']')", "65 0 []\n"},
      {"WriteLn(HTMLEncode('a<b'), ' ', BlankString('  '), ' ', StrToDateFmt('24.12.2020', 'dd.mm.yyyy') = EncodeDate(2020, 12, 24))",
       "a&lt;b TRUE TRUE\n"},
      {"WriteLn(TDateTime(Null) = 0, ' ', double('2.5') * 2)", "TRUE 5\n"},
  });
}

TEST_F(Library, MakeArrayStoresObjectsAsReferenceNumbers) {
  THtScriptParser s(u"var l: TStringList; a: array of variant; begin l := TStringList.Create; a := MakeArray(l, 1); end");
  // The variables are read after the run, so they have to outlive the script's main block.
  s.Run();
  const TScriptValue a = s.Variables->Find(u"a", false)->GetValue();
  ASSERT_TRUE(a.IsArray());
  const TScriptValue l = s.Variables->Find(u"l", false)->GetValue();
  // An object inside the array is a plain integer, equal to the number held by the variable l, so
  // the element no longer says that it is an object.
  EXPECT_EQ(a.ArrayItems()[0].VarType(), varInteger);
  EXPECT_EQ(a.ArrayItems()[0].IntValue(), l.IntValue());
}

// There are two forms of refusal. A global function is missing altogether from a restricted
// script, with the same message as a misspelt name; a class member such as SaveToFile is known but
// reported as not available.
TEST_F(Library, ProfilesKeepFileAndProcessFunctionsFromDocumentScripts) {
  const std::string text = "WriteLn(FileExists('/nonexistent/x'))";
  // FALSE for a path that doesn't exist shows that the function itself ran under the full profile.
  EXPECT_EQ(RunScript(text, HtProfileFull), "FALSE\n");
  EXPECT_EQ(RunScript(text), "error: Function FileExists not found");
  EXPECT_EQ(RunScript("var l: TStringList; begin l := TStringList.Create; l.SaveToFile('/tmp/x'); end"),
            "error: Function SavetoFile is not available to this script");
  EXPECT_EQ(RunScript("var f: TIniFile; begin f := TIniFile.Create('/tmp/x.ini'); end"),
            "error: Function Create is not available to this script");
  // Other modules register trusted-only functions the same way.
  HtRegisterTrustedFunction("TrustedOnly(): integer", [](TScriptNativeCall& c) { c.Result = TScriptValue::Integer(7); });
  // The registration names no parser, so it holds for parsers built later, and the profile alone
  // decides whether they find the function.
  EXPECT_EQ(RunScript("WriteLn(TrustedOnly())", HtProfileFull), "7\n");
  EXPECT_EQ(RunScript("WriteLn(TrustedOnly())"), "error: Function TrustedOnly not found");
}

TEST_F(Library, StringListMembers) {
  // In the first row the list is c, b, a after the insert, so IndexOf('A') is 2 with case ignored;
  // sorting and exchanging the ends brings back c, b, a. With Sorted on, each Add goes to its
  // place in order. In CommaText a doubled quote stands for one, so "s""t" reads as s"t. Setting a
  // name to the empty value removes its line: three lines become two.
  RunLibTable({
      {"var l: TStringList; s: string; begin l := TStringList.Create; l.Add('b'); l.Add('a'); l.Insert(0, 'c');"
       " WriteLn(l[0], l[1], l.Count, ' ', l.IndexOf('A'), ' ', l.IndexOf('z'));"
       " l.Sort; WriteLn(l.CommaText); l.Exchange(0, 2); WriteLn(l.Text = 'c' + sLineBreak + 'b' + sLineBreak + 'a' + sLineBreak);"
       " for s in l do Write(s); WriteLn(); end",
       "cb3 2 -1\na,b,c\nTRUE\ncba\n"},
      {"var l: TStringList; begin l := TStringList.Create; l.Sorted := true; l.Add('m'); l.Add('c'); l.Add('x');"
       " WriteLn(l.CommaText); l.CommaText := 'p,\"q r\",\"s\"\"t\"'; WriteLn(l.Count, ' ', l[1], ' ', l[2], ' ', l.CommaText); end",
       "c,m,x\n3 q r s\"t p,\"q r\",\"s\"\"t\"\n"},
      {"var l: TStringList; begin l := TStringList.Create; l.Text := 'a=1' + sLineBreak + 'B=2'; l.SetValue('c', '3');"
       " WriteLn(l.GetValue('b'), l[2], l.IndexOfName('C'), ' ', l.GetValue('a')); l.SetValue('a', '');"
       " WriteLn(l.Count); end",
       "2c=32 1\n2\n"},
      {"var l: TStringList; o: TStringList; begin l := TStringList.Create; o := TStringList.Create;"
       " l.AddObject('x', o); WriteLn(l.IndexOfObject(o), ' ', l.IndexOfObject(l)); end",
       "0 -1\n"},
      {"var l: TStringList; begin l := TStringList.Create; WriteLn(l[0]); end", "error: List index out of bounds (0)"},
  });
}

// A long list used as a dictionary answers by name as a short one does,
// whatever changed its lines: values set, added and taken out, lines
// inserted, deleted, exchanged, assigned, sorted and read from text; the
// first of two lines of a name answers, in any ASCII case.
TEST_F(Library, LongStringListAnswersByNameAfterEveryChange) {
  // Setting a value for an absent name appends a line, so this leaves "k1=10" at index 0 through
  // "k40=400" at index 39. The expected indexes below follow from that.
  const std::string fill =
      "var l: TStringList; i: integer; begin l := TStringList.Create;"
      " for i := 1 to 40 do l.Values['k' + IntToStr(i)] := IntToStr(i * 10);";
  // In the second row, removing k8 moves k9 from 8 to 7 and puts the appended name at 39. In the
  // fifth, upper case sorts first, so K3=again leads; k10 to k19 come next because digits sort
  // before "=", which puts k1 at 11. The last row shows that a line beginning with "=" has the
  // empty name, and that a line without "=" has no name at all.
  RunLibTable({
      {(fill + " WriteLn(l.Values['K7'], ' ', l.IndexOfName('k40'), ' ', l.IndexOfName('k41'), ' ', l.Count); end").c_str(),
       "70 39 -1 40\n"},
      {(fill + " l.Values['k7'] := 'x'; l.Values['k8'] := ''; l.Values['new'] := 'n';"
               " WriteLn(l.Values['k7'], ' ', l.IndexOfName('k9'), ' ', l.IndexOfName('new'), ' ', l.Values['k8'], l.Count); end")
           .c_str(),
       "x 7 39 40\n"},
      {(fill + " l.Insert(0, 'k5=first'); l.Delete(1); WriteLn(l.Values['k5'], ' ', l.IndexOfName('k3'), ' ', l.IndexOfName('k1')); end")
           .c_str(),
       "first 2 -1\n"},
      {(fill + " l.Exchange(0, 39); l[1] := 'z=2'; WriteLn(l.IndexOfName('k1'), ' ', l.IndexOfName('k40'), ' ', l.Values['z'],"
               " ' ', l.IndexOfName('k2')); end")
           .c_str(),
       "39 0 2 -1\n"},
      {(fill + " l.Add('K3=again'); l.Sort; WriteLn(l.IndexOfName('k1'), ' ', l.Values['k3'], ' ', l[0]); l.Text := 'a=1';"
               " WriteLn(l.Values['k3'], l.Values['A']); end")
           .c_str(),
       "11 again K3=again\n1\n"},
      {(fill + " l.Add('=empty'); l.Add('noname'); WriteLn(l.Values[''], ' ', l.IndexOfName('noname'), ' ', l.IndexOfName('k1=10')); end")
           .c_str(),
       "empty -1 -1\n"},
  });
}

// Looked up by name, a long list reads a line or two per look-up, not the
// lines before the one it finds.
TEST_F(Library, NameLookUpsInALongListReadFewLines) {
  THtScriptStringList l;
  // Long enough for a walk to stand out: it would read about 1,000 lines on average for each
  // look-up.
  constexpr int kWords = 2000;
  for (int i = 0; i < kWords; ++i) l.SetValue("w" + std::to_string(i), "1");
  // Every look-up is followed by a change to the line found. If setting a value in place threw the
  // name index away, each look-up would have to rebuild it and the count below would be far over
  // its limit.
  for (int round = 0; round < 3; ++round)
    for (int i = 0; i < kWords; ++i) {
      const int32_t at = l.IndexOfName("W" + std::to_string(i));
      ASSERT_EQ(at, i);
      l.SetValue("w" + std::to_string(i), std::to_string(round + 2));
    }
  // The last round is number 2 and writes round + 2, so the value is 4.
  EXPECT_EQ(l.Items[1234], "w1234=4");
  // Some 2 lines per look-up and 16 for the list's start; a walk from the
  // first line would read about 2,000.
  EXPECT_LT(l.NameLookupLines, int64_t(kWords) * 8 * 3);
}

// IndexOf answers as a walk from the first line does (the first line that
// is the text in any ASCII case), in short and long lists, sorted or not,
// after every kind of change: lines added (in order when sorted),
// inserted, deleted, exchanged and assigned, values set in place (so that
// a sorted list's lines are out of order), with letters of both cases,
// bytes beyond ASCII and lines that begin others.
TEST_F(Library, StringListIndexOfAnswersAsAWalkFromTheFirstLine) {
  // The reference answer. It takes the list as constant so that reading a line doesn't count as
  // changing it, which would disturb the index under test.
  const auto walk = [](const THtScriptStrings& L, std::string_view S) {
    for (size_t i = 0; i < L.Items.size(); ++i)
      if (AsciiEqualsIgnoreCase<char>(L.Items[i], S)) return int32_t(i);
    return int32_t(-1);
  };
  // The seed is fixed, so a failure comes up again at the same step on the next run.
  std::mt19937 rng(127);
  // Few pieces, so that words often repeat, differ only in case or begin one another. "_" lies
  // between the upper and the lower case letters in ASCII, so folding to one case or the other
  // sorts it differently. "=" makes lines with names, and the empty piece allows an empty line.
  const char* const parts[] = {"a", "A", "b", "B", "k1", "K1", "=", "z", "_", "1", "\xC3\xA9", "\xC3\x89", ""};
  const auto word = [&] {
    std::string w;
    for (uint32_t n = 1 + rng() % 4; n > 0; --n) w += parts[rng() % std::size(parts)];
    return w;
  };
  // Turns each ASCII letter to its other case and leaves the rest: "K1=a" becomes "k1=A". A line
  // with letters is thus never asked for in its own spelling.
  const auto flipped = [](std::string W) {
    for (char& c : W) c = IsAsciiUpper(c) ? AsciiLower(c) : AsciiUpper(c);
    return W;
  };
  for (const bool sorted : {false, true})
    for (const int size : {6, 40, 300}) {
      THtScriptStringList l;
      // Lines are read through a constant view: a line taken for changing
      // counts as changed.
      const TScriptStringLines& lines = l.Items;
      // Set before the lines are added, so that each one is placed in order from the start.
      l.Sorted = sorted;
      for (int i = 0; i < size; ++i) l.AddObject(word());
      // Two of the ten choices add a line and one deletes, so a list gains about 60 lines in 600
      // steps. The list that starts with 6 therefore grows long on the way, and the change from a
      // short to a long list is tested too.
      for (int step = 0; step < 600; ++step) {
        const size_t n = l.Items.size();
        switch (rng() % 10) {
          case 0: l.AddObject(word()); break;
          case 1:
            // The last line is never deleted.
            if (n > 1) l.Delete(int32_t(rng() % n));
            break;
          // The range is n + 1 because inserting at n, behind the last line, is allowed.
          case 2: l.InsertObject(int32_t(rng() % (n + 1)), word()); break;
          case 3:
            // Items is taken for changing here, so the list gets no call that tells it which line
            // has changed. In a sorted list the new text may also break the order. The inner one
            // in four keeps this rare enough for other kinds of change to come between.
            if (n > 0 && rng() % 4 == 0) l.Items[rng() % n] = word();
            break;
          case 4:
            if (n > 1 && rng() % 4 == 0) std::swap(l.Items[rng() % n], l.Items[rng() % n]);
            break;
          case 5:
            // A value changed in place keeps the line's name, not its text:
            // the changed line is asked for.
            if (n > 0) {
              // A copy, because SetValue may rewrite the very line it was read from.
              const std::string line = lines[rng() % n];
              const size_t eq = line.find('=');
              // A line beginning with "=" has an empty name and is left alone.
              if (eq != std::string::npos && eq > 0) {
                const std::string name = line.substr(0, eq);
                // The added "v" keeps the value from being empty, as an empty value would remove
                // the line instead of changing it.
                l.SetValue(name, word() + "v");
                // The line found may stand before the one picked, since SetValue and IndexOfName
                // both go by the first line of a name.
                const int32_t at = l.IndexOfName(name);
                if (at >= 0) {
                  const std::string changed = flipped(lines[size_t(at)]);
                  ASSERT_EQ(l.IndexOf(changed), walk(l, changed)) << changed << " sorted " << sorted << " step " << step;
                }
              }
            }
            break;
          default: break;
        }
        // Two questions after each step: a random word, which may well be absent, and below it a
        // line known to be present, in the other case. One tests the answer -1, the other finding
        // the first of several equal lines.
        const std::string w = word();
        ASSERT_EQ(l.IndexOf(w), walk(l, w)) << w << " sorted " << sorted << " size " << size << " step " << step;
        if (!lines.empty()) {
          const std::string line = flipped(lines[rng() % lines.size()]);
          ASSERT_EQ(l.IndexOf(line), walk(l, line)) << line << " sorted " << sorted << " step " << step;
        }
      }
    }
}

// A long list asked whether it has a word before the word is added reads
// a few lines per question, sorted or not, not the lines before the one
// it finds: a walk would read about 1,000 a question.
TEST_F(Library, StringListIndexOfInALongListReadsFewLines) {
  constexpr int kWords = 2000, kQuestions = 3 * kWords;
  for (const bool sorted : {false, true}) {
    THtScriptStringList l;
    l.Sorted = sorted;
    for (int i = 0; i < kQuestions; ++i) {
      // 7919 and 2000 have no common factor, so each run of 2,000 questions meets every word once,
      // out of order: w0, w1919, w1838 and so on.
      const std::string w = "w" + std::to_string((i * 7919) % kWords);
      // The first 2,000 questions find nothing and add the word; the other 4,000 find it.
      if (l.IndexOf(w) < 0) l.AddObject(w);
    }
    // A question wrongly answered with -1 would have added a word twice and made the list longer.
    ASSERT_EQ(l.Items.size(), size_t(kWords));
    // The words are all in lower case, so the byte order used by lower_bound agrees with the
    // list's own order. In the unsorted list the words stand as they were added, so the place is
    // searched for.
    EXPECT_EQ(l.IndexOf("W1234"), sorted ? int32_t(std::lower_bound(l.Items.begin(), l.Items.end(), "w1234") - l.Items.begin())
                                         : int32_t(std::find(l.Items.begin(), l.Items.end(), "w1234") - l.Items.begin()));
    // The unsorted list's index takes each line once, beside a line per
    // question; the sorted list's searches take some 50 steps a question
    // (two binary searches for each case form of the letter, one for the
    // digits).
    EXPECT_LT(l.LineLookupLines, int64_t(kQuestions) * (sorted ? 80 : 3)) << "sorted " << sorted;
  }
}

// Copy, Pos and PosEx read a long text where it is: calls over a text of 1
// MB take a few bytes each, not a copy of the text; and they answer as
// before, for texts and for numbers taken as texts.
TEST_F(Library, TextSearchesReadTheTextInPlace) {
  // A start below 1 counts as 1 in Copy, a start past the end or a negative count gives an empty
  // text. Pos and PosEx give 0 for an empty pattern, and PosEx also for a start of 0 or past the
  // end. The digits run together: 3, 0, 3, 4, 0 print as "30340".
  RunLibTable({
      {"WriteLn(Copy('hello', 2, 3), '|', Copy('hello', 0, 2), '|', Copy('hello', 9), '|', Copy('hello', 4, -1), '|',"
       " Copy(12345, 2, 2), '|', Pos('l', 'hello'), Pos('', 'x'), Pos(3, 12345), Pos('lo', 'hello'), Pos('hello!', 'hello'),"
       " '|', PosEx('l', 'hello', 4), PosEx('l', 'hello', 6), PosEx('l', 'hello', 0), PosEx('', 'hello', 1))",
       "ell|he|||23|30340|4000\n"},
  });
  // Sixteen letters doubled sixteen times make 1,048,576. There is no x among them, so Pos adds
  // nothing to the sum and only has to search the short copy.
  THtScriptParser s(
      u"var s: string; i: integer;\n"
      u"function Scan(n: integer): integer;\n"
      u"var i, c: integer;\n"
      u"begin\n"
      u"  c := 0;\n"
      u"  for i := 1 to n do c := c + Pos('x', Copy(s, i * 7, 5)) + PosEx('b', s, i * 11) + Length(Copy(s, i, 3));\n"
      u"  result := c;\n"
      u"end;\n"
      u"begin s := 'abcdefghijklmnop'; for i := 1 to 16 do s := s + s; end\n");
  s.Run();
  int64_t expected = 0;
  // The letter b stands at 2, 18, 34 and so on, that is at 16k + 2, and the first one at or after
  // i * 11 has k = (i * 11 + 13) / 16 rounded down. For i = 1 the search starts at 11, k is 24 /
  // 16 = 1 and the place is 18. The 3 is the length of the second Copy.
  for (int64_t i = 1; i <= 300; ++i) expected += (i * 11 + 13) / 16 * 16 + 2 + 3;
  const TScriptValue args[] = {TScriptValue::Integer(300)};
  TScriptValue v;
  // Measuring starts after Run, so the memory used to build the text is not counted.
  if (test::THeapPeak::Available()) test::THeapPeak::Start();
  s.CallFunction("Scan", args, v);
  const int64_t peak = test::THeapPeak::Stop();
  EXPECT_EQ(v.ToInt64(), expected);
  // A single copy of the text would be sixteen times this limit.
  if (test::THeapPeak::Available()) EXPECT_LT(peak, 64 * 1024);
}

// TStrings is a class of its own with the shared members; TStringList
// derives from it and adds indexed items, sorting, inserting and deleting.
TEST_F(Library, StringsClassAndItsDescendant) {
  // In the second row the object attached to "a=1" is lost when CommaText is assigned, so
  // IndexOfObject gives -1; the exchange then turns b, a, c into c, a, b. The third row passes a
  // TStringList where a TStrings parameter is declared. The last shows that the base class does
  // not answer to Sort.
  RunLibTable({
      {"l := TStringList.Create(); s := TStrings.Create(); WriteLn(l is TStrings, ' ', l is TStringList, ' ',"
       " s is TStrings, ' ', s is TStringList)",
       "TRUE TRUE TRUE FALSE\n"},
      {"s := TStrings.Create(); s.Add('b=2'); s.AddObject('a=1', s); s.CommaText := s.CommaText + ',c=3';"
       " s.Exchange(0, 2); WriteLn(s.Text = 'c=3' + sLineBreak + 'a=1' + sLineBreak + 'b=2' + sLineBreak, ' ',"
       " s.Values['b'], ' ', s.Names[1], ' ', s.IndexOf('A=1'), ' ', s.IndexOfName('c'), ' ', s.IndexOfObject(s))",
       "TRUE 2 a 1 0 -1\n"},
      {"procedure Fill(x: TStrings); begin x.Add('one') end; l := TStringList.Create(); Fill(l); WriteLn(l.Count, l[0])",
       "1one\n"},
      {"s := TStrings.Create(); s.Add('x'); s.Sort()", "error: Method Sort not found in class TStrings"},
  });
}

// Bits, collections, components and the object lists with their members.
TEST_F(Library, BitsCollectionsComponentsAndObjectLists) {
  // Writing b[3] grows the bits to 4, but reading past the size is an error; with no false bit
  // left, OpenBit gives the size. A collection item keeps its ID when its Index changes, and
  // deleting it makes variables that still refer to it invalid. In the object list, Extract hands
  // b out alive and Remove spares a while OwnsObjects is off, so only a, put back with it on, dies
  // in Clear.
  RunLibTable({
      {"b := TBits.Create(); b[3] := true; b.Bits[0] := true; WriteLn(b.Size, ' ', b[3], ' ', b[1], ' ', b.OpenBit());"
       " b.Size := 1; WriteLn(b.Size, ' ', b.OpenBit())",
       "4 TRUE FALSE 1\n1 1\n"},
      {"b := TBits.Create(); b[16777216] := true", "error: Bits index out of range"},
      {"b := TBits.Create(); b.Size := 100000000", "error: Bits index out of range"},
      {"b := TBits.Create(); b.Size := 2; WriteLn(b[2])", "error: Bits index out of range"},
      {"c := TCollection.Create(nil); a := c.Add(); b := c.Add(); a.DisplayName := 'a'; b.DisplayName := 'b';"
       " b.Index := 0; WriteLn(c.Count, ' ', c[0].DisplayName, ' ', a.Index, ' ', b.ID, ' ', c.FindItemID(0).DisplayName);"
       " i := TCollectionItem.Create(c); c.Insert(0).DisplayName := 'z'; WriteLn(c.Count, ' ', i.Index, c[0].DisplayName);"
       " c.Delete(1); WriteLn(c.Count, ' ', a.Index); WriteLn(b.ID)",
       "2 b 1 1 a\n4 3z\n3 1\nerror: Invalid object reference"},
      {"o := TComponent.Create(nil); k := TComponent.Create(o); k.Name := 'Edit1'; k.Tag := 7;"
       " WriteLn(o.ComponentCount, ' ', o.Components[0].Tag, ' ', o.FindComponent('EDIT1').Name, ' ', k.Owner.ComponentCount);"
       " j := TComponent.Create(o); j.Name := 'edit1'",
       "1 7 Edit1 1\nerror: A component named edit1 already exists"},
      {"l := TObjectList.Create(); a := TStringList.Create(); b := TStringList.Create(); l.Add(a); l.Add(b);"
       " WriteLn(l.Count, ' ', l.IndexOf(b), ' ', l is TList, ' ', l.Extract(b) is TStringList, ' ', l.Count);"
       " l.OwnsObjects := false; l.Remove(a); WriteLn(l.Count, a.Count); l.OwnsObjects := true; l.Insert(0, a);"
       " for o in l do WriteLn(o is TStringList); l.Clear(); WriteLn(b.Count); WriteLn(a.Count)",
       "2 1 TRUE TRUE 1\n00\nTRUE\n0\nerror: Invalid object reference"},
      {"s := TObjectStack.Create(); q := TObjectQueue.Create(); a := TStringList.Create(); b := TList.Create();"
       " s.Push(a); s.Push(b); q.Push(a); q.Push(b); WriteLn(s.Pop() is TList, ' ', q.Pop() is TList, ' ', s.Count, ' ',"
       " s.AtLeast(2), ' ', s.Peek() is TStringList, ' ', q.Peek() is TList); s.Pop(); WriteLn(Assigned(s.Pop()))",
       "TRUE FALSE 1 FALSE TRUE TRUE\nFALSE\n"},
  });
}

TEST_F(Library, IniFileInATemporaryFolder) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "ht_script_ini_test";
  // Settings left by an earlier run would otherwise be read back as if this one had written them.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string file = (dir / "settings.ini").string();
  // The first object is freed and a second one opened on the same file, so the values read must
  // have gone through the file. Section and key are asked for in other letters than they were
  // written in.
  const std::string text =
      "var f: TIniFile; begin f := TIniFile.Create('" + file + "');"
      " f.WriteString('Main', 'Name', 'Ann'); f.WriteInteger('Main', 'Count', 3); f.WriteBool('Other', 'On', true);"
      " f.Free; f := TIniFile.Create('" + file + "');"
      " WriteLn(f.ReadString('main', 'name', '?'), ' ', f.ReadInteger('Main', 'Count', 0), ' ', f.ReadBool('Other', 'On', false),"
      " ' ', f.ReadString('Main', 'Missing', 'def'), ' ', f.SectionExists('Other'), ' ', f.ValueExists('Main', 'Nope'));"
      " f.EraseSection('Other'); WriteLn(f.SectionExists('Other')); end";
  // The full profile is needed, as a restricted script is refused TIniFile.Create.
  EXPECT_EQ(RunScript(text, HtProfileFull), "Ann 3 TRUE def TRUE FALSE\nFALSE\n");
  std::ifstream in(file);
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The script erases the section but doesn't free its second object, so this also checks that the
  // change has reached the file once the script is gone.
  EXPECT_EQ(content, "[Main]\nName=Ann\nCount=3\n");
  std::filesystem::remove_all(dir);
}

TEST_F(Library, Visualizers) {
  THtScriptParser s(u"");
  // True makes the variable, which the empty script doesn't have. Its name holds a "<" to show
  // that names are escaped as well as values.
  TExVariable& v = *s.Variables->Find(u"a<b", true);
  v.SetValue(TScriptValue::String("x < y & z"));
  WString html;
  // Naming the class in the call runs the base class's own Visualize, whichever visualizer the
  // look-up returns.
  FindScriptVisualizer("TObject")->THtScriptDebuggerVisualizer::Visualize(v, html);
  EXPECT_EQ(html, u"<b>a&lt;b</b>: x &lt; y &amp; z");
  v.SetValue(TScriptValue::String(std::string(300, 'x')));
  FindScriptVisualizer("TObject")->THtScriptDebuggerVisualizer::Visualize(v, html);
  // The total is 215. The tags, the escaped name and the colon with its space take 3 + 6 + 4 + 2 =
  // 15, as in the text above, which leaves 200 for a value of 300 characters: long values are cut.
  EXPECT_EQ(html.size(), 3 + 3 + 6 + 200u + 3u);

  // Starts with a text of its own, so the check shows that a null value overwrites it with "nil".
  // The class name is looked up in lower case here.
  WString kept = u"kept";
  v.SetValue(TScriptValue::Null());
  FindScriptVisualizer("tobject")->Visualize(v, kept);
  EXPECT_EQ(kept, u"nil");

  auto list = std::make_unique<THtScriptStringList>();
  for (int i = 0; i < 30; ++i) list->Items.push_back(i == 1 ? "<b>" : "line" + std::to_string(i));
  // The lines were pushed straight into Items, without the list's own methods, so Objects is
  // brought to the same length by hand.
  list->Objects.resize(30);
  TExVariable& lv = *s.Variables->Find(u"list", true);
  lv.Value = ObjectToVariant(list.get(), THtScriptStringList::ClassInfo());
  FindScriptVisualizer("TStringList")->Visualize(lv, html);
  EXPECT_TRUE(html.starts_with(u"<span style=\"color: blue\">0 </span>line0<br><span style=\"color: blue\">1 </span>&lt;b&gt;<br>"));
  EXPECT_NE(html.find(u">20 </span>line20<br>"), WString::npos);
  EXPECT_EQ(html.find(u">21 </span>"), WString::npos);
  // A null object that still has its class also shows as "nil".
  lv.Value = ObjectToVariant(nullptr, THtScriptStringList::ClassInfo());
  FindScriptVisualizer("TStringList")->Visualize(lv, html);
  EXPECT_EQ(html, u"nil");
  // Has to come while the pointer is still good, before the unique_ptr destroys the list at the
  // end of the test.
  THtScriptObjects::Release(list.get());
}

// Expected results from Free Pascal 3.2.2's FloatToStrF with its default
// format settings (currency "$" after the number).
TEST_F(Library, FloatToStrFFormats) {
  // The arguments after the value are format, precision and digits. In format 0, 1234.5678 has
  // four whole digits, so precision 7 gives 1234.568 but precision 3 turns to 1.23E3. In format 1
  // the digits set the least width of the exponent: 2 gives E+03, 0 gives E+1. Large requests are
  // capped: precision 20 shows 17 digits, and 25 decimals become 18. With no decimals -42.5 rounds
  // away from zero to -43, and a negative number that rounds to zero loses its sign.
  RunLibTable({
      {"WriteLn(FloatToStrF(1234.5678, 0, 7, 2))", "1234.568\n"},
      {"WriteLn(FloatToStrF(1234.5678, 0, 3, 2))", "1.23E3\n"},
      {"WriteLn(FloatToStrF(-0.000123456, 0, 5, 3))", "-0.00012346\n"},
      {"WriteLn(FloatToStrF(0, 0, 15, 2))", "0\n"},
      {"WriteLn(FloatToStrF(1E20, 0, 15, 0))", "1E20\n"},
      {"WriteLn(FloatToStrF(123456789012, 0, 6, 1))", "1.23457E11\n"},
      {"WriteLn(FloatToStrF(-42.5, 0, 15, 0))", "-42.5\n"},
      {"WriteLn(FloatToStrF(1.23456, 0, 3, 4))", "1.23\n"},
      {"WriteLn(FloatToStrF(0.000001234, 0, 15, 0))", "1.234E-6\n"},
      {"WriteLn(FloatToStrF(0.00001234, 0, 15, 0))", "0.00001234\n"},
      {"WriteLn(FloatToStrF(1234567, 0, 7, 0))", "1234567\n"},
      {"WriteLn(FloatToStrF(12345678, 0, 7, 0))", "1.234568E7\n"},
      {"WriteLn(FloatToStrF(1234.5678, 1, 7, 2))", "1.234568E+03\n"},
      {"WriteLn(FloatToStrF(-0.000123456, 1, 5, 3))", "-1.2346E-004\n"},
      {"WriteLn(FloatToStrF(0, 1, 15, 2))", "0.00000000000000E+00\n"},
      {"WriteLn(FloatToStrF(-42.5, 1, 15, 0))", "-4.25000000000000E+1\n"},
      {"WriteLn(FloatToStrF(0.5, 1, 1, 4))", "5.0E-0001\n"},
      {"WriteLn(FloatToStrF(-1.5, 1, 20, 1))", "-1.5000000000000000E+0\n"},
      {"WriteLn(FloatToStrF(1.5E-300, 1, 5, 2))", "1.5000E-300\n"},
      {"WriteLn(FloatToStrF(1234.5678, 2, 7, 2))", "1234.57\n"},
      {"WriteLn(FloatToStrF(-0.000123456, 2, 5, 3))", "0.000\n"},
      {"WriteLn(FloatToStrF(1E20, 2, 15, 0))", "100000000000000000000\n"},
      {"WriteLn(FloatToStrF(123456789012, 2, 6, 1))", "123456789012.0\n"},
      {"WriteLn(FloatToStrF(-42.5, 2, 15, 0))", "-43\n"},
      {"WriteLn(FloatToStrF(1.23456, 2, 3, 4))", "1.2346\n"},
      {"WriteLn(FloatToStrF(7, 2, 15, 25))", "7.000000000000000000\n"},
      {"WriteLn(FloatToStrF(1234.5678, 3, 7, 2))", "1,234.57\n"},
      {"WriteLn(FloatToStrF(1E20, 3, 15, 0))", "100,000,000,000,000,000,000\n"},
      {"WriteLn(FloatToStrF(0.5, 3, 1, 4))", "0.5000\n"},
      {"WriteLn(FloatToStrF(-1234.5, 4, 15, 2))", "-1,234.50$\n"},
      {"WriteLn(FloatToStrF(2.5, 4, 18, 2))", "2.50$\n"},
  });
}
