#include "substitute/units.hpp"

#include <algorithm>
#include <cassert>

#include "substitute/same_bytes.hpp"
#include "substitute/unit_texts.hpp"

namespace okikae {
namespace {

// Lookups and byte comparisons allowed for checking one pair against its unit before the
// unit is closed; keeps grouping linear in the list whatever the texts hold.
constexpr std::size_t kCheckBudget = 16 * 1024;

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
  UnitTexts open_texts;  // the search and replacement texts of the open unit
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    const PairView pair = pairs[i];
    // A member with an empty replacement interacts with everything after it. Search texts
    // of one byte and longer ones are kept apart, so that a unit's pass can tell most
    // places apart by their bytes alone.
    bool joins = !units.empty() && units.back().count < max_unit && !open_texts.full() &&
                 !pairs[i - 1].replacement.empty() &&
                 (pair.search.size() == 1) == (pairs[units.back().first].search.size() == 1);
    if (joins) {
      std::size_t cost = 0;
      joins = !open_texts.may_overlap(pair.search, cost) && cost <= kCheckBudget;
    }
    if (!joins) {
      units.push_back({static_cast<std::uint32_t>(i), 0});
      open_texts.clear();
    }
    ++units.back().count;
    open_texts.add(pair.search);
    open_texts.add(pair.replacement);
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
