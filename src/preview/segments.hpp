// Bytes made readable: decoded character by character in their encoding, bytes that decode
// to nothing (or control bytes) kept apart to be shown as hex, and runs cut where the pair
// that made the bytes changes.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "preview/encoding.hpp"
#include "preview/findings.hpp"

namespace okikae::preview {

struct Segment {
  std::string text;                  // UTF-8; for hex, the bytes as "83 41"
  bool hex = false;                  // bytes that are no readable character
  std::uint32_t owner = kFromInput;  // who made (or replaced) these bytes
};

// `bytes` read in `encoding` as segments; `owners` (empty, or one per byte) names who made
// each byte. A character whose bytes have different owners is shown as hex, byte by byte.
std::vector<Segment> segments_of(std::string_view bytes, Encoding encoding,
                                 std::span<const std::uint32_t> owners = {});

// `bytes` read in `encoding` as UTF-8, bytes that are no readable character as <83>.
std::string readable(std::string_view bytes, Encoding encoding);

// The encoding a name or a short text is read in: UTF-8 when it is valid UTF-8, else
// code page 932.
Encoding encoding_of(std::string_view text);

}  // namespace okikae::preview
