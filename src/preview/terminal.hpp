// What the terminal reads: the report and the messages in its encoding.
#pragma once

#include <string>
#include <string_view>

namespace okikae::preview {

enum class TerminalEncoding { kUtf8, kCp932 };

// The encoding of this process's terminal: the locale's character set on POSIX systems
// (UTF-8 unless it names Shift_JIS), the console's code page on Windows (932 unless it is
// 65001, UTF-8).
TerminalEncoding terminal_encoding();

// `utf8` in `encoding`; a character code page 932 lacks becomes '?'.
std::string for_terminal(std::string_view utf8, TerminalEncoding encoding);

}  // namespace okikae::preview
