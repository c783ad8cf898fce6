#include "substitute/pair_index.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>
#include <tuple>

namespace okikae {
namespace {

constexpr std::array<std::size_t, 3> kWidthOf = {1, 2, 4};

// Which key width a search text of `size` bytes (at least 1) is filed under.
std::size_t width_index_for(std::size_t size) { return size >= 4 ? 2 : size >= 2 ? 1 : 0; }

template <std::size_t Width>
std::uint32_t load_key(const unsigned char* bytes) {
  if constexpr (Width == 1) {
    return bytes[0];
  } else if constexpr (Width == 2) {
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8;
  } else {
    std::uint32_t key;
    std::memcpy(&key, bytes, sizeof key);
    return key;
  }
}

std::uint32_t load_key(const unsigned char* bytes, std::size_t width_index) {
  switch (width_index) {
    case 0:
      return load_key<1>(bytes);
    case 1:
      return load_key<2>(bytes);
    default:
      return load_key<4>(bytes);
  }
}

// The filter slot of a key: keys of 1 and 2 bytes are their own slot; 4-byte keys are
// hashed down to 16 bits.
template <std::size_t Width>
std::uint32_t filter_slot(std::uint32_t key) {
  if constexpr (Width == 4) return (key * 0x9E3779B1u) >> 16;
  return key;
}

std::uint32_t filter_slot(std::uint32_t key, std::size_t width_index) {
  return width_index == 2 ? filter_slot<4>(key) : filter_slot<1>(key);
}

// How often each 2-byte key, and each slot of 4-byte keys, occurs in a sample; counted
// only for the widths where a search text leaves a choice of key.
struct KeyCounts {
  KeyCounts(std::string_view sample, bool count_two, bool count_four) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(sample.data());
    if (count_two) {
      two.assign(1 << 16, 0);
      for (std::size_t i = 0; i + 2 <= sample.size(); ++i) ++two[load_key<2>(bytes + i)];
    }
    if (count_four) {
      four.assign(1 << 16, 0);
      for (std::size_t i = 0; i + 4 <= sample.size(); ++i)
        ++four[filter_slot<4>(load_key<4>(bytes + i))];
    }
  }

  // Offset of the key for a search text of `size` bytes: where its key is rarest, the
  // first such place on a tie.
  std::size_t key_offset(const unsigned char* search, std::size_t size) const {
    const std::size_t width_index = width_index_for(size);
    const std::size_t width = kWidthOf[width_index];
    if (size == width) return 0;
    std::size_t best = 0;
    std::uint32_t best_count = UINT32_MAX;
    for (std::size_t offset = 0; offset + width <= size; ++offset) {
      const std::uint32_t key = load_key(search + offset, width_index);
      const std::uint32_t count = width == 2 ? two[key] : four[filter_slot<4>(key)];
      if (count < best_count) {
        best = offset;
        best_count = count;
      }
    }
    return best;
  }

  std::vector<std::uint32_t> two;   // by 2-byte key
  std::vector<std::uint32_t> four;  // by filter slot of 4-byte keys
};

std::size_t lookup_hash(std::uint32_t key) {
  return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 32);
}

}  // namespace

