/*
 * Checks the parsing of command-line arguments into either Options or a UsageError: defaults, both
 * ways of giving a value, the end of options, and mistakes.
 */
#include "preview/options.hpp"

#include <gtest/gtest.h>

#include <string_view>
#include <variant>
#include <vector>

namespace okikae::preview {
namespace {

std::variant<Options, UsageError> parse(std::vector<std::string_view> arguments) {
  return parse_options(arguments);
}

TEST(Options, DefaultsWithNoArgument) {
  // std::get throws when the variant holds a UsageError, so an unexpected mistake fails the test
  // here too.
  const Options options = std::get<Options>(parse({}));
  EXPECT_FALSE(options.input);
  EXPECT_EQ(options.reference, "reference.r");
  EXPECT_EQ(options.report, "okikae-preview.html");
  EXPECT_FALSE(options.text);
  EXPECT_EQ(options.lines, 1000u);
  EXPECT_FALSE(options.help);
  EXPECT_FALSE(options.version);
}

TEST(Options, EveryOptionInBothForms) {
  const Options spaced = std::get<Options>(
      parse({"--reference", "list.r", "--report", "out.html", "--text", "--lines", "5", "in.txt"}));
  // The input comes first here and last above, so its position among the options must not matter.
  const Options joined = std::get<Options>(
      parse({"in.txt", "--reference=list.r", "--report=out.html", "--lines=5", "--text"}));
  for (const Options& options : {spaced, joined}) {
    EXPECT_EQ(options.input, "in.txt");
    EXPECT_EQ(options.reference, "list.r");
    EXPECT_EQ(options.report, "out.html");
    EXPECT_TRUE(options.text);
    EXPECT_EQ(options.lines, 5u);
  }
  EXPECT_TRUE(std::get<Options>(parse({"--help"})).help);
  EXPECT_TRUE(std::get<Options>(parse({"--version"})).version);
  EXPECT_EQ(std::get<Options>(parse({"--lines", "0"})).lines, 0u);
}

TEST(Options, DoubleDashEndsTheOptions) {
  EXPECT_EQ(std::get<Options>(parse({"--", "--text"})).input, "--text");
  // A lone dash is taken as an input name, not as an option.
  EXPECT_EQ(std::get<Options>(parse({"-"})).input, "-");
}

TEST(Options, MistakesAreUsageErrors) {
  // No row may be empty, as the failure message prints its first argument. 5x must fail as a
  // whole: reading the 5 and dropping the rest would accept it.
  const std::vector<std::vector<std::string_view>> wrong = {
      {"--frobnicate"}, {"-x"},           {"--lines"},        {"--lines", "many"},
      {"--lines=-1"},   {"--text=yes"},   {"a.txt", "b.txt"}, {"--report="},
      {"--reference"},  {"--lines", "5x"}};
  for (const auto& arguments : wrong)
    EXPECT_TRUE(std::holds_alternative<UsageError>(parse(arguments))) << arguments[0];
}

}  // namespace
}  // namespace okikae::preview
