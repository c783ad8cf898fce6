#include "substitute/pair_index.hpp"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstring>
#include <tuple>

#include "common/limits.hpp"
#include "substitute/bits.hpp"
#include "substitute/engine_costs.hpp"
#include "substitute/key_width.hpp"
#include "substitute/same_bytes.hpp"

namespace okikae {
namespace {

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

// Bits of the hash by which a sample's 4-byte keys are counted.
constexpr unsigned kSampleHashBits = 16;

// The filter bit of a key: keys of 1 and 2 bytes are their own bit; 4-byte keys are hashed
// to `bits` bits.
template <std::size_t Width>
std::uint32_t filter_bit(std::uint32_t key, [[maybe_unused]] unsigned bits) {
  if constexpr (Width == 4) return hash_bits(key, bits);
  return key;
}

// Bits of the hash by which the pair list's 4-byte windows are counted: enough for four
// buckets a window, at least 2^12 and at most 2^20 (a byte each: 1 MiB while the index is
// built).
unsigned shared_hash_bits(std::size_t windows) {
  unsigned bits = 12;
  while (bits < PairIndex::kMostSharedHashBits && (std::size_t{1} << bits) < 4 * windows) ++bits;
  return bits;
}

// What a key would cost, counted for the widths where a search text leaves a choice of key:
// how often each window occurs in a sample of the text, and in how many search texts of the
// list it stands (a byte, saturating at 255). A key a piece holds costs a look at every pair
// filed under it, so a window many search texts share (the "https://" of a list of URLs) is
// as poor a key as one the text is full of.
struct KeyCounts {
  KeyCounts(std::string_view sample, const PairList& pairs, bool count_two, bool count_four) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(sample.data());
    std::size_t wide_windows = 0;
    for (std::size_t i = 0; i < pairs.size(); ++i)
      if (pairs[i].search.size() >= 4) wide_windows += pairs[i].search.size() - 3;
    shared_bits = shared_hash_bits(wide_windows);
    if (count_two) {
      two.assign(1 << 16, 0);
      for (std::size_t i = 0; i + 2 <= sample.size(); ++i) ++two[load_key<2>(bytes + i)];
      two_shared.assign(1 << 16, 0);
    }
    if (count_four) {
      four.assign(std::size_t{1} << kSampleHashBits, 0);
      for (std::size_t i = 0; i + 4 <= sample.size(); ++i)
        ++four[hash_bits(load_key<4>(bytes + i), kSampleHashBits)];
      four_shared.assign(std::size_t{1} << shared_bits, 0);
    }
    for (std::size_t i = 0; i < pairs.size(); ++i) {
      const std::string_view search = pairs[i].search;
      const auto* text = reinterpret_cast<const unsigned char*>(search.data());
      // Texts filed under their whole window share its postings too, so they count.
      const std::size_t width = key_width::for_search(std::max<std::size_t>(search.size(), 1));
      std::vector<std::uint8_t>* shared = width == 2 ? &two_shared : &four_shared;
      if (width == 1 || shared->empty()) continue;
      for (std::size_t offset = 0; offset + width <= search.size(); ++offset) {
        std::uint8_t& count = (*shared)[shared_slot(text + offset, width)];
        count += count != UINT8_MAX;
      }
    }
  }

  // Offset of the key for a search text of `size` bytes: where the sample's count of its
  // window, plus one, times the search texts sharing it is least; the first such place on
  // a tie.
  std::size_t key_offset(const unsigned char* search, std::size_t size) const {
    const std::size_t width = key_width::for_search(size);
    const std::size_t width_index = key_width::index_of(width);
    if (size == width) return 0;
    std::size_t best = 0;
    std::uint64_t best_cost = UINT64_MAX;
    for (std::size_t offset = 0; offset + width <= size; ++offset) {
      const std::uint32_t key = load_key(search + offset, width_index);
      const std::uint64_t seen = width == 2 ? two[key] : four[hash_bits(key, kSampleHashBits)];
      const std::uint64_t shared =
          (width == 2 ? two_shared : four_shared)[shared_slot(search + offset, width)];
      const std::uint64_t cost = engine_costs::key_cost(seen, shared);
      if (cost < best_cost) {
        best = offset;
        best_cost = cost;
      }
    }
    return best;
  }