PairIndex::PairIndex(const std::vector<Pair>& pairs, std::string_view sample)
    : queued_(pairs.size(), 0) {
  bool choice_of_two = false, choice_of_four = false;
  for (const Pair& pair : pairs) {
    choice_of_two = choice_of_two || pair.search.size() == 3;
    choice_of_four = choice_of_four || pair.search.size() > 4;
  }
  const KeyCounts counts(sample, choice_of_two, choice_of_four);
  struct Filed {
    std::size_t width_index;
    std::uint32_t key;
    std::uint32_t pair;
  };
  std::vector<Filed> filed;
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    const std::string& search = pairs[i].search;
    if (search.empty() || search == pairs[i].replacement) continue;
    const std::size_t width_index = width_index_for(search.size());
    const auto* bytes = reinterpret_cast<const unsigned char*>(search.data());
    const std::size_t offset = counts.key_offset(bytes, search.size());
    filed.push_back(
        {width_index, load_key(bytes + offset, width_index), static_cast<std::uint32_t>(i)});
  }
  std::sort(filed.begin(), filed.end(), [](const Filed& a, const Filed& b) {
    return std::tie(a.width_index, a.key, a.pair) < std::tie(b.width_index, b.key, b.pair);
  });

  std::array<std::size_t, kWidths> group_counts{};
  std::vector<std::size_t> group_width;
  for (std::size_t i = 0; i < filed.size(); ++i) {
    if (i == 0 || filed[i].width_index != filed[i - 1].width_index ||
        filed[i].key != filed[i - 1].key) {
      groups_.push_back({filed[i].key, static_cast<std::uint32_t>(i), 0});
      group_width.push_back(filed[i].width_index);
      ++group_counts[filed[i].width_index];
    }
    ++groups_.back().count;
    pair_ids_.push_back(filed[i].pair);
  }

  for (std::size_t w = 0; w < kWidths; ++w) {
    KeyTable& table = tables_[w];
    table.empty = group_counts[w] == 0;
    if (table.empty) continue;
    table.filter.assign(kFilterBits / 64, 0);
    // Keys of 1 and 2 bytes index their table directly; 4-byte keys are hashed.
    table.lookup.assign(w < 2 ? std::size_t{1} << (8 * kWidthOf[w])
                              : std::bit_ceil(std::max<std::size_t>(16, 2 * group_counts[w])),
                        0);
    table.mask = table.lookup.size() - 1;
  }
  for (std::size_t g = 0; g < groups_.size(); ++g) {
    KeyTable& table = tables_[group_width[g]];
    const std::uint32_t key = groups_[g].key;
    const std::uint32_t slot = filter_slot(key, group_width[g]);
    table.filter[slot >> 6] |= std::uint64_t{1} << (slot & 63);
    std::size_t at = group_width[g] < 2 ? key : lookup_hash(key) & table.mask;
    while (table.lookup[at] != 0) at = (at + 1) & table.mask;
    table.lookup[at] = static_cast<std::uint32_t>(g + 1);
  }
}

void PairIndex::begin_piece() {
  queue_.clear();
  if (++generation_ == 0) {
    // After 2^32 pieces the marks start over.
    for (KeyGroup& group : groups_) group.seen = 0;
    std::fill(queued_.begin(), queued_.end(), 0);
    generation_ = 1;
  }
}

void PairIndex::scan(std::string_view text, std::size_t first) {
  scan_width<1>(text, first);
  scan_width<2>(text, first);
  scan_width<4>(text, first);
}

void PairIndex::scan_around(std::string_view text, std::size_t at, std::size_t length,
                            std::size_t first) {
  scan_window<1>(text, at, length, first);
  scan_window<2>(text, at, length, first);
  scan_window<4>(text, at, length, first);
}

template <std::size_t Width>
void PairIndex::scan_window(std::string_view text, std::size_t at, std::size_t length,
                            std::size_t first) {
  // A key overlaps [at, at + length), or spans `at` when length is 0, exactly when it
  // starts in [at - Width + 1, at + length - 1].
  const std::size_t begin = at >= Width - 1 ? at - (Width - 1) : 0;
  const std::size_t end = std::min(text.size(), at + length + Width - 1);
  if (end > begin) scan_width<Width>(text.substr(begin, end - begin), first);
}

template <std::size_t Width>
void PairIndex::scan_width(std::string_view text, std::size_t first) {
  constexpr std::size_t w = Width == 1 ? 0 : Width == 2 ? 1 : 2;
  const KeyTable& table = tables_[w];
  if (table.empty || text.size() < Width) return;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::uint64_t* filter = table.filter.data();
  const std::size_t last = text.size() - Width;
  for (std::size_t i = 0; i <= last; ++i) {
    const std::uint32_t key = load_key<Width>(bytes + i);
    const std::uint32_t slot = filter_slot<Width>(key);
    if ((filter[slot >> 6] >> (slot & 63)) & 1) meet(w, key, first);
  }
}

void PairIndex::meet(std::size_t width_index, std::uint32_t key, std::size_t first) {
  const KeyTable& table = tables_[width_index];
  std::size_t at = width_index < 2 ? key : lookup_hash(key) & table.mask;
  for (;; at = (at + 1) & table.mask) {
    const std::uint32_t entry = table.lookup[at];
    if (entry == 0) return;
    KeyGroup& group = groups_[entry - 1];
    if (group.key != key) continue;
    if (group.seen == generation_) return;
    group.seen = generation_;
    for (std::uint32_t i = group.first; i < group.first + group.count; ++i) {
      const std::uint32_t pair = pair_ids_[i];
      if (pair < first || queued_[pair] == generation_) continue;
      queued_[pair] = generation_;
      queue_.push_back(pair);
      std::push_heap(queue_.begin(), queue_.end(), std::greater<>());
    }
    return;
  }
}

std::optional<std::size_t> PairIndex::next() {
  if (queue_.empty()) return std::nullopt;
  std::pop_heap(queue_.begin(), queue_.end(), std::greater<>());
  const std::uint32_t pair = queue_.back();
  queue_.pop_back();
  return pair;
}

}  // namespace okikae
