#include "substitute/unit_replacer.hpp"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstring>

#include "substitute/bits.hpp"
#include "substitute/byte_lanes.hpp"

namespace okikae {
namespace {

std::uint16_t prefix_of(const unsigned char* bytes) {
  return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}

std::size_t prefix_hash(std::uint16_t prefix) { return hash_bits(prefix, 16); }

}  // namespace

UnitReplacer::UnitReplacer(PairSpan members) : members_(members) {
  // Member numbers fit 16 bits with kNone to spare.
  assert(!members.empty() && members.size() < kNone);
  texts_.reserve(members.size());
  for (std::size_t m = 0; m < members.size(); ++m) {
    assert(!members[m].search.empty());
    note_sizes(members[m]);
    texts_.push_back({members[m].replacement.data(),
                      static_cast<std::uint32_t>(members[m].replacement.size()),
                      static_cast<std::uint32_t>(members[m].search.size())});
  }
  static_assert(sizeof(Texts) <= kTextsBytesPerMember);
  note_byte_ranges();
  index_by_start();
  if (longest_ == 1 && std::all_of(texts_.begin(), texts_.end(),
                                   [](const Texts& t) { return t.replacement_size <= 4; })) {
    byte_output_.resize(256);
    for (std::size_t byte = 0; byte < 256; ++byte) {
      char put[4] = {static_cast<char>(byte), 0, 0, 0};
      std::size_t count = 1;
      if (const std::uint16_t member = single_[byte]; member != kNone) {
        count = texts_[member].replacement_size;
        std::memcpy(put, texts_[member].replacement, count);
      }
      std::uint32_t packed = 0;
      std::memcpy(&packed, put, sizeof packed);
      byte_output_[byte] = packed | std::uint64_t{count} << 32;
    }
  }
}

void UnitReplacer::note_sizes(PairView member) {
  const std::size_t size = member.search.size();
  shortest_ = std::min(shortest_, size);
  longest_ = std::max(longest_, size);
  if (member.replacement.size() > size)
    most_growth_ = std::max(most_growth_, member.replacement.size() - size);
}

void UnitReplacer::note_byte_ranges() {
  unsigned char first_high = 0, second_high = 0;
  for (std::size_t m = 0; m < members_.size(); ++m) {
    const PairView member = members_[m];
    const auto* bytes = reinterpret_cast<const unsigned char*>(member.search.data());
    first_low_ = std::min(first_low_, bytes[0]);
    first_high = std::max(first_high, bytes[0]);
    if (member.search.size() > 1) {
      second_low_ = std::min(second_low_, bytes[1]);
      second_high = std::max(second_high, bytes[1]);
    }
  }
  first_span_ = static_cast<unsigned char>(first_high - first_low_);
  // With a 1-byte member any second byte may follow a place that matches.
  second_low_ = shortest_ > 1 ? second_low_ : 0;
  second_span_ = shortest_ > 1 ? static_cast<unsigned char>(second_high - second_low_) : 0xFF;
}

void UnitReplacer::index_by_start() {
  std::vector<std::pair<std::uint16_t, std::uint16_t>> longer;  // (prefix, member)
  for (std::size_t m = 0; m < members_.size(); ++m) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(members_[m].search.data());
    set_bit(starts_, bytes[0]);
    if (members_[m].search.size() == 1) {
      if (single_.empty()) single_.assign(256, kNone);
      assert(single_[bytes[0]] == kNone);  // one member per byte
      single_[bytes[0]] = static_cast<std::uint16_t>(m);
    } else {
      longer.emplace_back(prefix_of(bytes), static_cast<std::uint16_t>(m));
    }
  }
  // By prefix, then by search text, so that a run can be searched by halving.
  std::sort(longer.begin(), longer.end(), [this](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first < b.first;
    return std::string_view(members_[a.second].search) <
           std::string_view(members_[b.second].search);
  });
  by_prefix_.reserve(longer.size());
  for (const auto& [prefix, member] : longer) {
    // No search text begins another: a 1-byte member is no longer one's first byte, and in
    // byte order a text that began another would come right before a text it begins.
    assert(single_.empty() || single_[prefix & 0xFF] == kNone);
    assert(
        by_prefix_.empty() || prefixes_.back().prefix != prefix ||
        !std::string_view(members_[member].search).starts_with(members_[by_prefix_.back()].search));
    if (prefixes_.empty() || prefixes_.back().prefix != prefix) {
      const auto at = static_cast<std::uint16_t>(by_prefix_.size());
      prefixes_.push_back({prefix, at, at});
    }
    by_prefix_.push_back(member);
    ++prefixes_.back().end;
  }
  prefixes_.shrink_to_fit();
  // Rows by first byte, each as wide as the span of second bytes: a unit whose texts share
  // their first byte and a few dozen second bytes (the full-width letters: 0x82 then
  // 0x60-0x81) takes a table of a few dozen entries, not 256.
  pair_row_ = std::size_t{second_span_} + 1;
  const std::size_t table_entries = (std::size_t{first_span_} + 1) * pair_row_;
  if (!longer.empty() &&
      table_entries * sizeof(std::uint16_t) <= kPairTableBytesPerMember * longer.size()) {
    pair_table_.assign(table_entries, kNone);
    for (const PrefixRun& run : prefixes_) {
      const std::uint16_t first = by_prefix_[run.begin];
      const bool two_bytes = run.end - run.begin == 1 && members_[first].search.size() == 2;
      pair_table_[pair_slot(static_cast<unsigned char>(run.prefix & 0xFF),
                            static_cast<unsigned char>(run.prefix >> 8))] =
          two_bytes ? first : kLookFurther;
    }
  }
  prefix_slots_.assign(std::bit_ceil(std::max<std::size_t>(4 * prefixes_.size(), kLeastSlots)), 0);
  assert(4 * prefixes_.size() <= prefix_slots_.size());  // at most a quarter full
  const std::size_t mask = prefix_slots_.size() - 1;
  for (std::size_t run = 0; run < prefixes_.size(); ++run) {
    // At most a quarter of the slots fill, so an empty one is always found.
    std::size_t slot = prefix_hash(prefixes_[run].prefix) & mask;
    while (prefix_slots_[slot] != 0) slot = (slot + 1) & mask;
    prefix_slots_[slot] = static_cast<std::uint16_t>(run + 1);
  }
}

