// A shown panel of a fixed size with a page loaded, and a clock the test
// steps by hand.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <memory>
#include <string>

#include "viewer/htmlpanel.h"

namespace ht::test {

class PanelFixture : public testing::Test {
 protected:
  void SetUp() override {
    Panel = std::make_unique<THtPanel>();
    Panel->Clock = [this] { return Now; };
    Panel->SetVerticalScrollBar(THtScrollbar::hsbAuto);
    Panel->SetHorizontalScrollBar(THtScrollbar::hsbAuto);
    Panel->resize(400, 300);
    Panel->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Panel.get()));
  }
  void TearDown() override { Panel.reset(); }

  // Loads Html (styled with the fixtures' plain look) and paints it.
  void Load(const std::string& Html) {
    Panel->SetStyles(u"body { margin: 8px; font-family: 'Liberation Sans'; font-size: 16px; }");
    Panel->LoadFromString(Utf8ToWide(Html));
    Settle();
  }
  // Lets pending events (paints, queued work) run.
  void Settle() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
  }
  // Advances the clock by Ms in steps of 10 ms, as the timer would.
  void Step(int Ms) {
    for (int t = 0; t < Ms; t += 10) {
      Now += 10;
      Panel->AnimationTick();
    }
    Settle();
  }
  // A tall page of numbered paragraphs with ids p1 ... pN.
  static std::string TallPage(int N = 60) {
    std::string html = "<html><body>";
    for (int i = 1; i <= N; ++i)
      html += "<p id=\"p" + std::to_string(i) + "\">Paragraph " + std::to_string(i) + " of the tall page.</p>";
    return html + "</body></html>";
  }
  QWidget* View() { return Panel->viewport(); }

  std::unique_ptr<THtPanel> Panel;
  int64_t Now = 1000;
};

}  // namespace ht::test
