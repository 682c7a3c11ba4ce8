// Golden line records: the fixtures of tests/data/lines/ laid out as whole
// documents with the Qt canvas and the Liberation fonts. Each line's top,
// height and ascent and each block's x, y, width and text are compared with
// engine.txt within a pixel; the fixtures that lay out the way browsers do
// are also compared word by word with Chromium's lines (chromium.txt, made by
// scripts/chromium-lines.py). HT_WRITE_LINE_RECORDS=1 writes engine.txt
// anew from the current layout (check it by reason before committing).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include <fmt/format.h>

#include "document/htmldraw_document.h"
#include "render/htmldraw_text.h"
#include "tests/render/text/line_fixtures.h"
#include "tests/render/text/text_layout_fixture.h"

namespace ht {
namespace {

// One line of a fixture: its record and its blocks as "x y width text".
struct TLineRecord {
  float Top = 0, Height = 0, Ascent = 0;
  struct TBlock {
    float X = 0, Y = 0, Width = 0;
    std::string Text;
  };
  std::vector<TBlock> Blocks;
};

// A run of non-blank characters of one text on one line, as a browser
// reports it.
struct TWordBox {
  std::string Text;
  float X = 0, Y = 0, Width = 0;
};

struct TBrowserRecord {
  float Height = 0;  // of the laid-out block
  std::vector<TWordBox> Words;
};

std::string Escaped(const std::string& S) {
  std::string out;
  for (char c : S) {
    if (c == '\t')
      out += "\\t";
    else if (c == '\n')
      out += "\\n";
    else if (c == '\r')
      out += "\\r";
    else
      out += c;
  }
  return out;
}

// The label of a block in the records: its text, or what it is.
std::string BlockLabel(const THtLineBlock* B) {
  if (B->IsBreak()) return "[br]";
  if (B->Flags & lbOutOfFlow) return "[out-of-flow]";
  if (B->IsText()) return "\"" + Escaped(WideToUtf8(B->GetText())) + ((B->Flags & lbHyphen) ? "\" +hyphen" : "\"");
  if (B->Flags & (lbInlineStart | lbInlineEnd)) return "[edge]";
  return "[box]";
}

// Calls Fn(tag, rest of the line) for each line of a record file.
template <class F>
void ForEachRecordLine(const std::string& File, F Fn) {
  std::ifstream in(LinesDataPath(File));
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream ss(line);
    std::string tag;
    ss >> tag;
    Fn(tag, ss);
  }
}

std::map<std::string, std::vector<TLineRecord>> ReadEngineRecords() {
  std::map<std::string, std::vector<TLineRecord>> out;
  std::vector<TLineRecord>* cur = nullptr;
  ForEachRecordLine("engine.txt", [&](const std::string& tag, std::istringstream& ss) {
    if (tag == "@") {
      std::string name;
      ss >> name;
      cur = &out[name];
    } else if (tag == "line" && cur) {
      TLineRecord r;
      ss >> r.Top >> r.Height >> r.Ascent;
      cur->push_back(r);
    } else if (tag == "block" && cur && !cur->empty()) {
      TLineRecord::TBlock b;
      ss >> b.X >> b.Y >> b.Width;
      std::getline(ss >> std::ws, b.Text);
      cur->back().Blocks.push_back(b);
    }
  });
  return out;
}

std::map<std::string, TBrowserRecord> ReadBrowserRecords() {
  std::map<std::string, TBrowserRecord> out;
  TBrowserRecord* cur = nullptr;
  ForEachRecordLine("chromium.txt", [&](const std::string& tag, std::istringstream& ss) {
    if (tag == "@") {
      std::string name;
      ss >> name;
      cur = &out[name];
      ss >> cur->Height;
    } else if (tag == "word" && cur) {
      TWordBox w;
      ss >> w.X >> w.Y >> w.Width;
      std::getline(ss >> std::ws, w.Text);
      cur->Words.push_back(w);
    }
  });
  return out;
}

class LineGoldenTest : public TextLayoutTest {
 protected:
  // Lays the fixture's document out; Owner is its block.
  bool LayOut(const TLineFixture& F) {
    Doc = std::make_unique<THtDocument>(HtDefaultCanvasClass());
    Doc->Parse(Utf8ToWide(LineFixtureHtml(F)));
    Doc->LayoutSize(F.Width + 200, 2000);
    Owner = static_cast<TElement*>(Doc->FindElement(u"div"));
    return Owner && Owner->GetFlow();
  }

