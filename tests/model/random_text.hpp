// Seeded random texts for the differential tests, biased toward what matters to a text
// reader and a replacement engine: line ends, Ctrl-Z, zero and 0xFF bytes, Shift_JIS
// pairs, small alphabets so that pairs match, and lengths around every cut.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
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

  // Pairs that form one unit (runs of pairs that cannot interact): search texts that
  // cannot overlap one another or a replacement text, all of one kind: single bytes, texts
  // sharing their first two bytes with tails of different lengths (now and then 255 or 256
  // bytes long), or two-byte characters mapped to one byte. 8 to 40 pairs, now and then
  // a hundred and more; now and then a replacement empty, which ends the unit, and now and
  // then one replacement long, which makes the text grow.
  std::vector<std::pair<std::string, std::string>> unit_pairs() {
    std::vector<std::string> searches;
    const std::size_t wanted = chance(10) ? 100 + below(200) : 8 + below(33);
    switch (below(3)) {
      case 0:  // one-byte texts; none of these bytes is a replacement byte
        for (const char byte : std::string_view("abcdefghijklmnopqrstuvw\x83\x5c\x95\xff\0", 28))
          searches.emplace_back(1, byte);
        break;
      case 1: {  // one shared start, a middle of one fixed length, tails of 'z'
        const std::string start = chance(2) ? "ab" : "\x83\x41";
        const std::size_t middle = wanted > 23 ? 2 : 1;  // 23 one-byte middles, 529 of two
        for (char m1 = 'c'; m1 <= 'y'; ++m1) {
          for (char m2 = 'c'; m2 <= (middle == 2 ? 'y' : 'c'); ++m2) {
            std::string text = start + m1 + (middle == 2 ? std::string(1, m2) : "");
            const std::size_t tail = chance(12) ? 255 + below(2) - text.size() : below(4);
            searches.push_back(text + std::string(tail, 'z'));
          }
        }
        break;
      }
      default:  // two-byte characters: a lead byte and distinct trail bytes
        for (int trail = 0x60; trail <= 0x9a; ++trail)
          if (trail != 0x82) searches.push_back(std::string("\x82") + static_cast<char>(trail));
        break;
    }
    for (std::size_t i = searches.size(); i > 1; --i)
      std::swap(searches[i - 1], searches[below(i)]);
    if (searches.size() > wanted) searches.resize(wanted);
    std::vector<std::pair<std::string, std::string>> pairs;
    const std::size_t grows = chance(3) ? below(searches.size()) : searches.size();
    for (std::string& search : searches) {
      const std::size_t length = pairs.size() == grows ? 8 + below(40)
                                 : chance(20)          ? 0
                                                       : 1 + below(3);
      std::string replacement;
      for (std::size_t i = 0; i < length; ++i) replacement += "0123456789XYZ"[below(13)];
      pairs.emplace_back(std::move(search), std::move(replacement));
    }
    return pairs;
  }

  // A line of about `length` bytes made of `tokens` (whole, or cut short), now and then a
  // byte between them.
  std::string line_of(const std::vector<std::string>& tokens, std::size_t length) {
    std::string line;
    while (line.size() < length && !tokens.empty()) {
      const std::string& token = tokens[below(tokens.size())];
      line += chance(4) ? token.substr(0, 1 + below(token.size())) : token;
      if (chance(5)) line += byte();
    }
    std::erase(line, '\n');
    std::erase(line, '\x1a');
    return line;
  }

 private:
  std::mt19937 engine_;
  std::string alphabet_;
};

}  // namespace okikae::model
