// Footnotes and endnotes: each note group is read on its own and written as
// a numbered note after the text, with links between the note and its
// reference.
#include <string>

#include "convert/htdocx_util.h"
#include "convert/htrtf.h"
#include "convert/htrtf_util.h"

namespace ht {

using rtf::Widen;

TRTFParser::TNote& TRTFParser::NumberNote(TNote& Note) {
  if (Note.Number == 0) Note.Number = ++NoteCount[Note.End ? 1 : 0];
  return Note;
}

// Footnotes count 1, 2, 3; endnotes i, ii, iii.
WString TRTFParser::NoteLabel(const TNote& Note) const {
  return Widen(Note.End ? docx::Roman(Note.Number, false) : std::to_string(Note.Number));
}

void TRTFParser::ReadNote() {
  // A note inside a note, past the nesting bound or past the count bound
  // is left out.
  if (Overflow > 0 || CurrentNote || Notes.size() >= kMaxNotes) return SkipRestOfGroup();
  Notes.push_back(std::make_unique<TNote>());
  TNote& note = *Notes.back();
  // The reference goes where the note group starts.
  FlushRun();
  const size_t reference = Pieces.size();
  Pieces.emplace_back();
  // The paragraph of the text waits while the note's own are read.
  std::vector<std::unique_ptr<TRTFPara>> paragraphs;
  std::vector<WString> pieces;
  WString listText;
  std::swap(paragraphs, Paragraphs);
  std::swap(pieces, Pieces);
  std::swap(listText, ListText);
  const bool hasContent = HasContent, parStart = ParStart;
  const TSavedRow row{RowPara, CellIndex, InRowDefinition};
  HasContent = ParStart = InRowDefinition = false;
  RowPara = nullptr;
  CellIndex = 0;
  CurrentNote = &note;
  // Until the group's end pops the note's state.
  const size_t level = Stack.size();
  while (Stack.size() >= level && Tokenizer.NextToken()) HandleToken();
  FlushRun();
  if (!Pieces.empty()) EndParagraph();
  CurrentNote = nullptr;
  NumberNote(note);
  ResolveLists();
  const int32_t start = Output.GetLength();
  WriteParagraphs();
  note.Html = Output.AsText().substr(size_t(start));
  Output.RemoveLast(Output.GetLength() - start);
  std::swap(paragraphs, Paragraphs);
  std::swap(pieces, Pieces);
  std::swap(listText, ListText);
  HasContent = hasContent;
  ParStart = parStart;
  RowPara = row.RowPara;
  CellIndex = row.CellIndex;
  InRowDefinition = row.InRowDefinition;
  const WString label = NoteLabel(note);
  const WString kind = note.End ? u"endnote-" : u"footnote-";
  Pieces[reference] = u"<sup><a href=\"#" + kind + label + u"\" id=\"" + kind + u"ref-" + label + u"\">" + label +
                      u"</a></sup>";
  HasContent = true;
}

void TRTFParser::WriteNotes() {
  for (const bool end : {false, true}) {
    bool opened = false;
    for (const auto& note : Notes) {
      if (note->End != end) continue;
      if (!opened) {
        Output.Add(end ? "<div class=\"endnotes\"><hr/>" : "<div class=\"footnotes\"><hr/>");
        opened = true;
      }
      const WString label = NoteLabel(*note);
      const WString kind = end ? u"endnote" : u"footnote";
      // (Not the class "footnote": the editor's own footnotes have it.)
      Output.Add(u"<div class=\"note\" id=\"" + kind + u"-" + label + u"\">");
      // A note without a mark of its own starts with the link back.
      if (!note->BackLink) Output.Add(u"<a href=\"#" + kind + u"-ref-" + label + u"\">" + label + u"</a>");
      Output.Add(note->Html).Add("</div>");
    }
    if (opened) Output.Add("</div>");
  }
}

}  // namespace ht
