#include "batch/run.hpp"

#include <optional>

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

// Whether `name` is the same file as `opened`.
bool same_file(const std::optional<FileIdentity>& name, const File& opened) {
  return name && opened.identity() == name;
}

// rewrite_text, with memory running out (std::bad_alloc, or any other exception) told as a
// status: the pieces written before it are flushed and stay.
RewriteStatus rewrite_within_memory(TextReader& input, TextReader& reference, TextWriter& output,
                                    const RewriteSettings& settings) {
  try {
    return rewrite_text(input, reference, output, settings);
  } catch (...) {
    output.flush();
    return RewriteStatus::kOutOfMemory;
  }
}

// The whole run, told by the ending it comes to; memory running out outside the rewriting
// throws.
int run_dialogue(ByteSource& console_in, InputKind in_kind, ByteSink& console_out,
                 const RewriteSettings& settings) {
  TextWriter console(console_out, kConsoleBuffer);
  console.write_text(messages::kPrompt);
  console.flush();  // seen before the run waits, whatever standard output is

  const auto name = read_name(console_in, in_kind);
  if (!name) return tell(console, RunEnding::kNameNeverTyped, {});

  auto input = File::open_for_reading(*name);
  if (!input) return tell(console, RunEnding::kInputNotFound, *name);
  auto reference = File::open_for_reading(kReferenceName);
  if (!reference) return tell(console, RunEnding::kReferenceNotFound, *name);

  // Emptying output.txt must never destroy a file this run still has to read.
  const auto output_identity = identity_of(kOutputName);
  if (same_file(output_identity, *input)) return tell(console, RunEnding::kInputIsOutput, *name);
  if (same_file(output_identity, *reference))
    return tell(console, RunEnding::kReferenceIsOutput, *name);

  auto output = File::open_for_writing(kOutputName);
  if (!output) return tell(console, RunEnding::kOutputNotCreated, *name);

  TextReader input_text(*input);
  TextReader reference_text(*reference, kReferenceBlock);
  TextWriter output_text(*output);
  const RewriteStatus status =
      rewrite_within_memory(input_text, reference_text, output_text, settings);
  const bool output_closed = output->close();
  reference->close();
  input->close();

  return tell(console, ending_of_rewrite(status, output_closed), *name);
}

}  // namespace

int run(ByteSource& console_in, InputKind in_kind, ByteSink& console_out,
        const RewriteSettings& settings) {
  try {
    return run_dialogue(console_in, in_kind, console_out, settings);
  } catch (...) {
    return tell_unbuffered(console_out, RunEnding::kOutOfMemory, {});
  }
}

}  // namespace okikae
