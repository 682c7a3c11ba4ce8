// GIF extension blocks ("!" label data) in front of a frame's image
// descriptor: graphic control, plain text, comment and application
// extensions (the looping extension and unknown ones kept as raw blocks),
// and the two fixed tables that map labels and application identifiers to
// extension classes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "convert/htgif.h"

namespace ht {

class TGIFExtension;

// An extension class: its label, a factory, and a refinement that may answer
// a more specific class from the bytes after the label (nullptr when the
// stream ends too early).
struct TGIFExtensionClass {
  const char* Name;
  uint8_t Label;
  std::unique_ptr<TGIFExtension> (*Create)(THtGIFFrame& frame);
  const TGIFExtensionClass* (*GetClassFromStream)(const TGIFExtensionClass* self, TStream& stream);
};

class TGIFExtension : public THtGIFPart {
 public:
  explicit TGIFExtension(THtGIFFrame& frame);
  int GetVersion() const override { return 2; }
  virtual uint8_t GetExtensionType() const = 0;
  // "!" and the label (checked), then the class's data.
  void LoadFromStream(TStream& stream) override;
  void SaveToStream(TStream& stream) override;
  // Saves Source into a memory stream and loads it back into this one.
  void Assign(TGIFExtension& source);

  // The class for the extension whose label follows at the stream position
  // (the position is restored), or nullptr for an unknown label.
  static const TGIFExtensionClass* FindExtensionClass(TStream& stream);

  THtGIFFrame& Frame() const { return frame_; }

 protected:
  virtual void LoadData(TStream& stream) = 0;
  virtual void SaveData(TStream& stream) = 0;

 private:
  THtGIFFrame& frame_;
};

class TGIFGraphicControlExtension final : public TGIFExtension {
 public:
  explicit TGIFGraphicControlExtension(THtGIFFrame& frame);
  ~TGIFGraphicControlExtension() override;
  uint8_t GetExtensionType() const override { return 0xF9; }

  bool GetTransparent() const { return (Data[1] & 1) != 0; }
  void SetTransparent(bool flag);
  int32_t GetTransparentColorIndex() const { return Data[4]; }
  // An index at the active table's Count (below 256 entries) appends a black
  // entry; any other index beyond the table becomes 0. An empty table takes
  // any index.
  void SetTransparentColorIndex(int32_t index);
  int32_t GetDelay() const { return Data[2] | Data[3] << 8; }
  void SetDelay(int32_t hundredths);
  int32_t GetDisposal() const { return (Data[1] >> 2) & 7; }
  void SetDisposal(int32_t method);

  // Block size, flags, delay (2 bytes), transparent index, terminator.
  std::array<uint8_t, 6> Data{4, 0, 0, 0, 0, 0};

 protected:
  void LoadData(TStream& stream) override;
  void SaveData(TStream& stream) override;
};

// Text lines in sub-blocks, joined with CR LF after every line.
class TGIFTextExtension final : public TGIFExtension {
 public:
  explicit TGIFTextExtension(THtGIFFrame& frame) : TGIFExtension(frame) { Header[0] = 12; }
  uint8_t GetExtensionType() const override { return 0x01; }
  std::array<uint8_t, 13> Header{};
  std::vector<std::string> Lines;

 protected:
  void LoadData(TStream& stream) override;
  void SaveData(TStream& stream) override;
};

class TGIFCommentExtension final : public TGIFExtension {
 public:
  using TGIFExtension::TGIFExtension;
  uint8_t GetExtensionType() const override { return 0xFE; }
  std::vector<std::string> Lines;

 protected:
  void LoadData(TStream& stream) override;
  void SaveData(TStream& stream) override;
};

// Application extension: an 11-byte identifier and data sub-blocks. This
// generic class only answers block sizes below 10, which fail to load.
class TGIFApplicationExtension : public TGIFExtension {
 public:
  using TGIFExtension::TGIFExtension;
  uint8_t GetExtensionType() const override { return 0xFF; }
  std::array<uint8_t, 11> Identifier{};

 protected:
  void LoadData(TStream& stream) final;
  void SaveData(TStream& stream) final;
  // The data sub-blocks after the identifier; the generic class skips them
  // and writes none.
  virtual void LoadAppData(TStream& stream);
  virtual void SaveAppData(TStream& stream);
};

// "NETSCAPE2.0" (and "ANIMEXTS1.0"): loop count and buffer size.
class TGIFAppExtNSLoop final : public TGIFApplicationExtension {
 public:
  explicit TGIFAppExtNSLoop(THtGIFFrame& frame);
  uint16_t Loops = 0;  // 0 = endless
  uint32_t BufferSize = 0;

 protected:
  void LoadAppData(TStream& stream) override;
  void SaveAppData(TStream& stream) override;
};

// Any other application extension, its data blocks kept as they are.
class TGIFUnknownAppExtension final : public TGIFApplicationExtension {
 public:
  using TGIFApplicationExtension::TGIFApplicationExtension;
  std::vector<std::string> Blocks;

 protected:
  void LoadAppData(TStream& stream) override;
  void SaveAppData(TStream& stream) override;
};

// The extensions in front of an image descriptor. An extension whose label
// no class claims is skipped by its sub-blocks.
void LoadGifExtensions(THtGIFFrame& frame, TStream& stream);

// The label and application tables, searched from the last entry to the first.
struct TGIFExtensionEntry {
  uint8_t Label;
  const TGIFExtensionClass* Class;
};
struct TGIFAppExtensionEntry {
  const char* Identifier;  // 11 bytes
  const TGIFExtensionClass* Class;
};
const std::vector<TGIFExtensionEntry>& GifExtensionList();
const std::vector<TGIFAppExtensionEntry>& GifAppExtensionList();

// Skips data sub-blocks up to and including the zero-length block (or the
// end of the stream).
void SkipGifSubBlocks(TStream& stream);

}  // namespace ht