  // The slot of a window of the list's search texts in two_shared or four_shared.
  std::size_t shared_slot(const unsigned char* window, std::size_t width) const {
    return width == 2 ? load_key<2>(window) : hash_bits(load_key<4>(window), shared_bits);
  }

  std::vector<std::uint32_t> two;         // by 2-byte key: in the sample
  std::vector<std::uint32_t> four;        // by hash of 4-byte keys: in the sample
  std::vector<std::uint8_t> two_shared;   // by 2-byte key: search texts of 2 and 3 bytes
  std::vector<std::uint8_t> four_shared;  // by hash of 4-byte keys: longer search texts
  unsigned shared_bits = 12;              // log2 of four_shared's size
};

}  // namespace

// Every pair filed under its key, in table order: by width, slot, key, pair; the slot of a
// 4-byte key is taken from a hash of `*wide_bits` bits, set here from how many there are.
std::vector<PairIndex::Filed> PairIndex::file_pairs(const PairList& pairs, std::string_view sample,
                                                    unsigned* wide_bits) {
  bool choice_of_two = false, choice_of_four = false;
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    choice_of_two = choice_of_two || pairs[i].search.size() == 3;
    choice_of_four = choice_of_four || pairs[i].search.size() > 4;
  }
  const KeyCounts counts(sample, pairs, choice_of_two, choice_of_four);
  std::vector<Filed> filed;
  filed.reserve(pairs.size());
  std::size_t wide_pairs = 0;
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    const std::string_view search = pairs[i].search;
    if (search.empty()) continue;  // found everywhere: never filed, never queued
    const std::size_t width_index = key_width::index_of(key_width::for_search(search.size()));
    const auto* bytes = reinterpret_cast<const unsigned char*>(search.data());
    const std::size_t key_at = counts.key_offset(bytes, search.size());
    const std::uint32_t key = load_key(bytes + key_at, width_index);
    filed.push_back({static_cast<std::uint32_t>(width_index), width_index == 2 ? 0 : key,
                     static_cast<std::uint32_t>(key_at), key, static_cast<std::uint32_t>(i)});
    wide_pairs += width_index == 2;
  }
  *wide_bits = PairIndex::wide_filter_bits(wide_pairs);
  for (Filed& entry : filed)
    if (entry.width_index == 2)
      entry.slot = hash_bits(entry.key, *wide_bits) >> PairIndex::kFilterBitsPerSlotBits;
  std::sort(filed.begin(), filed.end(), [](const Filed& a, const Filed& b) {
    return std::make_tuple(a.width_index, a.slot, a.key, a.pair) <
           std::make_tuple(b.width_index, b.slot, b.key, b.pair);
  });
  return filed;
}

// A filed key's slot and its place in its text fit their bit fields: slots of 4-byte keys
// have at most 24 - 3 bits, 2-byte keys are 16, and a search text is under 256 bytes.
static_assert(PairIndex::kMostWideFilterBits - PairIndex::kFilterBitsPerSlotBits <= 22);
static_assert(kSectionCapacity <= 256);

unsigned PairIndex::wide_filter_bits(std::size_t wide_pairs) {
  unsigned bits = kLeastWideFilterBits;
  while (bits < kMostWideFilterBits && (std::size_t{1} << bits) < 8 * wide_pairs) ++bits;
  return bits;
}

std::size_t PairIndex::bytes_for(std::size_t pairs, std::size_t wide_pairs) {
  constexpr std::size_t kBlock = kHeapBlockOverhead;
  constexpr std::size_t kPerPair = sizeof(Filed) + sizeof(std::uint32_t) + sizeof(std::uint8_t);
  constexpr std::size_t kPerWidePair = sizeof(Postings) + 2 + 2 * sizeof(std::uint32_t);
  const std::size_t narrow_keys = std::min<std::size_t>(pairs - wide_pairs, 256 + 65536);
  constexpr std::size_t kLeastFilter = (std::size_t{1} << kLeastWideFilterBits) / 8;
  constexpr std::size_t kTables =
      (256 + 65536) * sizeof(std::uint32_t) + 3 * kLeastFilter +
      ((std::size_t{1} << (kLeastWideFilterBits - kFilterBitsPerSlotBits)) + 1) *
          sizeof(std::uint32_t) +
      6 * kBlock;
  // KeyCounts: the sample's 2-byte windows and hashed 4-byte ones, the list's, at most.
  constexpr std::size_t kCounts = 2 * 65536 * sizeof(std::uint32_t) + 65536 +
                                  (std::size_t{1} << kMostSharedHashBits) + 4 * kBlock;
  constexpr std::size_t kKeys =
      2 * (engine_costs::kMostPrefilteredKeys + 1) * sizeof(KeyPrefilter::Key) + 2 * kBlock;
  return pairs * kPerPair + wide_pairs * kPerWidePair + narrow_keys * sizeof(Postings) +
         4 * kBlock + kTables + kCounts + kKeys;
}

