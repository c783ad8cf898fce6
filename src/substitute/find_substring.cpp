#include "substitute/find_substring.hpp"

namespace okikae {

std::size_t find_substring(std::string_view text, std::string_view pattern) {
  return text.find(pattern);
}

}  // namespace okikae
