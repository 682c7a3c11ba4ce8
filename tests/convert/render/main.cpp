// Runs the rendering tests of converted documents inside a QGuiApplication
// on the offscreen platform.
#include <gtest/gtest.h>

#include <QGuiApplication>

#include "platform/htcanvas_qt.h"
#include "tests/platform/test_fonts.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ht::testing_fonts::UseSetupFonts();
  testing::InitGoogleTest(&argc, argv);
  QGuiApplication app(argc, argv);
  ht::HtInitializePlatformCanvas();
  const int result = RUN_ALL_TESTS();
  ht::HtFinalizePlatformCanvas();
  return result;
}
