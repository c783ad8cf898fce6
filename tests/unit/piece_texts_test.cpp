#include "batch/piece_texts.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace okikae {
namespace {

// Through growing, shrinking and emptied texts, and the gathering of the owned ones into one
// block, every piece reads back as the text last given to it, and a piece never changed is
// still a view of the input, not a copy.
TEST(PieceTexts, ReadsBackTheLastTextOfEveryPiece) {
  constexpr std::size_t kPieces = 300, kChanged = 200;
  std::string input;
  for (std::size_t i = 0; i < kPieces; ++i) input += "piece " + std::to_string(i) + ";";
  std::vector<std::string_view> views;
  std::vector<std::string> expected;
  for (std::size_t at = 0; at < input.size();) {
    const std::size_t end = input.find(';', at) + 1;
    views.push_back(std::string_view(input).substr(at, end - at));
    expected.emplace_back(views.back());
    at = end;
  }
  PieceTexts texts;
  texts.take(views);

  std::mt19937 random(11);
  bool gathered = false;
  for (int step = 0; step < 20000; ++step) {
    const std::size_t i = random() % kChanged;
    const std::size_t owned = texts.owned_bytes_for_tests();
    if (random() % 16 == 0) {
      texts.release(i);
      expected[i].clear();
    } else {
      // Mostly small changes, now and then a text of a few kilobytes.
      const std::size_t length = random() % 8 == 0 ? random() % 4000 : random() % 60;
      std::string text(length, static_cast<char>('a' + step % 26));
      if (!text.empty()) text.front() = static_cast<char>(i);
      texts.assign(i, text);
      expected[i] = text;
    }
    gathered |= texts.owned_bytes_for_tests() < owned;
  }
  EXPECT_TRUE(gathered) << "the owned texts were never gathered";
  ASSERT_EQ(texts.size(), kPieces);
  for (std::size_t i = 0; i < kPieces; ++i) EXPECT_EQ(texts[i], expected[i]) << "piece " << i;
  for (std::size_t i = kChanged; i < kPieces; ++i) EXPECT_EQ(texts[i].data(), views[i].data());
}

}  // namespace
}  // namespace okikae
