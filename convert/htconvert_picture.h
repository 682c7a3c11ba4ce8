// The picture hook of the document converters (RTF and DOCX to HTML).
//
// A converter calls the hook for every picture it is about to inline as a
// data: URL. The handler may replace the bytes (for example to turn a
// metafile into a PNG) and the file extension; the converter inlines
// whatever bytes it gets back.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace ht {

class THtObject;

// Sender is the converter; Data the picture bytes; MappingMode the metafile
// mapping mode (1 when the document gives none); PicH and PicW the picture's
// size as the document states it; Extension the format as a file extension
// with its dot (".png", ".jpg", ".emf", ".wmf", ".bmp").
using THtPictureEvent = std::function<void(THtObject* Sender, std::string& Data, int32_t MappingMode,
                                           int32_t PicH, int32_t PicW, std::string& Extension)>;

}  // namespace ht
