#include "substitute/key_prefilter.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "support/case_name.hpp"

namespace okikae {
namespace {

constexpr Prefilter kForms[] = {Prefilter::kPortable, Prefilter::kSsse3, Prefilter::kAvx2};

const char* form_name(Prefilter form) {
  return form == Prefilter::kPortable ? "portable" : form == Prefilter::kSsse3 ? "ssse3" : "avx2";
}

std::vector<KeyPrefilter::Key> keys_of(const std::vector<std::string>& texts) {
  std::vector<KeyPrefilter::Key> keys;
  for (const std::string& text : texts) {
    std::uint32_t bytes = 0;
    for (std::size_t j = 0; j < text.size(); ++j)
      bytes |= static_cast<std::uint32_t>(static_cast<unsigned char>(text[j])) << (8 * j);
    keys.push_back({bytes, static_cast<std::uint8_t>(text.size())});
  }
  return keys;
}

// The candidate places `prefilter` finds in `text`, as handed out, which must be ascending
// and within the text.
std::vector<std::size_t> candidates(const KeyPrefilter& prefilter, const std::string& text) {
  std::vector<std::size_t> places;
  prefilter.for_each_candidate(text, [&](std::size_t at, std::uint8_t) {
    EXPECT_LT(at, text.size());
    EXPECT_TRUE(places.empty() || at > places.back());
    places.push_back(at);
  });
  return places;
}

struct PrefilterCase {
  const char* name;
  std::vector<std::string> keys;  // each of 1, 2 or 4 bytes
  std::string text;
};
void PrintTo(const PrefilterCase& c, std::ostream* os) { *os << c.name; }

std::string with_at(std::string text, std::size_t at, const std::string& key) {
  return text.replace(at, key.size(), key);
}

// Random bytes, none of them 0x80 to 0x8F: room for the keys placed in them.
std::string filler(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string text(size, ' ');
  for (char& byte : text) byte = "abcdefghij \xa0\xe0\xfe"[random() % 14];
  return text;
}

class KeyPrefilterCases : public ::testing::TestWithParam<PrefilterCase> {};

// Every place where a key stands is a candidate, in every form, and the forms find the same
// places. With no more keys than buckets each bucket holds one key, so the tables accept
// exactly its bytes: the candidates are then exactly where a key's first three bytes (or
// fewer) stand, zeros taken past the end, no more.
TEST_P(KeyPrefilterCases, FindsEveryKeyStart) {
  const PrefilterCase& c = GetParam();
  const std::vector<KeyPrefilter::Key> keys = keys_of(c.keys);
  // The bytes past the text's end are read as zeros: a key that cannot fit there may pass.
  const std::string padded = c.text + std::string(KeyPrefilter::kLooked - 1, '\0');
  std::vector<std::size_t> starts, prefix_starts;
  for (std::size_t i = 0; i < c.text.size(); ++i) {
    bool starts_here = false, prefix_here = false;
    for (const std::string& key : c.keys) {
      starts_here = starts_here || c.text.compare(i, key.size(), key) == 0;
      const std::size_t looked = std::min(key.size(), KeyPrefilter::kLooked);
      prefix_here = prefix_here || padded.compare(i, looked, key, 0, looked) == 0;
    }
    if (starts_here) starts.push_back(i);
    if (prefix_here) prefix_starts.push_back(i);
  }
  const std::vector<std::size_t> portable =
      candidates(KeyPrefilter(keys, Prefilter::kPortable), c.text);
  for (const Prefilter form : kForms) {
    if (!prefilter_supported(form)) continue;  // this processor lacks it
    const KeyPrefilter prefilter(keys, form);
    ASSERT_EQ(prefilter.form(), form);
    const std::vector<std::size_t> found = candidates(prefilter, c.text);
    EXPECT_EQ(found, portable) << form_name(form);
    for (const std::size_t start : starts)
      EXPECT_TRUE(std::binary_search(found.begin(), found.end(), start))
          << form_name(form) << ": key at " << start << " missed";
    if (c.keys.size() <= KeyPrefilter::kBuckets) {
      EXPECT_EQ(found, prefix_starts) << form_name(form);
    }
  }
}

std::vector<std::string> random_keys(std::size_t count, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<std::string> keys(count);
  for (std::string& key : keys) {
    key.resize(std::size_t{1} << (random() % 3));
    for (char& byte : key) byte = static_cast<char>(0x80 + random() % 16);
  }
  return keys;
}

std::string with_keys(std::string text, const std::vector<std::string>& keys, unsigned seed) {
  std::mt19937 random(seed);
  for (std::size_t at = random() % 7; at + 4 <= text.size(); at += 1 + random() % 40)
    text = with_at(text, at, keys[random() % keys.size()]);
  return text;
}

INSTANTIATE_TEST_SUITE_P(
    Substitute, KeyPrefilterCases,
    ::testing::Values(
        PrefilterCase{"KeysAtTheFirstAndLastPlaces", {"ab", "yz", "q", "wxyz"}, "abqqqqwxyz"},
        PrefilterCase{"OneByteKeyAtTheLastByte", {"z", "\xff"}, filler(40, 1) + "\xff"},
        PrefilterCase{"EmptyText", {"a", "ab", "abcd"}, ""},
        // Past its end a text's last block is read from zeros: they are no places of it.
        PrefilterCase{"ZeroByteKeys", {std::string(1, '\0'), std::string("a\0", 2)}, "xa"},
        PrefilterCase{"ZeroByteKeyInAText", {std::string(1, '\0')}, std::string("x\0y", 3)},
        PrefilterCase{"TextShorterThanABlock", {"yz", "\x82\xa0"}, "xyz\x82\xa0"},
        PrefilterCase{"TextOfOneByte", {"a", "ab"}, "a"},
        PrefilterCase{"NoKeyByteInTheText", {"\x80\x81", "\x8f"}, filler(100, 2)},
        PrefilterCase{"HighBytes",
                      {"\x82\xa0\x88\x9f", "\xe0\x40", "\xfc"},
                      with_at(with_at(filler(70, 3), 5, "\x82\xa0\x88\x9f"), 40, "\xe0\x40")},
        // Keys across the 16- and 32-byte blocks the vector forms take, and across the
        // chunk of blocks marked at once.
        PrefilterCase{"KeysAcrossBlockBorders",
                      {"\x81\x82\x83\x84", "\x85\x86", "\x87"},
                      with_at(with_at(with_at(with_at(filler(100, 4), 14, "\x81\x82\x83\x84"), 30,
                                              "\x81\x82\x83\x84"),
                                      63, "\x85\x86"),
                              95, "\x87")},
        PrefilterCase{
            "KeysAcrossChunkBorders",
            {"\x81\x82\x83\x84", "\x85\x86"},
            with_at(with_at(with_at(filler(1100, 5), 510, "\x81\x82\x83\x84"), 1023, "\x85\x86"),
                    1096, "\x81\x82\x83\x84")},
        PrefilterCase{"KeyEndingTwoBytesBeforeTheEnd",
                      {"\x81\x82\x83\x84"},
                      filler(62, 6) + "\x81\x82\x83\x84" + "ab"},
        PrefilterCase{"ManyKeysOfEveryWidth", random_keys(300, 7),
                      with_keys(filler(3000, 8), random_keys(300, 7), 9)}),
    test_support::CaseName());

// Where keys are few, most places of text without them are no candidates: the prefilter
// filters, whatever form it runs in.
TEST(KeyPrefilter, PassesFewPlacesOfTextWithoutKeys) {
  const std::vector<KeyPrefilter::Key> keys = keys_of(random_keys(40, 10));
  const std::string text = filler(2000, 11);
  for (const Prefilter form : kForms) {
    if (!prefilter_supported(form)) continue;
    EXPECT_LT(candidates(KeyPrefilter(keys, form), text).size(), text.size() / 20)
        << form_name(form);
  }
}

// The widths handed with a candidate name every width of key that stands there.
TEST(KeyPrefilter, NamesTheWidthsOfTheKeysAtACandidate) {
  const std::vector<std::string> texts = {"ab", "abcd", "b", "cd"};
  const KeyPrefilter prefilter(keys_of(texts), Prefilter::kPortable);
  const std::string text = "xabcdx";
  std::vector<std::pair<std::size_t, unsigned>> seen;
  prefilter.for_each_candidate(
      text, [&](std::size_t at, std::uint8_t widths) { seen.emplace_back(at, widths); });
  const auto widths_at = [&](std::size_t at) {
    for (const auto& [place, widths] : seen)
      if (place == at) return widths;
    return 0u;
  };
  EXPECT_EQ(widths_at(1) & 0b1010, 0b1010u);  // "ab" and "abcd"
  EXPECT_EQ(widths_at(2) & 0b0001, 0b0001u);  // "b"
  EXPECT_EQ(widths_at(3) & 0b0010, 0b0010u);  // "cd"
}

}  // namespace
}  // namespace okikae
