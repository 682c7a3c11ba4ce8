// Helpers of the RTF converter tests.
#pragma once

#include <string>
#include <string_view>

#include "convert/htrtf.h"
#include "convert/htrtf_util.h"

namespace ht::rtftest {

// The body that the converter writes for rtf, as UTF-8.
inline std::string Body(std::string_view rtf, THtPictureEvent onPicture = {}) {
  TRTFParser parser(rtf);
  parser.OnPicture = std::move(onPicture);
  parser.Execute();
  return rtf::Narrow(parser.Body());
}

// The body without the document division around it.
inline std::string Inner(std::string_view rtf) {
  std::string b = Body(rtf);
  const std::string open = "<div class=\"part docbody\">";
  if (b.starts_with(open) && b.ends_with("</div>")) b = b.substr(open.size(), b.size() - open.size() - 6);
  return b;
}

inline std::string Css(std::string_view rtf) {
  TRTFParser parser(rtf);
  parser.Execute();
  return rtf::Narrow(parser.GetCSS());
}

}  // namespace ht::rtftest
