// A headless editor whose host keeps an in-memory clipboard, serves
// pictures from a table of URLs (recording every request) and files from a
// table of paths, and records the errors it is told.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "editor_test_util.h"

namespace ht::edittest {

// A tiny valid PNG (1 x 1) and a GIF: the test host's idea of a picture.
inline std::string TinyPng() {
  static const unsigned char kPng[] = {
      0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
      0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1F, 0x15, 0xC4, 0x89, 0x00, 0x00, 0x00,
      0x0D, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0xF8, 0xCF, 0xC0, 0xF0, 0x1F, 0x00, 0x05, 0x00, 0x01, 0xFF,
      0x89, 0x99, 0x3D, 0x1D, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
  return std::string(reinterpret_cast<const char*>(kPng), sizeof kPng);
}

class TClipHost : public TTestHost {
 public:
  // The clipboard.
  WString Html, Text;
  std::string Source, Image, ImageSubtype, Rtf;
  bool ImageReadFails = false;
  // What the editor put on it.
  WString CopiedHtml, CopiedText;
  std::string CopiedSource, CopiedImage;
  // Pictures and files the host can give, and what was asked for.
  std::map<std::string, std::string> Pictures, Files;
  std::vector<std::string> Requests;
  std::vector<WString> Errors;
  std::string DocumentUrl = "file:///home/u/doc.htm";

  WString GetClipboardHTML() override { return Html; }
  WString GetClipboardText() override { return Text; }
  bool ClipboardHasImage() override { return !Image.empty() && Rtf.empty(); }
  bool GetClipboardImage(std::string& Bytes, std::string& Subtype) override {
    if (ImageReadFails) return false;
    Bytes = Image, Subtype = ImageSubtype;
    return true;
  }
  bool ClipboardHasRTF() override { return !Rtf.empty(); }
  std::string GetClipboardRTF() override { return Rtf; }
  bool SetClipboardHTML(const WString& H, const WString& T, const std::string& S) override {
    CopiedHtml = H, CopiedText = T, CopiedSource = S, CopiedImage.clear();
    return true;
  }
  bool SetClipboardImage(const std::string& Bytes) override {
    CopiedImage = Bytes, CopiedHtml.clear(), CopiedText.clear();
    return true;
  }
  std::string GetSourceURL() override { return DocumentUrl; }
  bool DecodesAsPicture(std::string_view B) override { return B == TinyPng() || B.starts_with("GIF89a"); }
  std::string LoadPictureBytes(const std::string& URL) override {
    Requests.push_back(URL);
    const auto it = Pictures.find(URL);
    return it == Pictures.end() ? std::string() : it->second;
  }
  std::string ReadLocalFile(const std::string& Path) override {
    Requests.push_back(Path);
    const auto it = Files.find(Path);
    return it == Files.end() ? std::string() : it->second;
  }
  std::string LocalFileURL(const std::string& Path) override { return "file://" + Path; }
  void ReportError(const WString& T) override { Errors.push_back(T); }
};

class PasteTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { HtInitialize(nullptr, {&HtCssUnit(), &HtDocumentUnit(), &HtTablesUnit()}); }
  static void TearDownTestSuite() { HtFinalize(); }

  // Parses Html (a body, "|" marking the caret in a text), lays it out 400
  // px wide and puts the caret there (at the document start without "|").
  void Start(const std::string& Html, THtEditorOptions Extra = 0) {
    CheckSavedHtml();
    Editor.CreateDocument(nullptr);
    Doc = std::make_unique<THtDocument>(&TFixedCanvasClass::Get(), true);
    Host.Doc = Doc.get();
    Doc->Parse(Utf8ToWide("<html><head><style>body{margin:0;font-size:16px;line-height:20px} p{margin:0}"
                          "</style></head><body>" + Html + "</body></html>"));
    Doc->UpdateStyles();
    Doc->LayoutSize(400, 300);
    Editor.SetOptions(kDefaultEditorOptions | Extra);
    Editor.CreateDocument(Doc.get());
    Editor.MoveCaretToDocumentStart();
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
      break;
    }
    LoadedHtml = Body();
  }
  // No paste or edit leaves an empty inline element in the saved document.
  void TearDown() override { CheckSavedHtml(); }
  void CheckSavedHtml() {
    if (Doc && Doc->Body) ExpectNoEmptyInlineLeft(LoadedHtml, Body());
  }
  std::string Body() { return WideToUtf8(Doc->Body->GetInnerHTML()); }
  std::string Caret() {
    TElement* e = Editor.GetCaretElement();
    if (!e) return "none";
    std::string name = e->HasFlag(nfLineBreak) ? "br" : e->IsTextNode() ? WideToUtf8(WString(e->Content)) : WideToUtf8(WString(e->Tag));
    return name + ":" + std::to_string(Editor.GetCaretIndex());
  }
  // Undo back to Before and redo to After, byte for byte.
  void ExpectOneUndoStep(const std::string& Before, const std::string& After) {
    ASSERT_TRUE(Editor.CanUndo());
    Editor.Undo();
    EXPECT_EQ(Body(), Before) << "undo";
    Editor.Redo();
    EXPECT_EQ(Body(), After) << "redo";
  }

  TClipHost Host;
  std::unique_ptr<THtDocument> Doc;
  THtmlEditorCore Editor{Host};
  std::string LoadedHtml;
};

}  // namespace ht::edittest