[[gnu::always_inline]] inline std::uint16_t UnitReplacer::match_at(std::string_view text,
                                                                   std::size_t at) const {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data()) + at;
  if (!has_bit(starts_, bytes[0])) return kNone;
  // No two members can start at one place, so a 1-byte member is the only one for its byte.
  if (!single_.empty() && single_[bytes[0]] != kNone) return single_[bytes[0]];
  const std::size_t left = text.size() - at;
  if (left < 2) return kNone;
  if (!pair_table_.empty()) {
    // A first byte some text starts with lies in [first_low_, first_low_ + first_span_]; a
    // second byte out of its range starts no text.
    if (static_cast<unsigned char>(bytes[1] - second_low_) > second_span_) return kNone;
    const std::uint16_t entry = pair_table_[pair_slot(bytes[0], bytes[1])];
    if (entry != kLookFurther) return entry;
  }
  const std::uint16_t prefix = prefix_of(bytes);
  const std::size_t mask = prefix_slots_.size() - 1;
  const PrefixRun* run = nullptr;
  // The table is never full, so the probe ends at an empty slot if not at the prefix.
  for (std::size_t slot = prefix_hash(prefix) & mask; prefix_slots_[slot] != 0;
       slot = (slot + 1) & mask) {
    if (prefixes_[prefix_slots_[slot] - 1].prefix == prefix) {
      run = &prefixes_[prefix_slots_[slot] - 1];
      break;
    }
  }
  if (run == nullptr) return kNone;
  if (run->end - run->begin == 1) {
    const std::uint16_t only = by_prefix_[run->begin];
    const std::string_view search = members_[only].search;
    // A 2-byte text is its prefix: matched already, with no call to compare nothing.
    return search.size() == 2 || (search.size() <= left &&
                                  std::memcmp(bytes + 2, search.data() + 2, search.size() - 2) == 0)
               ? only
               : kNone;
  }
  // No search text of a unit begins another (the two would overlap), so at most one is a
  // prefix of the rest of the text: the last one not after it in byte order, if any.
  const std::string_view rest = text.substr(at);
  const auto begin = by_prefix_.begin() + run->begin;
  const auto end = by_prefix_.begin() + run->end;
  const auto after =
      std::upper_bound(begin, end, rest, [this](std::string_view r, std::uint16_t m) {
        return r < std::string_view(members_[m].search);
      });
  if (after != begin && rest.starts_with(members_[*(after - 1)].search)) return *(after - 1);
  return kNone;
}

