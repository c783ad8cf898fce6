/*
 * Checks the exact bytes for_terminal returns for code page 932, and that UTF-8 text comes back
 * unchanged.
 */
#include "preview/terminal.hpp"

#include <gtest/gtest.h>

namespace okikae::preview {
namespace {

TEST(Terminal, UnicodeToCodePage932ForAJapaneseConsole) {
  EXPECT_EQ(for_terminal("株式会社 ① ㈱ ｱ ok", TerminalEncoding::kCp932),
            "\x8A\x94\x8E\xAE\x89\xEF\x8E\xD0 \x87\x40 \x87\x8A \xB1 ok");
  // Code page 932 has no é, so its two UTF-8 bytes become a single question mark.
  EXPECT_EQ(for_terminal("é→", TerminalEncoding::kCp932), "?\x81\xA8");
  EXPECT_EQ(for_terminal("株", TerminalEncoding::kUtf8), "株");
}

}  // namespace
}  // namespace okikae::preview
