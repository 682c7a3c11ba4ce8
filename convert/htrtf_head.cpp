// The tables at the head of an RTF document: colours, fonts, styles and
// lists.
#include <algorithm>

#include "convert/htrtf.h"
#include "convert/htrtf_util.h"
#include "convert/htrtf_words.h"

namespace ht {

using namespace rtf;
using enum TRTFTokenKind;

namespace {

// A font name fit to stand between single quotes in a style attribute.
WString CleanFontName(WStringView S) {
  // GetCSS puts the same names between single quotes, so characters that would end the quotes or
  // the declaration are dropped: "Arial;" becomes "Arial".
  WString out;
  for (WChar c : Trim(S))
    if (c != u';' && c != u'\'' && c != u'"' && c != u'<' && c != u'>' && c != u'\\' && c != u'{' && c != u'}' &&
        c >= 0x20)
      out.push_back(c);
  // Trimmed again because dropping a character can leave a blank at the end, as in "Arial ;".
  return WString(Trim(out));
}

}  // namespace

// Entered with the "colortbl" word just read and a state pushed for its group; HandleGroupEnd at
// the closing brace pops that state. Colour words only set r, g and b, and the semicolon stores
// the entry: red 18, green 52, blue 86 is kept as 0x123456. If the input ends first, nothing is
// popped.
void TRTFParser::ReadColorTable() {
  if (!Tokenizer.NextToken()) return;
  uint32_t r = 0, g = 0, b = 0;
  bool seenWord = false;
  int32_t nested = 0;
  do {
    switch (Tokenizer.Kind) {
      case rkGroupStart: ++nested; break;
      case rkGroupEnd:
        if (nested == 0) return HandleGroupEnd();
        --nested;
        break;
      case rkControlWord: {
        seenWord = true;
        // A component outside 0 to 255 would spill into its neighbours when the three are shifted
        // together.
        const uint32_t v = uint32_t(std::clamp(Tokenizer.Param, 0, 255));
        if (Tokenizer.Word == "red") r = v;
        else if (Tokenizer.Word == "green") g = v;
        else if (Tokenizer.Word == "blue") b = v;
        break;
      }
      case rkSemicolon:
        // A semicolon with no colour before it still stores an entry, 0, so that the entries after
        // it keep their index.
        if (Colors.size() < kMaxTableEntries) Colors.push_back(seenWord ? (r << 16) | (g << 8) | b : 0);
        r = g = b = 0;
        break;
      default:
        if (!seenWord && Colors.empty()) Colors.push_back(0);
        break;
    }
  } while (Tokenizer.NextToken());
}

// Takes entries in groups of their own as well as entries that stand directly in the table and end
// at a semicolon. Words and text gather in one font, and store() files it and starts the next. An
// entry without a key is dropped.
void TRTFParser::ReadFontTable() {
  TRTFFont font;
  bool open = false;  // an entry is being read
  int32_t level = 0;  // 0 inside the table, 1 inside an entry group, more in nested groups
  // store() puts this page back after each entry, so that one font's character set does not reach
  // the next name.
  const int32_t savedPage = Tokenizer.CodePage;
  auto store = [&] {
    if (open && Fonts.size() < kMaxTableEntries) {
      font.Name = CleanFontName(font.Name);
      if (!font.Key.empty()) Fonts.push_back(font);
    }
    font = TRTFFont();
    open = false;
    Tokenizer.CodePage = savedPage;
  };
  while (Tokenizer.NextToken()) {
    switch (Tokenizer.Kind) {
      case rkGroupStart:
        // A group that opens directly in the table also ends an ungrouped entry that had no
        // semicolon.
        if (level == 0) store();
        ++level;
        break;
      case rkGroupEnd:
        if (level == 0) {
          store();
          return HandleGroupEnd();
        }
        if (level == 1) store();
        --level;
        break;
      case rkControlWord:
        // Groups nested in an entry are passed over, or their text would be added to the font's
        // name.
        if (level > 1) break;
        open = true;
        if (Tokenizer.Word == "f") {
          font.Key = std::to_string(Tokenizer.Param);
        } else if (Tokenizer.Word == "fhiminor") {
          font.Key = "fhiminor";
        } else if (Tokenizer.Word == "fcharset") {
          font.CodePage = RtfCharsetCodePage(Tokenizer.Param);
          // The name that follows is written in the font's own character set.
          if (font.CodePage > 2) Tokenizer.CodePage = font.CodePage;
        }
        break;
      case rkText:
      case rkHexText:
        if (level > 1) break;
        open = true;
        // A name can come in several tokens; the semicolon it may carry is taken out by
        // CleanFontName in store().
        font.Name += Tokenizer.Text;
        // A name ends at its semicolon; the entry ends with it outside a group.
        if (level == 0 && Tokenizer.Text.find(u';') != WString::npos) store();
        break;
      case rkSemicolon:
        if (level == 0) store();
        break;
      default: break;
    }
  }
  // Reached only when the input ends inside the table; the normal way out restores the page
  // through store().
  Tokenizer.CodePage = savedPage;
}

// Each group directly in the sheet is one style. Its words go through the same property methods as
// the text, but into the style's own CSS instead of the current state. The style is filed when its
// group closes, and only if it had a number.
void TRTFParser::ReadStyleSheet() {
  std::unique_ptr<TRTFState> style;
  std::string key;
  int32_t level = 0;
  bool closed = false;
  ReadingStyle = true;
  while (Tokenizer.NextToken()) {
    const TRTFTokenKind kind = Tokenizer.Kind;
    if (kind == rkGroupStart) {
      if (++level == 1) {
        style = std::make_unique<TRTFState>();
        key.clear();
      }
      continue;
    }
    if (kind == rkGroupEnd) {
      if (level == 0) {
        closed = true;
        break;
      }
      // The level is tested before it is lowered, so 1 means that a style's own group closes. The
      // first style with a key wins, and later ones are dropped.
      if (level-- == 1 && style && !key.empty() && Styles.size() < kMaxTableEntries &&
          std::none_of(Styles.begin(), Styles.end(), [&](const auto& s) { return s.first == key; }))
        Styles.emplace_back(key, std::move(style));
      continue;
    }
    // Text, such as the style's name, and whatever lies in deeper groups have no part in the CSS.
    if (level != 1 || kind != rkControlWord || !style) continue;
    const std::string& w = Tokenizer.Word;
    // The prefix keeps paragraph style 3 ("s3") apart from character style 3 ("cs3").
    if (w == "s") key = "s" + std::to_string(Tokenizer.Param);
    else if (w == "cs") key = "cs" + std::to_string(Tokenizer.Param);
    else if (w == "u") Tokenizer.SkipUnicodeFallback();
    else if (!ParagraphProperty(w, Tokenizer.Param, style->ParaCSS, style->Borders))
      CharacterProperty(w, Tokenizer.Param, style->CharCSS, false);
  }
  // Switched off on both ways out, closing brace or end of input, and before the group's state is
  // popped.
  ReadingStyle = false;
  if (closed) HandleGroupEnd();
}

// Works as a small state machine: depth says whether a list or one of its levels is being read,
// and skip counts the braces of a group that is of no interest. What a group inside a list is
// shows only in its first token, so it is taken for a level until that token says otherwise.
void TRTFParser::ReadListTable() {
  std::unique_ptr<TRTFListStyle> list;
  TRTFListLevel* level = nullptr;
  TRTFListLevel spare;
  int32_t depth = 0;  // 1 in a list group, 2 in a level group
  int32_t skip = 0;   // nested groups being skipped
  bool expectLevel = false;
  bool closed = false;
  while (Tokenizer.NextToken()) {
    const TRTFTokenKind kind = Tokenizer.Kind;
    if (skip > 0) {
      if (kind == rkGroupStart) ++skip;
      else if (kind == rkGroupEnd) --skip;
      continue;
    }
    if (kind == rkGroupStart) {
      if (depth == 0) {
        list = std::make_unique<TRTFListStyle>();
        depth = 1;
      } else if (depth == 1) {
        expectLevel = true;
        depth = 2;
      } else {
        skip = 1;
      }
      continue;
    }
    if (kind == rkGroupEnd) {
      if (depth == 0) {
        closed = true;
        break;
      }
      if (depth == 2) {
        depth = 1;
        level = nullptr;
        continue;
      }
      depth = 0;
      // Filed at the end of the group, when the id is known. ListTable owns the list and ListById
      // only points to it; the pointer must be taken before the move, and it stays good when the
      // vector grows. The first list with an id wins.
      if (list && ListTable.size() < kMaxTableEntries && !ListById.count(list->ListId)) {
        ListById[list->ListId] = list.get();
        ListTable.push_back(std::move(list));
      }
      continue;
    }
    const bool word = kind == rkControlWord;
    const int32_t n = Tokenizer.Param;
    if (depth == 2 && expectLevel) {
      expectLevel = false;
      // Not a level after all: its brace is already open, so one group is left to skip and the
      // reader is back in the list.
      if (!(word && Tokenizer.Word == "listlevel")) {
        skip = 1;
        depth = 1;
        continue;
      }
      // Levels 0 to kMaxListLevel are kept. Words of further ones go to the spare, so that they do
      // not overwrite the last real level.
      if (int32_t(list->Levels.size()) <= kMaxListLevel) {
        list->Levels.emplace_back();
        level = &list->Levels.back();
      } else {
        level = &spare;
      }
      continue;
    }
    if (!word || !list) continue;
    const std::string& w = Tokenizer.Word;
    if (depth == 2 && level) {
      if (w == "levelstartat") level->StartAt = n;
      else if (w == "levelnfc" || w == "levelnfcn") level->NumberFormat = n;
      else if (w == "leveljc") level->Justification = n;
      else if (w == "levelfollow") level->Follow = n;
      else if (w == "levelpicture") level->Picture = n;
    } else if (depth == 1) {
      if (w == "listid") list->ListId = n;
      else if (w == "listtemplateid") list->TemplateId = n;
      else if (w == "listsimple") list->Simple = n == 1;
      else if (w == "liststyleid") list->StyleId = n;
    }
  }
  if (closed) HandleGroupEnd();
}

// Links each override number to a list, so it finds only lists that ReadListTable has already
// filed. Both numbers are gathered first and joined at the group's end, which lets them come in
// either order: list id 5 with "ls" 2 makes override 2 point to list 5.
void TRTFParser::ReadListOverrideTable() {
  bool closed = false;
  int32_t depth = 0;
  int32_t listId = 0, id = 0;
  while (Tokenizer.NextToken()) {
    const TRTFTokenKind kind = Tokenizer.Kind;
    if (kind == rkGroupStart) {
      if (++depth == 1) listId = id = 0;
      continue;
    }
    if (kind == rkGroupEnd) {
      if (depth == 0) {
        closed = true;
        break;
      }
      if (depth-- == 1 && ListOverrides.size() < kMaxTableEntries && !OverrideById.count(id)) {
        auto o = std::make_unique<TRTFListOverride>();
        o->Id = id;
        const auto it = ListById.find(listId);
        // An override of an unknown list is kept with a null List, so readers of it must test for
        // that.
        o->List = it == ListById.end() ? nullptr : it->second;
        OverrideById[id] = o.get();
        ListOverrides.push_back(std::move(o));
      }
      continue;
    }
    if (depth != 1 || kind != rkControlWord) continue;
    if (Tokenizer.Word == "listid") listId = Tokenizer.Param;
    else if (Tokenizer.Word == "ls") id = Tokenizer.Param;
  }
  if (closed) HandleGroupEnd();
}

}  // namespace ht
