// Byte-wise substring search.
#pragma once

#include <cstddef>
#include <string_view>

namespace okikae {

// Position of the leftmost occurrence of `pattern` in `text`, compared byte for byte, or
// std::string_view::npos; an empty pattern is found at 0, also in an empty text.
std::size_t find_substring(std::string_view text, std::string_view pattern);

}  // namespace okikae