bool UnitReplacer::too_long(std::string_view piece, std::size_t first, std::uint16_t first_member,
                            std::size_t limit, std::size_t& size) const {
  size = piece.size() + piece.size() / shortest_ * most_growth_;
  // The pass makes room for the whole result before writing it, so a bound far past the piece
  // (a grown piece meeting long replacements) would cost a zero-fill of many times what the
  // pass writes: past twice the piece's size (and 4 KiB) in room, the result is counted.
  const std::size_t uncounted_room = 2 * piece.size() + kUncountedRoom;
  if (most_growth_ == 0 || (size <= limit && size - piece.size() <= uncounted_room)) return false;
  // Counted per member, so that the length after each member in turn can be checked.
  std::vector<std::size_t> counts(members_.size(), 0);
  std::uint16_t member = first_member;
  for (std::size_t at = first; at < piece.size();
       at = next_match(piece, at + members_[member].search.size(), member))
    ++counts[member];
  size = piece.size();
  for (std::size_t m = 0; m < members_.size(); ++m) {
    if (counts[m] == 0) continue;
    const PairView pair = members_[m];
    if (pair.replacement.size() > pair.search.size()) {
      const std::size_t growth = pair.replacement.size() - pair.search.size();
      if (size > limit || counts[m] > (limit - size) / growth) return true;
      size += counts[m] * growth;
    } else {
      size -= counts[m] * (pair.search.size() - pair.replacement.size());
    }
  }
  return false;
}

std::size_t UnitReplacer::clear_until(const unsigned char* bytes, std::size_t from,
                                      std::size_t size) const {
  // Four loads of sixteen places, each with the byte after it, tested together: one branch
  // per 64 bytes where a search leads with memchr, 16 a branch where it tested every block.
  const unsigned char first_low = first_low_, first_span = first_span_;
  const unsigned char second_low = second_low_, second_span = second_span_;
  const bool second_byte = second_span != 0xFF;  // a unit of 1-byte texts tests one byte
  for (; from + kClearRun < size; from += kClearRun) {
    lanes::Bytes any{};
    for (std::size_t at = from; at < from + kClearRun; at += lanes::kWidth) {
      lanes::Bytes in_range = lanes::within(lanes::load(bytes + at), first_low, first_span);
      if (second_byte)
        in_range &= lanes::within(lanes::load(bytes + at + 1), second_low, second_span);
      any |= in_range;
    }
    if (lanes::Mask(any).any()) break;
  }
  return from;
}

std::size_t UnitReplacer::next_match(std::string_view text, std::size_t from,
                                     std::uint16_t& member) const {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  // Sixteen places at a time, each loaded with the byte after it (so one more byte must
  // follow the sixteen); a place goes on to match_at only when both bytes are in range.
  // Past sixteen with none, the places are passed over sixty-four at a time.
  while (from + lanes::kWidth < size) {
    lanes::Mask mask(lanes::within(lanes::load(bytes + from), first_low_, first_span_) &
                     lanes::within(lanes::load(bytes + from + 1), second_low_, second_span_));
    if (!mask.any()) {
      from = clear_until(bytes, from + lanes::kWidth, size);
      continue;
    }
    while (mask.any()) {
      const std::size_t at = from + mask.take_first();
      if ((member = match_at(text, at)) != kNone) return at;
    }
    from += lanes::kWidth;
  }
  for (; from < size; ++from)
    if ((member = match_at(text, from)) != kNone) return from;
  return size;
}

