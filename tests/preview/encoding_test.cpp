/*
 * Holds the preview's encoding functions to expected answers written out byte by byte, for code
 * page 932 and UTF-8. The tests share no state and can run in any order. One tells a text's
 * encoding, fed whole and then a byte at a time; the others decode single codes, render bytes as
 * readable text and ask whether a cut falls inside a character.
 */
#include "preview/encoding.hpp"

#include <gtest/gtest.h>

#include <string>

#include "preview/cp932.hpp"
#include "preview/segments.hpp"

namespace okikae::preview {
namespace {

// `text` is built from a plain literal, so it would end at a zero byte; `name` labels a failure.
struct EncodingCase {
  const char* name;
  std::string text;
  Encoding expected;
};

TEST(Encoding, TellsEachEncodingWhateverTheParts) {
  const EncodingCase cases[] = {
      {"empty", "", Encoding::kAscii},
      {"ascii", "colour\r\ncolor\n", Encoding::kAscii},
      {"sjis", "\x8A\x94\x8E\xAE\x89\xEF\x8E\xD0", Encoding::kShiftJis},  // 株式会社
      {"sjis with half-width kana", "\xB1\xB2 \x83\x41", Encoding::kShiftJis},
      {"nec and ibm extensions", "\x87\x40\x87\x8A\xFA\x40", Encoding::kShiftJis},  // ① ㈱ ⅰ
      {"utf8", "\xE6\xA0\xAA\xE5\xBC\x8F", Encoding::kUtf8},
      {"utf8 with bom", "\xEF\xBB\xBF\xE6\xA0\xAA", Encoding::kUtf8Bom},
      {"lone lead byte at the end", "ab\x83", Encoding::kOther},
      {"byte 0xFF", "ab\xFF", Encoding::kOther},
      // No UTF-8 from the first byte on: the rest is judged as code page 932 alone.
      {"sjis lead before 0x80", "\x83\x41\x83\x80 \x83\x83\x82\xA0", Encoding::kShiftJis},
      {"sjis lead before a space", "\x83\x41\x83 a", Encoding::kOther},
      {"sjis lead before 0x7F", "\x83\x41\x83\x7F", Encoding::kOther},
      {"sjis lead before 0xFD", "\x83\x41\x83\xFD", Encoding::kOther},
      {"sjis 0xA0 alone", "\x83\x41 \xA0 ", Encoding::kOther},
      {"sjis 0x80 alone", "\x83\x41\x80", Encoding::kOther},
      {"sjis lone lead at the end", "\x83\x41\xB1\x83", Encoding::kOther},
      {"sjis odd run of leads", "\x83\x41\x81\x81\x81\x41", Encoding::kShiftJis},
      {"sjis even run of leads", "\x83\x41\x81\x81\x81\x81\xA0", Encoding::kOther},
  };
  for (const EncodingCase& c : cases) {
    EncodingDetector whole;
    whole.feed(c.text);
    EXPECT_EQ(whole.verdict(), c.expected) << c.name;
    EncodingDetector bytewise;  // a character cut between two parts
    // Each view covers only the loop's own variable, gone by the next turn, so a character's
    // earlier bytes must be remembered by the detector.
    for (const char byte : c.text) bytewise.feed(std::string_view(&byte, 1));
    EXPECT_EQ(bytewise.verdict(), c.expected) << c.name << " byte by byte";
  }
}

TEST(Encoding, DecodesCodePage932WithItsExtensions) {
  EXPECT_EQ(cp932_double(0x8A, 0x94), U'株');
  EXPECT_EQ(cp932_double(0x83, 0x41), U'ア');
  EXPECT_EQ(cp932_double(0x87, 0x40), U'①');
  EXPECT_EQ(cp932_double(0x87, 0x8A), U'㈱');
  EXPECT_EQ(cp932_double(0xFA, 0x40), U'ⅰ');
  // Code page 932 gives the full-width U+FF3C here, not the ASCII backslash.
  EXPECT_EQ(cp932_double(0x81, 0x5F), U'＼');
  EXPECT_EQ(cp932_double(0x85, 0x40), 0u);  // unassigned
  EXPECT_EQ(cp932_double(0xF0, 0x40), 0u);  // user-defined: shown as bytes
  EXPECT_EQ(cp932_single(0xB1), U'ｱ');
  // One below 0xA1, where the half-width forms begin; 0 stands for no character.
  EXPECT_EQ(cp932_single(0xA0), 0u);
}

TEST(Encoding, ReadableShowsCharactersAndUndecodableBytesAsHex) {
  EXPECT_EQ(readable("\x8A\x94\x8E\xAE\x89\xEF\x8E\xD0", Encoding::kShiftJis), "株式会社");
  EXPECT_EQ(readable("\x87\x40\x87\x8A", Encoding::kShiftJis), "①㈱");
  EXPECT_EQ(readable("\xE6\xA0\xAA", Encoding::kUtf8), "株");
  EXPECT_EQ(readable("a\x83", Encoding::kShiftJis), "a<83>");
  EXPECT_EQ(readable("a\x01\xFF", Encoding::kShiftJis), "a<01><FF>");
  // Two bytes of a three-byte character: each is shown by itself.
  EXPECT_EQ(readable("\xE6\xA0", Encoding::kUtf8), "<E6><A0>");
}

TEST(Encoding, InsideCharacterTellsWhereACutSplitsOne) {
  // ア is 83 41: its second byte is 'A'. ャあ is 83 83 82 A0.
  const std::string sjis =
      "\x83\x41"
      "A\x83\x83\x82\xA0\x83";
  // One entry for each offset, the end included: 8 bytes, 9 entries. At offset 4 the byte is 83, a
  // lead value too, yet it is the trail of the 83 at offset 3, so the byte alone can't decide.
  const bool expected[] = {false, true, false, false, true, false, true, false, false};
  for (std::size_t at = 0; at <= sjis.size(); ++at)
    EXPECT_EQ(inside_character(sjis, at, Encoding::kShiftJis), expected[at]) << at;
  // A space is below 0x40, the lowest trail byte, so 83 stands alone.
  EXPECT_FALSE(inside_character("\x83 ", 1, Encoding::kShiftJis));  // no trail byte
  // The literal is split because 'a' is a hex digit and would join the escape before it.
  const std::string utf8 =
      "\xE6\xA0\xAA"
      "a";
  const bool utf8_expected[] = {false, true, true, false, false};
  for (std::size_t at = 0; at <= utf8.size(); ++at)
    EXPECT_EQ(inside_character(utf8, at, Encoding::kUtf8), utf8_expected[at]) << at;
}

}  // namespace
}  // namespace okikae::preview
