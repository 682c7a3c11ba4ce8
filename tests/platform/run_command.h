// The standard output of a shell command (tests run the PDF tools with it).
#pragma once

#include <cstdio>
#include <string>

namespace ht::test {

inline std::string RunCommand(const std::string& Command) {
  std::string out;
  if (FILE* p = popen(Command.c_str(), "r")) {
    char buf[256];
    while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    pclose(p);
  }
  return out;
}

}  // namespace ht::test
