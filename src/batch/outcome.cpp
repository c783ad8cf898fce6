#include "batch/outcome.hpp"

#include <optional>
#include <string>

#include "batch/messages.hpp"

namespace okikae {
namespace {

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
    case RewriteStatus::kOutOfMemory:
      return std::string(messages::kOutOfMemory);
  }
  return std::nullopt;
}

}  // namespace

int tell_outcome(TextWriter& console, RewriteStatus status, bool output_closed,
                 std::string_view input_name) {
  auto message = failure_message(status, input_name);
  if (!message && !output_closed) message = messages::cannot_write(kOutputName);
  if (!message) return kExitCompleted;
  console.write_text(*message);
  console.flush();
  return kExitFailed;
}

}  // namespace okikae
