/*
 * Keeps one process-wide base folder behind a mutex and turns the relative names used in reports
 * into full paths below it. Setting and reading take the same lock, and the resolver works on a
 * copy read at its start, so a folder changed meanwhile does not affect a call under way. Refusals
 * raise an exception that quotes the path as the caller wrote it.
 */
#include "reports/htreports_files.h"

#include <mutex>

#include "base/htutils_base.h"

namespace ht {

namespace {

struct TBaseFolder {
  std::mutex lock;
  std::filesystem::path folder;
};

TBaseFolder& BaseFolder() {
  static TBaseFolder base;
  return base;
}

[[noreturn]] void Refuse(std::string_view path) { HtRaise<EHtReportException>("Path not allowed: {}", path); }

}  // namespace

void SetHtReportBaseFolder(const std::filesystem::path& Folder) {
  TBaseFolder& b = BaseFolder();
  std::lock_guard guard(b.lock);
  // Made absolute now, so a later change of the working directory does not move the base. An empty
  // path stays empty, since that means access is off.
  b.folder = Folder.empty() ? Folder : std::filesystem::absolute(Folder).lexically_normal();
}

std::filesystem::path HtReportBaseFolder() {
  TBaseFolder& b = BaseFolder();
  std::lock_guard guard(b.lock);
  return b.folder;
}

std::filesystem::path ResolveReportPath(std::string_view Relative) {
  const std::filesystem::path base = HtReportBaseFolder();
  if (base.empty()) HtRaise<EHtReportException>("File access is not enabled for reports");
  if (Relative.empty() || Relative.find('\0') != std::string_view::npos) Refuse(Relative);
  // Both separators count, so a Windows-style path is judged the same way.
  std::string rel(Relative);
  for (char& c : rel)
    if (c == '\\') c = '/';
  // rel is not empty here, so rel[0] exists. "C:x" is caught by its colon, and "\x" has already
  // become "/x".
  if (rel[0] == '/' || (rel.size() >= 2 && rel[1] == ':')) Refuse(Relative);
  std::filesystem::path relPath(rel);
  for (const auto& part : relPath)
    if (part == "..") Refuse(Relative);
  const std::filesystem::path full = (base / relPath).lexically_normal();
  // Links may lead elsewhere: the existing part must stay inside the base.
  std::error_code ec;
  const std::filesystem::path realBase = std::filesystem::weakly_canonical(base, ec);
  const std::filesystem::path realFull = std::filesystem::weakly_canonical(full, ec);
  if (!ec) {
    const std::filesystem::path inside = realFull.lexically_relative(realBase);
    if (inside.empty() || *inside.begin() == "..") Refuse(Relative);
  }
  return full;
}

}  // namespace ht
