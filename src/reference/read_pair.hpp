// The replacement pairs of a reference file: lines taken two by two, search text then
// replacement text.
#pragma once

#include <string>
#include <vector>

#include "common/pair.hpp"
#include "common/text_reader.hpp"

namespace okikae {

// Reads the next pair: two sections of at most 255 bytes each (a longer line is cut into
// several), each ending before its newline byte and before its first zero byte. False
// when no full pair remains; `reference.failed()` then tells a read failure from the end.
bool read_pair(TextReader& reference, std::string& search, std::string& replacement);

// Every pair of `reference` from where it stands to its end, in file order. Only the tests
// and the model's comparison use it: the tool holds what fits its budget (held_pairs.hpp).
std::vector<Pair> read_pairs(TextReader& reference);

}  // namespace okikae
