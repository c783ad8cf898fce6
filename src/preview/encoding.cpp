#include "preview/encoding.hpp"

#include <array>
#include <cstdint>
#include <cstring>

#include "preview/cp932.hpp"

namespace okikae::preview {
namespace {

constexpr bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Continuation bytes that follow `lead` in UTF-8, or -1 when it leads no sequence.
constexpr int utf8_followers(unsigned char lead) {
  if (lead < 0x80) return 0;
  // 0xC0 and 0xC1 are left out because they could only begin overlong forms of characters below
  // 0x80.
  if (lead >= 0xC2 && lead <= 0xDF) return 1;
  if (lead >= 0xE0 && lead <= 0xEF) return 2;
  if (lead >= 0xF0 && lead <= 0xF4) return 3;
  return -1;
}

// Bytes from `at` on that are all below 0x80, looked at sixteen at a time.
std::size_t ascii_run(std::string_view bytes, std::size_t at) {
  const std::size_t start = at;
  while (at + 16 <= bytes.size()) {
    std::uint64_t words[2];
    std::memcpy(words, bytes.data() + at, 16);
    // The mask keeps the top bit of each byte, so one byte past 0x7F among the sixteen stops this
    // loop; the narrower loops below then find exactly where it stands.
    if ((words[0] | words[1]) & 0x8080808080808080ull) break;
    at += 16;
  }
  while (at + 8 <= bytes.size()) {
    std::uint64_t word;
    std::memcpy(&word, bytes.data() + at, 8);
    if (word & 0x8080808080808080ull) break;
    at += 8;
  }
  while (at < bytes.size() && static_cast<unsigned char>(bytes[at]) < 0x80) ++at;
  return at - start;
}

// What each byte is to code page 932's structure, as three bits: bit 0, it leads a
// double-byte character; bit 1, it is wrong where a character starts; bit 2, it is wrong
// after a lead byte.
constexpr std::array<std::uint8_t, 256> kCp932Roles = [] {
  std::array<std::uint8_t, 256> roles{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    const auto b = static_cast<unsigned char>(byte);
    const bool lead = is_cp932_lead(b);
    const bool wrong_first = !lead && cp932_single(b) == 0;
    roles[byte] = static_cast<std::uint8_t>((lead ? 1 : 0) | (wrong_first ? 2 : 0) |
                                            (is_cp932_trail(b) ? 0 : 4));
  }
  return roles;
}();

}  // namespace

std::string_view encoding_name(Encoding encoding) {
  switch (encoding) {
    case Encoding::kAscii:
      return "ASCII";
    case Encoding::kShiftJis:
      return "Shift_JIS";
    case Encoding::kUtf8:
      return "UTF-8";
    case Encoding::kUtf8Bom:
      return "UTF-8 with BOM";
    case Encoding::kOther:
      break;
  }
  return "other";
}

void EncodingDetector::feed(std::string_view bytes) {
  if (fed_ < 3) {
    static constexpr char kBom[] = "\xEF\xBB\xBF";
    for (std::size_t i = 0; i < bytes.size() && fed_ + i < 3; ++i)
      bom_ = (fed_ + i == 0 || bom_) && bytes[i] == kBom[fed_ + i];
  }
  fed_ += bytes.size();
  // Neither UTF-8 nor code page 932 and a byte past 0x7F seen: the verdict stays "other".
  if (high_ && !utf8_ && !sjis_) return;
  std::size_t at = 0;
  while (at < bytes.size()) {
    if (!utf8_ && sjis_) {
      feed_cp932(bytes.substr(at));
      return;
    }
    if (utf8_pending_ == 0 && !sjis_trail_) {
      at += ascii_run(bytes, at);
      if (at == bytes.size()) break;
    }
    if (!utf8_ && !sjis_) {
      high_ = true;
      return;
    }
    const auto byte = static_cast<unsigned char>(bytes[at++]);
    high_ = high_ || byte >= 0x80;
    if (utf8_) {
      if (utf8_pending_ > 0) {
        utf8_ = is_continuation(byte);
        --utf8_pending_;
      } else {
        utf8_pending_ = utf8_followers(byte);
        utf8_ = utf8_pending_ >= 0;
      }
    }
    if (sjis_) {
      if (sjis_trail_) {
        sjis_ = is_cp932_trail(byte);
        sjis_trail_ = false;
      } else if (is_cp932_lead(byte)) {
        sjis_trail_ = true;
      } else {
        sjis_ = cp932_single(byte) != 0;
      }
    }
  }
}

void EncodingDetector::feed_cp932(std::string_view bytes) {
  // Without a branch per byte: whether the next byte must be a trail byte is the one thing
  // carried from byte to byte (a lead byte flips it, any other byte clears it), and a wrong
  // byte is remembered until the end.
  unsigned trail = sjis_trail_ ? 1 : 0;
  unsigned wrong = 0;
  for (const char byte : bytes) {
    const unsigned role = kCp932Roles[static_cast<unsigned char>(byte)];
    wrong |= role >> (1 + trail);
    trail = (trail ^ 1) & role;
  }
  sjis_ = (wrong & 1) == 0;
  sjis_trail_ = trail != 0;
}

void EncodingDetector::take(const EncodingDetector& next) {
  if (next.fed_ == 0) return;
  if (fed_ == 0) {
    *this = next;
    return;
  }
  // After a line end no sequence is pending, so what `next` saw from its start it would have
  // seen here; the byte order mark is this text's first bytes, already judged.
  fed_ += next.fed_;
  high_ = high_ || next.high_;
  utf8_ = utf8_ && next.utf8_;
  utf8_pending_ = next.utf8_pending_;
  sjis_ = sjis_ && next.sjis_;
  sjis_trail_ = next.sjis_trail_;
}

Encoding EncodingDetector::verdict() const {
  if (!high_) return Encoding::kAscii;
  // A text that ends inside a sequence is not UTF-8: E3 81 alone leaves one byte due, yet it is a
  // complete lead and trail, so the verdict is Shift_JIS.
  if (utf8_ && utf8_pending_ == 0) return bom_ ? Encoding::kUtf8Bom : Encoding::kUtf8;
  if (sjis_ && !sjis_trail_) return Encoding::kShiftJis;
  return Encoding::kOther;
}

std::size_t character_size(std::string_view text, std::size_t at, Encoding encoding) {
  const auto byte = static_cast<unsigned char>(text[at]);
  if (byte < 0x80) return 1;
  if (reads_as_utf8(encoding)) {
    const int followers = utf8_followers(byte);
    // The sum is the index of the last byte needed, so a sequence cut off by the end of the text
    // counts as one byte.
    if (followers <= 0 || at + static_cast<std::size_t>(followers) >= text.size()) return 1;
    for (int i = 1; i <= followers; ++i)
      if (!is_continuation(static_cast<unsigned char>(text[at + i]))) return 1;
    return static_cast<std::size_t>(followers) + 1;
  }
  if (is_cp932_lead(byte) && at + 1 < text.size() &&
      is_cp932_trail(static_cast<unsigned char>(text[at + 1])))
    return 2;
  return 1;
}

char32_t character_at(std::string_view text, std::size_t at, std::size_t size, Encoding encoding) {
  const auto byte = static_cast<unsigned char>(text[at]);
  if (size == 1) {
    if (byte < 0x80) return byte;
    // In code page 932 a lone byte can be katakana, as 0xB1 giving 0xFF71; in UTF-8 no single byte
    // past 0x7F is a character.
    return reads_as_utf8(encoding) || cp932_single(byte) == 0 ? kNoCharacter : cp932_single(byte);
  }
  if (!reads_as_utf8(encoding)) {
    const char32_t c = cp932_double(byte, static_cast<unsigned char>(text[at + 1]));
    return c == 0 ? kNoCharacter : c;
  }
  // The mask keeps the lead byte's own bits. For E3 81 82 it is 0x0F, and c goes from 3 to 0xC1 to
  // 0x3042.
  char32_t c = byte & (0x7F >> size);
  for (std::size_t i = 1; i < size; ++i)
    c = (c << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
  // character_size checks only the shape of a sequence, so overlong forms are refused here: E0 80
  // 80 has size 3 but decodes to 0, below 0x800.
  static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < kLeast[size] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return kNoCharacter;
  return c;
}

bool inside_character(std::string_view text, std::size_t at, Encoding encoding) {
  if (at == 0 || at >= text.size()) return false;
  const auto byte = static_cast<unsigned char>(text[at]);
  if (reads_as_utf8(encoding)) return is_continuation(byte);
  if (!is_cp932_trail(byte)) return false;
  // For 83 83 41, the byte at 1 has one lead before it and is inside a character; the byte at 2
  // has two and is not.
  std::size_t leads = 0;
  while (leads < at && is_cp932_lead(static_cast<unsigned char>(text[at - 1 - leads]))) ++leads;
  return leads % 2 == 1;
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace okikae::preview
