/*
 * Turns the command line into Options in one pass from left to right, or stops at the first
 * mistake with a UsageError. An argument that is not an option is taken as FILE, of which there
 * can be one; a repeated option keeps its last value. No path is opened here.
 */
#include "preview/options.hpp"

#include <charconv>

namespace okikae::preview {
namespace {

// N of --lines: a decimal count, 0 allowed.
std::optional<std::size_t> parse_count(std::string_view text) {
  std::size_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars takes no leading space or sign and reports a number too large for size_t. Comparing
  // `end` turns down text it leaves unread, so `12x` is refused instead of read as 12.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::variant<Options, UsageError> parse_options(std::span<const std::string_view> arguments) {
  Options options;
  bool options_ended = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string_view argument = arguments[i];
    // FILE or a mistake: a lone `-` is a FILE, and so is a name with dashes once `--` has passed,
    // while `-x` before that is an unknown option.
    if (options_ended || argument.size() < 2 || argument.substr(0, 2) != "--") {
      if (argument.size() > 1 && argument[0] == '-' && !options_ended)
        return UsageError{"unknown option " + std::string(argument)};
      if (options.input) return UsageError{"more than one FILE given"};
      options.input = std::string(argument);
      continue;
    }
    if (argument == "--") {
      options_ended = true;
      continue;
    }
    std::string_view name = argument;
    std::optional<std::string_view> value;
    if (const auto equals = argument.find('='); equals != std::string_view::npos) {
      name = argument.substr(0, equals);
      value = argument.substr(equals + 1);
    }
    const bool takes_value = name == "--reference" || name == "--report" || name == "--lines";
    if (!takes_value) {
      if (value) return UsageError{std::string(name) + " takes no value"};
      if (name == "--text") {
        options.text = true;
      } else if (name == "--help") {
        options.help = true;
      } else if (name == "--version") {
        options.version = true;
      } else {
        return UsageError{"unknown option " + std::string(name)};
      }
      continue;
    }
    if (!value) {
      if (i + 1 == arguments.size()) return UsageError{std::string(name) + " needs a value"};
      // The next argument is taken whatever it looks like, so `--report --text` names a report
      // called `--text`. Moving i on keeps the loop from reading it a second time.
      value = arguments[++i];
    }
    if (name == "--lines") {
      const auto count = parse_count(*value);
      if (!count) return UsageError{"--lines needs a count, not " + std::string(*value)};
      options.lines = *count;
    } else if (value->empty()) {
      // `--report=` ends here: an empty value was given, which is not the same as none, so the
      // next argument is left alone.
      return UsageError{std::string(name) + " needs a path"};
    } else if (name == "--reference") {
      options.reference = std::string(*value);
    } else {
      options.report = std::string(*value);
    }
  }
  return options;
}

std::string_view usage_text() {
  return "Usage: okikae-preview [OPTION]... [FILE]\n"
         "Shows what okikae would do to FILE with the pairs of reference.r, pair by pair,\n"
         "and the traps of the list, without writing output.txt. With no FILE it asks for\n"
         "the name as okikae does.\n"
         "\n"
         "  --reference PATH  the list of pairs (default: reference.r)\n"
         "  --report PATH     where the HTML report goes (default: okikae-preview.html)\n"
         "  --text            a plain report on standard output instead\n"
         "  --lines N         changed lines shown (default: 1000)\n"
         "  --help            this text\n"
         "  --version         the version\n"
         "\n"
         "Exit status: 0 when the report is written, 1 otherwise.\n";
}

}  // namespace okikae::preview
