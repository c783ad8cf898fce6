// One whole preview: the name asked for (or given), the input and the list read, okikae's
// run watched with nothing written but the report, and the exit status.
#pragma once

#include "batch/read_name.hpp"
#include "batch/rewrite_text.hpp"
#include "common/byte_io.hpp"
#include "preview/options.hpp"
#include "preview/terminal.hpp"

namespace okikae::preview {

// Where a preview talks and how.
struct Console {
  ByteSource& in;
  InputKind in_kind;
  ByteSink& out;     // the prompt, the plain report, the line naming the report written
  ByteSink& errors;  // what went wrong
  TerminalEncoding encoding = TerminalEncoding::kUtf8;
  bool colour = false;  // the plain report may use ANSI colours
};

// Runs the preview `options` ask for and returns the exit status: 0 when the report was
// written, 1 with a message on `console.errors` otherwise. Memory running out ends it with
// a message, never with an exception. `settings` share out okikae's work as in a run.
int run_preview(const Options& options, Console& console, const RewriteSettings& settings = {});

}  // namespace okikae::preview
