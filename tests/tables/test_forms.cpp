// Form elements without widgets: kinds, checked states and radio groups,
// labels, events, the control protocol through a recording host (values
// written back, bad numbers ignored), and the headless picture of a form.
#include <gtest/gtest.h>

#include <iomanip>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "css/htmlcss_defaults.h"
#include "document/htmldraw_global.h"
#include "tables/htclasses.h"
#include "tables/httables.h"
#include "tests/platform/image_compare.h"
#include "tests/platform/page_render.h"

namespace ht {
namespace {

// A control that records what the element asks of it.
class TRecordingControl : public THtPlatformControl {
 public:
  explicit TRecordingControl(THtControlKind Kind) : Kind(Kind) {}
  THtControlKind Kind;
  WString Text;
  // Both start at -1 so that a test can tell a value the element never set from a real one; the
  // edit with maxlength=abc is checked that way.
  int32_t MaxLength = -1, Index = -1;
  bool Visible = false, Enabled = true, Password = false, Multi = false;
  std::vector<WString> Items;
  std::vector<bool> Selected;
  // Counts the calls of Place and keeps no position; tests read the rectangle from DocRect, which
  // the element side fills in.
  int32_t Places = 0;
  void Place() override { ++Places; }
  // The casts cut the fraction off: a left edge of 8.7 is reported as 8.
  TRect GetBounds() const override { return {int32_t(DocRect.Left), int32_t(DocRect.Top), int32_t(DocRect.Right), int32_t(DocRect.Bottom)}; }
  int32_t GetNaturalHeight() const override { return 22; }
  bool IsVisible() const override { return Visible; }
  void SetVisible(bool V) override { Visible = V; }
  bool IsEnabled() const override { return Enabled; }
  void SetEnabled(bool V) override { Enabled = V; }
  WString GetText() const override { return Text; }
  void SetText(const WString& T) override { Text = T; }
  void SetPassword(bool P) override { Password = P; }
  void SetMaxLength(int32_t N) override { MaxLength = N; }
  void SetItems(const std::vector<WString>& I) override {
    Items = I;
    // New items drop every earlier selection, so a selection made before SetItems is lost and has
    // to be set again afterwards.
    Selected.assign(I.size(), false);
  }
  int32_t GetItemIndex() const override { return Index; }
  void SetItemIndex(int32_t I) override { Index = I; }
  void SetMultiSelect(bool M) override { Multi = M; }
  // An index below 0 or past the last item reads as not selected. The sign is tested first,
  // because a negative value cast to size_t would become a huge one.
  bool IsItemSelected(int32_t I) const override { return I >= 0 && size_t(I) < Selected.size() && Selected[size_t(I)]; }
  void SetItemSelected(int32_t I, bool S) override {
    if (I >= 0 && size_t(I) < Selected.size()) Selected[size_t(I)] = S;
  }
  // What a user does.
  void Type(const WString& T) {
    // The text is stored before OnChange runs, since the handler gets no arguments and has to read
    // the new value back from the control. SetText does not call OnChange, so a value the element
    // writes is not mistaken for typing.
    Text = T;
    if (OnChange) OnChange();
  }
};

class TRecordingHost : public THtControlHost {
 public:
  // Holds the controls in the order they were asked for, and the tests index into it by that
  // order. The pointers own nothing: each control belongs to whoever took the unique_ptr, and
  // entries are not removed when a control is destroyed, so such an entry must not be read again.
  std::vector<TRecordingControl*> Made;
  std::unique_ptr<THtPlatformControl> CreateControl(THtControlKind Kind, TElement*) override {
    auto c = std::make_unique<TRecordingControl>(Kind);
    // The raw pointer is noted before the return hands the ownership on; after that c no longer
    // holds the control.
    Made.push_back(c.get());
    return c;
  }
};

class FormTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { HtInitialize(nullptr, {&HtCssUnit(), &HtDocumentUnit(), &HtTablesUnit()}); }
  static void TearDownTestSuite() {
    // The default canvas class is set again after finalizing, so that suites running later in the
    // same process find the Lazarus one.
    HtFinalize();
    HtSetDefaultCanvasClass(&HtCanvasLazarusClass());
  }
  // Replaces the document of the fixture, so element pointers from an earlier Load are dead
  // afterwards. The body goes into a fixed head with an 8 px margin and a 14 px font; tests that
  // build a second page for comparison repeat this head exactly.
  THtDocument& Load(const std::string& Body, THtControlHost* Host = nullptr) {
    Doc = test::LoadPage("<html><head><style>body{margin:8px;font:14px 'Liberation Sans'}</style></head><body>" + Body +
                         "</body></html>");
    // The host has to be in place before the layout below, because the controls are asked for by
    // then; the comparison pages, which are laid out but not painted, have theirs too.
    Doc->ControlHost = Host;
    // Each event is kept as "id:name", for example "x:change". Load does not clear the list, so a
    // test that loads twice sees the events of both pages in it.
    Doc->OnElementEvent = [this](const THtElementEvent& E) {
      Events.push_back(WideToUtf8(E.Element->GetId()) + ":" + E.Name);
    };
    // Every test starts from a page laid out and painted at 400 x 300; a later LayoutSize in a
    // test is therefore a relayout, not a first pass.
    Doc->LayoutSize(400, 300);
    test::PaintPage(*Doc, 400, 300);
    return *Doc;
  }
  template <class T = TElement>
  T* ById(const std::string& Id) {
    // Walks the tree in document order and stops at the first element with the id. If that element
    // is not a T the cast gives nullptr, the same answer as for an id that does not exist.
    for (TElement* e = Doc->NextElement(); e; e = e->NextElement())
      if (!e->IsTextNode() && WideToUtf8(e->GetId()) == Id) return dynamic_cast<T*>(e);
    return nullptr;
  }
  // A press and release on the element, as the mouse routing hands them
  // to it.
  void Click(TElement* E) {
    // The events go straight to the element without hit testing, which is why the point (0, 0)
    // will do. The release carries no shift state, as the button is no longer held.
    E->DoMouseButton(0, 0, true, HtShift::ssLeft);
    E->DoMouseButton(0, 0, false, 0);
    Doc->ProcessEvents();
  }
  // Serializes the tree as it is now, so that attributes and text written back by a control show
  // up in the markup.
  std::string Saved() { return WideToUtf8(Doc->GetOuterHTML()); }
  std::unique_ptr<THtDocument> Doc;
  std::vector<std::string> Events;
};

TEST_F(FormTest, KindsFollowTheTypeAttribute) {
  Load("<input id=a type=CheckBox><input id=b type=date><input id=c type=color><input id=d type=radio>"
       "<input id=e type=submit><input id=f><input id=g checked>");
  // The type is matched without regard to case (CheckBox gives 1), and date shares its kind with
  // an input that has no type. The last input has no type either, but its checked attribute alone
  // makes it the same kind as a check box.
  const std::map<std::string, int> kinds = {{"a", 1}, {"b", 0}, {"c", 3}, {"d", 2}, {"e", 3}, {"f", 0}, {"g", 1}};
  for (const auto& [id, kind] : kinds) EXPECT_EQ(ById<TInputElement>(id)->InputKind, kind) << id;
  // The submit button has no value attribute, so its label is the built-in one.
  EXPECT_EQ(ById<TInputElement>("e")->ButtonLabel(), u"Submit");
  // A check box is 14 x 14.
  TRectF r;
  ById("a")->GetContentRect(r);
  EXPECT_FLOAT_EQ(r.Right - r.Left, 14);
  EXPECT_FLOAT_EQ(r.Bottom - r.Top, 14);
}

TEST_F(FormTest, RadioGroupsExcludeAndQuotesInNamesStayApart) {
  Load(R"(<input id=a type=radio name=g checked><input id=b type=radio name=g><input id=c type=radio name=h checked>)"
       R"(<input id=q1 type=radio name='x"]|//*[@name="g' checked><input id=q2 type=radio name='x"]|//*[@name="g'>)");
  auto* a = ById<TInputElement>("a");
  auto* b = ById<TInputElement>("b");
  auto* c = ById<TInputElement>("c");
  // Groups are formed by name: a and b share g, so choosing b clears a, while c belongs to h.
  Click(b);
  EXPECT_TRUE(b->IsChecked());
  EXPECT_FALSE(a->IsChecked());
  EXPECT_TRUE(c->IsChecked()) << "another group keeps its choice";
  // The search text has checked in front of id, though the source gives id first, so it depends on
  // the order in which the attributes are written out.
  EXPECT_NE(Saved().find(R"(checked="true" id="b")"), std::string::npos) << Saved();
  // A name with quotes and path syntax touches only its own group.
  ById<TInputElement>("q2")->SetChecked(true);
  EXPECT_FALSE(ById<TInputElement>("q1")->IsChecked());
  EXPECT_TRUE(b->IsChecked());
  EXPECT_TRUE(c->IsChecked());
}

TEST_F(FormTest, CheckBoxTogglesOnReleaseAndLabelsForward) {
  // Three ways to a check box: l names its target with for, w has no for and finds the input
  // inside it, and r is a read-only box clicked directly.
  Load("<input id=x type=checkbox><label id=l for=x>For x</label> <label id=w>Wrapped <input id=y type=checkbox></label>"
       "<input id=r type=checkbox readonly>");
  auto* x = ById<TInputElement>("x");
  auto* y = ById<TInputElement>("y");
  Click(ById("l"));
  EXPECT_TRUE(x->IsChecked());
  // The second click has to undo the first. A label that passed each click on twice would leave x
  // unchanged both times, which the check after the first click catches.
  Click(ById("l"));
  EXPECT_FALSE(x->IsChecked());
  TElement* w = ById("w");
  // Click is not used here because the state between press and release matters. The toggle comes
  // with the release itself and does not wait for ProcessEvents.
  w->DoMouseButton(0, 0, true, HtShift::ssLeft);
  EXPECT_FALSE(y->IsChecked()) << "a press does not toggle";
  w->DoMouseButton(0, 0, false, 0);
  EXPECT_TRUE(y->IsChecked());
  // A read-only check box gets the same press and release but keeps its state.
  Click(ById("r"));
  EXPECT_FALSE(ById<TInputElement>("r")->IsChecked());
  EXPECT_NE(std::find(Events.begin(), Events.end(), "x:change"), Events.end());
}

TEST_F(FormTest, DocumentMouseRoutingReachesFieldsAndLabels) {
  Load("<p><input id=x type=checkbox> <label id=l for=x>Label text</label></p>");
  // Unlike Click, this sends document coordinates through the document, so its hit testing has to
  // find the element. The point is the middle of the element's first line; that rectangle is
  // relative to the element, so the element's own position is added.
  auto route = [&](TElement* E) {
    TRectF r;
    E->GetLineRect(E->GetFirstLine(), r);
    const int32_t x = int32_t(E->GetRealLeft() + (r.Left + r.Right) / 2);
    const int32_t y = int32_t(E->GetRealTop() + (r.Top + r.Bottom) / 2);
    // The pointer is moved there before the button goes down, as with a real mouse.
    Doc->MouseMove(x, y, 0);
    Doc->MouseButton(x, y, true, HtShift::ssLeft);
    Doc->MouseButton(x, y, false, 0);
  };
  auto* x = ById<TInputElement>("x");
  route(x);
  EXPECT_TRUE(x->IsChecked());
  // The same check box is toggled back, this time through its label, so both routes are shown to
  // end at one control.
  route(ById("l"));
  EXPECT_FALSE(x->IsChecked());
}

TEST_F(FormTest, LabelHoverReachesItsControlInTheSameMove) {
  Load("<p><input id=x type=checkbox> <label id=l for=x>Label text</label></p><p id=away>away</p>");
  auto* x = ById<TInputElement>("x");
  // Reads the hover state from the element's current style, so it is the state the style rules
  // see.
  auto hovered = [](TElement* E) { return E->GetStyle()->PseudoClassState.Contains(TCSSPseudoClass::pcHover); };
  auto moveOnto = [&](TElement* E) {
    TRectF r;
    E->GetLineRect(E->GetFirstLine(), r);
    Doc->MouseMove(int32_t(E->GetRealLeft() + (r.Left + r.Right) / 2),
                   int32_t(E->GetRealTop() + (r.Top + r.Bottom) / 2), 0);
  };
  // One move and no second one: a hover that was passed on to the control only with the next mouse
  // move would fail here.
  moveOnto(ById("l"));
  EXPECT_TRUE(hovered(ById("l")));
  EXPECT_TRUE(hovered(x)) << "one move onto the label";
  moveOnto(ById("away"));
  EXPECT_FALSE(hovered(ById("l")));
  EXPECT_FALSE(hovered(x)) << "one move off the label";
}

TEST_F(FormTest, CheckBoxesAndRadioButtonsTakeTheZoomOnce) {
  struct TCase {
    const char* Style;
    float Size;
  };
  // The sizes are 14 times the zoom: 14 x 1.5 = 21 and 14 x 2 = 28. At 1.3 the product is 18.2 and
  // the box is 18, a whole number of pixels. A zoom applied twice would give 31.5 instead of 21.
  for (const TCase& c : {TCase{"", 14}, TCase{"zoom:1.5", 21}, TCase{"zoom:2", 28}, TCase{"zoom:1.3", 18}}) {
    Load(std::string("<input id=c type=checkbox style='") + c.Style + "'><input id=r type=radio style='" + c.Style +
         "'>");
    for (const char* id : {"c", "r"}) {
      TElement* e = ById(id);
      EXPECT_FLOAT_EQ(e->ContentWidth, c.Size) << c.Style << " " << id;
      EXPECT_FLOAT_EQ(e->ContentHeight, c.Size) << c.Style << " " << id;
    }
  }
}

TEST_F(FormTest, ControlsComeFromTheHostAndWriteBack) {
  TRecordingHost host;
  // The attributes mix good and bad numbers: maxlength=abc and size=x cannot be read, while ' 8 '
  // is read as 8 despite the blanks around it.
  Load("<input id=t value=start maxlength=abc size=x><input id=p type=password maxlength=' 8 '>"
       "<input id=k type=checkbox><select id=s><option value=a>A<option value=b selected>B</select>"
       "<select id=m size=4 multiple><option value=1>one<option value=2 selected>two<option value=3 selected>three</select>"
       "<textarea id=ta rows=3 cols=10>old text</textarea>",
       &host);
  // An assertion rather than an expectation, because the lines below index into the list. The
  // controls come in document order.
  ASSERT_EQ(host.Made.size(), 5u) << "edit, password, drop-down, list, memo; none for the check box";
  TRecordingControl* edit = host.Made[0];
  EXPECT_EQ(edit->Kind, THtControlKind::ckEdit);
  EXPECT_EQ(edit->Text, u"start");
  EXPECT_EQ(edit->MaxLength, -1) << "a maxlength that is no integer is ignored";
  EXPECT_TRUE(edit->Visible);
  EXPECT_GT(edit->Places, 0);
  EXPECT_TRUE(host.Made[1]->Password);
  EXPECT_EQ(host.Made[1]->MaxLength, 8);
  // The control sits on the content box.
  TRectF c;
  auto* t = ById<TInputElement>("t");
  t->GetContentRect(c);
  EXPECT_FLOAT_EQ(edit->DocRect.Left, t->GetRealLeft() + c.Left);
  // The size attribute is x, which is no number, and the content is still 150 wide.
  EXPECT_FLOAT_EQ(edit->DocRect.Right - edit->DocRect.Left, 150);

  // The angle brackets show that the typed text lands in the value attribute as data and is
  // escaped when the page is saved.
  edit->Type(u"typed <text>");
  EXPECT_NE(Saved().find("value=\"typed &lt;text&gt;\""), std::string::npos) << Saved();
  edit->OnEnter();
  edit->OnExit();
  const std::vector<std::string> want = {"t:change", "t:focus", "t:blur"};
  // The whole list is compared, so it also proves that creating and filling the controls raised no
  // event. This has to stand before the drop-down is changed below, which may add events of its
  // own.
  EXPECT_EQ(Events, want);

  TRecordingControl* combo = host.Made[2];
  EXPECT_EQ(combo->Kind, THtControlKind::ckComboBox);
  EXPECT_EQ(combo->Items, (std::vector<WString>{u"A", u"B"}));
  EXPECT_EQ(combo->Index, 1);
  // Plays the user's choice: the index is changed in the control first, then OnChange makes the
  // element read it back. The mark moves from option b to option a in the markup.
  combo->Index = 0;
  combo->OnChange();
  auto* s = ById<TSelectElement>("s");
  EXPECT_EQ(s->GetValue(), u"a");
  EXPECT_NE(Saved().find(R"(<option selected="true" value="a">)"), std::string::npos) << Saved();
  EXPECT_EQ(Saved().find(R"(<option selected value="b">)"), std::string::npos) << Saved();

  TRecordingControl* list = host.Made[3];
  EXPECT_EQ(list->Kind, THtControlKind::ckListBox);
  EXPECT_TRUE(list->Multi);
  // The list starts with items 1 and 2 selected, the values 2 and 3. Adding item 0 and dropping
  // item 1 leaves the values 1 and 3. Item 2 is not touched here, so its 3 in the result shows
  // that the initial selection reached the control.
  list->SetItemSelected(0, true);
  list->SetItemSelected(1, false);
  list->OnChange();
  EXPECT_EQ(ById<TSelectElement>("m")->GetValue(), u"1,3");

  TRecordingControl* memo = host.Made[4];
  EXPECT_EQ(memo->Kind, THtControlKind::ckMemo);
  EXPECT_EQ(memo->Text, u"old text");
  // For a textarea the text goes back into the element's content, not into an attribute; the line
  // break stays and the brackets are escaped.
  memo->Type(u"line one\nline <two>");
  EXPECT_NE(Saved().find("line one\nline &lt;two&gt;</textarea>"), std::string::npos) << Saved();
}

// A right sidebar of fixed width keeps its layout while the window's width
// changes, but moves with it: the controls inside follow it.
TEST_F(FormTest, ControlsInAKeptSidebarFollowItAcrossWidths) {
  TRecordingHost host;
  Load("<div id=side style='float:right;width:200px'><p>search</p><input id=t><select id=s><option>A</select></div>"
       "<p>main text beside the sidebar</p>",
       &host);
  ASSERT_EQ(host.Made.size(), 2u);
  TElement* side = ById("side");
  // The widths go down as well as up, and the step from 500 to 501 moves the sidebar by a single
  // pixel.
  for (int32_t w : {600, 350, 500, 501}) {
    SCOPED_TRACE(w);
    Doc->LayoutSize(w, 300);
    ASSERT_TRUE(side->GetLayoutMemo());
    // Compares with the number of the current pass, so the layout was reused in this very pass.
    // Without this check a sidebar laid out anew would meet all the position checks below too.
    EXPECT_EQ(side->GetLayoutMemo()->KeptPass, Doc->LayoutContext.LayoutPass) << "the sidebar kept its layout";
    for (size_t i = 0; i < 2; ++i) {
      auto* field = ById(i == 0 ? "t" : "s");
      TRectF c;
      field->GetContentRect(c);
      EXPECT_FLOAT_EQ(host.Made[i]->DocRect.Left, field->GetRealLeft() + c.Left);
      EXPECT_FLOAT_EQ(host.Made[i]->DocRect.Top, field->GetRealTop() + c.Top);
      // The sidebar starts at the window's width less its own 200 and the body margin of 8: at 600
      // that is 392, at 350 it is 142.
      EXPECT_GT(host.Made[i]->DocRect.Left, float(w - 200 - 8)) << "inside the sidebar on the right";
    }
  }
}

// What a pass leaves of a page with controls: the document's extent,
// where every element lies, and every control's rectangle.
std::vector<std::string> PlacedGeometry(THtDocument& Doc, const TRecordingHost& Host) {
  std::vector<std::string> out;
  const auto line = [&out](std::initializer_list<float> Values, const std::string& Head) {
    std::ostringstream s;
    // Nine significant digits tell any two different floats apart, so lines that match as text
    // stand for equal numbers, not merely close ones.
    s << std::setprecision(9) << Head;
    for (float v : Values) s << ' ' << v;
    out.push_back(s.str());
  };
  // The factor 1.0f makes the extents float, since a braced list of float does not accept integer
  // variables.
  line({Doc.ExtentWidth * 1.0f, Doc.ExtentHeight * 1.0f, Doc.ContentExtentWidth, Doc.ContentExtentHeight}, "extent");
  for (TElement* e = Doc.NextElement(); e; e = e->NextElement()) {
    if (e->IsTextNode()) continue;
    const TRectF& r = e->BoxRect;
    line({e->GetRealLeft(), e->GetRealTop(), r.Left, r.Top, r.Right, r.Bottom},
         WideToUtf8(e->Tag) + "#" + WideToUtf8(e->GetId()));
  }
  for (const TRecordingControl* c : Host.Made) {
    const TRectF& r = c->DocRect;
    // Visibility is added as 1 or 0, so a control that is hidden on one page only makes the line
    // differ.
    line({r.Left, r.Top, r.Right, r.Bottom, c->Visible ? 1.0f : 0.0f}, "control");
  }
  return out;
}

// A sidebar of fixed width holding controls keeps its layout while the
// window's width changes; its extent comes from its record when nothing
// that reaches it lies elsewhere, and only the controls inside get their
// step after layout. After every width of a sequence, the page, its extent
// and the controls' rectangles are those of a fresh layout at that width:
// on the left and on the right, below a heading that wraps (the sidebar
// moves down), with controls that are blocks, inside an inline block,
// beside a scroll box or a transform (walked, no record), and in a
// sidebar within a scroll box.
TEST_F(FormTest, ControlsInKeptSidebarsMatchFreshLayouts) {
  struct TCase {
    const char* Name;
    std::string Html;
    bool Recorded;  // the sidebar's extent comes from its record
  };
  const std::string main = "<p>main text beside the sidebar, long enough to wrap at the narrow widths, and"
                           " more words to wrap again</p>";
  const TCase cases[] = {
      {"left", "<div id=side style='float:left;width:200px'><p>search</p><input id=t><select><option>A"
               "</select><p>more <textarea>memo</textarea></p></div>" + main, true},
      {"right, below a heading that wraps",
       "<h1>A heading long enough to wrap at the narrow widths of the sequence</h1><div id=side "
       "style='float:right;width:220px;padding:5.5px'><input id=t style='display:block;width:90%'>"
       "<div style='width:900px;height:10px'></div><input type=checkbox></div>" + main, true},
      {"in an inline block",
       "<div id=side style='float:left;width:180px'><span style='display:inline-block;width:150px'>field "
       "<input id=t> <select size=3><option>a<option>b</select></span><p style='position:relative;"
       "top:1300px'>low</p></div>" + main, true},
      {"beside a scroll box",
       "<div id=side style='float:right;width:200px'><div style='overflow:auto;height:40px'>words words "
       "words words words words words words words words words <input id=t></div><input></div>" + main, false},
      {"beside a transform",
       "<div id=side style='float:left;width:200px'><div style='transform:translate(5px,1200px)'><input id=t>"
       "</div><select><option>x</select></div>" + main, false},
      {"within a scroll box",
       "<div style='overflow:auto;height:200px'><div id=side style='float:left;width:150px'><input id=t>"
       "<p style='height:500px'>tall</p><input></div>" + main + "</div>", true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TRecordingHost host;
    Load(c.Html, &host);
    TElement* side = ById("side");
    ASSERT_NE(side, nullptr);
    // The same document goes through all the widths, so an error left behind by one pass shows up
    // in a later one.
    for (int32_t w : {600, 350, 500, 501, 900, 420}) {
      SCOPED_TRACE(w);
      Doc->LayoutSize(w, 300);
      // The page to compare with is built anew for each width and is laid out just once, so
      // nothing in it can come from an earlier pass. Its head has to be the one Load uses, or
      // every position would differ.
      TRecordingHost freshHost;
      auto fresh = test::LoadPage("<html><head><style>body{margin:8px;font:14px 'Liberation Sans'}</style>"
                                  "</head><body>" + c.Html + "</body></html>");
      fresh->ControlHost = &freshHost;
      fresh->LayoutSize(w, 300);
      ASSERT_EQ(host.Made.size(), freshHost.Made.size());
      ASSERT_TRUE(side->GetLayoutMemo());
      EXPECT_EQ(side->GetLayoutMemo()->KeptPass, Doc->LayoutContext.LayoutPass) << "the sidebar kept its layout";
      // Where the walk is needed this must be false, so a record kept by mistake beside a scroll
      // box or a transform fails even if the positions happen to agree.
      EXPECT_EQ(side->InsideIdle(), c.Recorded);
      const std::vector<std::string> a = PlacedGeometry(*Doc, host), b = PlacedGeometry(*fresh, freshHost);
      ASSERT_EQ(a.size(), b.size());
      // The index in the message points into the list: 0 is the extent, the elements follow and
      // the controls are at the end.
      for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i], b[i]) << i;
      auto* field = ById("t");
      TRectF content;
      field->GetContentRect(content);
      // In each case the input t is the first control of the page, so it is the first one made.
      EXPECT_FLOAT_EQ(host.Made[0]->DocRect.Left, field->GetRealLeft() + content.Left);
    }
  }
}

