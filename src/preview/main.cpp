// okikae-preview: shows what okikae would do to a file with the pairs of reference.r, pair by
// pair, and the traps of the list, in a report; writes nothing else.
#include <csignal>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "batch/messages.hpp"
#include "common/file.hpp"
#include "preview/options.hpp"
#include "preview/preview_run.hpp"
#include "preview/segments.hpp"
#include "preview/terminal.hpp"

#ifdef _WIN32
#include <windows.h>
#endif

#ifndef OKIKAE_VERSION
#define OKIKAE_VERSION "unknown"
#endif

namespace {

// Opens the report in the default browser (a double-clicked run on Windows).
void open_in_browser([[maybe_unused]] const std::string& path) {
#ifdef _WIN32
  ShellExecuteA(nullptr, "open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
#endif
}

}  // namespace

int main(int argc, char** argv) {
#ifdef SIGPIPE
  std::signal(SIGPIPE, SIG_IGN);
#endif
  namespace preview = okikae::preview;
  const bool own_window = okikae::started_in_own_console_window();
  okikae::File in = okikae::File::standard_input();
  okikae::File out = okikae::File::standard_output();
  okikae::File errors = okikae::File::standard_error();
  const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  const auto parsed = preview::parse_options(arguments);
  int status = 1;
  if (const auto* usage = std::get_if<preview::UsageError>(&parsed)) {
    errors.write("okikae-preview: " + usage->message + "\nTry okikae-preview --help.\n");
  } else {
    const preview::Options& options = std::get<preview::Options>(parsed);
    if (options.help) {
      status = out.write(preview::usage_text()) ? 0 : 1;
    } else if (options.version) {
      status = out.write("okikae-preview " OKIKAE_VERSION "\n") ? 0 : 1;
    } else {
      preview::Console console{
          in,
          in.is_console() ? okikae::InputKind::kConsole : okikae::InputKind::kFileOrPipe,
          out,
          errors,
          preview::terminal_encoding(),
          out.is_console()};
      status = preview::run_preview(options, console);
      if (status == 0 && own_window && !options.text) open_in_browser(options.report);
    }
  }
  if (own_window) {
    // As okikae says it on a window of its own: a window that waits without a word looks
    // hung. okikae's line, in the console's encoding, with a CR LF line end.
    std::string_view line = okikae::messages::kPressEnterToClose;
    line.remove_suffix(1);  // its LF
    out.write(preview::for_terminal(preview::readable(line, preview::Encoding::kShiftJis),
                                    preview::terminal_encoding()) +
              "\r\n");
    okikae::wait_for_enter();
  }
  return status;
}