PairIndex::PairIndex(const PairList& pairs, std::string_view sample, Prefilter prefilter,
                     FilterForm filters)
    : pairs_(&pairs) {
  unsigned wide_bits = kLeastWideFilterBits;
  const std::vector<Filed> filed = file_pairs(pairs, sample, &wide_bits);
  for (std::size_t w = 0; w < key_width::kCount; ++w) {
    KeyTable& table = tables_[w];
    table.filter_bits = w < 2 ? 16 : wide_bits;
    table.filter.assign((std::size_t{1} << table.filter_bits) / 64, 0);
    if (w < 2)
      table.direct.assign(std::size_t{1} << (8 * key_width::kWidths[w]), 0);
    else
      table.slot_start.assign((std::size_t{1} << (wide_bits - kFilterBitsPerSlotBits)) + 1, 0);
  }
  // Every list sized once: a held pair's share of the index is counted exactly.
  std::size_t lists = 0;
  for (std::size_t i = 0; i < filed.size(); ++i)
    lists += i == 0 || filed[i].width_index != filed[i - 1].width_index ||
             filed[i].key != filed[i - 1].key;
  postings_.reserve(lists);
  pair_ids_.reserve(filed.size());
  key_at_.reserve(filed.size());
  // Each key once, for the prefilter; when it is chosen, only up to one past the most it takes.
  const std::size_t most_keys =
      prefilter == Prefilter::kChoose ? engine_costs::kMostPrefilteredKeys + 1 : SIZE_MAX;
  std::vector<KeyPrefilter::Key> keys;
  keys.reserve(prefilter == Prefilter::kOff ? 0 : std::min(lists, most_keys));
  for (std::size_t i = 0; i < filed.size(); ++i) {
    const std::string_view search = pairs[filed[i].pair].search;
    const std::size_t at = filed[i].key_at;
    if (i == 0 || filed[i].width_index != filed[i - 1].width_index ||
        filed[i].key != filed[i - 1].key) {
      add_postings(filed[i]);
      if (prefilter != Prefilter::kOff && keys.size() < most_keys) {
        const std::size_t width = key_width::kWidths[filed[i].width_index];
        std::uint32_t bytes = 0;
        for (std::size_t j = 0; j < width; ++j)
          bytes |= static_cast<std::uint32_t>(static_cast<unsigned char>(search[at + j]))
                   << (8 * j);
        keys.push_back({bytes, static_cast<std::uint8_t>(width)});
      }
    }
    ++postings_.back().count;
    pair_ids_.push_back(filed[i].pair);
    key_at_.push_back(static_cast<std::uint8_t>(at));
    Reach& reach = reach_[filed[i].width_index];
    reach.before = std::max(reach.before, search.size() - 1 - at);
    reach.after = std::max(reach.after, at);
  }
  choose_prefilter(keys, sample, prefilter);
  if (const std::uint8_t in_use = this->filters().widths; in_use != 0)
    sweep_ = filter_sweep(filters, in_use);
  // Counts per slot become offsets; the postings of 4-byte keys, last, are already in
  // slot-then-key order.
  std::vector<std::uint32_t>& starts = tables_[2].slot_start;
  const std::size_t slots = starts.size() - 1;
  for (std::size_t slot = 0; slot < slots; ++slot) starts[slot + 1] += starts[slot];
  first_wide_ = static_cast<std::uint32_t>(postings_.size() - starts[slots]);
  // A key's pairs ascend, so that queueing them in order keeps list order.
  for ([[maybe_unused]] const Postings& postings : postings_)
    assert(std::is_sorted(pair_ids_.begin() + postings.begin,
                          pair_ids_.begin() + postings.begin + postings.count));
  // A slot's 4-byte keys ascend, so that a lookup can halve them.
  for (std::size_t slot = 0; slot < slots && starts[slots] != 0; ++slot)
    assert(std::is_sorted(postings_.begin() + first_wide_ + starts[slot],
                          postings_.begin() + first_wide_ + starts[slot + 1],
                          [](const Postings& a, const Postings& b) { return a.key < b.key; }));
}

