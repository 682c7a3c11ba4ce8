// A headless editor over a laid-out document: text measures 8 px per
// UTF-16 unit (no fonts involved), and a host that records what the core
// asks of its control and scrolls the document itself.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/htutils_strings.h"
#include "canvas/htcanvas_contract.h"
#include "canvas/htcanvas_fonts.h"
#include "css/htmlcss_defaults.h"
#include "document/htmldraw_document.h"
#include "document/htmldraw_global.h"
#include "editor/htmledit.h"
#include "render/htmldraw_text.h"
#include "tables/httables.h"
#include "tests/canvas/fixed_canvas.h"

namespace ht::edittest {

// The empty inline elements in saved HTML ("<b></b>", "<span class=\"x\"></span>"):
// the shells an edit must not leave behind.
inline std::vector<std::string> EmptyInlines(const std::string& Html) {
  static const char* const kTags[] = {"b",    "i",   "u",   "s",   "em",     "strong", "span", "font",
                                      "a",    "sub", "sup", "strike", "small", "big",  "mark", "code"};
  std::vector<std::string> out;
  for (size_t at = Html.find('<'); at != std::string::npos; at = Html.find('<', at + 1))
    for (const char* tag : kTags) {
      const std::string name = tag;
      if (Html.compare(at + 1, name.size(), name) != 0) continue;
      const char after = at + 1 + name.size() < Html.size() ? Html[at + 1 + name.size()] : 0;
      if (after != '>' && after != ' ') continue;
      const size_t close = Html.find('>', at);
      const std::string end = "</" + name + ">";
      if (close != std::string::npos && Html.compare(close + 1, end.size(), end) == 0)
        out.push_back(Html.substr(at, close + 1 + end.size() - at));
    }
  return out;
}

// Fails when Html holds more empty inline elements than Before did.
inline void ExpectNoEmptyInlineLeft(const std::string& Before, const std::string& Html) {
  const std::vector<std::string> before = EmptyInlines(Before), now = EmptyInlines(Html);
  if (now.size() > before.size())
    ADD_FAILURE() << "an edit left an empty inline element (" << now.back() << "):\n" << Html;
}

using fixedtext::TFixedCanvasClass;

// The control: focus, shift state and scrolling of the document.
class TTestHost : public IHtEditorHost {
 public:
  THtDocument* Doc = nullptr;
  bool Focus = true;
  uint32_t Shift = 0;
  int32_t ClientHeight = 200;
  int32_t Invalidations = 0;
  std::map<uint32_t, int32_t> Timers;  // running timers and their intervals
  TRect LastCaretRect{};
  bool CaretVisible = false;

  std::vector<TRect> Rects;  // device rectangles asked for, in order
  void Invalidate() override { ++Invalidations; }
  void InvalidateRect(const TRect& R) override {
    Rects.push_back(R);
    Invalidate();
  }
  void CaretRectChanged(const TRect& R, bool Visible) override { LastCaretRect = R, CaretVisible = Visible; }
  bool HasFocus() override { return Focus; }
  uint32_t GetShiftState() override { return Shift; }
  int32_t GetClientHeight() override { return ClientHeight; }
  void StartTimer(uint32_t Id, int32_t Ms) override { Timers[Id] = Ms; }
  void StopTimer(uint32_t Id) override { Timers.erase(Id); }
  void ScrollBy(int32_t, int32_t DY) override { SetScrollY(-Doc->LayoutContext.ScrollY + float(DY)); }
  void ScrollToOrigin() override { SetScrollY(0); }
  void ScrollRectIntoView(const TRectF& R) override {
    const float top = -Doc->LayoutContext.ScrollY;
    if (R.Top < top) SetScrollY(R.Top);
    else if (R.Bottom > top + float(ClientHeight)) SetScrollY(R.Bottom - float(ClientHeight));
  }
  void SetScrollY(float Y) {
    const float most = std::max(0.0f, float(Doc->ExtentHeight - ClientHeight));
    Doc->LayoutContext.ScrollY = -std::clamp(Y, 0.0f, most);
  }
};

class EditorTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { HtInitialize(nullptr, {&HtCssUnit(), &HtDocumentUnit(), &HtTablesUnit()}); }
  static void TearDownTestSuite() { HtFinalize(); }

