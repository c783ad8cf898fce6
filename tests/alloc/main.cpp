// The tool as the allocation-failure sweep runs it: its own dialogue and run, with the
// sharing of the work set from the environment so that small inputs make threaded and
// streamed runs: OKIKAE_THREADS, OKIKAE_BATCH_BYTES, OKIKAE_HELD_BUDGET,
// OKIKAE_HELD_MOST_PAIRS, OKIKAE_STREAM_BATCH_BYTES.
#include <csignal>
#include <cstdlib>

#include "batch/run.hpp"
#include "common/file.hpp"

namespace {

template <typename Number>
void set_from(const char* variable, Number& setting) {
  if (const char* value = std::getenv(variable))
    setting = static_cast<Number>(std::strtoull(value, nullptr, 10));
}

}  // namespace

int main() {
  std::signal(SIGPIPE, SIG_IGN);
  okikae::RewriteSettings settings;
  set_from("OKIKAE_THREADS", settings.threads);
  set_from("OKIKAE_BATCH_BYTES", settings.batch_bytes);
  set_from("OKIKAE_HELD_BUDGET", settings.held_budget);
  set_from("OKIKAE_HELD_MOST_PAIRS", settings.held_most_pairs);
  set_from("OKIKAE_STREAM_BATCH_BYTES", settings.stream_batch_bytes);
  okikae::File console_in = okikae::File::standard_input();
  okikae::File console_out = okikae::File::standard_output();
  const auto in_kind =
      console_in.is_console() ? okikae::InputKind::kConsole : okikae::InputKind::kFileOrPipe;
  return okikae::run(console_in, in_kind, console_out, settings);
}
