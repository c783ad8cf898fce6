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

}  // namespace

int run(ByteSource& console_in, InputKind in_kind, ByteSink& console_out) {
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
  const RewriteStatus status = rewrite_text(input_text, reference_text, output_text);
  const bool output_closed = output->close();
  reference->close();
  input->close();

  return tell_outcome(console, status, output_closed, *name);
}

}  // namespace okikae
