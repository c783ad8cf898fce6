#include "batch/read_name.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/memory_io.hpp"

namespace okikae {
namespace {

using namespace std::string_literals;

struct NameCase {
  std::string typed;
  std::optional<std::string> expected;
};

TEST(ReadName, TakesTheFirstTokenAsTyped) {
  const NameCase cases[] = {
      {"in.txt\n", "in.txt"},
      {" \t\r\n\v\f\n  in.txt\r\n", "in.txt"},
      {"first second\n", "first"},
      {"no-line-end", "no-line-end"},
      {"\x83\x74\x83\x40\x83\x43\x83\x8B.txt\n", "\x83\x74\x83\x40\x83\x43\x83\x8B.txt"},
      {"a\0b\n"s, "a\0b"s},
      {"ab\x1a"
       "cd\n",
       "ab"},
      {std::string(5000, 'n') + "\n", std::string(5000, 'n')},
      {"", std::nullopt},
      {" \n\t\n", std::nullopt},
      {"\n\x1a"
       "name\n",
       std::nullopt},
  };
  for (const InputKind kind : {InputKind::kFileOrPipe, InputKind::kConsole}) {
    for (const NameCase& c : cases) {
      testing::MemorySource console(c.typed, {3});
      EXPECT_EQ(read_name(console, kind), c.expected) << c.typed;
    }
  }
}

TEST(ReadName, CtrlZAfterBlanksEndsOnlyItsLineOnAConsole) {
  struct KindCase {
    std::string typed;
    std::optional<std::string> from_file_or_pipe, from_console;
  };
  const KindCase cases[] = {
      {"  \x1a\nin.txt\n", std::nullopt, "in.txt"},
      {"\t\x1a"
       "dropped\nin.txt\n",
       std::nullopt, "in.txt"},
      {" \x1a\n\x1a"
       "in.txt\n",
       std::nullopt, std::nullopt},
      {"\x1a"
       "in.txt\n",
       std::nullopt, std::nullopt},
      {" \x1a", std::nullopt, std::nullopt},
  };
  for (const KindCase& c : cases) {
    // One byte per read as well as whole lines: a line's end may arrive in a later read.
    for (const std::size_t chunk : {std::size_t{1}, std::size_t{4096}}) {
      testing::MemorySource file(c.typed, {chunk}), console(c.typed, {chunk});
      EXPECT_EQ(read_name(file, InputKind::kFileOrPipe), c.from_file_or_pipe) << c.typed;
      EXPECT_EQ(read_name(console, InputKind::kConsole), c.from_console) << c.typed;
    }
  }
}

TEST(ReadName, StopsReadingAtTheByteAfterTheName) {
  // One byte per read: the name ends at the blank, so nothing behind it is asked for.
  testing::MemorySource console("ab cdefgh\n", {1});
  EXPECT_EQ(read_name(console, InputKind::kFileOrPipe), "ab");
  EXPECT_EQ(console.reads(), 3u);
}

}  // namespace
}  // namespace okikae
