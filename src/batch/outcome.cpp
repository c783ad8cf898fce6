#include "batch/outcome.hpp"

#include "batch/messages.hpp"

namespace okikae {
namespace {

// What the console is told at an ending, as views of fixed texts and of the typed name:
// messages::kAboutFile, `file` and `text` for a message about a file; `text` alone when
// `file` is empty; nothing when both are.
struct EndingMessage {
  std::string_view file;
  std::string_view text;
  int status;
};

// The one mapping of every ending to what the console is told and the exit status; an
// ending left out of the switch fails the build (-Wswitch).
EndingMessage message_of(RunEnding ending, std::string_view input_name) {
  using namespace messages;
  switch (ending) {
    case RunEnding::kCompleted:
      return {{}, {}, kExitCompleted};
    case RunEnding::kNameNeverTyped:
      return {{}, {}, kExitFailed};
    case RunEnding::kInputNotFound:
      return {input_name, kNotFoundFile, kExitFailed};
    case RunEnding::kReferenceNotFound:
      return {kReferenceName, kNotFoundFile, kExitFailed};
    case RunEnding::kInputIsOutput:
      return {input_name, kSameAsOutputFile, kExitFailed};
    case RunEnding::kReferenceIsOutput:
      return {kReferenceName, kSameAsOutputFile, kExitFailed};
    case RunEnding::kOutputNotCreated:
    case RunEnding::kOutputUnwritable:
    case RunEnding::kOutputNotClosed:
      return {kOutputName, kCannotWriteFile, kExitFailed};
    case RunEnding::kInputUnreadable:
      return {input_name, kCannotReadFile, kExitFailed};
    case RunEnding::kReferenceUnreadable:
      return {kReferenceName, kCannotReadFile, kExitFailed};
    case RunEnding::kPieceTooLong:
      return {{}, kPieceTooLong, kExitFailed};
    case RunEnding::kOutOfMemory:
      return {{}, kOutOfMemory, kExitFailed};
  }
  return {{}, {}, kExitFailed};  // never reached: the switch names every ending
}

// Writes `text` to `sink`, each newline byte as CR LF, one write per line and line end.
void write_lines(ByteSink& sink, std::string_view text) {
  while (!text.empty()) {
    const std::size_t newline = text.find('\n');
    if (newline != 0) sink.write(text.substr(0, newline));
    if (newline == std::string_view::npos) return;
    sink.write("\r\n");
    text.remove_prefix(newline + 1);
  }
}

}  // namespace

RunEnding ending_of_rewrite(RewriteStatus status, bool output_closed) {
  switch (status) {
    case RewriteStatus::kCompleted:
      return output_closed ? RunEnding::kCompleted : RunEnding::kOutputNotClosed;
    case RewriteStatus::kInputUnreadable:
      return RunEnding::kInputUnreadable;
    case RewriteStatus::kReferenceUnreadable:
      return RunEnding::kReferenceUnreadable;
    case RewriteStatus::kOutputUnwritable:
      return RunEnding::kOutputUnwritable;
    case RewriteStatus::kPieceTooLong:
      return RunEnding::kPieceTooLong;
    case RewriteStatus::kOutOfMemory:
      return RunEnding::kOutOfMemory;
  }
  return RunEnding::kOutOfMemory;  // never reached: the switch names every status
}

int tell(TextWriter& console, RunEnding ending, std::string_view input_name) {
  const EndingMessage message = message_of(ending, input_name);
  if (message.text.empty()) return message.status;
  if (!message.file.empty()) {
    console.write_text(messages::kAboutFile);
    console.write_text(message.file);
  }
  console.write_text(message.text);
  console.flush();
  return message.status;
}

int tell_unbuffered(ByteSink& console_out, RunEnding ending, std::string_view input_name) {
  const EndingMessage message = message_of(ending, input_name);
  if (message.text.empty()) return message.status;
  if (!message.file.empty()) {
    write_lines(console_out, messages::kAboutFile);
    write_lines(console_out, message.file);
  }
  write_lines(console_out, message.text);
  return message.status;
}

void tell_waiting_for_enter(ByteSink& console_out) {
  write_lines(console_out, messages::kPressEnterToClose);
}

}  // namespace okikae
