#include "common/text_writer.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>

#include "support/memory_io.hpp"

namespace okikae {
namespace {

// Raw text written in two parts anywhere gains a CR before every LF that has none, wherever
// the LF falls against the 64- and 16-byte steps of the search and the cut between the parts.
TEST(TextWriter, RawTextGainsACarriageReturnBeforeEveryBareNewline) {
  std::mt19937 random(5);
  for (int round = 0; round < 400; ++round) {
    std::string raw(random() % 200, 'a');
    for (char& byte : raw) byte = "a\r\n\n"[random() % 4];
    std::string expected;
    for (std::size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] == '\n' && (i == 0 || raw[i - 1] != '\r')) expected += '\r';
      expected += raw[i];
    }
    for (std::size_t cut = 0; cut <= raw.size(); ++cut) {
      test_support::MemorySink sink;
      TextWriter writer(sink, 64);
      const std::string_view text(raw);
      writer.write_raw_text(text.substr(0, cut), false);
      writer.write_raw_text(text.substr(cut), cut > 0 && raw[cut - 1] == '\r');
      ASSERT_TRUE(writer.flush());
      ASSERT_EQ(sink.data(), expected) << "round " << round << ", cut at " << cut;
    }
  }
}

}  // namespace
}  // namespace okikae
