#include "batch/run.hpp"

#include <optional>
#include <string>
#include <string_view>

#include "batch/messages.hpp"
#include "batch/read_name.hpp"
#include "batch/rewrite_text.hpp"
#include "common/file.hpp"
#include "common/text_reader.hpp"
#include "common/text_writer.hpp"

namespace okikae {
namespace {

constexpr std::string_view kReferenceName = "reference.r";
constexpr std::string_view kOutputName = "output.txt";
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

// The message for a rewrite that did not complete, or nullopt when it did.
std::optional<std::string> failure_message(RewriteStatus status, std::string_view input_name) {
  switch (status) {
    case RewriteStatus::kCompleted:
      return std::nullopt;
    case RewriteStatus::kInputUnreadable:
      return messages::cannot_read(input_name);
    case RewriteStatus::kReferenceUnreadable:
      return messages::cannot_read(kReferenceName);
    case RewriteStatus::kOutputUnwritable:
      return messages::cannot_write(kOutputName);
    case RewriteStatus::kPieceTooLong:
      return std::string(messages::kPieceTooLong);
  }
  return std::nullopt;
}

}  // namespace

int run(ByteSource& console_in, ByteSink& console_out) {
  TextWriter console(console_out, kConsoleBuffer);
  console.write_text(messages::kPrompt);
  console.flush();  // seen before the run waits, whatever standard output is

  const auto name = read_name(console_in);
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

  if (auto message = failure_message(status, *name)) return fail_with(console, *message);
  if (!output_closed) return fail_with(console, messages::cannot_write(kOutputName));
  return kExitCompleted;
}

}  // namespace okikae
