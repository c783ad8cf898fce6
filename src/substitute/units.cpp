#include "substitute/units.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstring>

#include "substitute/bits.hpp"
#include "substitute/same_bytes.hpp"

namespace okikae {
namespace {

// Byte comparisons allowed for checking one pair against its unit before the unit is
// closed; keeps grouping linear in the list whatever the texts hold.
constexpr std::size_t kCheckBudget = 16 * 1024;

// The set of byte values in some texts.
class ByteSet {
 public:
  void add(std::string_view text) {
    for (const unsigned char byte : text) set_bit(bits_, byte);
  }
  bool has(unsigned char byte) const { return has_bit(bits_, byte); }

 private:
  std::array<std::uint64_t, 4> bits_{};
};

// A member of the open unit, as far as telling without a comparison that a later search
// text cannot overlap its texts.
struct MemberBytes {
  ByteSet bytes;          // every byte of its search and replacement texts
  int search_first;       // the first byte of its search text
  int replacement_first;  // the first byte of its replacement text, or -1 when it is empty
};

// Whether `search` (with `search_bytes`, its bytes) can overlap a text of `member`: where
// one text starts inside or at the start of the other, that one's first byte is a byte of
// the other, so a member none of whose first bytes is in `search`, and which does not hold
// `search`'s first byte, cannot.
bool may_meet(const MemberBytes& member, std::string_view search, const ByteSet& search_bytes) {
  return member.bytes.has(static_cast<unsigned char>(search[0])) ||
         search_bytes.has(static_cast<unsigned char>(member.search_first)) ||
         (member.replacement_first >= 0 &&
          search_bytes.has(static_cast<unsigned char>(member.replacement_first)));
}

}  // namespace

bool can_overlap(std::string_view x, std::string_view y) {
  if (x.empty() || y.empty()) return false;
  // `y` placed so that it starts `shift` bytes after `x` does (negative: before).
  const auto x_size = static_cast<std::ptrdiff_t>(x.size());
  const auto y_size = static_cast<std::ptrdiff_t>(y.size());
  for (std::ptrdiff_t shift = 1 - y_size; shift < x_size; ++shift) {
    const std::ptrdiff_t begin = std::max<std::ptrdiff_t>(0, shift);
    const std::ptrdiff_t end = std::min(x_size, shift + y_size);
    // The first shared byte tells most shifts apart without a call.
    if (x[static_cast<std::size_t>(begin)] == y[static_cast<std::size_t>(begin - shift)] &&
        same_bytes(x.data() + begin, y.data() + (begin - shift),
                   static_cast<std::size_t>(end - begin)))
      return true;
  }
  return false;
}

bool can_interact(PairView earlier, PairView later) {
  return earlier.replacement.empty() || can_overlap(earlier.search, later.search) ||
         can_overlap(earlier.replacement, later.search);
}

std::vector<Unit> cut_units(const PairList& pairs, std::size_t max_unit) {
  std::vector<Unit> units;
  std::vector<MemberBytes> member_bytes;  // per member of the open unit
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    const PairView pair = pairs[i];
    bool joins = !units.empty() && units.back().count < max_unit;
    if (joins) {
      ByteSet search_bytes;
      search_bytes.add(pair.search);
      std::size_t cost = 0;
      const Unit& open = units.back();
      for (std::uint32_t m = 0; joins && m < open.count; ++m) {
        // Texts whose first bytes the other lacks cannot overlap; only the others are compared.
        if (!may_meet(member_bytes[m], pair.search, search_bytes)) continue;
        const PairView member = pairs[open.first + m];
        cost += pair.search.size() * (member.search.size() + member.replacement.size());
        joins = cost <= kCheckBudget && !can_interact(member, pair);
      }
      // A member with an empty replacement interacts with everything after it. Search texts
      // of one byte and longer ones are kept apart, so that a unit's pass can tell most
      // places apart by their bytes alone.
      joins = joins && !pairs[i - 1].replacement.empty() &&
              (pair.search.size() == 1) == (pairs[open.first].search.size() == 1);
    }
    if (!joins) {
      units.push_back({static_cast<std::uint32_t>(i), 0});
      member_bytes.clear();
    }
    ++units.back().count;
    MemberBytes& member = member_bytes.emplace_back();
    member.bytes.add(pair.search);
    member.bytes.add(pair.replacement);
    member.search_first = static_cast<unsigned char>(pair.search[0]);
    member.replacement_first =
        pair.replacement.empty() ? -1 : static_cast<unsigned char>(pair.replacement[0]);
  }
  // The units cover the list in order, none larger than asked, none mixing 1-byte texts
  // with longer ones.
  for ([[maybe_unused]] const Unit& unit : units) {
    assert(unit.count >= 1 && unit.count <= std::max<std::size_t>(max_unit, 1));
    for (std::uint32_t i = unit.first; i < unit.first + unit.count; ++i)
      assert((pairs[i].search.size() == 1) == (pairs[unit.first].search.size() == 1));
  }
  return units;
}

}  // namespace okikae
