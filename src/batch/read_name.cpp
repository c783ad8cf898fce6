#include "batch/read_name.hpp"

#include <array>

#include "common/limits.hpp"

namespace okikae {
namespace {

bool is_space(char byte) { return byte == ' ' || (byte >= '\t' && byte <= '\r'); }

}  // namespace

std::optional<std::string> read_name(ByteSource& console) {
  std::string name;
  std::array<char, 4096> chunk;
  // Reads only what has arrived, so a name typed on a console or sent down a pipe is
  // taken as soon as the byte behind it is there.
  for (;;) {
    const std::ptrdiff_t got = console.read(chunk.data(), chunk.size());
    if (got <= 0) break;
    for (std::ptrdiff_t i = 0; i < got; ++i) {
      const char byte = chunk[static_cast<std::size_t>(i)];
      if (byte == kEndOfFileMark) return name.empty() ? std::nullopt : std::optional(name);
      if (is_space(byte)) {
        if (!name.empty()) return name;
      } else {
        name.push_back(byte);
      }
    }
  }
  return name.empty() ? std::nullopt : std::optional(name);
}

}  // namespace okikae
