// The pairs of reference.r read as okikae reads them, each with where it stands in the file
// and the list rules that shaped it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/text_reader.hpp"
#include "preview/encoding.hpp"

namespace okikae::preview {

// One text of the list: a section of at most 255 bytes of a line.
struct ListText {
  std::string text;              // the text as okikae takes it
  std::uint64_t line = 0;        // line of reference.r it stands on, from 1
  bool continues_line = false;   // a later section of a line cut into 255-byte sections
  bool empty_after_cut = false;  // the empty text after a line of a multiple of 255 bytes
  bool nul_ended = false;        // a zero byte ended it before its line did
};

struct ListEntry {
  std::uint64_t place = 0;  // the pair's place in the list, from 1
  ListText search;
  ListText replacement;
};

// The surprises of the list's rules a pair can carry, as bits.
enum ListRule : unsigned {
  kCutLine = 1,        // a text is a later section of a line longer than 254 bytes
  kEmptyAfterCut = 2,  // a text is the empty one after a multiple of 255 bytes
  kNulEnded = 4,       // a zero byte ended a text early
  kEmptySearch = 8,    // the search text is empty: okikae skips the pair
  kSameTexts = 16,     // the search text is its replacement: the pair changes nothing
};

// The list rules `entry` shows, as ListRule bits.
unsigned list_rules(const ListEntry& entry);

// Whether okikae applies the pair at all (can_change): the run numbers only these.
bool changes_text(const ListEntry& entry);

// Reads the pairs one after another, exactly as okikae's read_pair does, with the line
// numbers and rules of each; the encoding of the sections read is told as they pass.
class ListScanner {
 public:
  explicit ListScanner(TextReader& reference) : reference_(reference) {}
  // The next pair into `entry`; false when no full pair remains.
  bool next(ListEntry& entry);
  // Once next() is false: the lone last text no replacement follows, if there is one.
  const std::optional<ListText>& lone_text() const { return lone_; }
  // The encoding of every section read so far.
  Encoding encoding() const { return detector_.verdict(); }
  // Whether reading reference.r failed (the end told then is no true end).
  bool failed() const { return reference_.failed(); }

 private:
  // The next section into `text`; false at the end.
  bool read_text(ListText& text);

  TextReader& reference_;
  EncodingDetector detector_;
  std::uint64_t line_ = 1;     // line of the next section
  bool line_goes_on_ = false;  // the last section did not end its line
  std::uint64_t places_ = 0;   // pairs delivered
  std::optional<ListText> lone_;
};

}  // namespace okikae::preview
