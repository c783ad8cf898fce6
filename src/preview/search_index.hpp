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
  // Calls `found(pair, size)` for every filed text that `text` holds from `at` on.
  template <typename Found>
  void starting_at(std::string_view text, std::size_t at, Found found) const {
    const auto first = static_cast<unsigned char>(text[at]);
    for (const Entry& entry : single_[first]) found(entry.pair, std::size_t{1});
    if (at + 1 >= text.size()) return;
    const std::size_t key = first << 8 | static_cast<unsigned char>(text[at + 1]);
    if (!(filed_keys_[key / 64] >> (key % 64) & 1)) return;
    const auto& bucket = double_[key];
    for (const Entry& entry : bucket) {
      if (entry.size > text.size() - at) continue;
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
  std::vector<std::uint64_t> filed_keys_ =
      std::vector<std::uint64_t>(65536 / 64);  // a bit
                                               // per non-empty double_
  std::size_t longest_ = 0;
};

}  // namespace okikae::preview
