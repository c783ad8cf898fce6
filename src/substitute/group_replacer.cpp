/*
 * Scans a line left to right, asks at each byte which member starts there, and copies the line
 * with those matches replaced. The constructor builds lookup tables that stay unchanged
 * afterwards; both the length check and the copying loop read them through the same matcher, so
 * they see the same matches. The length check comes before the output is touched, so an unchanged
 * or too long line leaves the caller's string as it was.
 */
#include "substitute/group_replacer.hpp"

#include <algorithm>
#include <cstring>

namespace okikae {
namespace {

std::uint16_t prefix_of(const unsigned char* bytes) {
  // The second byte is the high one, so "ab" gives 0x6261. Both bytes must be readable.
  return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}

std::size_t filter_bit(std::uint16_t prefix) {
  // The shift leaves 0 to 4095, exactly the 64 words of 64 bits in the filter.
  return (static_cast<std::uint32_t>(prefix) * 0x9E3779B1u) >> 20;  // 12 bits
}

bool has_bit(const std::uint64_t* bits, std::size_t bit) {
  return (bits[bit >> 6] >> (bit & 63)) & 1;
}
void set_bit(std::uint64_t* bits, std::size_t bit) {
  bits[bit >> 6] |= std::uint64_t{1} << (bit & 63);
}

}  // namespace

GroupReplacer::GroupReplacer(std::span<const Pair> members) : members_(members) {
  std::vector<std::pair<std::uint16_t, std::uint16_t>> longer;  // (prefix, member)
  for (std::size_t m = 0; m < members.size(); ++m) {
    const std::string& search = members[m].search;
    const auto* bytes = reinterpret_cast<const unsigned char*>(search.data());
    set_bit(starts_.data(), bytes[0]);
    shortest_ = std::min(shortest_, search.size());
    // Sizes are unsigned, so a shrinking pair must not reach the subtraction.
    if (members[m].replacement.size() > search.size())
      most_growth_ = std::max(most_growth_, members[m].replacement.size() - search.size());
    if (search.size() == 1) {
      if (single_.empty()) single_.assign(256, kNone);
      single_[bytes[0]] = static_cast<std::uint16_t>(m);
    } else {
      longer.emplace_back(prefix_of(bytes), static_cast<std::uint16_t>(m));
    }
  }
  // By prefix, then by search text, so that a run can be searched by halving.
  std::sort(longer.begin(), longer.end(), [&members](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first < b.first;
    return std::string_view(members[a.second].search) < std::string_view(members[b.second].search);
  });
  for (const auto& [prefix, member] : longer) {
    if (prefixes_.empty() || prefixes_.back().prefix != prefix) {
      const auto at = static_cast<std::uint32_t>(by_prefix_.size());
      // A new run starts empty; its end advances with each member added below.
      prefixes_.push_back({prefix, at, at});
      set_bit(filter_.data(), filter_bit(prefix));
    }
    by_prefix_.push_back(member);
    ++prefixes_.back().end;
  }
}

// Needs `at` inside the text. The cheap tests come first, so most of the tables are consulted only
// for likely starts.
std::uint16_t GroupReplacer::match_at(std::string_view text, std::size_t at) const {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data()) + at;
  if (!has_bit(starts_.data(), bytes[0])) return kNone;
  // No two members can start at one place, so a 1-byte member is the only one for its byte.
  if (!single_.empty() && single_[bytes[0]] != kNone) return single_[bytes[0]];
  const std::size_t left = text.size() - at;
  if (left < 2) return kNone;
  const std::uint16_t prefix = prefix_of(bytes);
  // A clear bit proves the prefix absent; a set one may be a collision, so the runs decide.
  if (!has_bit(filter_.data(), filter_bit(prefix))) return kNone;
  const auto run =
      std::lower_bound(prefixes_.begin(), prefixes_.end(), prefix,
                       [](const PrefixRun& r, std::uint16_t p) { return r.prefix < p; });
  if (run == prefixes_.end() || run->prefix != prefix) return kNone;
  // No search text of a group begins another (the two would overlap), so at most one is a
  // prefix of the rest of the text: the last one not after it in byte order, if any.
  const std::string_view rest = text.substr(at);
  const auto begin = by_prefix_.begin() + run->begin;
  const auto end = by_prefix_.begin() + run->end;
  // With "abc" and "abd" in the run and "abcx" left, this lands on "abd", and the entry before it
  // is the match.
  const auto after =
      std::upper_bound(begin, end, rest, [this](std::string_view r, std::uint16_t m) {
        return r < std::string_view(members_[m].search);
      });
  if (after != begin && rest.starts_with(members_[*(after - 1)].search)) return *(after - 1);
  return kNone;
}

bool GroupReplacer::too_long(std::string_view line, std::size_t limit, std::size_t& size) const {
  // At most size / shortest matches fit: 10 bytes, shortest 3, growth 2 give 10 + 3 * 2 = 16.
  size = line.size() + line.size() / shortest_ * most_growth_;
  if (most_growth_ == 0 || size <= limit) return false;
  // Counted per member, so that the length after each member in turn can be checked.
  std::vector<std::size_t> counts(members_.size(), 0);
  for (std::size_t at = 0; at < line.size();) {
    const std::uint16_t member = match_at(line, at);
    if (member == kNone) {
      ++at;
    } else {
      ++counts[member];
      at += members_[member].search.size();
    }
  }
  size = line.size();
  // Member order matters: a growing member can pass the limit before a later one shrinks the line.
  for (std::size_t m = 0; m < members_.size(); ++m) {
    if (counts[m] == 0) continue;
    const Pair& pair = members_[m];
    if (pair.replacement.size() > pair.search.size()) {
      const std::size_t growth = pair.replacement.size() - pair.search.size();
      // Dividing avoids an overflowing product, and testing size first keeps the subtraction from
      // wrapping. With limit 20, size 15 and growth 2, two matches fit and a third is refused.
      if (size > limit || counts[m] > (limit - size) / growth) return true;
      size += counts[m] * growth;
    } else {
      size -= counts[m] * (pair.search.size() - pair.replacement.size());
    }
  }
  return false;
}

ReplaceResult GroupReplacer::replace(std::string_view line, std::string& out, std::size_t limit,
                                     ReplacementObserver* observer) const {
  std::size_t at = 0;
  std::uint16_t member = kNone;
  for (; at < line.size(); ++at)
    if ((member = match_at(line, at)) != kNone) break;
  if (member == kNone) return ReplaceResult::kUnchanged;
  std::size_t size = 0;
  if (too_long(line, limit, size)) return ReplaceResult::kTooLong;

  out.clear();
  out.reserve(size);
  out.append(line.substr(0, at));
  for (;;) {
    const Pair& pair = members_[member];
    // Reported before the append, while the output's size is still the replacement's offset.
    if (observer != nullptr) observer->replaced_at(out.size(), pair.replacement.size());
    out.append(pair.replacement);
    at += pair.search.size();
    const std::size_t run_start = at;
    // Without this reset, a match ending the line would skip the loop below and be replaced again.
    member = kNone;
    for (; at < line.size(); ++at)
      if ((member = match_at(line, at)) != kNone) break;
    out.append(line.substr(run_start, at - run_start));
    if (member == kNone) return ReplaceResult::kReplaced;
  }
}

}  // namespace okikae
