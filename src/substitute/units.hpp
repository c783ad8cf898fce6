// Runs of consecutive pairs that cannot see each other's work, so that one pass over a
// text applies a whole run exactly as applying its pairs one after another would.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "common/pair_list.hpp"

namespace okikae {

// Whether `x` and `y` can lie over each other in a text: at some offset they share at
// least one position and agree on every shared byte (one inside the other counts).
bool can_overlap(std::string_view x, std::string_view y);

// Whether applying `earlier` can change where `later` occurs: its replacement text is empty
// (deleting joins bytes that were apart), or `later`'s search text can overlap `earlier`'s
// search or replacement text.
bool can_interact(PairView earlier, PairView later);

// A run of pairs [first, first + count) of a list.
struct Unit {
  std::uint32_t first = 0;
  std::uint32_t count = 0;
};

// Cuts `pairs` into consecutive units, in order, such that no pair of a unit can interact
// with a later pair of the same unit, and a unit's search texts are all of one byte or
// all longer. Units hold at most `max_unit` pairs, and a unit
// is closed early once checking it would cost too much, so the cut takes linear time.
std::vector<Unit> cut_units(const PairList& pairs, std::size_t max_unit = 256);

}  // namespace okikae
