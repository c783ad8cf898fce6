/*
 * Tells which of two encodings the terminal takes and converts finished UTF-8 output to it. For
 * code page 932 the conversion first inverts the decoding table, then looks up each character in
 * the result.
 */
#include "preview/terminal.hpp"

#include <algorithm>
#include <unordered_map>

#include "preview/cp932.hpp"
#include "preview/encoding.hpp"

#ifdef _WIN32
#include <windows.h>
#else
#include <langinfo.h>

#include <clocale>
#include <cstring>
#endif

namespace okikae::preview {

TerminalEncoding terminal_encoding() {
#ifdef _WIN32
  return GetConsoleOutputCP() == CP_UTF8 ? TerminalEncoding::kUtf8 : TerminalEncoding::kCp932;
#else
  // nl_langinfo describes the locale in force, and a program starts in the "C" locale, so this
  // call has to come first. It changes the character type locale of the whole process.
  std::setlocale(LC_CTYPE, "");
  std::string codeset = nl_langinfo(CODESET);
  // Upper case lets one comparison match any spelling by case, such as "Shift_JIS" and
  // "shift_jis".
  std::transform(codeset.begin(), codeset.end(), codeset.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  const bool cp932 = codeset == "SJIS" || codeset == "SHIFT_JIS" || codeset == "CP932" ||
                     codeset == "WINDOWS-31J" || codeset == "SHIFT-JIS";
  return cp932 ? TerminalEncoding::kCp932 : TerminalEncoding::kUtf8;
#endif
}

std::string for_terminal(std::string_view utf8, TerminalEncoding encoding) {
  if (encoding == TerminalEncoding::kUtf8) return std::string(utf8);
  // Built anew on each call, so converting one long text is cheaper than many short ones.
  std::unordered_map<char32_t, std::uint16_t> bytes_of;
  for (std::size_t lead = 0; lead < 256; ++lead) {
    if (!is_cp932_lead(static_cast<unsigned char>(lead))) continue;
    for (std::size_t trail = 0x40; trail <= 0xFC; ++trail) {
      const char32_t c =
          cp932_double(static_cast<unsigned char>(lead), static_cast<unsigned char>(trail));
      // emplace keeps the first entry, so a character with several codes gets the lowest one.
      // Pairs of bytes that decode to 0 are left out.
      if (c != 0) bytes_of.emplace(c, static_cast<std::uint16_t>(lead << 8 | trail));
    }
  }
  std::string out;
  for (std::size_t at = 0; at < utf8.size();) {
    const std::size_t size = character_size(utf8, at, Encoding::kUtf8);
    const char32_t c = character_at(utf8, at, size, Encoding::kUtf8);
    at += size;
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c >= 0xFF61 && c <= 0xFF9F) {
      // Half-width katakana take one byte and are not in the table of doubles: U+FF71 becomes 0xA1
      // + 0x10 = 0xB1.
      out += static_cast<char>(0xA1 + (c - 0xFF61));
    } else if (const auto found = bytes_of.find(c); found != bytes_of.end()) {
      out += static_cast<char>(found->second >> 8);
      out += static_cast<char>(found->second & 0xFF);
    } else {
      out += '?';
    }
  }
  return out;
}

}  // namespace okikae::preview