// The record of a kept inside lists its controls; a control removed from
// the tree leaves the list at once, before the next pass: the step after
// layout run right away must not reach it (the sanitizer sees it), and the
// pass after the change gives a fresh layout's result.
TEST_F(FormTest, ControlRemovedFromAKeptSidebarLeavesItsRecord) {
  TRecordingHost host;
  const std::string html = "<div id=side style='float:left;width:200px'><p id=p>field <input id=t></p>"
                           "<select><option>A</select></div><p>main text beside the sidebar</p>";
  Load(html, &host);
  Doc->LayoutSize(500, 300);
  // Changes of width alone, after which the sidebar has to be kept with its record; the assertion
  // below makes sure of that, as the removal would otherwise test nothing.
  Doc->LayoutSize(450, 300);
  ASSERT_TRUE(ById("side")->InsideIdle());
  // Replaces the content of p and with it the input and its control. From here on only the second
  // entry of Made, the drop-down, may be read.
  ById("p")->SetInnerHTML(u"no field now");
  Doc->AfterLayout();
  Doc->LayoutSize(480, 300);
  TRecordingHost freshHost;
  auto fresh = test::LoadPage("<html><head><style>body{margin:8px;font:14px 'Liberation Sans'}</style></head><body>" +
                              html + "</body></html>");
  fresh->ControlHost = &freshHost;
  // This first layout still has the input, so that this host makes both controls as well and the
  // drop-down has index 1 in both lists. Only then is p changed in the same way.
  fresh->LayoutSize(480, 300);
  for (TElement* e = fresh->NextElement(); e; e = e->NextElement())
    if (!e->IsTextNode() && e->GetId() == u"p") e->SetInnerHTML(u"no field now");
  fresh->LayoutSize(480, 300);
  ASSERT_EQ(freshHost.Made.size(), 2u);
  EXPECT_EQ(host.Made[1]->DocRect.Left, freshHost.Made[1]->DocRect.Left);
  EXPECT_EQ(host.Made[1]->DocRect.Top, freshHost.Made[1]->DocRect.Top);
}

