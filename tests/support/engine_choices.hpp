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
  SearchLead lead;
  KeySweep sweep = KeySweep::kWholeBatch;
  FilterForm filters = FilterForm::kChoose;

  EngineChoices with(test_only::EngineCounts* counts) const {
    return {way, pass, counts, prefilter, lead, sweep, filters};
  }
  // Whether this processor runs the forced prefilter form; tests skip the choice if not.
  bool supported() const { return prefilter_supported(prefilter); }
};
inline void PrintTo(const ForcedChoices& c, std::ostream* os) { *os << c.name; }

// The ways and passes each with the prefilter as chosen; then each form of the prefilter,
// forced, on the indexed way, whose every piece is scanned for keys: with units' passes from
// eight queued pairs, and with every pair applied alone; then pairs applied alone with their
// search texts looked for each way; then the indexed way with every piece scanned alone, and
// with no prefilter, the key filters swept in plain C++.
inline constexpr std::array<ForcedChoices, 23> kEveryChoice = {{
    {"ChosenWayPassFromEight", Strategy::kChoose, UnitPass::kFromEight, Prefilter::kChoose,
     SearchLead::kChoose},
    {"ChosenWayPassAlways", Strategy::kChoose, UnitPass::kAlways, Prefilter::kChoose,
     SearchLead::kChoose},
    {"ChosenWayPassNever", Strategy::kChoose, UnitPass::kNever, Prefilter::kChoose,
     SearchLead::kChoose},
    {"IndexedPassFromEight", Strategy::kIndexed, UnitPass::kFromEight, Prefilter::kChoose,
     SearchLead::kChoose},
    {"IndexedPassAlways", Strategy::kIndexed, UnitPass::kAlways, Prefilter::kChoose,
     SearchLead::kChoose},
    {"IndexedPassNever", Strategy::kIndexed, UnitPass::kNever, Prefilter::kChoose,
     SearchLead::kChoose},
    {"DirectPassFromEight", Strategy::kDirect, UnitPass::kFromEight, Prefilter::kChoose,
     SearchLead::kChoose},
    {"DirectPassAlways", Strategy::kDirect, UnitPass::kAlways, Prefilter::kChoose,
     SearchLead::kChoose},
    {"DirectPassNever", Strategy::kDirect, UnitPass::kNever, Prefilter::kChoose,
     SearchLead::kChoose},
    {"IndexedPassFromEightNoPrefilter", Strategy::kIndexed, UnitPass::kFromEight, Prefilter::kOff,
     SearchLead::kChoose},
    {"IndexedPassFromEightPortable", Strategy::kIndexed, UnitPass::kFromEight, Prefilter::kPortable,
     SearchLead::kChoose},
    {"IndexedPassFromEightSsse3", Strategy::kIndexed, UnitPass::kFromEight, Prefilter::kSsse3,
     SearchLead::kChoose},
    {"IndexedPassFromEightAvx2", Strategy::kIndexed, UnitPass::kFromEight, Prefilter::kAvx2,
     SearchLead::kChoose},
    {"IndexedPassNeverNoPrefilter", Strategy::kIndexed, UnitPass::kNever, Prefilter::kOff,
     SearchLead::kChoose},
    {"IndexedPassNeverPortable", Strategy::kIndexed, UnitPass::kNever, Prefilter::kPortable,
     SearchLead::kChoose},
    {"IndexedPassNeverSsse3", Strategy::kIndexed, UnitPass::kNever, Prefilter::kSsse3,
     SearchLead::kChoose},
    {"IndexedPassNeverAvx2", Strategy::kIndexed, UnitPass::kNever, Prefilter::kAvx2,
     SearchLead::kChoose},
    {"IndexedPassNeverByLastByte", Strategy::kIndexed, UnitPass::kNever, Prefilter::kChoose,
     SearchLead::kLastByte},
    {"IndexedPassNeverByLanes", Strategy::kIndexed, UnitPass::kNever, Prefilter::kChoose,
     SearchLead::kLanes},
    {"DirectPassNeverByLanes", Strategy::kDirect, UnitPass::kNever, Prefilter::kChoose,
     SearchLead::kLanes},
    {"IndexedPassFromEightPerPiece", Strategy::kIndexed, UnitPass::kFromEight, Prefilter::kChoose,
     SearchLead::kChoose, KeySweep::kPerPiece},
    {"IndexedPassFromEightNoPrefilterPortableFilters", Strategy::kIndexed, UnitPass::kFromEight,
     Prefilter::kOff, SearchLead::kChoose, KeySweep::kWholeBatch, FilterForm::kPortable},
    {"IndexedPassNeverNoPrefilterPortableFilters", Strategy::kIndexed, UnitPass::kNever,
     Prefilter::kOff, SearchLead::kChoose, KeySweep::kWholeBatch, FilterForm::kPortable},
}};

}  // namespace okikae::test_support
