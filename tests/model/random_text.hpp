// Seeded random texts for the differential tests, biased toward what matters to a text
// reader and a replacement engine: line ends, Ctrl-Z, zero and 0xFF bytes, Shift_JIS
// pairs, small alphabets so that pairs match, and lengths around every cut.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace okikae::model {

class RandomText {
 public:
  explicit RandomText(std::uint32_t seed) : engine_(seed) {
    constexpr const char* kAlphabets[] = {"a", "ab", "abc", "ab\r", "\x83\x41\x95\x5c", "xyz "};
    alphabet_ = kAlphabets[below(6)];
  }

  // A number in [0, n); the engine's own output, so the same seed gives the same case
  // with every standard library.
  std::size_t below(std::size_t n) { return n == 0 ? 0 : engine_() % n; }
  bool chance(std::size_t in) { return below(in) == 0; }
  template <typename T, std::size_t N>
  T pick(const T (&choices)[N]) {
    return choices[below(N)];
  }

  // One byte of a line's body: mostly the alphabet, now and then a byte with a meaning
  // of its own; a newline byte seldom, so that long lines stay long.
  char byte() {
    switch (below(12)) {
      case 0: {
        constexpr char kSpecial[] = {'\r', '\0', '\xff', '\x83', '\x5c'};
        return chance(40) ? '\n' : pick(kSpecial);
      }
      case 1:
        return static_cast<char>(below(256));
      default:
        return alphabet_[below(alphabet_.size())];
    }
  }

  std::string bytes(std::size_t n) {
    std::string text;
    for (std::size_t i = 0; i < n; ++i) text += byte();
    return text;
  }

  // A length near one of `cuts`, or a short one.
  std::size_t length_near(std::initializer_list<std::size_t> cuts) {
    if (chance(3)) return below(8);
    const std::size_t cut = *(cuts.begin() + below(cuts.size()));
    const std::size_t near = cut + below(5);
    return near >= 2 ? near - 2 : 0;
  }

  std::string line_end() {
    constexpr const char* kEnds[] = {"\n", "\r\n", "\n", "\r\n", "", "\r", "\r\r\n"};
    return pick(kEnds);
  }

  // A text file of `lines` lines of lengths near `cuts`; now and then a Ctrl-Z in it.
  std::string file(std::size_t lines, std::initializer_list<std::size_t> cuts) {
    std::string text;
    for (std::size_t i = 0; i < lines; ++i) text += bytes(length_near(cuts)) + line_end();
    if (chance(10)) text.insert(below(text.size() + 1), 1, '\x1a');
    return text;
  }

 private:
  std::mt19937 engine_;
  std::string alphabet_;
};

}  // namespace okikae::model
