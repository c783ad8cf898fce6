// okikae: rewrites the file named at the prompt by the pairs of reference.r into output.txt.
#include <csignal>

#include "batch/run.hpp"
#include "common/file.hpp"

int main() {
#ifdef SIGPIPE
  // A standard output whose reader has gone must not end the run: the console write
  // then simply fails, which the run ignores like any failed console write.
  std::signal(SIGPIPE, SIG_IGN);
#endif
  // A window opened for this run alone (a double-click) would close as the run ends and
  // take its message along: it says so and stays until Enter is pressed. No program can be
  // reading such a console, so that last line reaches the user alone.
  const bool own_window = okikae::started_in_own_console_window();
  okikae::File console_in = okikae::File::standard_input();
  okikae::File console_out = okikae::File::standard_output();
  const auto in_kind =
      console_in.is_console() ? okikae::InputKind::kConsole : okikae::InputKind::kFileOrPipe;
  const int status = okikae::run(console_in, in_kind, console_out);
  if (own_window) {
    okikae::tell_waiting_for_enter(console_out);
    okikae::wait_for_enter();
  }
  return status;
}
