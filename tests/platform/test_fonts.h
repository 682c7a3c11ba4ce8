// Keeps the tests that draw text to the fonts the setup script installs.
// A machine with more fonts (an office suite, a browser) offers other
// fallback glyphs for characters the Liberation fonts lack, and pictures of
// such text would then depend on the machine. Fontconfig is pointed at a
// configuration that reads the system's rules but only the installed
// folders of the Liberation, DejaVu and STIX families and of Thai Loma. A FONTCONFIG_FILE
// already set is left as it stands.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace ht::testing_fonts {

inline void UseSetupFonts() {
  if (std::getenv("FONTCONFIG_FILE")) return;
  static const std::string path =
      (std::filesystem::temp_directory_path() / ("ht-test-fonts-" + std::to_string(getpid()) + ".conf")).string();
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (!f) return;
  std::fputs(
      "<?xml version=\"1.0\"?>\n"
      "<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
      "<fontconfig>\n"
      "  <include ignore_missing=\"yes\">/etc/fonts/fonts.conf</include>\n"
      "  <reset-dirs/>\n"
      "  <dir>/usr/share/fonts/truetype/liberation2</dir>\n"
      "  <dir>/usr/share/fonts/truetype/dejavu</dir>\n"
      "  <dir>/usr/share/fonts/opentype/stix</dir>\n"
      "  <dir>/usr/share/fonts/opentype/stix-word</dir>\n"
      "  <dir>/usr/share/fonts/truetype/tlwg</dir>\n"
      "</fontconfig>\n",
      f);
  std::fclose(f);
  setenv("FONTCONFIG_FILE", path.c_str(), 1);
  // Child processes (the window tests start the program) read it too; the
  // file goes when the test program ends.
  std::atexit([] { std::remove(path.c_str()); });
}

}  // namespace ht::testing_fonts