TEST_F(FormTest, PagedOutputGetsNoControls) {
  TRecordingHost host;
  // Load is not used, because it lays out for the screen and would ask the host for controls.
  Doc = test::LoadPage("<body><input value=x><select><option>o</select><textarea>t</textarea></body>", true);
  Doc->ControlHost = &host;
  Doc->SetupPagedMedia(0, u"A5");
  THtCanvas* canvas = Doc->Canvas.get();
  ASSERT_NE(canvas, nullptr);
  // At least one page has to come out, or the empty list of controls below would prove nothing.
  EXPECT_GE(Doc->RecordPages(*canvas), 1);
  EXPECT_TRUE(host.Made.empty());
}

TEST_F(FormTest, CommentsStayInTheTreeAndOutOfThePicture) {
  Load("<p id=p>a<!-- note -->b</p>");
  // Looks at the saved markup only; a comment between paragraphs is also part of the form drawn
  // for the golden picture below.
  EXPECT_NE(Saved().find("<!-- note -->"), std::string::npos) << Saved();
}

// ---- The headless picture ------------------------------------------------------------

constexpr const char* kForm =
    "<html><head><style>body{margin:8px;font:13px 'Liberation Sans';color:#202020} p{margin:4px 0}</style></head><body>"
    "<p>Name <input value='Ada Lovelace'> Secret <input type=password value=abcd></p>"
    "<p>Required <input required> Disabled <input disabled value=off></p>"
    "<p><input type=checkbox id=c1 checked><label for=c1>Checked</label> <input type=checkbox id=c2>"
    "<label for=c2>Unchecked</label> <input type=radio name=r checked> One <input type=radio name=r> Two</p>"
    "<p><input type=button value=Button> <input type=submit> <input type=reset></p>"
    "<!-- a comment -->"
    "<fieldset><legend>Choices</legend><select><option>First<option selected>Second</select> "
    "<select size=4><option>One<option>Two<option selected>Three<option>Four</select> "
    "<select size=4 multiple><option selected>A<option>B<option selected>C</select> "
    "<textarea rows=3 cols=16>Some text\nin two lines</textarea></fieldset>"
    "</body></html>";

TEST_F(FormTest, HeadlessFormMatchesGoldenPicture) {
  // Drawn at a fixed 480 x 300: a change to the form's markup, its style or this size needs a new
  // golden picture.
  test::ExpectGolden(test::RenderPage(kForm, 480, 300), "forms_headless.png");
}

}  // namespace
}  // namespace ht
