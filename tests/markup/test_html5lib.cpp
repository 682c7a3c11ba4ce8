// The html5lib tree-construction documents (tests/data/html5lib, MIT
// licence) as a robustness corpus: every document is built and written in
// every form without a failure or a sanitizer report. The builder is
// deliberately tolerant and not a browser parser, so agreement with the
// expected browser trees is only measured and printed, never asserted.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/htutils_strings.h"
#include "markup/htmlpars_node.h"
#include "markup/htmlpars_nodelist.h"
#include "markup/htmlpars_tree.h"
#include "markup/htmlpars_writer.h"
#include "tests/markup/html_test_util.h"

namespace ht {
namespace {

struct TDatCase {
  std::string File;
  std::string Data;
  std::string Fragment;  // context element of a fragment case, else empty
  std::string Document;  // expected tree, "| "-prefixed lines
};

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Splits a .dat file into its cases.
std::vector<TDatCase> ReadDat(const std::filesystem::path& path) {
  std::vector<TDatCase> cases;
  std::string text = ReadFile(path);
  if (text.rfind("#data\n", 0) == 0) text.insert(0, "\n");
  size_t pos = 0;
  const std::string sep = "\n#data\n";
  while ((pos = text.find(sep, pos)) != std::string::npos) {
    size_t start = pos + sep.size();
    size_t end = text.find(sep, start);
    std::string body = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    pos = start;
    TDatCase c;
    c.File = path.filename().string();
    // The data runs up to the first section header line.
    size_t sec = body.find("\n#");
    c.Data = body.substr(0, sec);
    if (sec == std::string::npos) continue;
    size_t frag = body.find("\n#document-fragment\n", sec);
    if (frag != std::string::npos) {
      size_t a = frag + 20;
      c.Fragment = body.substr(a, body.find('\n', a) - a);
    }
    size_t doc = body.find("\n#document\n", sec);
    if (doc != std::string::npos) {
      c.Document = body.substr(doc + 11);
      while (!c.Document.empty() && c.Document.back() == '\n') c.Document.pop_back();
    }
    cases.push_back(std::move(c));
  }
  return cases;
}

std::vector<TDatCase> AllCases() {
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::directory_iterator(HT_TEST_DATA_DIR "/html5lib"))
    if (e.path().extension() == ".dat") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  std::vector<TDatCase> all;
  for (const auto& f : files) {
    auto cases = ReadDat(f);
    all.insert(all.end(), cases.begin(), cases.end());
  }
  return all;
}

// ---- A light tree for comparing shapes ----------------------------------------

struct TShape {
  enum Kind { Element, Text, Comment, Doctype } K = Element;
  std::string Name;  // tag, text, comment body or doctype line
  std::vector<std::string> Attrs;
  std::vector<TShape> Children;
};

void AddText(std::vector<TShape>& list, const std::string& text) {
  if (!list.empty() && list.back().K == TShape::Text)
    list.back().Name += text;
  else
    list.push_back({TShape::Text, text, {}, {}});
}

void ShapeChildren(THtNode& node, std::vector<TShape>& out) {
  if (!node.Nodes) return;
  for (THtNode* c : *node.Nodes) {
    if (c->NodeType == THtmlTokenKind::tkComment) {
      out.push_back({TShape::Comment, WideToUtf8(c->Content), {}, {}});
    } else if (c->NodeType == THtmlTokenKind::tkProcessing) {
      out.push_back({TShape::Comment, "?" + WideToUtf8(c->Content), {}, {}});
    } else if (c->NodeType == THtmlTokenKind::tkCData) {
      out.push_back({TShape::Comment, "[CDATA[" + WideToUtf8(c->Content) + "]]", {}, {}});
    } else if (c->Tag.empty()) {
      AddText(out, WideToUtf8(c->Content));
    } else {
      TShape e{TShape::Element, WideToUtf8(c->Tag), {}, {}};
      if (c->Attributes)
        for (int i = 0; i < c->Attributes->Count(); ++i)
          e.Attrs.push_back(WideToUtf8(c->Attributes->GetName(i)) + "=\"" +
                            WideToUtf8(c->Attributes->GetValueByIndex(i)) + "\"");
      std::sort(e.Attrs.begin(), e.Attrs.end());
      if (!c->Content.empty()) AddText(e.Children, WideToUtf8(c->Content));  // script and style
      ShapeChildren(*c, e.Children);
      out.push_back(std::move(e));
    }
  }
}

// Reads the expected "| " dump into shapes.
std::vector<TShape> ParseDump(const std::string& dump) {
  std::vector<std::string> lines;
  std::istringstream in(dump);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("| ", 0) == 0 || lines.empty())
      lines.push_back(line);
    else
      lines.back() += "\n" + line;  // a text that spans lines
  }
  std::vector<TShape> roots;
  // Open elements (ancestors of the next line) with their depth.
  std::vector<std::pair<int, TShape*>> open;
  for (const std::string& raw : lines) {
    if (raw.size() < 2) continue;
    std::string line = raw.substr(2);
    int depth = 0;
    while (line.rfind("  ", 0) == 0) {
      line.erase(0, 2);
      ++depth;
    }
    while (!open.empty() && open.back().first >= depth) open.pop_back();
    std::vector<TShape>& list = open.empty() ? roots : open.back().second->Children;
    if (line.rfind("<!DOCTYPE", 0) == 0) {
      list.push_back({TShape::Doctype, line, {}, {}});
    } else if (line.rfind("<!-- ", 0) == 0 && line.size() >= 9) {
      list.push_back({TShape::Comment, line.substr(5, line.size() - 9), {}, {}});
    } else if (line.rfind("<", 0) == 0) {
      list.push_back({TShape::Element, line.substr(1, line.size() - 2), {}, {}});
      open.push_back({depth, &list.back()});
    } else if (line.rfind("\"", 0) == 0 && line.size() >= 2) {
      AddText(list, line.substr(1, line.size() - 2));
    } else if (line != "content" && !open.empty()) {
      open.back().second->Attrs.push_back(line);  // an attribute of the element above
    }
  }
  return roots;
}

