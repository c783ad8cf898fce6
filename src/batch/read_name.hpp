// The one question of a run: the file name typed on standard input.
#pragma once

#include <optional>
#include <string>

#include "common/byte_io.hpp"

namespace okikae {

// What standard input is, which decides what a Ctrl-Z byte in it does.
enum class InputKind {
  kFileOrPipe,  // the first Ctrl-Z ends the data
  kConsole,     // a Ctrl-Z ends the data of its line; first in a line, it ends the input
};

// The first token of `console`: blanks and the bytes 9 to 13 before it are skipped, and
// it runs up to the next such byte, a Ctrl-Z or the end of the data. Its bytes are kept
// as typed, of any length; nullopt when the data ends before a token.
std::optional<std::string> read_name(ByteSource& console, InputKind kind);

}  // namespace okikae
