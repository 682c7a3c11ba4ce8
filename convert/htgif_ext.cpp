/*
 * Turns the extension blocks of a GIF stream into objects owned by a frame, and back into bytes.
 * LoadGifExtensions drives the reading: after each introducer it gets a class record from
 * FindExtensionClass, creates the object through the record's factory, hands it to the frame and
 * lets it parse itself. Choosing the class is only a peek that restores the position, so the
 * object reads its block again from the "!". LoadFromStream and SaveToStream handle the two
 * leading bytes and leave the rest to LoadData and SaveData, which application extensions split
 * once more into identifier and data.
 */
#include "convert/htgif_ext.h"

#include <algorithm>
#include <cstring>

namespace ht {

namespace {

template <class T>
std::unique_ptr<TGIFExtension> CreateExt(THtGIFFrame& frame) {
  return std::make_unique<T>(frame);
}

// Answering self ends the refinement loop in FindExtensionClass.
const TGIFExtensionClass* SameClass(const TGIFExtensionClass* self, TStream&) {
  return self;
}

// Declared early because kApplicationClass stores its address, while its body returns
// kUnknownAppClass, defined after that record.
const TGIFExtensionClass* AppClassFromStream(const TGIFExtensionClass* self, TStream& stream);

constexpr TGIFExtensionClass kTextClass{"TGIFTextExtension", 0x01, &CreateExt<TGIFTextExtension>, &SameClass};
constexpr TGIFExtensionClass kGraphicControlClass{"TGIFGraphicControlExtension", 0xF9,
                                                  &CreateExt<TGIFGraphicControlExtension>, &SameClass};
constexpr TGIFExtensionClass kCommentClass{"TGIFCommentExtension", 0xFE, &CreateExt<TGIFCommentExtension>,
                                           &SameClass};
constexpr TGIFExtensionClass kApplicationClass{"TGIFApplicationExtension", 0xFF,
                                               &CreateExt<TGIFApplicationExtension>, &AppClassFromStream};
// Shares label 0xFF with the next record and is absent from the label table; only
// AppClassFromStream leads to either.
constexpr TGIFExtensionClass kNSLoopClass{"TGIFAppExtNSLoop", 0xFF, &CreateExt<TGIFAppExtNSLoop>, &SameClass};
constexpr TGIFExtensionClass kUnknownAppClass{"TGIFUnknownAppExtension", 0xFF, &CreateExt<TGIFUnknownAppExtension>,
                                              &SameClass};

// Expects the stream just after the label and does not restore the position on most paths;
// FindExtensionClass does that. A null result means the stream ended inside the size byte or the
// identifier.
const TGIFExtensionClass* AppClassFromStream(const TGIFExtensionClass* self, TStream& stream) {
  const int32_t size = GifReadByte(stream);
  if (size < 0) return nullptr;
  // An identifier one byte short cannot match the 11-byte table entries, so it goes straight to
  // the class that keeps raw blocks.
  if (size == 10) {
    uint8_t id[10];
    return stream.Read(id, 10) == 10 ? &kUnknownAppClass : nullptr;
  }
  if (size >= 11) {
    // Blocks longer than 11 bytes are read as an identifier and skipped data.
    uint8_t id[11];
    if (stream.Read(id, 11) != 11) return nullptr;
    const auto& list = GifAppExtensionList();
    // Searching backwards lets a later entry win over an earlier one with the same identifier.
    for (auto it = list.rbegin(); it != list.rend(); ++it)
      if (std::memcmp(it->Identifier, id, 11) == 0) return it->Class;
    return &kUnknownAppClass;
  }
  // Sizes 0 to 9 stay with the generic class, whose LoadData then raises the bad block size error.
  stream.Seek(-1, TSeekOrigin::soCurrent);
  return self;
}

// Sub-blocks joined into text lines split at CR LF, CR or LF.
std::vector<std::string> ReadTextBlocks(TStream& stream) {
  std::string text;
  for (;;) {
    const int32_t len = GifReadByte(stream);
    if (len <= 0) break;
    const size_t at = text.size();
    // The blocks are joined before any splitting, so a line, or a CR LF pair, may straddle two
    // blocks.
    text.resize(at + size_t(len));
    GifReadExact(stream, text.data() + at, len);
  }
  std::vector<std::string> lines;
  size_t start = 0, i = 0;
  while (i < text.size()) {
    if (text[i] == '\r' || text[i] == '\n') {
      lines.push_back(text.substr(start, i - start));
      // CR LF counts as one break, while two equal breaks in a row give an empty line:
      // "a\r\nb\n\nc" becomes "a", "b", "" and "c".
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      start = ++i;
    } else {
      ++i;
    }
  }
  // Text that ends with a break adds no empty last line, so what WriteTextBlocks produces reads
  // back as the same lines.
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

void WriteTextBlocks(TStream& stream, const std::vector<std::string>& lines) {
  std::string text;
  for (auto& line : lines) text += line + "\r\n";
  // The length byte holds at most 255: 600 bytes go out as blocks of 255, 255 and 90. Without
  // lines only the terminator is written.
  for (size_t at = 0; at < text.size(); at += 255) {
    const size_t n = std::min<size_t>(255, text.size() - at);
    GifWriteByte(stream, uint8_t(n));
    stream.WriteBuffer(text.data() + at, int64_t(n));
  }
  GifWriteByte(stream, 0);
}

}  // namespace

const std::vector<TGIFExtensionEntry>& GifExtensionList() {
  static const std::vector<TGIFExtensionEntry> list{
      {0x01, &kTextClass}, {0xF9, &kGraphicControlClass}, {0xFE, &kCommentClass}, {0xFF, &kApplicationClass}};
  return list;
}

const std::vector<TGIFAppExtensionEntry>& GifAppExtensionList() {
  static const std::vector<TGIFAppExtensionEntry> list{{"NETSCAPE2.0", &kNSLoopClass},
                                                       {"ANIMEXTS1.0", &kNSLoopClass}};
  return list;
}

void SkipGifSubBlocks(TStream& stream) {
  for (;;) {
    const int32_t len = GifReadByte(stream);
    if (len <= 0) return;
    const int64_t pos = stream.GetPosition();
    // A length that runs past the end is caught whether Seek stops at the end or moves beyond it.
    // The position is then put at the end, so later reads find no more data.
    if (stream.Seek(len, TSeekOrigin::soCurrent) != pos + len || pos + len > stream.GetSize()) {
      stream.Seek(0, TSeekOrigin::soEnd);
      return;
    }
  }
}

// ---------------------------------------------------------------------------
// Base class and the reading loop
// ---------------------------------------------------------------------------

TGIFExtension::TGIFExtension(THtGIFFrame& frame) : THtGIFPart(frame.Image()), frame_(frame) {}

void TGIFExtension::LoadFromStream(TStream& stream) {
  uint8_t head[2];
  GifReadExact(stream, head, 2);
  if (head[0] != '!') HtRaise<EHtGIFException>(gifmsg::sbadextensionlabel);
  if (head[1] != GetExtensionType()) HtRaise<EHtGIFException>(gifmsg::sbadextensioninstance);
  LoadData(stream);
}

void TGIFExtension::SaveToStream(TStream& stream) {
  const uint8_t head[2] = {'!', GetExtensionType()};
  stream.WriteBuffer(head, 2);
  SaveData(stream);
}

// Going through the byte form copies whatever the class saves, without a copy method for each
// class. The source must have the same label, or LoadFromStream raises an error.
void TGIFExtension::Assign(TGIFExtension& source) {
  if (&source == this) return;
  TMemoryStream buffer;
  source.SaveToStream(buffer);
  buffer.SetPosition(0);
  LoadFromStream(buffer);
}

// Expects the position just after the "!" and restores it on success as well as after a failed
// refinement.
const TGIFExtensionClass* TGIFExtension::FindExtensionClass(TStream& stream) {
  const int64_t start = stream.GetPosition();
  const int32_t label = GifReadByte(stream);
  if (label < 0) return nullptr;
  const TGIFExtensionClass* cls = nullptr;
  const auto& list = GifExtensionList();
  for (auto it = list.rbegin(); it != list.rend(); ++it)
    if (it->Label == label) {
      cls = it->Class;
      break;
    }
  // Each record may name a more specific one, until a record answers itself or null. NETSCAPE2.0
  // goes from kApplicationClass to kNSLoopClass, whose SameClass ends the loop.
  while (cls) {
    const TGIFExtensionClass* refined = cls->GetClassFromStream(cls, stream);
    if (refined == cls) break;
    cls = refined;
  }
  stream.SetPosition(start);
  return cls;
}

void LoadGifExtensions(THtGIFFrame& frame, TStream& stream) {
  int32_t b = GifReadByte(stream);
  while (b >= 0 && b != ',' && b != ';') {
    // Neither an extension, a descriptor nor the trailer: the byte is left for the caller to
    // judge.
    if (b != '!') {
      stream.Seek(-1, TSeekOrigin::soCurrent);
      return;
    }
    const TGIFExtensionClass* cls = TGIFExtension::FindExtensionClass(stream);
    if (!cls) {
      // A label nobody claims fails the load; data that ends at the
      // introducer or inside an application block's identifier ends the list.
      const int32_t label = GifReadByte(stream);
      if (label >= 0 && label != 0xFF) HtRaise<EHtGIFException>(gifmsg::sunknownextension);
      return;
    } else {
      // FindExtensionClass left the position after the "!", but LoadFromStream checks that byte
      // too, so it must be read again.
      stream.Seek(-1, TSeekOrigin::soCurrent);
      std::unique_ptr<TGIFExtension> owned = cls->Create(frame);
      // The raw pointer stays valid after the move, because only the ownership changes hands.
      TGIFExtension* ext = owned.get();
      frame.AdoptExtension(std::move(owned));
      try {
        ext->LoadFromStream(stream);
      } catch (...) {
        // The frame already owns the half-loaded extension, so it has to be taken out before the
        // error goes on.
        frame.DeleteExtension(ext);
        throw;
      }
    }
    b = GifReadByte(stream);
  }
  // The separator or trailer that ended the loop is put back, as THtGIFFrame::LoadFromStream reads
  // it itself.
  if (b >= 0) stream.Seek(-1, TSeekOrigin::soCurrent);
}

// ---------------------------------------------------------------------------
// Graphic control
// ---------------------------------------------------------------------------

TGIFGraphicControlExtension::TGIFGraphicControlExtension(THtGIFFrame& frame) : TGIFExtension(frame) {}

// The frame keeps a plain pointer to its graphic control, which must not outlive the object. This
// needs the frame to be alive still, hence the explicit clearing in the frame's destructor.
TGIFGraphicControlExtension::~TGIFGraphicControlExtension() {
  if (Frame().gce_ == this) Frame().gce_ = nullptr;
}

void TGIFGraphicControlExtension::LoadData(TStream& stream) {
  // The bytes as they are; a short read leaves the rest unchanged.
  stream.Read(Data.data(), 6);
}

void TGIFGraphicControlExtension::SaveData(TStream& stream) {
  stream.WriteBuffer(Data.data(), 6);
}

// Turning transparency on passes the stored index through the setter again, since it may not fit
// the active colour table. Turning it off leaves the index in place.
void TGIFGraphicControlExtension::SetTransparent(bool flag) {
  if (flag) {
    Data[1] |= 1;
    SetTransparentColorIndex(Data[4]);
  } else {
    Data[1] &= uint8_t(~1u);
  }
}

void TGIFGraphicControlExtension::SetTransparentColorIndex(int32_t index) {
  TGIFColorTable& table = Frame().ActiveColorMap();
  if (table.Count() > 0 && index >= table.Count()) {
    // With 4 entries, index 4 appends a fifth and is kept, while index 9 becomes 0. With 256
    // entries the table is full, so index 256 also becomes 0. The active table may be the image's
    // shared one, which then grows for other frames too.
    if (index == table.Count() && table.Count() < 256)
      table.Add(0);
    else
      index = 0;
  }
  Data[4] = uint8_t(index & 0xFF);
}

void TGIFGraphicControlExtension::SetDelay(int32_t hundredths) {
  hundredths = std::clamp(hundredths, 0, 65535);
  // Low byte first: 300 is stored as 0x2C, 0x01.
  Data[2] = uint8_t(hundredths & 0xFF);
  Data[3] = uint8_t(hundredths >> 8);
}

void TGIFGraphicControlExtension::SetDisposal(int32_t method) {
  // The method sits in bits 2 to 4, and the mask keeps the other flags: flags 0x01 with method 2
  // become 0x09.
  Data[1] = uint8_t((Data[1] & ~0x1Cu) | (uint32_t(method & 7) << 2));
}

// ---------------------------------------------------------------------------
// Plain text and comment
// ---------------------------------------------------------------------------

void TGIFTextExtension::LoadData(TStream& stream) {
  GifReadExact(stream, Header.data(), 13);
  Lines = ReadTextBlocks(stream);
}

void TGIFTextExtension::SaveData(TStream& stream) {
  stream.WriteBuffer(Header.data(), 13);
  WriteTextBlocks(stream, Lines);
}

void TGIFCommentExtension::LoadData(TStream& stream) {
  Lines = ReadTextBlocks(stream);
}

void TGIFCommentExtension::SaveData(TStream& stream) {
  WriteTextBlocks(stream, Lines);
}

// ---------------------------------------------------------------------------
// Application extensions
// ---------------------------------------------------------------------------

void TGIFApplicationExtension::LoadData(TStream& stream) {
  const int32_t size = GifReadByte(stream);
  if (size == 10) {
    // Clears the eleventh byte, which a 10-byte identifier does not fill. SaveData still writes 11
    // bytes, so such a block grows by one zero byte.
    Identifier.fill(0);
    GifReadExact(stream, Identifier.data(), 10);
  } else if (size < 11) {
    HtRaise<EHtGIFException>(gifmsg::sbadblocksize);
  } else {
    GifReadExact(stream, Identifier.data(), 11);
    // Bytes beyond the identifier are read and dropped to reach the data blocks: a size of 14
    // drops three.
    std::vector<uint8_t> rest(size_t(size - 11));
    if (!rest.empty()) GifReadExact(stream, rest.data(), int64_t(rest.size()));
  }
  LoadAppData(stream);
}

void TGIFApplicationExtension::SaveData(TStream& stream) {
  GifWriteByte(stream, 11);
  stream.WriteBuffer(Identifier.data(), 11);
  SaveAppData(stream);
}

void TGIFApplicationExtension::LoadAppData(TStream& stream) {
  SkipGifSubBlocks(stream);
}

// The terminator is needed even without data, or a reader would take the next block's bytes for
// sub-blocks.
void TGIFApplicationExtension::SaveAppData(TStream& stream) {
  GifWriteByte(stream, 0);
}

// Gives a newly created loop extension an identifier to save. Loading overwrites it, so a block
// read as ANIMEXTS1.0 is written back under that name.
TGIFAppExtNSLoop::TGIFAppExtNSLoop(THtGIFFrame& frame) : TGIFApplicationExtension(frame) {
  std::memcpy(Identifier.data(), "NETSCAPE2.0", 11);
}

void TGIFAppExtNSLoop::LoadAppData(TStream& stream) {
  for (;;) {
    const int32_t len = GifReadByte(stream);
    if (len <= 0) return;
    uint8_t block[255];
    if (stream.Read(block, len) != len) return;  // cut short by the end of the stream
    // The low three bits choose the kind, and blocks of other kinds are passed over. The bytes 1,
    // 5, 0 set Loops to 5.
    const int kind = block[0] & 7;
    if (kind == 1) {
      if (len < 3) HtRaise<EHtGIFException>(gifmsg::sinvaliddata);
      Loops = uint16_t(block[1] | block[2] << 8);
    } else if (kind == 2) {
      if (len < 5) HtRaise<EHtGIFException>(gifmsg::sinvaliddata);
      BufferSize = uint32_t(block[1]) | uint32_t(block[2]) << 8 | uint32_t(block[3]) << 16 | uint32_t(block[4]) << 24;
    }
  }
}

void TGIFAppExtNSLoop::SaveAppData(TStream& stream) {
  const uint8_t loop[4] = {3, 1, uint8_t(Loops & 0xFF), uint8_t(Loops >> 8)};
  stream.WriteBuffer(loop, 4);
  // A zero buffer size is left out, which reads back the same because the field starts at zero.
  if (BufferSize != 0) {
    const uint8_t buf[6] = {5, 2, uint8_t(BufferSize), uint8_t(BufferSize >> 8), uint8_t(BufferSize >> 16),
                            uint8_t(BufferSize >> 24)};
    stream.WriteBuffer(buf, 6);
  }
  GifWriteByte(stream, 0);
}

void TGIFUnknownAppExtension::LoadAppData(TStream& stream) {
  // Loading replaces earlier blocks, so using Assign on a filled object does not append to them.
  Blocks.clear();
  for (;;) {
    const int32_t len = GifReadByte(stream);
    if (len <= 0) return;
    std::string block(size_t(len), '\0');
    if (stream.Read(block.data(), len) != len) return;  // cut short by the end of the stream
    Blocks.push_back(std::move(block));
  }
}

void TGIFUnknownAppExtension::SaveAppData(TStream& stream) {
  for (auto& block : Blocks) {
    // Block boundaries are kept as loaded. Each block must hold 1 to 255 bytes: the length is one
    // byte, and a zero would end the list.
    GifWriteByte(stream, uint8_t(block.size()));
    stream.WriteBuffer(block.data(), int64_t(block.size()));
  }
  GifWriteByte(stream, 0);
}

}  // namespace ht
