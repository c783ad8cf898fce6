// Every combination of the engine's forceable choices, so that a table of cases can be run
// under each: the bytes written must never depend on them.
#pragma once

#include <array>
#include <ostream>

#include "substitute/piece_rewriter.hpp"

namespace okikae::test_support {

struct ForcedChoices {
  const char* name;
  Strategy way;
  UnitPass pass;

  EngineChoices with(EngineCounts* counts) const { return {way, pass, counts}; }
};
inline void PrintTo(const ForcedChoices& c, std::ostream* os) { *os << c.name; }

inline constexpr std::array<ForcedChoices, 9> kEveryChoice = {{
    {"ChosenWayPassFromEight", Strategy::kChoose, UnitPass::kFromEight},
    {"ChosenWayPassAlways", Strategy::kChoose, UnitPass::kAlways},
    {"ChosenWayPassNever", Strategy::kChoose, UnitPass::kNever},
    {"IndexedPassFromEight", Strategy::kIndexed, UnitPass::kFromEight},
    {"IndexedPassAlways", Strategy::kIndexed, UnitPass::kAlways},
    {"IndexedPassNever", Strategy::kIndexed, UnitPass::kNever},
    {"DirectPassFromEight", Strategy::kDirect, UnitPass::kFromEight},
    {"DirectPassAlways", Strategy::kDirect, UnitPass::kAlways},
    {"DirectPassNever", Strategy::kDirect, UnitPass::kNever},
}};

}  // namespace okikae::test_support
