// One whole run in the working directory: the dialogue, the three files, the exit status.
#pragma once

#include "batch/outcome.hpp"
#include "batch/read_name.hpp"
#include "batch/rewrite_text.hpp"
#include "common/byte_io.hpp"

namespace okikae {

// Asks for the input's name on `console_in` (of the kind `in_kind`) and `console_out`,
// rewrites that file by the pairs of `reference.r` into `output.txt`, and returns the
// exit status. Memory running out anywhere ends the run with a message, never with an
// exception. `settings` share out the work; the result never depends on them.
int run(ByteSource& console_in, InputKind in_kind, ByteSink& console_out,
        const RewriteSettings& settings = {});

}  // namespace okikae
