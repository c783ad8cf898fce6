// What encoding a text is in, as far as its bytes tell, and how its bytes make characters.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace okikae::preview {

enum class Encoding { kAscii, kShiftJis, kUtf8, kUtf8Bom, kOther };

// The name the reports give `encoding`.
std::string_view encoding_name(Encoding encoding);

// Whether text in `encoding` is read as UTF-8 (otherwise as code page 932).
constexpr bool reads_as_utf8(Encoding encoding) {
  return encoding == Encoding::kUtf8 || encoding == Encoding::kUtf8Bom;
}

// Tells the encoding of a text fed to it in any number of parts: ASCII when no byte is
// past 0x7F; UTF-8 (with or without its byte order mark) when every sequence is valid
// UTF-8; Shift_JIS when every byte fits code page 932's structure; other otherwise.
class EncodingDetector {
 public:
  // Takes the next bytes of the text.
  void feed(std::string_view bytes);
  // The encoding of everything fed so far.
  Encoding verdict() const;
  // Takes in what `next` was fed, fed from its start, as if it came next here: exact when
  // this detector was fed nothing or last a line end, which no character spans.
  void take(const EncodingDetector& next);

 private:
  // Takes the next bytes once they are known to be no UTF-8: code page 932's structure alone.
  void feed_cp932(std::string_view bytes);

  std::size_t fed_ = 0;      // bytes fed so far
  bool bom_ = false;         // the text began with EF BB BF
  bool high_ = false;        // a byte past 0x7F was seen
  bool utf8_ = true;         // still valid UTF-8
  int utf8_pending_ = 0;     // continuation bytes still due
  bool sjis_ = true;         // still fits code page 932
  bool sjis_trail_ = false;  // the next byte must be a trail byte
};

// Bytes of the character that starts at `at` of `text` read in `encoding`: 1 for a byte
// that starts no valid sequence.
std::size_t character_size(std::string_view text, std::size_t at, Encoding encoding);

// The character at `at` of `text` read in `encoding`, or kNoCharacter when the
// `character_size` bytes there decode to nothing.
inline constexpr char32_t kNoCharacter = 0xFFFFFFFF;
char32_t character_at(std::string_view text, std::size_t at, std::size_t size, Encoding encoding);

// Whether the byte at `at` of `text` continues a character of `encoding` that began before
// it, so that a cut there splits the character. In code page 932 that is a trail byte
// behind an odd run of lead bytes (the byte before the run ends a character, whatever it
// is); in UTF-8, a continuation byte. Never at either end of the text.
bool inside_character(std::string_view text, std::size_t at, Encoding encoding);

// Appends `code_point` to `out` as UTF-8.
void append_utf8(std::string& out, char32_t code_point);

}  // namespace okikae::preview
