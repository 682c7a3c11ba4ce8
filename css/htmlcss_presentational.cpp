// Presentational attributes: HTML attributes such as bgcolor, align or the
// margins of body become CSS declarations of the node. They are kept as
// declaration text in PresentationalStyle, which also feeds the node's
// inline sheet.
#include "base/htutils_text.h"
#include "css/htmlcss_defaults.h"
#include "css/htmlcss_node.h"
#include "css/htmlcss_sheet.h"
#include "css/htmlcss_text.h"

namespace ht {

namespace {

// Turns HTML attributes into CSS declarations and keeps them as text on the node. AttributeChanged
// maps an attribute to a property and value, and SetPresentationalStyle replaces that property in
// the text; AddStyle and AddPresentationalStyle merge whole declaration texts in the same way.
// Both ways end alike: an inline sheet that exists gets the new declarations added, otherwise its
// ready flag is cleared and the style invalidated. The attributes class, id and style bypass the
// text and update the node's own state.
constexpr uint32_t kPresentationalWeight = 0xFF000000u;

bool IsBlank(std::string_view Text) { return CSSTrim(Text).empty(); }

// The declarations text of a temporary sheet read from "*{Text}".
std::string DeclarationsWithout(const std::string& Text, auto&& Remove) {
  // Removal goes through the parser rather than string editing, so the text that comes back is the
  // sheet's own writing of the remaining declarations.
  TCSSStyleSheet sheet;
  sheet.AddCSS(u"*{" + Utf8ToWide(Text) + u"}", -1);
  Remove(sheet);
  return WideToUtf8(sheet.GetDeclarationsText());
}

}  // namespace

void TStyledHTMLNode::SetPresentationalStyle(std::string_view Name, std::string_view Value) {
  // A blank value changes nothing, so a declaration set earlier for this property stays.
  if (IsBlank(Value)) return;
  std::string& presentational = EditPresentationalStyle();
  // A cheap test that spares most calls the parsing. It may hit inside a longer name, as "color"
  // does in "background-color:red;", which costs a parse; the removal itself goes by property
  // name.
  if (!presentational.empty() && presentational.find(Name) != std::string::npos)
    presentational =
        DeclarationsWithout(presentational, [&](TCSSStyleSheet& Sheet) { Sheet.RemoveProperty(Name); });
  // The closing ";" lets the next declaration be appended directly, as in "color:red;width:50px;".
  std::string declaration = std::string(Name) + ":" + std::string(Value) + ";";
  presentational += declaration;
  if (GetInlineSheet()) {
    AddInlineStyle(declaration, false, kPresentationalWeight);
  } else {
    // The layout subsystem builds the inline sheet afresh from the text.
    Flags &= ~NodeFlagMask(nfInlineSheetReady);
    InvalidateStyle(true);
  }
}

void TStyledHTMLNode::AddPresentationalStyle(std::string_view Text) {
  if (IsBlank(Text)) return;
  std::string& presentational = EditPresentationalStyle();
  if (!presentational.empty()) {
    // Parsed only to learn which properties the new text names; with no earlier text there is
    // nothing to replace and this is skipped.
    TCSSStyleSheet added;
    added.AddCSS(u"*{" + Utf8ToWide(Text) + u"}", -1);
    // Text that yields no rule leaves the node as it was.
    if (added.Sections.empty()) return;
    presentational = DeclarationsWithout(presentational, [&](TCSSStyleSheet& Sheet) {
      // Every property named anew leaves the old text first, so "color:red;width:5px;" with
      // "color:blue" added keeps only the width from before.
      for (const auto& decl : added.Sections[0]->Declarations) Sheet.RemoveProperty(WideToUtf8(decl->WrittenName()));
    });
  }
  presentational += Text;
  // Keeps the text ready for the next append: "color:blue" is stored as "color:blue;".
  if (presentational.empty() || presentational.back() != ';') presentational += ';';
  if (GetInlineSheet()) {
    AddInlineStyle(Text, false, 0);
  } else {
    Flags &= ~NodeFlagMask(nfInlineSheetReady);
    InvalidateStyle(true);
  }
}

void TStyledHTMLNode::AddStyle(const WString& Declaration) { AddPresentationalStyle(WideToUtf8(Declaration)); }

// Branches on the first letter, so a name is compared with a few candidates only. The comparisons
// are exact, so names must come in lower case; a name without a case here is ignored.
void TStyledHTMLNode::AttributeChanged(std::string_view Name, const WString& Value) {
  // Name[0] is read below, so an empty name has to leave here.
  if (Name.empty()) return;
  const std::string value = WideToUtf8(Value);
  const bool body = CSSTextIsIgnoreCase(Tag, "body");
  auto set = [&](std::string_view Property, const std::string& V) { SetPresentationalStyle(Property, V); };
  // Margin attributes count on body only and are taken as pixels: leftmargin "10" becomes
  // "margin-left:10px;".
  auto margin = [&](std::string_view Property) {
    if (body) set(Property, value + "px");
  };
  switch (Name[0]) {
    case 'a':
      // A table's align does not become text-align. A centre value is written as the engine's own
      // keyword "xcenter", any other value as it stands.
      if (Name == "align" && !CSSTextIsIgnoreCase(Tag, "table") && !value.empty())
        set("text-align", AlignFromLetter(value) == THAlign::thCenter ? std::string("xcenter") : value);
      break;
    case 'b':
      if (Name == "background" && !value.empty())
        set("background-image", "url(\"" + value + "\")");
      else if (Name == "bgcolor" && !value.empty())
        set("background-color", value);
      else if (Name == "bottommargin")
        margin("margin-bottom");
      break;
    case 'c':
      if (Name == "color" && !value.empty()) {
        set("color", value);
      } else if (Name == "class") {
        // A value such as "a b" sets the flag and "a" clears it, so the flag follows every change
        // of the attribute.
        Flags = Value.find(u' ') != WString::npos ? Flags | NodeFlagMask(nfSeveralClasses)
                                                  : Flags & ~NodeFlagMask(nfSeveralClasses);
        UpdateClassList();
        InvalidateStyle(true);
      } else if (Name == "contenteditable") {
        set("contenteditable", value);
      }
      break;
    case 'd':
      if (Name == "dir" && !value.empty()) set("direction", AsciiLowerCopy(value));
      break;
    case 'f':
      if (Name == "family" || Name == "face") set("font-family", "'" + value + "'");
      break;
    case 'h':
      if (Name == "height") set("height", value);
      break;
    case 'i':
      // An id equal to the present one is not set again.
      if (Name == "id" && GetId() != Value) SetId(Value);
      break;
    case 'l':
      if (Name == "leftmargin") margin("margin-left");
      break;
    case 'm':
      // One attribute sets two opposite sides, so "5" gives both margin-left and margin-right 5px.
      if (Name == "marginwidth") {
        margin("margin-left");
        margin("margin-right");
      } else if (Name == "marginheight") {
        margin("margin-top");
        margin("margin-bottom");
      }
      break;
    case 'n':
      // The presence of the attribute is enough; its value is not looked at.
      if (Name == "nowrap") set("white-space", "nowrap");
      break;
    case 'r':
      if (Name == "rightmargin") margin("margin-right");
      break;
    case 's':
      if (Name == "size" && CSSTextIsIgnoreCase(Tag, "font")) {
        const int32_t n = HTMLFontSizeToPixels(value);
        // A size that comes out as 1 or less writes no declaration.
        if (n > 1) set("font-size", std::to_string(n) + "px");
      } else if (Name == "style") {
        // The attribute's text is not copied into the presentational text; clearing the flag has
        // the inline sheet built again.
        InvalidateStyle(true);
        Flags &= ~NodeFlagMask(nfInlineSheetReady);
      }
      break;
    case 't':
      if (Name == "text" && body)
        set("color", value);
      else if (Name == "topmargin")
        margin("margin-top");
      break;
    case 'v': {
      TVAlign align{};
      // The parsed value only proves that the word is a known alignment; what is written is the
      // attribute's text in lower case.
      if (Name == "valign" && TryStrToEnumPrefixed("va", Value, align)) set("vertical-align", AsciiLowerCopy(value));
      break;
    }
    case 'w':
      if (Name == "width")
        set("width", value);
      else if (Name == "wrap" && value == "soft")
        set("white-space", "pre-wrap");
      break;
    default: break;
  }
}

}  // namespace ht
