// The QGuiApplication the Qt benchmarks need, on the offscreen platform
// unless another is chosen.
#pragma once

#include <QGuiApplication>

namespace ht::bench {

inline void EnsureApplication() {
  static int argc = 1;
  static char name[] = "canvas_bench";
  static char* argv[] = {name, nullptr};
  if (QGuiApplication::instance()) return;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static QGuiApplication app(argc, argv);
}

}  // namespace ht::bench
