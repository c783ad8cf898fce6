#include "substitute/unit_texts.hpp"

#include <algorithm>

#include "substitute/bits.hpp"
#include "substitute/units.hpp"

namespace okikae {
namespace {

// The base of the texts' polynomial hashes, taken modulo 2^64.
constexpr std::uint64_t kHashBase = 0x9E3779B97F4A7C15u;

// A 64-bit mix whose every output bit depends on every input bit.
constexpr std::uint64_t mix(std::uint64_t x) {
  x ^= x >> 30;
  x *= 0xBF58476D1CE4E5B9u;
  x ^= x >> 27;
  x *= 0x94D049BB133111EBu;
  return x ^ (x >> 31);
}

}  // namespace

std::uint64_t UnitTexts::key(std::uint64_t hash, std::size_t length, Kind kind) {
  // Never 0, which marks an empty slot.
  return mix(hash + ((static_cast<std::uint64_t>(kind) << 16) | length) * kHashBase) | 1;
}

void UnitTexts::hash_prefixes(std::string_view text, std::vector<std::uint64_t>& hashes) {
  while (powers_.size() <= text.size())
    powers_.push_back(powers_.empty() ? 1 : powers_.back() * kHashBase);
  hashes.resize(text.size() + 1);
  hashes[0] = 0;
  for (std::size_t i = 0; i < text.size(); ++i)
    hashes[i + 1] = hashes[i] * kHashBase + static_cast<unsigned char>(text[i]) + 1;
}

void UnitTexts::insert(std::uint64_t key) {
  if (2 * (filled_.size() + 1) > slots_.size()) {
    std::vector<std::uint64_t> old = std::move(slots_);
    slots_.assign(std::max<std::size_t>(64, 2 * old.size()), 0);
    filled_.clear();
    for (const std::uint64_t old_key : old)
      if (old_key != 0) insert(old_key);
  }
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t at = key & mask;; at = (at + 1) & mask) {
    if (slots_[at] == 0) {
      slots_[at] = key;
      filled_.push_back(static_cast<std::uint32_t>(at));
      return;
    }
    if (slots_[at] == key) return;
  }
}

bool UnitTexts::contains(std::uint64_t key) const {
  if (filled_.empty()) return false;
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t at = key & mask;; at = (at + 1) & mask) {
    if (slots_[at] == key) return true;
    if (slots_[at] == 0) return false;
  }
}

void UnitTexts::add(std::string_view text) {
  if (text.empty()) return;
  if (text.size() > kLongestFiled) {
    long_.push_back(text);
    return;
  }
  hash_prefixes(text, hashes_);
  const std::size_t size = text.size();
  for (std::size_t from = 0; from < size; ++from) {
    insert(key(part_hash(hashes_, from, size), size - from, Kind::kSuffix));
    insert(key(hashes_[from + 1], from + 1, Kind::kPrefix));
    // Parts touching neither end: the others are prefixes or suffixes.
    for (std::size_t to = from + 1; from > 0 && to < size; ++to)
      insert(key(part_hash(hashes_, from, to), to - from, Kind::kInner));
  }
  insert(key(hashes_[size], size, Kind::kWhole));
  set_bit(whole_lengths_, size);
}

bool UnitTexts::may_overlap(std::string_view search, std::size_t& cost) {
  if (search.empty()) return false;
  for (const std::string_view text : long_) {
    cost += text.size() + search.size();
    if (can_overlap(text, search)) return true;
  }
  if (filled_.empty()) return false;
  hash_prefixes(search, hashes_);
  const std::size_t size = search.size();
  // Where `search` starts in a text, at its start or past it: it lies inside that text, or
  // its first bytes are the text's last.
  cost += 2 * size;
  if (contains(key(hashes_[size], size, Kind::kPrefix))) return true;
  if (size + 2 <= kLongestFiled && contains(key(hashes_[size], size, Kind::kInner))) return true;
  for (std::size_t length = 1; length <= size; ++length)
    if (contains(key(hashes_[length], length, Kind::kSuffix))) return true;
  // Where a text starts past the start of `search`: its first bytes are the last of
  // `search`, or it lies wholly inside, not touching either end.
  for (std::size_t from = 1; from < size; ++from)
    if (contains(key(part_hash(hashes_, from, size), size - from, Kind::kPrefix))) return true;
  for (std::size_t length = 1; length + 2 <= std::min(size, kLongestFiled + 2); ++length) {
    if (!has_bit(whole_lengths_, length)) continue;
    cost += size - length - 1;
    for (std::size_t from = 1; from + length < size; ++from)
      if (contains(key(part_hash(hashes_, from, from + length), length, Kind::kWhole))) return true;
  }
  return false;
}

void UnitTexts::clear() {
  long_.clear();
  whole_lengths_.fill(0);
  for (const std::uint32_t at : filled_) slots_[at] = 0;
  filled_.clear();
}

}  // namespace okikae
