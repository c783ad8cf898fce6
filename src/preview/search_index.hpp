// The search texts of the first pairs okikae applies, filed by their first bytes, to find
// which of them start at a given place of a text.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace okikae::preview {

class SearchIndex {
 public:
  // Files `search` (1 to 255 bytes) under `pair`.
  void add(std::uint32_t pair, std::string_view search);
  // Longest text filed; 0 when none is.
  std::size_t longest() const { return longest_; }
  bool empty() const { return longest_ == 0; }
  // The longest filed text that can start at `at` of `text`, as its first two bytes tell
  // (its first alone at the text's last byte); 0 when none can: a cheap test before
  // starting_at or reaching.
  std::size_t longest_from(std::string_view text, std::size_t at) const {
    const auto first = static_cast<unsigned char>(text[at]);
    if (at + 1 >= text.size()) return single_[first].empty() ? 0 : 1;
    return longest_by_key_[first << 8 | static_cast<unsigned char>(text[at + 1])];
  }
  // Calls `found(pair, size)` for every filed text that `text` holds from `at` on.
  template <typename Found>
  void starting_at(std::string_view text, std::size_t at, Found found) const {
    const auto first = static_cast<unsigned char>(text[at]);
    const bool last = at + 1 >= text.size();
    const std::size_t key = last ? 0 : first << 8 | static_cast<unsigned char>(text[at + 1]);
    if (!last && !has(starts_, key)) return;
    for (const Entry& entry : single_[first]) found(entry.pair, std::size_t{1});
    if (last || !has(filed_keys_, key)) return;
    const auto& bucket = double_[key];
    for (const Entry& entry : bucket) {
      if (entry.size > text.size() - at) continue;
      if (text.compare(at, entry.size, texts_, entry.offset, entry.size) == 0)
        found(entry.pair, std::size_t{entry.size});
    }
  }
  // Calls `found(pair, size)` for every filed text that `text` holds from `at` on and that is
  // longer than `past` bytes (at least 1), so that it reaches `past` bytes past `at`.
  template <typename Found>
  void reaching(std::string_view text, std::size_t at, std::size_t past, Found found) const {
    if (at + 1 >= text.size()) return;
    const std::size_t key =
        static_cast<unsigned char>(text[at]) << 8 | static_cast<unsigned char>(text[at + 1]);
    if (longest_by_key_[key] <= past) return;
    for (const Entry& entry : double_[key]) {
      if (entry.size <= past || entry.size > text.size() - at) continue;
      if (text.compare(at, entry.size, texts_, entry.offset, entry.size) == 0)
        found(entry.pair, std::size_t{entry.size});
    }
  }

 private:
  struct Entry {
    std::uint32_t pair;
    std::uint32_t offset;  // in texts_
    std::uint32_t size;
  };
  std::string texts_;
  std::array<std::vector<Entry>, 256> single_;  // texts of one byte, by it
  std::vector<std::vector<Entry>> double_ = std::vector<std::vector<Entry>>(65536);  // by two
  static bool has(const std::vector<std::uint64_t>& bits, std::size_t key) {
    return bits[key / 64] >> (key % 64) & 1;
  }
  std::vector<std::uint64_t> filed_keys_ =
      std::vector<std::uint64_t>(65536 / 64);  // a bit
                                               // per non-empty double_
  // A bit per two bytes some filed text starts with: a text of one byte sets every
  // key it begins.
  std::vector<std::uint64_t> starts_ = std::vector<std::uint64_t>(65536 / 64);
  // The longest text filed under each two first bytes, or of one byte filed under the first
  // of them; 0 for none.
  std::vector<std::uint8_t> longest_by_key_ = std::vector<std::uint8_t>(65536);
  std::size_t longest_ = 0;
};

}  // namespace okikae::preview