  // Parses Html (a body), lays it out 400 px wide and puts the caret at
  // the document start.
  void Load(const std::string& Html, int32_t Width = 400, int32_t Height = 200) {
    CheckSavedHtml();
    Editor.CreateDocument(nullptr);
    Doc = std::make_unique<THtDocument>(&TFixedCanvasClass::Get(), true);
    Host.Doc = Doc.get();
    Host.ClientHeight = Height;
    Doc->Parse(Utf8ToWide("<html><head><style>body{margin:0;font-size:16px;line-height:20px} p{margin:0}"
                          "</style></head><body>" + Html + "</body></html>"));
    Doc->UpdateStyles();
    Doc->LayoutSize(Width, Height);
    Editor.CreateDocument(Doc.get());
    Editor.MoveCaretToDocumentStart();
    LoadedHtml = Body();
  }
  // Every flow ends with a check of the document as it would be saved: no
  // edit leaves an empty inline element behind.
  void TearDown() override { CheckSavedHtml(); }
  void CheckSavedHtml() {
    if (Doc && Doc->Body) ExpectNoEmptyInlineLeft(LoadedHtml, Body());
  }
  // Takes the first "|" out of the document's texts and puts the caret
  // there; false when no text holds one.
  bool PlaceCaretAtMarker() {
    for (TElement* e = Doc->NextElement(); e; e = e->NextElement()) {
      if (!e->IsTextNode()) continue;
      const size_t at = e->Content.find(u'|');
      if (at == WString::npos) continue;
      auto* t = static_cast<TTextElement*>(e);
      WString c = t->Content;
      c.erase(at, 1);
      t->SetContent(c);
      Editor.RelayoutDocument();
      Editor.SetCaret(t, int32_t(at) + 1, true, false);
      LoadedHtml = Body();
      return true;
    }
    return false;
  }
  // Loads Html and puts the caret where "|" stands.
  void Start(const std::string& Html) {
    Load(Html);
    PlaceCaretAtMarker();
  }
  // The body's inner HTML.
  std::string Body() { return WideToUtf8(Doc->Body->GetInnerHTML()); }
  // The Nth visible text element (line breaks not counted).
  TTextElement* Text(int Nth) {
    for (TElement* e = Doc->NextElement(); e; e = e->NextElement())
      if (auto* t = dynamic_cast<TTextElement*>(e); t && !t->IsLineBreak() && !t->LineBlocks.empty() && Nth-- == 0)
        return t;
    return nullptr;
  }
  TElement* ById(const char* Id) {
    for (TElement* e = Doc->NextElement(); e; e = e->NextElement())
      if (!e->IsTextNode() && WideToUtf8(e->GetId()) == Id) return e;
    return nullptr;
  }
  std::string Html() { return WideToUtf8(Doc->Body->GetOuterHTML()); }
  // The caret as "text:index" ("text" is the element's content, a line
  // break "br", another element its tag), with "|end" at a line end.
  std::string Caret() {
    TElement* e = Editor.GetCaretElement();
    if (!e) return "none";
    std::string name = e->HasFlag(nfLineBreak) ? "br" : e->IsTextNode() ? WideToUtf8(WString(e->Content)) : WideToUtf8(WString(e->Tag));
    return name + ":" + std::to_string(Editor.GetCaretIndex()) + (Editor.GetAtLineEnd() ? "|end" : "");
  }

  TTestHost Host;
  std::unique_ptr<THtDocument> Doc;
  THtmlEditorCore Editor{Host};
  std::string LoadedHtml;  // the body as loaded, the caret marker taken out
};

}  // namespace ht::edittest
