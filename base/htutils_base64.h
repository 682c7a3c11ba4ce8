// Base64 text of byte buffers, strings and streams.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "base/htutils_binary.h"
#include "base/htutils_stream.h"

namespace ht {

// ---------------------------------------------------------------------------
// Base64 (RFC 4648 standard alphabet, '=' padding, no line breaks).
//
// Decoding is tolerant and never fails: every character outside the
// alphabet and '=' is ignored; the remaining characters are taken in groups
// of four c0 c1 c2 c3 giving the first byte always, the second unless c2 is
// '=', the third unless c3 is '=' ('=' counts as 0 where it feeds a byte).
// A trailing group of two or three characters decodes as if padded; a
// single trailing character gives nothing.
// ---------------------------------------------------------------------------

std::string BytesToBase64(std::span<const uint8_t> bytes);
std::string Base64EncodeBytes(std::span<const uint8_t> bytes);
std::string Base64EncodeBuffer(const void* p, size_t size);
std::string Base64EncodeString(std::string_view s);
std::string Base64Encode(std::string_view s);

std::string Base64DecodeString(std::string_view s);
std::string Base64Decode(std::string_view s);
THtBytes Base64DecodeBytes(std::string_view s);

// Encodes source from its position to its end into dest, block by block
// (every block but the last a whole number of 3-byte groups, so padding can
// only end the text).
void Base64EncodeStream(TStream& source, TStream& dest);
// Decodes the Base64 text of source from its position to its end into dest.
void Base64DecodeStream(TStream& source, TStream& dest);

}  // namespace ht
