// The command line of okikae-preview.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace okikae::preview {

inline constexpr std::string_view kDefaultReport = "okikae-preview.html";
inline constexpr std::size_t kDefaultLines = 1000;

struct Options {
  std::optional<std::string> input;       // FILE; asked for at the prompt when absent
  std::string reference = "reference.r";  // --reference PATH
  std::string report{kDefaultReport};     // --report PATH
  bool text = false;                      // --text: a plain report on standard output
  std::size_t lines = kDefaultLines;      // --lines N: changed lines shown
  bool help = false;                      // --help
  bool version = false;                   // --version
};

// What is wrong with a command line, said for its user.
struct UsageError {
  std::string message;
};

// The options of `arguments` (the program's name not among them); `--` ends the options,
// `--name=value` and `--name value` are both taken.
std::variant<Options, UsageError> parse_options(std::span<const std::string_view> arguments);

// The text --help prints.
std::string_view usage_text();

}  // namespace okikae::preview
