#include "substitute/unit_replacer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "substitute/units.hpp"
#include "support/case_name.hpp"

namespace okikae {
namespace {

// One pair over a text, every occurrence from the left, as a plain find loop does it.
std::string replaced(const std::string& text, const Pair& pair) {
  std::string out;
  std::size_t at = 0;
  for (std::size_t found; (found = text.find(pair.search, at)) != std::string::npos;
       at = found + pair.search.size())
    out += text.substr(at, found - at) + pair.replacement;
  return out + text.substr(at);
}

// The text after each member in turn; the first entry is the text itself.
std::vector<std::string> steps(const std::string& line, const std::vector<Pair>& members) {
  std::vector<std::string> texts{line};
  for (const Pair& member : members) texts.push_back(replaced(texts.back(), member));
  return texts;
}

// What applying the members one by one gives under `limit`: nullopt once a member that
// lengthens the text leaves it longer than the limit.
std::optional<std::string> pair_by_pair(const std::vector<std::string>& texts, std::size_t limit) {
  for (std::size_t i = 1; i < texts.size(); ++i)
    if (texts[i].size() > limit && texts[i].size() > texts[i - 1].size()) return std::nullopt;
  return texts.back();
}

// Checks what an observer hears: replacement texts of members, in increasing order.
struct Heard final : ReplacementObserver {
  void replaced_at(std::size_t position, std::size_t length) override {
    places.push_back({position, length});
  }
  std::vector<std::pair<std::size_t, std::size_t>> places;
};

struct PassCase {
  const char* name;
  std::vector<Pair> members;
  std::string line;
};
void PrintTo(const PassCase& c, std::ostream* os) { *os << c.name; }

class UnitReplacerCases : public ::testing::TestWithParam<PassCase> {};

// The pass must equal the members applied one by one at every alignment of the line in
// the pass's blocks of sixteen (the line moved right by 0 to 33 bytes, so that its matches
// also fall on the last bytes), and refuse at exactly the limits where one by one refuses.
TEST_P(UnitReplacerCases, EqualsMembersAppliedOneByOne) {
  const PassCase& c = GetParam();
  for (std::size_t i = 0; i < c.members.size(); ++i)
    for (std::size_t j = i + 1; j < c.members.size(); ++j)
      ASSERT_FALSE(can_interact(c.members[i], c.members[j])) << "members " << i << ", " << j;
  const PairList members(c.members);
  const UnitReplacer replacer(members);
  for (std::size_t shift = 0; shift <= 33; ++shift) {
    const std::string line = std::string(shift, '.') + c.line;
    const std::vector<std::string> texts = steps(line, c.members);
    std::vector<std::size_t> limits{kMaxRewrittenPiece};
    for (const std::string& text : texts)
      for (const std::size_t near : {text.size() - 1, text.size(), text.size() + 1})
        if (near >= line.size()) limits.push_back(near);
    for (const std::size_t limit : limits) {
      SCOPED_TRACE("shift " + std::to_string(shift) + ", limit " + std::to_string(limit));
      const auto expected = pair_by_pair(texts, limit);
      std::string out = "untouched";
      Heard heard;
      const ReplaceResult result = replacer.replace(line, out, limit, &heard);
      // With no one listening the pass may take another road: it must give the same.
      std::string unheard = "untouched";
      EXPECT_EQ(replacer.replace(line, unheard, limit, nullptr), result);
      EXPECT_EQ(unheard, out);
      if (!expected) {
        EXPECT_EQ(result, ReplaceResult::kTooLong);
        EXPECT_EQ(out, "untouched");
      } else if (*expected == line) {
        EXPECT_EQ(result, ReplaceResult::kUnchanged);
        EXPECT_EQ(out, "untouched");
      } else {
        ASSERT_EQ(result, ReplaceResult::kReplaced);
        EXPECT_EQ(out, *expected);
        std::size_t after = 0;
        for (const auto& [at, length] : heard.places) {
          EXPECT_GE(at, after);
          after = at + length;
          ASSERT_LE(after, out.size());
        }
        EXPECT_FALSE(heard.places.empty());
        // Room is made for the result, not for a bound far past it: past three times the
        // line and 4 KiB the result is counted first.
        EXPECT_LE(out.capacity(), 2 * std::max(out.size(), 3 * line.size() + 4096));
      }
    }
  }
}

std::vector<Pair> ten_sharing_ab() {
  std::vector<Pair> members;
  for (char c = 'c'; c <= 'l'; ++c)
    members.push_back({std::string("ab") + c + "z", {char(c - 'c' + '0')}});
  return members;
}

std::vector<Pair> bytes_to(std::string_view bytes, std::string_view replacement) {
  std::vector<Pair> members;
  for (const char byte : bytes) members.push_back({std::string(1, byte), std::string(replacement)});
  return members;
}

// Enough two-byte characters after 0x82 for the table by first two bytes, and two longer
// texts sharing a prefix that the table leaves to the probe.
std::vector<Pair> many_two_byte_characters(bool with_longer) {
  std::vector<Pair> members;
  for (int second = 0x40; second < 0x6A; ++second)
    members.push_back({std::string{'\x82', static_cast<char>(second)},
                       std::string(1 + second % 2, static_cast<char>('0' + second % 64))});
  if (with_longer) {
    members.push_back({"\x82\xa0\x82\xa1", "long"});
    members.push_back({"\x82\xa0\x83", "three"});
  }
  return members;
}

// Full-width letters (0x82 0x60-0x79) and katakana (0x83 0x40-0x52) to marks: a table of two
// rows by first byte, each only as wide as the second bytes span; with `with_longer`, a
// 3-byte text that the table leaves to the probe.
std::vector<Pair> letters_and_katakana(bool with_longer) {
  std::vector<Pair> members;
  for (int second = 0x60; second <= 0x79; ++second)
    members.push_back({std::string{'\x82', static_cast<char>(second)},
                       std::string{'#', static_cast<char>('0' + second % 10)}});
  for (int second = 0x40; second <= 0x52; ++second)
    members.push_back({std::string{'\x83', static_cast<char>(second)},
                       std::string(1, static_cast<char>('0' + second % 10))});
  if (with_longer) members.push_back({"\x82\x9f\x41", "#L#"});
  return members;
}

// Second bytes just out of the table's range after each first byte, hiragana (0x82 0x9F-),
// the letters and katakana, runs of sixteen and more with none of them.
const std::string kLettersAmongOthers =
    "\x82\x5f\x82\x60\x82\x79\x82\x7a\x83\x3f\x83\x40\x83\x52\x83\x53\x82\x9f\x41"
    "\x82\x9f\x82\xa0 sixteen and more plain\x82\x61\x83\x41\x82\xf1\x83\x96\x82\x7a"
    "\x82\x60\x82\xa0\x82\x9f\x82";

INSTANTIATE_TEST_SUITE_P(
    Substitute, UnitReplacerCases,
    ::testing::Values(
        PassCase{"TenSharingTheirFirstTwoBytes", ten_sharing_ab(),
                 "abcz abdz abez abfz abgz abhz abiz abjz abkz ablz abmz abz abc abczabdz"},
        PassCase{"SharedPrefixTextsOfDifferentLengths",
                 {{"abc", "1"}, {"abde", "22"}, {"abijkl", "4444"}, {"ax", "5"}, {"abfgh", ""}},
                 "abijk abijkl abfgh abfg abde abd abc ab a axabcabde abijkl"},
        PassCase{"SharedPrefixOnlyTheTailDiffers",
                 {{"abcdefgh1", "X"}, {"abcdefgh2", "YY"}, {"abcdefgh34", ""}},
                 "abcdefgh3 abcdefgh34 abcdefgh2abcdefgh1abcdefgh abcdefgh"},
        PassCase{"OneByteMembers", bytes_to("qrstuvwxyz", "#"), "the quick brown fox jumps over"},
        PassCase{"OneByteMembersGrowAndShrink",
                 {{"a", "123"}, {"\x83", "\x83\x83"}, {"\xff", "z"}, {"b", ""}},
                 "ab\x83\x41\xff\xff bba\x83"},
        PassCase{"OneByteAndLongerMembers",
                 {{"x", "1"}, {"ab", "2"}, {"cde", "33"}, {"\x82\x60", "A"}},
                 "xxabcdecdab\x82\x60\x82\x61\x82"},
        PassCase{"TwoByteCharactersToOneByte",
                 {{"\x82\x60", "A"}, {"\x82\x61", "B"}, {"\x82\x62", "C"}, {"\x82\x79", "Z"}},
                 "\x82\x60\x82\x61\x82\x60\x83\x82\x62\x82\x79\x82"},
        PassCase{"ManyTwoByteCharactersLookedUpByTheirBytes", many_two_byte_characters(true),
                 "\x82\x40\x82\x41\x82\x69\x82\x6a\x82\xa0\x82\xa1\x82\xa0\x83\x82\xa0\x82"
                 "\x82\x45\x81\x82\x46 \x82\x47\x82\x48\x82\xa0\x82\x49\x82\xa0"},
        // Only two-byte texts: every place looked up, sixteen places with no first byte
        // copied at once, matches running past such sixteen.
        PassCase{"OnlyTwoByteCharactersLookedUpByTheirBytes", many_two_byte_characters(false),
                 "\x82\x40\x82\x41\x82\x69\x82\x6a\x82\x82\x45\x81\x82\x46 plain ascii "
                 "text here\x82\x47\x82\x48\x82\x49\x82\x4a\x82\x4b\x82\x4c\x82\x4d\x82\x4e"
                 "\x82\x4f\x82\x50\x82\x51 and more plain text\x82\x52\x82"},
        // The table's rows only as wide as the second bytes span: a byte past a row's end
        // is no match, not the next row's entry.
        PassCase{"TwoByteTextsOfTwoFirstBytesAmongOthers", letters_and_katakana(false),
                 kLettersAmongOthers},
        PassCase{"TwoByteTextsOfTwoFirstBytesAndALongerOne", letters_and_katakana(true),
                 kLettersAmongOthers},
        // Lone matches after plain runs of every length mod 16: one starts sixteen places.
        PassCase{
            "LoneTwoByteCharactersAtEveryPlaceOfSixteen", many_two_byte_characters(false),
            [] {
              std::string line;
              for (int k = 0; k <= 16; ++k)
                line += std::string{'\x82', static_cast<char>(0x40 + k)} + std::string(16 + k, '-');
              return line;
            }()},
        PassCase{"TextsOf255And256Bytes",
                 {{"ab" + std::string(253, 'c'), "1"}, {"ad" + std::string(254, 'c'), "2"}},
                 "ab" + std::string(253, 'c') + "ad" + std::string(254, 'c') + "ab" +
                     std::string(252, 'c') + "ad" + std::string(253, 'c')},
        PassCase{"MatchesAtTheLastBytes",
                 {{"yz", "1"}, {"wx", "22"}, {"v", "333"}},
                 "........................wx.......yz"},
        PassCase{"GrowthThenShrinkTripsAtTheGrowingMember",
                 {{"ab", "abababab"}, {"ef", "e"}, {"cd", ""}},
                 "ab cdcdcdcd ab efefef ab"},
        PassCase{"ShrinkThenGrowthTripsAtTheGrowingMember",
                 {{"cd", "c"}, {"ab", "ababab"}, {"ef", "eeee"}},
                 "ab cdcdcdcd ab efef cd"},
        // The largest growth the pass can bound is met exactly: every byte a match.
        PassCase{"EveryByteGrows", {{"a", "12"}, {"b", "34"}}, "abba"},
        // Replacements of up to four bytes, every byte of the line in the unit's range: each
        // byte written through the table of what it becomes.
        PassCase{"DenseBytesOfEveryReplacementSize",
                 {{"\xb1", "-"},
                  {"\xb2", "\x83\x41"},
                  {"\xb3", "\x83"},
                  {"\xb4", "abcd"},
                  {"\xb6", "xyz"}},
                 "\xb1\xb2\xb3\xb4\xb5\xb6\xb6\xb4\xb3\xb2\xb1\xb0\xb2\xb2\xb2\xb2\xb2\xb4\xb4"
                 "\xb1\xb1\xb1\xb6 \xb5\xb5\xb2\xb6\xb4\xb3\xb2"},
        PassCase{"EveryPlaceGrows", {{"ab", "xyz"}, {"cd", "uvw"}}, "abcdcdab"},
        PassCase{"NothingMatches", ten_sharing_ab(), "abz abc ab a b zzzz"},
        // A long line and a member that could grow every byte 255 times: matched once, the
        // result is far below the bound, through the byte map and through the general loop.
        PassCase{"FarGrowthFoundOnceByteMap",
                 {{"a", std::string(254, 'x')}, {"b", "c"}},
                 std::string(1000, '.') + "ab"},
        PassCase{"FarGrowthFoundOnce",
                 {{"ab", std::string(254, 'x')}, {"cd", "e"}},
                 std::string(1000, '.') + "abcd"}),
    test_support::CaseName());

TEST(UnitReplacer, EmptyLineIsUnchanged) {
  const PairList members(ten_sharing_ab());
  const UnitReplacer replacer(members);
  std::string out = "untouched";
  EXPECT_EQ(replacer.replace("", out, kMaxRewrittenPiece, nullptr), ReplaceResult::kUnchanged);
  EXPECT_EQ(out, "untouched");
}

}  // namespace
}  // namespace okikae