void PairIndex::choose_prefilter(std::span<const KeyPrefilter::Key> keys, std::string_view sample,
                                 Prefilter prefilter) {
  const std::size_t widths = widths_in_use();
  full_scan_steps_ = static_cast<double>(engine_costs::kKeyByteSteps * widths);
  if (prefilter == Prefilter::kOff || keys.empty() ||
      (prefilter == Prefilter::kChoose && keys.size() > engine_costs::kMostPrefilteredKeys))
    return;
  const Prefilter form = prefilter == Prefilter::kChoose ? best_prefilter() : prefilter;
  KeyPrefilter built(keys, form);
  const engine_costs::Steps sweep_steps =
      built.form() == Prefilter::kAvx2    ? engine_costs::kAvx2SweepSteps
      : built.form() == Prefilter::kSsse3 ? engine_costs::kSsse3SweepSteps
                                          : engine_costs::kPortableSweepSteps;
  // The share of the sample's places that are candidates; with no sample, every place.
  sample = sample.substr(0, engine_costs::kPrefilterSampleBytes);
  std::size_t candidates = 0;
  built.for_each_candidate(sample, [&](std::size_t, std::uint8_t) { ++candidates; });
  const double share =
      sample.empty() ? 1.0 : static_cast<double>(candidates) / static_cast<double>(sample.size());
  // A forced form is used whatever it costs; a chosen one only where it pays.
  if (prefilter == Prefilter::kChoose && !engine_costs::prefilter_pays(sweep_steps, share, widths))
    return;
  full_scan_steps_ = engine_costs::prefiltered_scan_steps(sweep_steps, share, widths);
  sweep_work_sixteenths_ =
      (16 * sweep_steps + engine_costs::kKeyByteSteps - 1) / engine_costs::kKeyByteSteps;
  prefilter_.emplace(built);
}

void PairIndex::add_postings(const Filed& filed) {
  const auto list = static_cast<std::uint32_t>(postings_.size());
  postings_.push_back({filed.key, static_cast<std::uint32_t>(pair_ids_.size()), 0});
  KeyTable& table = tables_[filed.width_index];
  table.empty = false;
  const std::uint32_t bit =
      filed.width_index < 2 ? filed.key : hash_bits(filed.key, table.filter_bits);
  set_bit(table.filter, bit);
  if (filed.width_index < 2) {
    table.direct[filed.key] = list + 1;
  } else {
    ++table.slot_start[filed.slot + 1];
  }
}

std::size_t PairIndex::reach() const {
  std::size_t most = 0;
  for (const Reach& reach : reach_) most = std::max(most, reach.before + reach.after);
  return most;
}

std::size_t PairIndex::widths_in_use() const {
  return static_cast<std::size_t>(
      std::count_if(tables_.begin(), tables_.end(), [](const KeyTable& t) { return !t.empty; }));
}

PairIndex::Scan::Scan(const PairIndex& index, std::size_t pair_count)
    : index_(index), queue_(pair_count) {}

void PairIndex::Scan::begin_piece() {
  queue_.clear();
  work_ = 0;
}

void PairIndex::Scan::scan(std::string_view text, std::uint32_t from_pair) {
  assert(from_pair >= queue_.floor());
  if (index_.prefilter_) {
    scan_candidates(text, from_pair);
    return;
  }
  scan_width<1>(text, 0, text.size(), from_pair);
  scan_width<2>(text, 0, text.size(), from_pair);
  scan_width<4>(text, 0, text.size(), from_pair);
}