  // Blocks that take room or stand for something on the line.
  static bool Recorded(const THtLineBlock* B) {
    if (B->Flags & lbSkipped) return false;
    return B->Width > 0 || B->IsBreak() || (B->Flags & lbOutOfFlow);
  }

  std::vector<TLineRecord> Records() {
    TFlow& flow = Flow();
    std::vector<TLineRecord> out(size_t(flow.GetLineCount()));
    for (size_t i = 0; i < out.size(); ++i) {
      out[i].Top = flow.Lines[i].Top;
      out[i].Height = flow.Lines[i].Height;
      out[i].Ascent = flow.Lines[i].Ascent;
    }
    // A space folded into the word before it is recorded as the block it
    // stands for, right after the word (none while it hangs).
    // So is each word of a block of several words, and the space after it.
    for (THtLineBlock* b = flow.FirstBlock; b; b = b->Next) {
      if (!Recorded(b) || b->LineIndex < 0 || size_t(b->LineIndex) >= out.size()) continue;
      std::vector<TLineRecord::TBlock>& blocks = out[size_t(b->LineIndex)].Blocks;
      if (b->Flags & lbWords) {
        auto* t = static_cast<TTextElement*>(b->Element);
        std::vector<TTextElement::TBlockWord> words;
        t->GetBlockWords(*b, words);
        for (const TTextElement::TBlockWord& w : words) {
          const bool last = &w == &words.back();
          const std::string text = WideToUtf8(HtTextPart(t->Content, w.Start, w.Len));
          blocks.push_back({b->X + w.Left, b->Y, w.Width,
                            "\"" + Escaped(text) + (last && (b->Flags & lbHyphen) ? "\" +hyphen" : "\"")});
          if (!last) blocks.push_back({b->X + w.Left + w.Width, b->Y, t->Runs.SpaceMeasure, "\" \""});
        }
      } else {
        blocks.push_back({b->X, b->Y, b->GetTextWidth(), BlockLabel(b)});
      }
      if (b->GetSpaceAfterWidth() > 0) blocks.push_back({b->X + b->GetTextWidth(), b->Y, b->GetSpaceAfterWidth(), "\" \""});
    }
    return out;
  }

