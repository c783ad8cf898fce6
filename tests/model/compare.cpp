/*
 * Runs the tool's code and the model on the same case and puts the first difference into words, or
 * gives nullopt when they agree. The case's bytes go two ways: through an in-memory source and a
 * TextReader into the tool, and as a plain view into the model. Block sizes, read sizes, thread
 * counts and batch sizes reach the tool alone, so a result that depends on them shows up as a
 * difference. Checks run in a fixed order and the first to fail ends the comparison.
 */
#include "model/compare.hpp"

#include <sstream>
#include <string_view>
#include <utility>

#include "batch/held_pairs.hpp"
#include "batch/rewrite_text.hpp"
#include "common/text_reader.hpp"
#include "common/text_writer.hpp"
#include "reference/read_pair.hpp"
#include "substitute/piece_rewriter.hpp"
#include "substitute/replace_all.hpp"
#include "support/memory_io.hpp"

namespace okikae::model {
namespace {

using okikae::test_support::MemorySink;
using okikae::test_support::MemorySource;

// Bytes shown so that a report can be read: printable ASCII as it is, the rest as \xNN.
std::string shown(std::string_view bytes) {
  // Counts bytes of the text, not characters printed: 200 escaped bytes print as 800. A longer
  // text gets its full size appended, so two texts cut here can still differ by length.
  constexpr std::size_t kMost = 200;
  std::string text;
  for (std::size_t i = 0; i < bytes.size() && i < kMost; ++i) {
    // Unsigned, because a byte from 0x80 up could otherwise be negative and index before the start
    // of kHex.
    const auto byte = static_cast<unsigned char>(bytes[i]);
    // The backslash is escaped as well, or the four characters \x0a in a text would read the same
    // as one newline byte.
    if (byte >= 0x20 && byte < 0x7f && byte != '\\') {
      text += static_cast<char>(byte);
    } else {
      constexpr char kHex[] = "0123456789abcdef";
      text += {'\\', 'x', kHex[byte >> 4], kHex[byte & 15]};
    }
  }
  if (bytes.size() > kMost) text += "... (" + std::to_string(bytes.size()) + " bytes)";
  return text;
}

// A report of a difference; `tool` and `model` are shown already.
std::string differ(std::string_view what, std::string_view tool, std::string_view model) {
  std::ostringstream report;
  report << what << " differs\n  tool:  " << tool << "\n  model: " << model;
  return report.str();
}

MemorySource source_of(const SourceCase& c) { return MemorySource(c.bytes, c.chunks, c.fail_at); }

// Holds a view of the case's bytes, so `c` has to outlive the Source. The chunk sizes are left
// out: how reads are split must not change the outcome.
Source model_source(const SourceCase& c) { return Source{c.bytes, c.fail_at}; }

// Every line `reader` delivers with `capacity`, a newline byte put back where one ended it;
// nullopt when a line's text holds a newline byte, which none may.
std::optional<std::vector<std::string>> lines_of(TextReader& reader, std::size_t capacity) {
  std::vector<std::string> lines;
  while (const auto line = reader.read_line(capacity)) {
    // Newlines are put back below, so a text `a` plus newline without the flag would end up the
    // same as a text `a` with it. Stopping here keeps the two apart.
    if (line->text.find('\n') != std::string_view::npos) return std::nullopt;
    lines.emplace_back(line->text);
    if (line->has_newline) lines.back() += '\n';
  }
  return lines;
}

// The mark follows the last part too, so an empty list (no mark) and a list of one empty text (one
// mark) look different.
std::string joined(const std::vector<std::string>& parts) {
  std::string text;
  for (const auto& part : parts) text += shown(part) + " | ";
  return text;
}

std::string joined(const std::vector<Pair>& pairs) {
  std::string text;
  for (const auto& [search, replacement] : pairs)
    text += shown(search) + " -> " + shown(replacement) + " | ";
  return text;
}

std::vector<Pair> as_model(const std::vector<okikae::Pair>& pairs) {
  std::vector<Pair> list;
  for (const auto& pair : pairs) list.emplace_back(pair.search, pair.replacement);
  return list;
}

const char* status_name(Status status) {
  switch (status) {
    case Status::kCompleted:
      return "completed";
    case Status::kInputUnreadable:
      return "input unreadable";
    case Status::kReferenceUnreadable:
      return "reference unreadable";
    case Status::kPieceTooLong:
      return "piece too long";
  }
  return "?";
}

// Outcomes that both enums have get the same words as in the overload above; an unwritable output
// and exhausted memory have no counterpart in the model.
const char* status_name(RewriteStatus status) {
  switch (status) {
    case RewriteStatus::kCompleted:
      return "completed";
    case RewriteStatus::kInputUnreadable:
      return "input unreadable";
    case RewriteStatus::kReferenceUnreadable:
      return "reference unreadable";
    case RewriteStatus::kOutputUnwritable:
      return "output unwritable";
    case RewriteStatus::kPieceTooLong:
      return "piece too long";
    case RewriteStatus::kOutOfMemory:
      return "out of memory";
  }
  return "?";
}

}  // namespace

std::optional<std::string> compare_reading(const ReadingCase& c) {
  const std::string_view readable = std::string_view(c.file.bytes).substr(0, c.file.fail_at);
  const std::string text = delivered(readable);
  // A failure at the very end counts too: with 3 bytes, fail_at 3 fails and 4 does not. A Ctrl-Z
  // before it ends the reading first. The model's read_through makes the same test, and the two
  // have to stay alike.
  const bool fails =
      c.file.fail_at <= c.file.bytes.size() && readable.find('\x1a') == std::string_view::npos;

  MemorySource pair_source = source_of(c.file);
  TextReader pair_reader(pair_source, c.block);
  // Taken from the bytes before the failure, so pairs the reader got before a failing read must
  // still be delivered.
  const std::vector<Pair> expected_pairs = pairs_of(text);
  for (int round = 0; round < 2; ++round) {
    const auto pairs = as_model(read_pairs(pair_reader));
    if (pairs != expected_pairs) return differ("pairs", joined(pairs), joined(expected_pairs));
    if (pair_reader.failed() != fails) return std::string("read failure reported wrongly");
    std::string search, replacement;
    // Once the list has ended, a further call must find nothing. Only then does the rewind let the
    // second round ask for the same pairs and the same failure flag again.
    if (read_pair(pair_reader, search, replacement)) return std::string("a pair after the end");
    pair_reader.rewind();
  }

  for (const std::size_t capacity : {kPiece, kSection}) {
    MemorySource line_source = source_of(c.file);
    TextReader line_reader(line_source, c.block);
    const auto lines = lines_of(line_reader, capacity);
    if (!lines) return std::string("a line's text holds a newline byte");
    const auto expected = cut_reads(text, capacity);
    if (*lines != expected)
      return differ("lines of " + std::to_string(capacity), joined(*lines), joined(expected));
    if (line_reader.failed() != fails) return std::string("line read failure reported wrongly");
  }
  return std::nullopt;
}

// When a replacement changes nothing, as with `a` by `a`, either answer passes: kUnchanged if
// `out` was left alone, kReplaced if `out` holds the same text as the line. A refused result must
// leave `out` alone as well.
std::optional<std::string> compare_replace(const ReplaceCase& c) {
  const std::string sentinel = "untouched";
  std::string out = sentinel;
  const ReplaceResult result =
      replace_all(c.line, c.search, c.replacement, out, c.limit, nullptr, c.by);
  const auto expected = replace_every(c.line, c.search, c.replacement, c.limit);
  if (!expected) {
    if (result != ReplaceResult::kTooLong) return std::string("a result over the limit was made");
    if (out != sentinel) return std::string("refused result touched the output");
    return std::nullopt;
  }
  switch (result) {
    case ReplaceResult::kTooLong:
      return std::string("a result within the limit was refused");
    case ReplaceResult::kUnchanged:
      if (out != sentinel) return std::string("unchanged result touched the output");
      if (*expected != c.line) return differ("line", shown(c.line), shown(*expected));
      return std::nullopt;
    case ReplaceResult::kReplaced:
      if (out != *expected) return differ("line", shown(out), shown(*expected));
      return std::nullopt;
  }
  return std::nullopt;
}

std::optional<std::string> compare_rewrite(const RewriteCase& c) {
  MemorySource input = source_of(c.input);
  MemorySource reference = source_of(c.reference);
  MemorySink sink(c.sink_capacity);
  TextReader input_text(input, c.input_block);
  TextReader reference_text(reference, c.reference_block);
  TextWriter output(sink, c.writer_buffer);
  RewriteSettings settings{.threads = c.threads,
                           .batch_bytes = c.batch_bytes,
                           .held_budget = c.held_budget,
                           .held_most_pairs = c.held_most_pairs,
                           .stream_batch_bytes = c.batch_bytes};
  settings.engine = c.engine;
  const RewriteStatus status = rewrite_text(input_text, reference_text, output, settings);

  const Rewrite expected = rewrite(model_source(c.input), model_source(c.reference));
  const std::string& written_out = sink.data();
  // Whatever the status, the bytes written must be the start of the model's output. This comes
  // first, so wrong bytes are reported even for a run that ended early; whether all of them
  // arrived is checked last.
  if (written_out.size() > expected.output.size() ||
      expected.output.compare(0, written_out.size(), written_out) != 0)
    return differ("output", shown(written_out), shown(expected.output));

  const bool fits = expected.output.size() <= c.sink_capacity;
  if (status == RewriteStatus::kOutputUnwritable) {
    // Refused writes end the run early; only a run whose output cannot fit may meet one.
    if (fits) return std::string("output reported unwritable although it fits");
    // The model's status is not compared: the sink can fill up before the tool reaches the failure
    // or the overlong piece that the model reports.
    return std::nullopt;
  }
  // kOutOfMemory matches none of these, so a run that ends with it is reported as a difference.
  const bool same_status =
      (status == RewriteStatus::kCompleted && expected.status == Status::kCompleted) ||
      (status == RewriteStatus::kInputUnreadable && expected.status == Status::kInputUnreadable) ||
      (status == RewriteStatus::kReferenceUnreadable &&
       expected.status == Status::kReferenceUnreadable) ||
      (status == RewriteStatus::kPieceTooLong && expected.status == Status::kPieceTooLong);
  if (!same_status) return differ("status", status_name(status), status_name(expected.status));
  // With 10 bytes expected and room for 8, completing is impossible. A run that ends in the
  // failure the model expects still passes, its output held to the prefix check alone.
  if (!fits && expected.status == Status::kCompleted)
    return std::string("a run whose output does not fit completed");
  // Applies to failed runs too: given the room, everything rewritten before the failure must have
  // been written.
  if (fits && written_out != expected.output)
    return differ("output", shown(written_out), shown(expected.output));
  return std::nullopt;
}

// The raw bytes go through `delivered` first because pairs_of expects bare newlines and nothing
// from a Ctrl-Z on. A count of 0 gives the cost of holding no pair.
std::size_t budget_holding(std::string_view reference, std::size_t count) {
  const std::vector<Pair> pairs = pairs_of(delivered(reference));
  HeldCost cost;
  for (std::size_t i = 0; i < count && i < pairs.size(); ++i)
    cost.add(pairs[i].first.size(), pairs[i].second.size());
  return cost.bytes();
}

}  // namespace okikae::model
