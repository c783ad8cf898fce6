// How a run that got as far as rewriting ends: what the console is told, and the status.
#pragma once

#include <string_view>

#include "batch/rewrite_text.hpp"
#include "common/text_writer.hpp"

namespace okikae {

inline constexpr std::string_view kReferenceName = "reference.r";
inline constexpr std::string_view kOutputName = "output.txt";

inline constexpr int kExitCompleted = 0;
inline constexpr int kExitFailed = 1;

// Writes the message of a rewrite that ended in `status` with the output closed (or not)
// to `console`, flushed, and returns the exit status: nothing and 0 for a completed run.
int tell_outcome(TextWriter& console, RewriteStatus status, bool output_closed,
                 std::string_view input_name);

}  // namespace okikae