void SortAttrs(std::vector<TShape>& list) {
  for (TShape& s : list) {
    std::sort(s.Attrs.begin(), s.Attrs.end());
    SortAttrs(s.Children);
  }
}

// Drops the doctype and unwraps html, head and body, which the tolerant
// builder never implies.
std::vector<TShape> Unwrapped(const std::vector<TShape>& list) {
  std::vector<TShape> out;
  for (const TShape& s : list) {
    if (s.K == TShape::Doctype) continue;
    if (s.K == TShape::Element && (s.Name == "html" || s.Name == "head" || s.Name == "body")) {
      for (TShape& c : Unwrapped(s.Children)) {
        if (c.K == TShape::Text)
          AddText(out, c.Name);
        else
          out.push_back(std::move(c));
      }
      continue;
    }
    TShape copy = s;
    copy.Children = Unwrapped(s.Children);
    if (copy.K == TShape::Text)
      AddText(out, copy.Name);
    else
      out.push_back(std::move(copy));
  }
  return out;
}

void Dump(const std::vector<TShape>& list, int depth, std::string& out) {
  for (const TShape& s : list) {
    out += std::string(size_t(depth) * 2, ' ');
    switch (s.K) {
      case TShape::Text: out += "\"" + s.Name + "\"\n"; break;
      case TShape::Comment: out += "<!-- " + s.Name + " -->\n"; break;
      case TShape::Doctype: out += s.Name + "\n"; break;
      case TShape::Element:
        out += "<" + s.Name + ">\n";
        for (const std::string& a : s.Attrs) out += std::string(size_t(depth + 1) * 2, ' ') + a + "\n";
        Dump(s.Children, depth + 1, out);
        break;
    }
  }
}

std::string Canonical(const std::vector<TShape>& list) {
  std::string out;
  Dump(list, 0, out);
  return out;
}

using test::Build;

// Every writer over a tree, to run them under the sanitizers.
size_t WriteAll(THtmlNode& root) {
  size_t total = root.GetOuterHTML().size() + root.GetInnerHTML().size();
  TFastString formatted;
  bool block = false;
  root.WriteFormattedHTML(formatted, 0, block, 2);
  TFastString text;
  root.WriteText(text);
  total += size_t(formatted.GetLength()) + size_t(text.GetLength());
  total += root.GetPlainText().size() + root.GetInnerText().size() + root.GetText().size();
  return total;
}

TEST(Html5libCorpus, EveryDocumentBuildsAndWrites) {
  const std::vector<TDatCase> cases = AllCases();
  ASSERT_GT(cases.size(), 1500u);
  for (const TDatCase& c : cases) {
    SCOPED_TRACE(c.File + ": " + c.Data);
    const WString source = Utf8ToWide(c.Data);
    auto root = Build(source);
    THtmlNode& html = static_cast<THtmlNode&>(*root);
    EXPECT_GE(WriteAll(html), 0u);
    // What the writer wrote reads back.
    auto again = Build(html.GetInnerHTML());
    WriteAll(static_cast<THtmlNode&>(*again));
    // The same text as a fragment: inner HTML of an element in a tree,
    // appended, and as an element's outer HTML.
    auto doc = Build(u"<div><p>a</p><table><tr><td>c</td></tr></table></div>");
    THtmlNode* div = static_cast<THtmlNode*>(doc->FindElement(u"div"));
    div->SetInnerHTML(source);
    static_cast<THtmlNode*>(doc->FindElement(u"td") ? doc->FindElement(u"td") : div)->AppendHTML(source);
    div->SetOuterHTML(source);
    WriteAll(static_cast<THtmlNode&>(*doc));
  }
}

TEST(Html5libCorpus, AgreementWithBrowserTrees) {
  // Measures only: prints how many documents give the expected tree.
  // HT_HTML5LIB_SHOW=N prints the first N documents that differ.
  const char* show = std::getenv("HT_HTML5LIB_SHOW");
  int toShow = show ? std::atoi(show) : 0;
  int documents = 0, exact = 0, unwrapped = 0;
  for (const TDatCase& c : AllCases()) {
    if (!c.Fragment.empty() || c.Document.empty()) continue;
    ++documents;
    auto root = Build(Utf8ToWide(c.Data));
    std::vector<TShape> ours;
    ShapeChildren(*root, ours);
    std::vector<TShape> expected = ParseDump(c.Document);
    SortAttrs(expected);
    if (Canonical(ours) == Canonical(expected)) ++exact;
    const std::string a = Canonical(Unwrapped(ours)), b = Canonical(Unwrapped(expected));
    if (a == b)
      ++unwrapped;
    else if (toShow-- > 0)
      std::cout << "---- " << c.File << "\n" << c.Data << "\n-- ours:\n" << a << "-- expected:\n" << b;
  }
  std::cout << "html5lib tree-construction documents: " << documents << "; expected tree exactly: " << exact
            << "; the same without doctype and html/head/body: " << unwrapped << "\n";
  RecordProperty("documents", documents);
  RecordProperty("exact", exact);
  RecordProperty("unwrapped", unwrapped);
}

}  // namespace
}  // namespace ht
