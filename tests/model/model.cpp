/*
 * Computes a run's outcome in memory, one whole string after another. Raw bytes are first reduced
 * to delivered text; the input is cut into pieces and the reference into pairs. Each piece then
 * goes through the pairs in list order, every replacement working on the result of the one before,
 * and its final text is appended as written bytes. A piece that grows too long ends the run but
 * keeps the output of the pieces before it.
 */
#include "model/model.hpp"

namespace okikae::model {
namespace {

// What a source lets through: its bytes up to the failure point, and whether the failure
// is ever reached (a Ctrl-Z before it ends the reading first).
struct Readable {
  std::string text;  // delivered bytes
  bool failed = false;
};

Readable read_through(Source source) {
  const std::string_view raw = source.bytes.substr(0, source.fail_at);
  const bool reaches_failure =
      source.fail_at <= source.bytes.size() && raw.find('\x1a') == std::string_view::npos;
  return {delivered(raw), reaches_failure};
}

}  // namespace

std::string delivered(std::string_view raw) {
  raw = raw.substr(0, raw.find('\x1a'));
  std::string text;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    // Drops just the CR right before an LF: CR CR LF gives CR LF, and a CR at the very end stays.
    if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') continue;
    text += raw[i];
  }
  return text;
}

std::vector<std::string> cut_reads(std::string_view text, std::size_t capacity) {
  std::vector<std::string> reads;
  std::string current;
  for (const char byte : text) {
    current += byte;
    if (byte == '\n' || current.size() == capacity) {
      reads.push_back(current);
      current.clear();
    }
  }
  if (!current.empty()) reads.push_back(current);
  return reads;
}

std::vector<Pair> pairs_of(std::string_view text) {
  std::vector<std::string> texts;
  // A line of 255 letters fills its section, leaving its newline to form the next one, which
  // becomes an empty text. As a search line it is thus paired with an empty replacement.
  for (std::string section : cut_reads(text, kSection)) {
    if (!section.empty() && section.back() == '\n') section.pop_back();
    texts.push_back(section.substr(0, section.find('\0')));
  }
  std::vector<Pair> pairs;
  for (std::size_t i = 0; i + 1 < texts.size(); i += 2) pairs.emplace_back(texts[i], texts[i + 1]);
  return pairs;
}

std::optional<std::string> replace_every(std::string_view line, std::string_view search,
                                         std::string_view replacement, std::size_t limit) {
  // An empty text is found everywhere without moving forward, so the loops below would never end.
  if (search.empty()) return std::string(line);
  // Counted and measured before anything is built: a runaway result is never held.
  std::size_t count = 0;
  for (std::size_t at = line.find(search); at != std::string_view::npos;
       at = line.find(search, at + search.size()))
    ++count;
  // Matches do not overlap, so the subtraction cannot go below zero. For `aaa` with `aa` to `b`:
  // one match, 3 - 2 + 1 = 2, the size of `ba`.
  if (line.size() - count * search.size() + count * replacement.size() > limit) return std::nullopt;
  std::string result;
  result.reserve(line.size() - count * search.size() + count * replacement.size());
  std::size_t done = 0;
  for (std::size_t at = line.find(search); at != std::string_view::npos;
       at = line.find(search, done)) {
    result.append(line.substr(done, at - done)).append(replacement);
    done = at + search.size();
  }
  result.append(line.substr(done));
  return result;
}

std::string written(std::string_view text) {
  std::string bytes;
  for (const char byte : text) {
    if (byte == '\n') bytes += '\r';
    bytes += byte;
  }
  return bytes;
}

Rewrite rewrite(Source input, Source reference, const PairHook& hook) {
  const Readable in = read_through(input);
  const std::vector<std::string> pieces = cut_reads(in.text, kPiece);
  Rewrite result;
  // Without a piece the reference is not read, so its failure goes unreported.
  if (pieces.empty()) {
    if (in.failed) result.status = Status::kInputUnreadable;
    return result;
  }
  const Readable ref = read_through(reference);
  if (ref.failed) {
    result.status = Status::kReferenceUnreadable;
    return result;
  }
  const std::vector<Pair> pairs = pairs_of(ref.text);
  for (std::size_t p = 0; p < pieces.size(); ++p) {
    std::string text = pieces[p];
    std::size_t number = 0;  // among the pairs that can change a text
    for (const auto& [search, replacement] : pairs) {
      const auto next = replace_every(text, search, replacement);
      // The limit holds after every pair, even if a later one would shrink the text again.
      if (!next) {
        result.status = Status::kPieceTooLong;
        return result;
      }
      if (hook && *next != text) hook(p, number, text, *next);
      if (!search.empty() && search != replacement) ++number;
      text = *next;
    }
    result.output += written(text);
  }
  // Set last: the pieces delivered before the failure are rewritten and kept.
  if (in.failed) result.status = Status::kInputUnreadable;
  return result;
}

}  // namespace okikae::model
