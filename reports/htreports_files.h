// The one folder below which reports may read files: the "include" template
// function and the folder adapter. The host configures it; with none set
// (the default) both are off.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace ht {

// Sets the base folder (empty: file access off). Thread-safe.
void SetHtReportBaseFolder(const std::filesystem::path& Folder);
std::filesystem::path HtReportBaseFolder();

// The full path of Relative below the base folder. Raises EHtReportException
// "File access is not enabled for reports" without a base folder, and
// "Path not allowed: %s" for an empty path, an absolute one (also with a
// drive letter or a leading "\"), one with a ".." part, or one whose
// existing part leads outside the base folder through a link.
std::filesystem::path ResolveReportPath(std::string_view Relative);

}  // namespace ht
