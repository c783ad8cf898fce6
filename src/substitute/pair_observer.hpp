// Hears every change a rewriter makes, pair by pair, so that a run can be shown as it went.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace okikae {

// Where the occurrence of a search text of `search_size` bytes stood in the text before a
// pair was applied, when its replacement of `replacement_size` bytes was put at `place` of the
// text after, behind `earlier` other replacements.
constexpr std::size_t place_before(std::size_t place, std::size_t earlier, std::size_t search_size,
                                   std::size_t replacement_size) {
  return place + earlier * search_size - earlier * replacement_size;
}

class PairObserver {
 public:
  // Pair `pair` (the plan's number for it) turned `before` into `after`; its search text
  // began at the places `at` of `before`, ascending and never overlapping.
  virtual void pair_applied(std::uint32_t pair, std::string_view before, std::string_view after,
                            std::span<const std::size_t> at) = 0;

 protected:
  ~PairObserver() = default;
};

}  // namespace okikae
