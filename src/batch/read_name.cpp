#include "batch/read_name.hpp"

#include <array>
#include <utility>

#include "common/limits.hpp"

namespace okikae {
namespace {

bool is_space(char byte) { return byte == ' ' || (byte >= '\t' && byte <= '\r'); }

// What the data gave once it has ended: the name, or none when nothing was typed.
std::optional<std::string> taken(std::string name) {
  if (name.empty()) return std::nullopt;
  return name;
}

}  // namespace

std::optional<std::string> read_name(ByteSource& console, InputKind kind) {
  std::string name;
  bool at_line_start = true;  // the next byte is the first of a line
  bool dropping = false;      // a Ctrl-Z ended this console line's data: skip to its end
  std::array<char, 4096> chunk;
  // Reads only what has arrived, so a name typed on a console or sent down a pipe is
  // taken as soon as the byte behind it is there.
  for (;;) {
    const std::ptrdiff_t got = console.read(chunk.data(), chunk.size());
    if (got <= 0) break;
    for (std::ptrdiff_t i = 0; i < got; ++i) {
      const char byte = chunk[static_cast<std::size_t>(i)];
      if (dropping) {
        dropping = byte != kNewline;
        at_line_start = !dropping;
        continue;
      }
      if (byte == kEndOfFileMark) {
        // After blanks alone on a console line, the name may still come on the next one.
        if (kind == InputKind::kConsole && !at_line_start && name.empty()) {
          dropping = true;
          continue;
        }
        return taken(std::move(name));
      }
      at_line_start = byte == kNewline;
      if (is_space(byte)) {
        if (!name.empty()) return name;
      } else {
        name.push_back(byte);
      }
    }
  }
  return taken(std::move(name));
}

}  // namespace okikae
