// Every way a run can end, and the one mapping from each to what the console is told and
// to the exit status.
#pragma once

#include <string_view>

#include "batch/rewrite_text.hpp"
#include "common/byte_io.hpp"
#include "common/text_writer.hpp"

namespace okikae {

inline constexpr std::string_view kReferenceName = "reference.r";
inline constexpr std::string_view kOutputName = "output.txt";

inline constexpr int kExitCompleted = 0;
inline constexpr int kExitFailed = 1;

enum class RunEnding {
  kCompleted,            // every piece written, output.txt closed
  kNameNeverTyped,       // standard input ended before a name
  kInputNotFound,        // the typed name did not open for reading
  kReferenceNotFound,    // reference.r did not open for reading
  kInputIsOutput,        // the typed name is output.txt itself
  kReferenceIsOutput,    // reference.r is output.txt itself
  kOutputNotCreated,     // output.txt could not be created or emptied
  kInputUnreadable,      // reading the input failed midway
  kReferenceUnreadable,  // reading reference.r failed midway
  kOutputUnwritable,     // output.txt refused a write
  kPieceTooLong,         // a piece would outgrow the limit
  kOutputNotClosed,      // everything written, but closing output.txt failed
  kOutOfMemory,          // memory ran out, in the rewrite or anywhere else in the run
};

// The ending of a run whose rewrite returned `status` and whose output closed or not: a
// failed rewrite's own ending comes before a failed close.
RunEnding ending_of_rewrite(RewriteStatus status, bool output_closed);

// Writes what a run that ended in `ending` tells to `console` and flushes it; returns the
// exit status. `input_name` is the name typed, for the endings that name the input.
int tell(TextWriter& console, RunEnding ending, std::string_view input_name);

// As tell, but straight to `console_out` with nothing allocated, for when memory has run
// out; each line of the message is one write.
int tell_unbuffered(ByteSink& console_out, RunEnding ending, std::string_view input_name);

// Writes the line that says the console window waits for Enter before it closes, straight
// to `console_out` with nothing allocated: the last thing a run in a window of its own says.
void tell_waiting_for_enter(ByteSink& console_out);

}  // namespace okikae