KeyFilters PairIndex::filters() const {
  KeyFilters filters{tables_[0].filter.data(), tables_[1].filter.data(), tables_[2].filter.data(),
                     tables_[2].filter_bits, 0};
  for (std::size_t w = 0; w < key_width::kCount; ++w)
    if (!tables_[w].empty) filters.widths |= key_width::bit_of(key_width::kWidths[w]);
  return filters;
}

template <std::size_t Width>
[[gnu::always_inline]] inline const PairIndex::Postings* PairIndex::find_postings(
    std::uint32_t key, std::size_t& work) const {
  constexpr std::size_t width_index = key_width::index_of(Width);
  const KeyTable& table = tables_[width_index];
  if constexpr (Width < 4) {
    const std::uint32_t entry = table.direct[key];
    return entry == 0 ? nullptr : &postings_[entry - 1];
  }
  const std::uint32_t slot = hash_bits(key, table.filter_bits) >> kFilterBitsPerSlotBits;
  const auto begin = postings_.begin() + first_wide_ + table.slot_start[slot];
  const auto end = postings_.begin() + first_wide_ + table.slot_start[slot + 1];
  if (end - begin == 1) {
    ++work;
    return begin->key == key ? &*begin : nullptr;
  }
  // Binary search: its step count is the log of the keys sharing the slot.
  std::size_t steps = 1;
  for (auto count = end - begin; count > 1; count >>= 1) ++steps;
  work += steps;
  const auto found = std::lower_bound(
      begin, end, key, [](const Postings& postings, std::uint32_t k) { return postings.key < k; });
  return found != end && found->key == key ? &*found : nullptr;
}

// Inline in the scans, since most places a dense list's keys are found at are looked at
// again and again by rescans: a call per key found costs as much as the lookup itself.
template <std::size_t Width>
[[gnu::always_inline]] inline void PairIndex::Scan::queue_pairs_at(std::uint32_t key,
                                                                   std::string_view text,
                                                                   std::size_t at,
                                                                   std::uint32_t from_pair) {
  const Postings* postings = index_.find_postings<Width>(key, work_);
  if (postings == nullptr) return;
  // The rule of pair_queue.hpp: a scan starts past every pair taken in this piece.
  const std::uint32_t from = from_pair;
  for (std::uint32_t i = postings->begin; i < postings->begin + postings->count; ++i) {
    const std::uint32_t pair = index_.pair_ids_[i];
    if (pair < from || queue_.has(pair)) continue;
    ++work_;
    // Queued only where its whole search text stands around the key.
    const std::string_view search = (*index_.pairs_)[pair].search;
    const std::size_t key_at = index_.key_at_[i];
    if (at < key_at || search.size() > text.size() - (at - key_at) ||
        !same_bytes(text.data() + (at - key_at), search.data(), search.size()))
      continue;
    queue_.add(pair);
  }
}

void PairIndex::Scan::scan_around(std::string_view text, std::size_t at, std::size_t length,
                                  std::uint32_t from_pair) {
  assert(from_pair >= queue_.floor());
  scan_window<1>(text, at, length, from_pair);
  scan_window<2>(text, at, length, from_pair);
  scan_window<4>(text, at, length, from_pair);
}

template <std::size_t Width>
void PairIndex::Scan::scan_window(std::string_view text, std::size_t at, std::size_t length,
                                  std::uint32_t from_pair) {
  // A search text of s bytes overlaps [at, at + length), or spans `at` when length is 0,
  // exactly when it starts in [at - s + 1, at + length - 1] (at - 1 when length is 0). Its
  // key, k bytes into it, then starts in [at - (s - 1 - k), at + length - 1 + k]: the
  // reach of this width bounds both.
  constexpr std::size_t width_index = key_width::index_of(Width);
  const Reach& reach = index_.reach_[width_index];
  if (at + length + reach.after == 0) return;  // nothing before a deletion at the start
  const std::size_t begin = at >= reach.before ? at - reach.before : 0;
  const std::size_t end = std::min(text.size(), at + length - 1 + reach.after + Width);
  if (end > begin) scan_width<Width>(text, begin, end, from_pair);
}

