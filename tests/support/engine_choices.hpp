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
  Prefilter prefilter;

  EngineChoices with(EngineCounts* counts) const { return {way, pass, counts, prefilter}; }
  // Whether this processor runs the forced prefilter form; tests skip the choice if not.
  bool supported() const { return prefilter_supported(prefilter); }
};
inline void PrintTo(const ForcedChoices& c, std::ostream* os) { *os << c.name; }

// The ways and passes each with the prefilter as chosen; then each form of the prefilter,
// forced, on the indexed way, whose every piece is scanned for keys: with units' passes from
// eight queued pairs, and with every pair applied alone.
inline constexpr std::array<ForcedChoices, 17> kEveryChoice = {{
    {"ChosenWayPassFromEight", Strategy::kChoose, UnitPass::kFromEight, Prefilter::kChoose},
    {"ChosenWayPassAlways", Strategy::kChoose, UnitPass::kAlways, Prefilter::kChoose},
    {"ChosenWayPassNever", Strategy::kChoose, UnitPass::kNever, Prefilter::kChoose},
    {"IndexedPassFromEight", Strategy::kIndexed, UnitPass::kFromEight, Prefilter::kChoose},
    {"IndexedPassAlways", Strategy::kIndexed, UnitPass::kAlways, Prefilter::kChoose},
    {"IndexedPassNever", Strategy::kIndexed, UnitPass::kNever, Prefilter::kChoose},
    {"DirectPassFromEight", Strategy::kDirect, UnitPass::kFromEight, Prefilter::kChoose},
    {"DirectPassAlways", Strategy::kDirect, UnitPass::kAlways, Prefilter::kChoose},
    {"DirectPassNever", Strategy::kDirect, UnitPass::kNever, Prefilter::kChoose},
    {"IndexedPassFromEightNoPrefilter", Strategy::kIndexed, UnitPass::kFromEight, Prefilter::kOff},
    {"IndexedPassFromEightPortable", Strategy::kIndexed, UnitPass::kFromEight,
     Prefilter::kPortable},
    {"IndexedPassFromEightSsse3", Strategy::kIndexed, UnitPass::kFromEight, Prefilter::kSsse3},
    {"IndexedPassFromEightAvx2", Strategy::kIndexed, UnitPass::kFromEight, Prefilter::kAvx2},
    {"IndexedPassNeverNoPrefilter", Strategy::kIndexed, UnitPass::kNever, Prefilter::kOff},
    {"IndexedPassNeverPortable", Strategy::kIndexed, UnitPass::kNever, Prefilter::kPortable},
    {"IndexedPassNeverSsse3", Strategy::kIndexed, UnitPass::kNever, Prefilter::kSsse3},
    {"IndexedPassNeverAvx2", Strategy::kIndexed, UnitPass::kNever, Prefilter::kAvx2},
}};

}  // namespace okikae::test_support
