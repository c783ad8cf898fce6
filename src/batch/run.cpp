#include "batch/run.hpp"

#include <optional>
#include <string_view>

#include "batch/messages.hpp"
#include "batch/outcome.hpp"
#include "batch/read_name.hpp"
#include "batch/rewrite_text.hpp"
#include "common/file.hpp"
#include "common/text_reader.hpp"
#include "common/text_writer.hpp"

namespace okikae {
namespace {

constexpr std::size_t kConsoleBuffer = 4096;
constexpr std::size_t kReferenceBlock = std::size_t{64} * 1024;

// Writes `text` to the console at once; returns the failure status for convenience.
int fail_with(TextWriter& console, std::string_view text) {
  console.write_text(text);
  console.flush();
  return kExitFailed;
}

// Whether `name` is the same file as `opened`.
bool same_file(const std::optional<FileIdentity>& name, const File& opened) {
  return name && opened.identity() == name;
}

// rewrite_text, with memory running out (std::bad_alloc, or any other exception) told as a
// status: the pieces written before it are flushed and stay.
RewriteStatus rewrite_within_memory(TextReader& input, TextReader& reference, TextWriter& output) {
  try {
    return rewrite_text(input, reference, output);
  } catch (...) {
    output.flush();
    return RewriteStatus::kOutOfMemory;
  }
}

// Tells the console that memory ran out, straight to its sink, with nothing allocated;
// returns the failure status.
int tell_out_of_memory(ByteSink& console_out) {
  const std::string_view text = messages::kOutOfMemory;
  console_out.write(text.substr(0, text.size() - 1));  // its newline byte goes out as CR LF
  console_out.write("\r\n");
  return kExitFailed;
}

// The whole run; memory running out outside the rewriting throws.
int run_dialogue(ByteSource& console_in, InputKind in_kind, ByteSink& console_out) {
  TextWriter console(console_out, kConsoleBuffer);
  console.write_text(messages::kPrompt);
  console.flush();  // seen before the run waits, whatever standard output is

  const auto name = read_name(console_in, in_kind);
  if (!name) return kExitFailed;

  auto input = File::open_for_reading(*name);
  if (!input) return fail_with(console, messages::not_found(*name));
  auto reference = File::open_for_reading(kReferenceName);
  if (!reference) return fail_with(console, messages::not_found(kReferenceName));

  // Emptying output.txt must never destroy a file this run still has to read.
  const auto output_identity = identity_of(kOutputName);
  if (same_file(output_identity, *input))
    return fail_with(console, messages::same_as_output(*name));
  if (same_file(output_identity, *reference))
    return fail_with(console, messages::same_as_output(kReferenceName));

  auto output = File::open_for_writing(kOutputName);
  if (!output) return fail_with(console, messages::cannot_write(kOutputName));

  TextReader input_text(*input);
  TextReader reference_text(*reference, kReferenceBlock);
  TextWriter output_text(*output);
  const RewriteStatus status = rewrite_within_memory(input_text, reference_text, output_text);
  const bool output_closed = output->close();
  reference->close();
  input->close();

  return tell_outcome(console, status, output_closed, *name);
}

}  // namespace

int run(ByteSource& console_in, InputKind in_kind, ByteSink& console_out) {
  try {
    return run_dialogue(console_in, in_kind, console_out);
  } catch (...) {
    return tell_out_of_memory(console_out);
  }
}

}  // namespace okikae