[[gnu::always_inline]] inline char* UnitReplacer::put_replacement(
    std::uint16_t member, char* put, const char* begin, ReplacementObserver* observer) const {
  const Texts& texts = texts_[member];
  if (observer != nullptr)
    observer->replaced_at(static_cast<std::size_t>(put - begin), texts.replacement_size);
  for (std::uint32_t i = 0; i < texts.replacement_size; ++i) *put++ = texts.replacement[i];
  return put;
}

void UnitReplacer::replace_bytes(std::string_view piece, std::size_t at, char* put,
                                 ReplacementObserver* observer, std::string& out) const {
  const auto* bytes = reinterpret_cast<const unsigned char*>(piece.data());
  const std::size_t size = piece.size();
  char* const begin = out.data();
  auto one = [&](std::size_t i) {
    const std::uint16_t member = single_[bytes[i]];
    if (member == kNone) {
      *put++ = static_cast<char>(bytes[i]);
      return;
    }
    put = put_replacement(member, put, begin, observer);
  };
  // Where no observer listens, every byte is written through byte_output_: four bytes put,
  // the count of its own kept. Text dense with the unit's bytes meets no branch to miss.
  auto through_table = [&](std::size_t i) {
    const std::uint64_t entry = byte_output_[bytes[i]];
    const auto packed = static_cast<std::uint32_t>(entry);
    std::memcpy(put, &packed, sizeof packed);
    put += entry >> 32;
  };
  const bool by_table = observer == nullptr && !byte_output_.empty();
  // Sixteen bytes with no byte of the unit's range are copied at once.
  while (at + lanes::kWidth <= size) {
    const lanes::Bytes block = lanes::load(bytes + at);
    if (!lanes::Mask(lanes::within(block, first_low_, first_span_)).any()) {
      // Copied as they are, with the clear bytes after them.
      const std::size_t clear = clear_until(bytes, at + lanes::kWidth, size);
      std::memcpy(put, bytes + at, clear - at);
      put += clear - at;
      at = clear;
      continue;
    } else if (by_table) {
      for (std::size_t i = at; i < at + lanes::kWidth; ++i) through_table(i);
    } else {
      for (std::size_t i = at; i < at + lanes::kWidth; ++i) one(i);
    }
    at += lanes::kWidth;
  }
  for (; at < size; ++at) one(at);
  assert(static_cast<std::size_t>(put - begin) <= out.size());  // within the room made
  out.resize(static_cast<std::size_t>(put - begin));
}

