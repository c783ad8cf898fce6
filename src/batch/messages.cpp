/*
 * Builds the console messages about a file as Shift_JIS bytes: each public function passes its own
 * ending to one helper, which puts the shared head and the unaltered name before it.
 */
#include "batch/messages.hpp"

namespace okikae::messages {
namespace {

// "ファイル[" + name + `tail`: the form every message about a file takes.
std::string about_file(std::string_view name, std::string_view tail) {
  // Opens the bracket that the first byte of every tail closes, so head and tails change together.
  constexpr std::string_view kHead = "\x83\x74\x83\x40\x83\x43\x83\x8B[";
  std::string text;
  // Room for all three parts at once, so the appends do not reallocate.
  text.reserve(kHead.size() + name.size() + tail.size());
  text.append(kHead).append(name).append(tail);
  return text;
}

}  // namespace

std::string not_found(std::string_view name) {
  return about_file(name, "]\x82\xAA\x8C\xA9\x82\xC2\x82\xA9\x82\xE8\x82\xDC\x82\xB9\x82\xF1\n");
}

std::string same_as_output(std::string_view name) {
  return about_file(name,
                    "]\x82\xCD\x8F\x6F\x97\xCD\x90\xE6\x82\xC6\x93\xAF\x82\xB6\x83\x74\x83\x40"
                    "\x83\x43\x83\x8B\x82\xC5\x82\xB7\n");
}

std::string cannot_write(std::string_view name) {
  return about_file(name, "]\x82\xC9\x8F\x91\x82\xAB\x8D\x9E\x82\xDF\x82\xDC\x82\xB9\x82\xF1\n");
}

std::string cannot_read(std::string_view name) {
  return about_file(name, "]\x82\xAA\x93\xC7\x82\xDD\x8D\x9E\x82\xDF\x82\xDC\x82\xB9\x82\xF1\n");
}

}  // namespace okikae::messages
