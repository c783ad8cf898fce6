// One replacement pair as read from the reference file.
#pragma once

#include <string>
#include <string_view>

namespace okikae {

struct Pair {
  std::string search;       // at most 255 bytes, no newline or zero byte; may be empty
  std::string replacement;  // the same
};

// Whether a pair can change a text at all: an empty search text and one equal to its
// replacement never do, so the engine never applies them.
inline bool can_change(std::string_view search, std::string_view replacement) {
  return !search.empty() && search != replacement;
}

}  // namespace okikae
