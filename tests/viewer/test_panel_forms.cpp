// Form fields in the viewer: real widgets on the viewport at their
// elements' content boxes at 100 % and 150 % zoom, following scrolls; typed
// text reaching the saved HTML; focus, blur and change events; Tab moving
// between the fields; and a picture of the form against a golden image.
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>

#include <algorithm>
#include <vector>

#include "panel_test_util.h"
#include "tables/htclasses.h"
#include "tests/platform/image_compare.h"
#include "viewer/htmlpanel_controls.h"

namespace ht::test {
namespace {

// Fixes the resolution and the panel size, on which the widget positions and the golden picture
// depend. The tests find elements and widgets by id and compare a widget's geometry with the box
// worked out from the layout.
class PanelForms : public PanelFixture {
 protected:
  void SetUp() override {
    PanelFixture::SetUp();
    Panel->SetPixelsPerInch(96);
    Panel->resize(480, 320);
    Settle();
  }
  void LoadForm() {
    Load("<html><head><style>body{font-size:14px} p{margin:4px 0}</style></head><body>"
         "<p>Name <input id=name value='Ada'> <input id=pw type=password maxlength=4></p>"
         "<p><input id=c type=checkbox><label id=l for=c>Check</label> <input type=radio name=r checked> A "
         "<input type=radio name=r> B <input type=submit></p>"
         "<p><select id=dd><option>First<option selected>Second</select> "
         "<select id=list size=4><option>One<option><b>Two</b><option>Three<option>Four</select></p>"
         "<p><textarea id=ta rows=3 cols=20>Some text</textarea></p>"
         "<p style='height:600px'>tall</p></body></html>");
    // Set after the load, so events raised while loading are not recorded. Each entry reads
    // "id:event", such as "name:focus"; an element without an id leaves the part before the colon
    // empty.
    Panel->Document->OnElementEvent = [this](const THtElementEvent& E) {
      Events.push_back(WideToUtf8(E.Element->GetId()) + ":" + E.Name);
    };
  }
  // Walks the elements in document order and returns the first with this id, or null. Text nodes
  // are skipped before their id is asked for.
  TElement* ById(const std::string& Id) {
    for (TElement* e = Panel->Document->NextElement(); e; e = e->NextElement())
      if (!e->IsTextNode() && WideToUtf8(e->GetId()) == Id) return e;
    return nullptr;
  }
  // Null for an unknown id as well as for an element that is not an input, since the cast of a
  // null pointer is null.
  QWidget* WidgetOf(const std::string& Id) {
    auto* e = dynamic_cast<TBaseInputElement*>(ById(Id));
    return e ? THtQtControlHost::WidgetOf(e->Control.get()) : nullptr;
  }
  // The content box in viewport pixels at the current zoom and scroll.
  QRect Expected(const std::string& Id) {
    // The content rectangle is relative to the element, so the element's own position is added
    // before scaling. The scroll position is already in viewport pixels and comes off after
    // scaling: a top of 100 + 2 at zoom 1.5, scrolled by 40, gives 153 - 40 = 113.
    TElement* e = ById(Id);
    TRectF c;
    e->GetContentRect(c);
    const float z = Panel->Document->Zoom;
    const float x = (e->GetRealLeft() + c.Left) * z - float(Panel->ScrollPosX);
    const float y = (e->GetRealTop() + c.Top) * z - float(Panel->ScrollPosY);
    return QRect(int(RoundEven(x)), int(RoundEven(y)), int(RoundEven((c.Right - c.Left) * z)),
                 int(RoundEven((c.Bottom - c.Top) * z)));
  }
  // The widget's parent must be the view, or its geometry would be in other coordinates than the
  // expected box. One pixel of difference is allowed for rounding. A missing widget ends only this
  // helper, not the calling test.
  void ExpectPlaced(const std::string& Id) {
    QWidget* w = WidgetOf(Id);
    ASSERT_NE(w, nullptr) << Id;
    EXPECT_TRUE(w->isVisible()) << Id;
    EXPECT_EQ(w->parentWidget(), View()) << Id;
    const QRect want = Expected(Id), got = w->geometry();
    EXPECT_LE(std::abs(got.x() - want.x()), 1) << Id;
    EXPECT_LE(std::abs(got.y() - want.y()), 1) << Id;
    EXPECT_LE(std::abs(got.width() - want.width()), 1) << Id;
    EXPECT_LE(std::abs(got.height() - want.height()), 1) << Id;
  }
  std::vector<std::string> Events;
};

TEST_F(PanelForms, WidgetsSitAtTheirElementsAtBothZooms) {
  LoadForm();
  EXPECT_NE(qobject_cast<QLineEdit*>(WidgetOf("name")), nullptr);
  EXPECT_EQ(qobject_cast<QLineEdit*>(WidgetOf("pw"))->echoMode(), QLineEdit::Password);
  EXPECT_EQ(qobject_cast<QLineEdit*>(WidgetOf("pw"))->maxLength(), 4);
  EXPECT_FALSE(qobject_cast<QComboBox*>(WidgetOf("dd"))->isEditable());
  EXPECT_NE(qobject_cast<QListView*>(WidgetOf("list")), nullptr);
  EXPECT_NE(qobject_cast<QPlainTextEdit*>(WidgetOf("ta")), nullptr);
  EXPECT_EQ(WidgetOf("c"), nullptr) << "check boxes are painted";
  for (const char* id : {"name", "pw", "dd", "list", "ta"}) ExpectPlaced(id);
  const int fontAt100 = WidgetOf("name")->font().pixelSize();
  // The expected size comes from the element's computed style, not from a fixed number. Zoom must
  // scale it too: a 14 px font becomes 21 px at 150 %.
  const int css = int(RoundEven(ById("name")->GetStyle()->FontSize));
  EXPECT_EQ(fontAt100, css);

  Panel->SetScale(150);
  Settle();
  for (const char* id : {"name", "pw", "dd", "list", "ta"}) ExpectPlaced(id);
  EXPECT_EQ(WidgetOf("name")->font().pixelSize(), int(RoundEven(css * 1.5)));

  // Scrolling moves the widgets with the page.
  Panel->ScrollBy(true, 0, 40);
  Settle();
  // The zoom is still 150 % here, so this also catches a scroll offset that was wrongly scaled
  // with the page.
  for (const char* id : {"name", "ta"}) ExpectPlaced(id);
}

TEST_F(PanelForms, TypedTextIsSavedAndEventsReachTheQueue) {
  LoadForm();
  auto* edit = qobject_cast<QLineEdit*>(WidgetOf("name"));
  auto* memo = qobject_cast<QPlainTextEdit*>(WidgetOf("ta"));
  ASSERT_TRUE(edit && memo);
  edit->setFocus();
  Settle();
  // Selecting everything makes the typed text replace "Ada" instead of being added to it.
  edit->selectAll();
  QTest::keyClicks(edit, "Grace");
  // Moving the focus to the text area takes it from the name field, which is what raises the
  // "name:blur" looked for below.
  memo->setFocus();
  Settle();
  // The cursor goes to the end so that " more" follows the existing "Some text".
  memo->moveCursor(QTextCursor::End);
  QTest::keyClicks(memo, " more");
  Settle();
  const std::string saved = WideToUtf8(Panel->Document->GetOuterHTML());
  EXPECT_NE(saved.find("value=\"Grace\""), std::string::npos) << saved;
  EXPECT_NE(saved.find(">Some text more</textarea>"), std::string::npos) << saved;
  // Only the presence of each event is checked, not its order or how often it came. The text area
  // keeps the focus to the end, so no blur is expected of it.
  for (const char* e : {"name:focus", "name:change", "name:blur", "ta:focus", "ta:change"})
    EXPECT_NE(std::find(Events.begin(), Events.end(), e), Events.end()) << e;
}

// A box made invisible (a change that needs no new layout) hides the
// widgets of its fields at the next paint; shown again, they come back.
TEST_F(PanelForms, FieldsOfAHiddenBoxHideTheirWidgets) {
  Load("<html><head><style>.off{visibility:hidden}</style></head><body>"
       "<div id=box><p>Name <input id=name value='Ada'></p></div><p><input id=other></p></body></html>");
  // Both pointers are fetched once and used after each restyle, so the test also relies on the
  // widgets being hidden and shown again, not replaced. The field outside the box shows that only
  // the box's own fields are affected.
  QWidget* inside = WidgetOf("name");
  QWidget* outside = WidgetOf("other");
  ASSERT_NE(inside, nullptr);
  ASSERT_NE(outside, nullptr);
  EXPECT_TRUE(inside->isVisible());
  // The new class takes effect in steps: the box's style is marked as out of date, the styles are
  // computed again, and the panel is asked to repaint.
  const auto restyle = [this](const char16_t* Classes) {
    ById("box")->SetClassAttr(Classes);
    ById("box")->InvalidateStyle(true);
    Panel->Document->UpdateStyles();
    Panel->InvalidatePanel();
    Settle();
  };
  restyle(u"off");
  EXPECT_FALSE(inside->isVisible());
  EXPECT_TRUE(outside->isVisible());
  restyle(u"");
  EXPECT_TRUE(inside->isVisible());
}

TEST_F(PanelForms, TabMovesBetweenFields) {
  LoadForm();
  WidgetOf("name")->setFocus();
  Settle();
  std::vector<QWidget*> order;
  // The focused widget is noted before Tab is pressed, so the list starts with the name field and
  // the outcome of the fifth Tab is not checked. The check box, radio buttons and submit button
  // lie between "pw" and "dd" in the page but are not among the expected stops.
  for (int i = 0; i < 5; ++i) {
    order.push_back(QApplication::focusWidget());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    Settle();
  }
  const std::vector<QWidget*> want = {WidgetOf("name"), WidgetOf("pw"), WidgetOf("dd"), WidgetOf("list"), WidgetOf("ta")};
  EXPECT_EQ(order, want);
}

TEST_F(PanelForms, ClickOnALabelTogglesItsCheckBox) {
  LoadForm();
  auto* box = dynamic_cast<TInputElement*>(ById("c"));
  TElement* label = ById("l");
  TRectF r;
  // The click is aimed at the middle of the label's first line, using that line's rectangle and
  // not the content box.
  label->GetLineRect(label->GetFirstLine(), r);
  const float z = Panel->Document->Zoom;
  // The same mapping as in Expected: add the element's position, scale by the zoom, then take off
  // the scroll. Cutting off the fraction does no harm in the middle of the text.
  const QPoint at(int((label->GetRealLeft() + (r.Left + r.Right) / 2) * z) - Panel->ScrollPosX,
                  int((label->GetRealTop() + (r.Top + r.Bottom) / 2) * z) - Panel->ScrollPosY);
  QTest::mouseClick(View(), Qt::LeftButton, {}, at);
  Settle();
  // The page loads with this box unchecked, so a checked box means the click on the label reached
  // it.
  EXPECT_TRUE(box->IsChecked());
}

TEST_F(PanelForms, FormMatchesGoldenPicture) {
  LoadForm();
  // Grabbing the viewport draws its child widgets too, so the real fields are part of the picture.
  // The conversion gives the comparison one fixed pixel format.
  QImage picture = View()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
  ExpectGolden(picture, "panel_forms.png");
}

}  // namespace
}  // namespace ht::test