  // The words of the layout as a browser reports them: the non-blank text
  // of one text element on one line, pieces that touch joined.
  std::vector<TWordBox> Words() {
    std::vector<TWordBox> out;
    // A block, or a word of a block of several words, as the pieces the
    // words are made of.
    struct TPiece {
      const THtLineBlock* B;
      std::string Text;
      float X, Width, Right;  // Width without a space after it, Right with it
      bool SpaceAfter;
    };
    std::vector<TPiece> pieces;
    for (THtLineBlock* b = Flow().FirstBlock; b; b = b->Next) {
      if ((b->Flags & lbSkipped) || b->Width == 0) continue;
      if (!(b->Flags & lbWords)) {
        pieces.push_back({b, WideToUtf8(b->GetText()), b->X, b->GetTextWidth(), b->X + b->Width, b->HasSpaceAfter()});
        continue;
      }
      auto* t = static_cast<TTextElement*>(b->Element);
      std::vector<TTextElement::TBlockWord> words;
      t->GetBlockWords(*b, words);
      for (const TTextElement::TBlockWord& w : words) {
        const bool lastWord = &w == &words.back();
        const float x = b->X + w.Left;
        pieces.push_back({b, WideToUtf8(HtTextPart(t->Content, w.Start, w.Len)), x, w.Width,
                          lastWord ? b->X + b->Width : x + w.Width + t->Runs.SpaceMeasure,
                          !lastWord || b->HasSpaceAfter()});
      }
    }
    const TPiece* last = nullptr;
    for (const TPiece& p : pieces) {
      const THtLineBlock* b = p.B;
      const bool word = b->IsText() && !(b->Flags & lbWhiteSpace) && b->Width > 0;
      // The word without a space folded into its block; the space ends it.
      if (word && last && last->B->Element == b->Element && last->B->LineIndex == b->LineIndex &&
          std::fabs(last->Right - p.X) < 0.5f) {
        out.back().Text += p.Text;
        out.back().Width = p.X + p.Width - out.back().X;
      } else if (word) {
        out.push_back({p.Text, p.X, b->Y, p.Width});
      }
      last = word && !p.SpaceAfter ? &p : nullptr;
    }
    return out;
  }
};

TEST_F(LineGoldenTest, LinesMatchTheRecords) {
  const std::vector<TLineFixture> fixtures = ReadLineFixtures();
  ASSERT_FALSE(fixtures.empty());
  if (const char* w = std::getenv("HT_WRITE_LINE_RECORDS"); w && *w == '1') {
    std::ofstream out(LinesDataPath("engine.txt"));
    out << "# Line records of the fixtures in fixtures.txt laid out by this engine with the Qt canvas:\n"
           "# \"line top height ascent\", then \"block x y width text\" for each block that takes room.\n";
    for (const TLineFixture& f : fixtures) {
      ASSERT_TRUE(LayOut(f)) << f.Name;
      out << "@ " << f.Name << "\n";
      for (const TLineRecord& r : Records()) {
        out << fmt::format("line {:.2f} {:.2f} {:.2f}\n", r.Top, r.Height, r.Ascent);
        for (const TLineRecord::TBlock& b : r.Blocks)
          out << fmt::format("block {:.2f} {:.2f} {:.2f} {}\n", b.X, b.Y, b.Width, b.Text);
      }
    }
    GTEST_SKIP() << "line records written";
  }
  const auto golden = ReadEngineRecords();
  for (const TLineFixture& f : fixtures) {
    SCOPED_TRACE(f.Name);
    ASSERT_TRUE(LayOut(f));
    auto it = golden.find(f.Name);
    ASSERT_NE(it, golden.end()) << "no record";
    const std::vector<TLineRecord> got = Records();
    const std::vector<TLineRecord>& want = it->second;
    EXPECT_EQ(got.size(), want.size());
    for (size_t i = 0; i < std::min(got.size(), want.size()); ++i) {
      SCOPED_TRACE(fmt::format("line {}", i));
      EXPECT_NEAR(got[i].Top, want[i].Top, 1);
      EXPECT_NEAR(got[i].Height, want[i].Height, 1);
      EXPECT_NEAR(got[i].Ascent, want[i].Ascent, 1);
      EXPECT_EQ(got[i].Blocks.size(), want[i].Blocks.size());
      for (size_t j = 0; j < std::min(got[i].Blocks.size(), want[i].Blocks.size()); ++j) {
        const TLineRecord::TBlock &g = got[i].Blocks[j], &w = want[i].Blocks[j];
        EXPECT_EQ(g.Text, w.Text) << j;
        EXPECT_NEAR(g.X, w.X, 1) << g.Text;
        EXPECT_NEAR(g.Y, w.Y, 1) << g.Text;
        EXPECT_NEAR(g.Width, w.Width, 1) << g.Text;
      }
    }
  }
}

TEST_F(LineGoldenTest, BrowserLikeFixturesMatchChromium) {
  const auto browser = ReadBrowserRecords();
  int compared = 0;
  for (const TLineFixture& f : ReadLineFixtures()) {
    if (!f.Browser) continue;
    SCOPED_TRACE(f.Name);
    auto it = browser.find(f.Name);
    ASSERT_NE(it, browser.end()) << "no Chromium record: run scripts/chromium-lines.py";
    ASSERT_TRUE(LayOut(f));
    const std::vector<TWordBox> got = Words();
    const std::vector<TWordBox>& want = it->second.Words;
    EXPECT_EQ(got.size(), want.size());
    for (size_t i = 0; i < std::min(got.size(), want.size()); ++i) {
      SCOPED_TRACE(want[i].Text);
      EXPECT_EQ(got[i].Text, want[i].Text);
      EXPECT_NEAR(got[i].X, want[i].X, 1);
      EXPECT_NEAR(got[i].Y, want[i].Y, 1);
      EXPECT_NEAR(got[i].Width, want[i].Width, 1);
    }
    EXPECT_NEAR(Owner->ContentHeight, it->second.Height, 1);
    ++compared;
  }
  EXPECT_GT(compared, 0);
}

}  // namespace
}  // namespace ht