void UnitReplacer::replace_pairs_of_bytes(std::string_view piece, std::size_t at, char* put,
                                          ReplacementObserver* observer, std::string& out) const {
  const auto* bytes = reinterpret_cast<const unsigned char*>(piece.data());
  const std::size_t size = piece.size();
  char* const begin = out.data();
  // Held here: the bytes put through `put` could alias the members, which would then be
  // loaded again after every byte written.
  const unsigned char first_low = first_low_, first_span = first_span_;
  const unsigned char second_low = second_low_, second_span = second_span_;
  const std::uint16_t* const table = pair_table_.data();
  const std::size_t row = pair_row_;
  // The member of the 2-byte text at `place`, followed by a byte, or kNone.
  const auto member_at = [&](std::size_t place) {
    const auto first = static_cast<unsigned char>(bytes[place] - first_low);
    const auto second = static_cast<unsigned char>(bytes[place + 1] - second_low);
    return first <= first_span && second <= second_span ? table[first * row + second] : kNone;
  };
  // Sixteen bytes of the piece from `from` (fewer at its end) put at `put`, ahead of the
  // output: whatever of them is not replaced stays where it is. The room made for the
  // result has kPairSlack bytes past it for this.
  const auto copy_ahead = [&](std::size_t from) {
    if (from + lanes::kWidth <= size)
      std::memcpy(put, bytes + from, lanes::kWidth);  // one load and store
    else
      std::memcpy(put, bytes + from, size - from);
  };
  while (at + lanes::kWidth < size) {
    // The places of sixteen where both bytes are in range: only those are looked up, the
    // bytes between them already put by the copy ahead.
    lanes::Mask mask(lanes::within(lanes::load(bytes + at), first_low, first_span) &
                     lanes::within(lanes::load(bytes + at + 1), second_low, second_span));
    if (!mask.any()) {
      // Copied as they are, with the clear bytes after them.
      const std::size_t clear = clear_until(bytes, at + lanes::kWidth, size);
      std::memcpy(put, bytes + at, clear - at);
      put += clear - at;
      at = clear;
      continue;
    }
    const std::size_t end = at + lanes::kWidth;
    std::memcpy(put, bytes + at, lanes::kWidth);
    while (mask.any()) {
      const std::size_t place = end - lanes::kWidth + mask.take_first();
      if (place < at) continue;  // the second byte of a text just replaced
      const std::uint16_t member = member_at(place);
      if (member == kNone) continue;
      put += place - at;
      put = put_replacement(member, put, begin, observer);
      at = place + 2;  // may pass `end`, by one byte
      copy_ahead(at);
    }
    if (at < end) {
      put += end - at;
      at = end;
    }
  }
  for (; at + 1 < size; ++at) {
    if (const std::uint16_t member = member_at(at); member != kNone) {
      put = put_replacement(member, put, begin, observer);
      ++at;
    } else {
      *put++ = static_cast<char>(bytes[at]);
    }
  }
  if (at < size) *put++ = static_cast<char>(bytes[at]);
  assert(static_cast<std::size_t>(put - begin) + kPairSlack <= out.size());  // within the room
  out.resize(static_cast<std::size_t>(put - begin));
}

ReplaceResult UnitReplacer::replace(std::string_view piece, std::string& out, std::size_t limit,
                                    ReplacementObserver* observer) const {
  // The output is written while the piece is read: they must not share storage.
  assert(piece.empty() || out.capacity() == 0 || piece.data() + piece.size() <= out.data() ||
         out.data() + out.capacity() <= piece.data());
  std::uint16_t member = kNone;
  std::size_t at = next_match(piece, 0, member);
  if (at == piece.size()) return ReplaceResult::kUnchanged;
  std::size_t size = 0;
  if (too_long(piece, at, member, limit, size)) return ReplaceResult::kTooLong;

  // Written through a pointer into room made beforehand: most texts put are a byte or two.
  out.resize(size + (longest_ == 1 ? kByteOutputSlack : kPairSlack));
  char* const begin = out.data();
  char* put = begin;
  auto emit = [&put](const char* from, std::size_t count) {
    if (count <= 8) {
      for (std::size_t i = 0; i < count; ++i) put[i] = from[i];
    } else {
      std::memcpy(put, from, count);
    }
    put += count;
  };
  emit(piece.data(), at);
  if (longest_ == 1) {
    replace_bytes(piece, at, put, observer, out);
    return ReplaceResult::kReplaced;
  }
  if (shortest_ == 2 && longest_ == 2 && !pair_table_.empty()) {
    replace_pairs_of_bytes(piece, at, put, observer, out);
    return ReplaceResult::kReplaced;
  }
  for (;;) {
    const Texts& texts = texts_[member];
    if (observer != nullptr)
      observer->replaced_at(static_cast<std::size_t>(put - begin), texts.replacement_size);
    emit(texts.replacement, texts.replacement_size);
    const std::size_t run_start = at + texts.search_size;
    at = next_match(piece, run_start, member);
    emit(piece.data() + run_start, at - run_start);
    if (at == piece.size()) break;
  }
  assert(static_cast<std::size_t>(put - begin) <= size);  // within the room made
  out.resize(static_cast<std::size_t>(put - begin));
  return ReplaceResult::kReplaced;
}

}  // namespace okikae
