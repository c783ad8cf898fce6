// The one question of a run: the file name typed on standard input.
#pragma once

#include <optional>
#include <string>

#include "common/byte_io.hpp"

namespace okikae {

// The first token of `console`: blanks and the bytes 9 to 13 before it are skipped, and
// it runs up to the next such byte or the end of the data (a Ctrl-Z ends the data). Its
// bytes are kept as typed, of any length; nullopt when the data ends before a token.
std::optional<std::string> read_name(ByteSource& console);

}  // namespace okikae
