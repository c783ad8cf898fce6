#include "substitute/key_filters.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "substitute/bits.hpp"
#include "substitute/key_width.hpp"

namespace okikae {
namespace {

constexpr FilterForm kForms[] = {FilterForm::kPortable, FilterForm::kAvx2};

// Filter tables with a random share of their bits set, the 4-byte one of `four_bits` bits.
struct RandomFilters {
  RandomFilters(std::mt19937& rng, unsigned four_bits, unsigned one_in) {
    for (auto* table : {&one, &two}) table->assign((1u << 16) / 64, 0);
    four.assign((std::size_t{1} << four_bits) / 64, 0);
    for (auto* table : {&one, &two, &four})
      for (std::size_t bit = 0; bit < table->size() * 64; ++bit)
        if (rng() % one_in == 0) set_bit(*table, bit);
    view = {one.data(), two.data(), four.data(), four_bits, 0};
  }
  std::vector<std::uint64_t> one, two, four;
  KeyFilters view;
};

// The places of [begin, end) of `text` a sweep must list, found a place and a width at a time.
std::vector<std::uint32_t> expected_places(const KeyFilters& filters, const std::string& text,
                                           std::size_t begin, std::size_t end) {
  std::vector<std::uint32_t> places;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  for (std::size_t i = begin; i < end; ++i) {
    std::uint32_t widths = 0;
    if ((filters.widths & key_width::kBit1) && has_bit({filters.one, 1024}, bytes[i]))
      widths |= key_width::kBit1;
    if ((filters.widths & key_width::kBit2) && text.size() - i >= 2 &&
        has_bit({filters.two, 1024}, bytes[i] | bytes[i + 1] << 8))
      widths |= key_width::kBit2;
    if ((filters.widths & key_width::kBit4) && text.size() - i >= 4) {
      std::uint32_t key;
      std::memcpy(&key, bytes + i, 4);
      if (has_bit({filters.four, (std::size_t{1} << filters.four_bits) / 64},
                  hash_bits(key, filters.four_bits)))
        widths |= key_width::kBit4;
    }
    if (widths != 0) places.push_back(static_cast<std::uint32_t>(i << kPlaceWidthBits) | widths);
  }
  return places;
}

// Every set of widths, filters dense and sparse, windows of every length up to past a
// vector's reach and at the text's end, where keys stop fitting: both forms list exactly the
// places where a key fits and has its bit set.
TEST(KeyFilters, EveryFormListsThePlacesWhereAKeyFitsAndHasItsBit) {
  std::mt19937 rng(20261215);
  constexpr std::uint8_t kSets[] = {1, 2, 8, 3, 9, 10, 11};
  for (const unsigned one_in : {2u, 40u}) {
    for (const std::uint8_t widths : kSets) {
      RandomFilters filters(rng, 16 + static_cast<unsigned>(rng() % 4), one_in);
      filters.view.widths = widths;
      std::string text(200, '\0');
      for (char& byte : text) byte = static_cast<char>(rng() % 8 == 0 ? 'a' : rng());
      for (int round = 0; round < 200; ++round) {
        const std::size_t begin = rng() % text.size();
        const std::size_t end = begin + rng() % (text.size() - begin + 1);
        const auto expected = expected_places(filters.view, text, begin, end);
        for (const FilterForm form : kForms) {
          std::array<std::uint32_t, kFilterBlock> places;
          const std::size_t count =
              filter_sweep(form, widths)(filters.view, text, begin, end, places.data());
          ASSERT_EQ(std::vector<std::uint32_t>(places.begin(), places.begin() + count), expected)
              << "widths " << int{widths} << ", [" << begin << ", " << end << "), form "
              << (form == FilterForm::kPortable ? "portable" : "avx2");
        }
      }
    }
  }
}

}  // namespace
}  // namespace okikae