template <std::size_t Width>
void PairIndex::Scan::scan_width(std::string_view text, std::size_t begin, std::size_t end,
                                 std::uint32_t from_pair) {
  constexpr std::size_t width_index = key_width::index_of(Width);
  const KeyTable& table = index_.tables_[width_index];
  if (table.empty || end - begin < Width) return;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t last = end - Width;
  const unsigned bits = table.filter_bits;
  work_ += last + 1 - begin;
  for (std::size_t i = begin; i <= last; ++i) {
    const std::uint32_t key = load_key<Width>(bytes + i);
    if (has_bit(table.filter, filter_bit<Width>(key, bits)))
      queue_pairs_at<Width>(key, text, i, from_pair);
  }
}

void PairIndex::Scan::scan_candidates(std::string_view text, std::uint32_t from_pair) {
  // The sweep, in key-byte steps, rounded up; then a step per candidate and per probe.
  work_ += (text.size() * index_.sweep_work_sixteenths_ + 15) / 16;
  index_.prefilter_->for_each_candidate(text, [&](std::size_t at, std::uint8_t widths) {
    work_ += engine_costs::kCandidateSteps / engine_costs::kKeyByteSteps;
    if (widths & key_width::kBit1) probe_at<1>(text, at, from_pair);
    if (widths & key_width::kBit2) probe_at<2>(text, at, from_pair);
    if (widths & key_width::kBit4) probe_at<4>(text, at, from_pair);
  });
}

void PairIndex::Scan::scan_places(std::string_view text, std::span<const std::uint32_t> places,
                                  std::size_t offset, std::uint32_t from_pair) {
  assert(from_pair >= queue_.floor());
  // A step per place handed to the probes, as for the prefilter's candidates; the survey's
  // sweep was paid once for the whole stream.
  work_ += places.size() * (engine_costs::kCandidateSteps / engine_costs::kKeyByteSteps);
  for (const std::uint32_t place : places) {
    const std::size_t at = (place >> kPlaceWidthBits) - offset;
    assert(at < text.size());
    if (place & key_width::kBit1) probe_at<1>(text, at, from_pair);
    if (place & key_width::kBit2) probe_at<2>(text, at, from_pair);
    if (place & key_width::kBit4) probe_at<4>(text, at, from_pair);
  }
}

std::size_t PairIndex::survey(std::string_view stream, std::vector<std::uint32_t>& places,
                              std::size_t most) const {
  assert(stream.size() <= kMostPlacedBytes);
  places.clear();
  if (prefilter_) {
    // The sweep's candidates, as many as fit; the sweep of a place reads only its own bytes
    // and the two after it, so a place within a piece is a candidate in the stream exactly
    // when it is in the piece alone, but for keys that run on past the piece's end.
    std::size_t covered = stream.size();
    prefilter_->for_each_candidate(stream, [&](std::size_t at, std::uint8_t widths) {
      if (places.size() < most)
        places.push_back(static_cast<std::uint32_t>(at << kPlaceWidthBits) | widths);
      else
        covered = std::min(covered, at);
    });
    return covered;
  }
  if (sweep_ == nullptr) return stream.size();  // no key: no place
  const KeyFilters filters = this->filters();
  std::array<std::uint32_t, kFilterBlock> found;
  for (std::size_t from = 0; from < stream.size(); from += kFilterBlock) {
    const std::size_t count =
        sweep_(filters, stream, from, std::min(stream.size(), from + kFilterBlock), found.data());
    if (count > most - places.size()) {
      // Full: the places listed cover the stream up to the first left out.
      const std::size_t fit = most - places.size();
      places.insert(places.end(), found.begin(), found.begin() + static_cast<std::ptrdiff_t>(fit));
      return found[fit] >> kPlaceWidthBits;
    }
    places.insert(places.end(), found.begin(), found.begin() + static_cast<std::ptrdiff_t>(count));
  }
  return stream.size();
}

template <std::size_t Width>
void PairIndex::Scan::probe_at(std::string_view text, std::size_t at, std::uint32_t from_pair) {
  constexpr std::size_t width_index = key_width::index_of(Width);
  if (text.size() - at < Width) return;
  const KeyTable& table = index_.tables_[width_index];
  ++work_;
  const std::uint32_t key =
      load_key<Width>(reinterpret_cast<const unsigned char*>(text.data()) + at);
  if (has_bit(table.filter, filter_bit<Width>(key, table.filter_bits)))
    queue_pairs_at<Width>(key, text, at, from_pair);
}

}  // namespace okikae
