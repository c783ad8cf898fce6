/*
 * Cuts bytes into runs that share one owner and one form, text or hex, going character by
 * character. `readable` joins such runs into a single string for places that need no owners, and
 * `encoding_of` chooses the encoding a short text is decoded with.
 */
#include "preview/segments.hpp"

#include <algorithm>

namespace okikae::preview {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// Whether `c` is shown as itself: not a control character.
constexpr bool shows(char32_t c) {
  // Tab is the one control character let through; line breaks, 0x7F and 0x80 to 0x9F go to hex, so
  // they cannot disturb the layout.
  return c != kNoCharacter && (c == '\t' || (c >= 0x20 && c != 0x7F && (c < 0x80 || c >= 0xA0)));
}

}  // namespace

std::vector<Segment> segments_of(std::string_view bytes, Encoding encoding,
                                 std::span<const std::uint32_t> owners) {
  std::vector<Segment> segments;
  for (std::size_t at = 0; at < bytes.size();) {
    std::size_t size = character_size(bytes, at, encoding);
    // A character whose bytes different pairs made (a damaged one) shows byte by byte.
    if (!owners.empty() && std::any_of(owners.begin() + at + 1, owners.begin() + at + size,
                                       [&](std::uint32_t owner) { return owner != owners[at]; }))
      size = 1;
    // The size may have been cut to 1 just above. The first byte of a longer character is then
    // taken as no character instead of being decoded alone.
    const char32_t c = size == 1 && static_cast<unsigned char>(bytes[at]) >= 0x80 &&
                               character_size(bytes, at, encoding) > 1
                           ? kNoCharacter
                           : character_at(bytes, at, size, encoding);
    const bool hex = !shows(c);
    const std::uint32_t owner = owners.empty() ? kFromInput : owners[at];
    // A change of form or of owner opens a new segment, so neighbours with both alike share one.
    if (segments.empty() || segments.back().hex != hex || segments.back().owner != owner)
      segments.push_back({{}, hex, owner});
    std::string& text = segments.back().text;
    if (hex) {
      for (std::size_t i = 0; i < size; ++i) {
        const auto byte = static_cast<unsigned char>(bytes[at + i]);
        // The space goes between bytes and not after the last, also when a later character adds to
        // the same segment. Readers of the hex text step through it by three.
        if (!text.empty()) text += ' ';
        text += kHexDigits[byte >> 4];
        text += kHexDigits[byte & 15];
      }
    } else {
      append_utf8(text, c);
    }
    at += size;
  }
  return segments;
}

std::string readable(std::string_view bytes, Encoding encoding) {
  std::string text;
  for (const Segment& segment : segments_of(bytes, encoding)) {
    if (!segment.hex) {
      text += segment.text;
      continue;
    }
    // Two digits and a space make three characters a byte: "83 41" gives <83> from offset 0 and
    // <41> from offset 3.
    for (std::size_t i = 0; i < segment.text.size(); i += 3)
      text.append("<").append(segment.text, i, 2).append(">");
  }
  return text;
}

Encoding encoding_of(std::string_view text) {
  EncodingDetector detector;
  detector.feed(text);
  return reads_as_utf8(detector.verdict()) ? Encoding::kUtf8 : Encoding::kShiftJis;
}

}  // namespace okikae::preview
