// Every combination of the engine's forceable choices, so that a table of cases can be run
// under each: the bytes written must never depend on them. The prefilter's forms are crossed
// with the ways that scan for keys; the direct way never does.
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

inline constexpr std::array<ForcedChoices, 33> kEveryChoice = {{
    {"ChosenWayPassFromEight", Strategy::kChoose, UnitPass::kFromEight, Prefilter::kChoose},
    {"ChosenWayPassFromEightNoPrefilter", Strategy::kChoose, UnitPass::kFromEight, Prefilter::kOff},
    {"ChosenWayPassFromEightPortable", Strategy::kChoose, UnitPass::kFromEight,
     Prefilter::kPortable},
    {"ChosenWayPassFromEightSsse3", Strategy::kChoose, UnitPass::kFromEight, Prefilter::kSsse3},
    {"ChosenWayPassFromEightAvx2", Strategy::kChoose, UnitPass::kFromEight, Prefilter::kAvx2},
    {"ChosenWayPassAlways", Strategy::kChoose, UnitPass::kAlways, Prefilter::kChoose},
    {"ChosenWayPassAlwaysNoPrefilter", Strategy::kChoose, UnitPass::kAlways, Prefilter::kOff},
    {"ChosenWayPassAlwaysPortable", Strategy::kChoose, UnitPass::kAlways, Prefilter::kPortable},
    {"ChosenWayPassAlwaysSsse3", Strategy::kChoose, UnitPass::kAlways, Prefilter::kSsse3},
    {"ChosenWayPassAlwaysAvx2", Strategy::kChoose, UnitPass::kAlways, Prefilter::kAvx2},
    {"ChosenWayPassNever", Strategy::kChoose, UnitPass::kNever, Prefilter::kChoose},
    {"ChosenWayPassNeverNoPrefilter", Strategy::kChoose, UnitPass::kNever, Prefilter::kOff},
    {"ChosenWayPassNeverPortable", Strategy::kChoose, UnitPass::kNever, Prefilter::kPortable},
    {"ChosenWayPassNeverSsse3", Strategy::kChoose, UnitPass::kNever, Prefilter::kSsse3},
    {"ChosenWayPassNeverAvx2", Strategy::kChoose, UnitPass::kNever, Prefilter::kAvx2},
    {"IndexedPassFromEight", Strategy::kIndexed, UnitPass::kFromEight, Prefilter::kChoose},
    {"IndexedPassFromEightNoPrefilter", Strategy::kIndexed, UnitPass::kFromEight, Prefilter::kOff},
    {"IndexedPassFromEightPortable", Strategy::kIndexed, UnitPass::kFromEight,
     Prefilter::kPortable},
    {"IndexedPassFromEightSsse3", Strategy::kIndexed, UnitPass::kFromEight, Prefilter::kSsse3},
    {"IndexedPassFromEightAvx2", Strategy::kIndexed, UnitPass::kFromEight, Prefilter::kAvx2},
    {"IndexedPassAlways", Strategy::kIndexed, UnitPass::kAlways, Prefilter::kChoose},
    {"IndexedPassAlwaysNoPrefilter", Strategy::kIndexed, UnitPass::kAlways, Prefilter::kOff},
    {"IndexedPassAlwaysPortable", Strategy::kIndexed, UnitPass::kAlways, Prefilter::kPortable},
    {"IndexedPassAlwaysSsse3", Strategy::kIndexed, UnitPass::kAlways, Prefilter::kSsse3},
    {"IndexedPassAlwaysAvx2", Strategy::kIndexed, UnitPass::kAlways, Prefilter::kAvx2},
    {"IndexedPassNever", Strategy::kIndexed, UnitPass::kNever, Prefilter::kChoose},
    {"IndexedPassNeverNoPrefilter", Strategy::kIndexed, UnitPass::kNever, Prefilter::kOff},
    {"IndexedPassNeverPortable", Strategy::kIndexed, UnitPass::kNever, Prefilter::kPortable},
    {"IndexedPassNeverSsse3", Strategy::kIndexed, UnitPass::kNever, Prefilter::kSsse3},
    {"IndexedPassNeverAvx2", Strategy::kIndexed, UnitPass::kNever, Prefilter::kAvx2},
    {"DirectPassFromEight", Strategy::kDirect, UnitPass::kFromEight, Prefilter::kChoose},
    {"DirectPassAlways", Strategy::kDirect, UnitPass::kAlways, Prefilter::kChoose},
    {"DirectPassNever", Strategy::kDirect, UnitPass::kNever, Prefilter::kChoose},
}};

}  // namespace okikae::test_support
