#include "reference/read_pair.hpp"

#include "common/limits.hpp"

namespace okikae {
namespace {

// Reads one section into `text`; false when nothing was left to read.
bool read_text(TextReader& reference, std::string& text) {
  const auto line = reference.read_line(kSectionCapacity);
  if (!line) return false;
  // A zero byte ends the text of its section.
  text.assign(line->text.substr(0, line->text.find('\0')));
  return true;
}

}  // namespace

bool read_pair(TextReader& reference, std::string& search, std::string& replacement) {
  return read_text(reference, search) && read_text(reference, replacement);
}

std::vector<Pair> read_pairs(TextReader& reference) {
  std::vector<Pair> pairs;
  Pair pair;
  while (read_pair(reference, pair.search, pair.replacement)) pairs.push_back(pair);
  return pairs;
}

}  // namespace okikae
