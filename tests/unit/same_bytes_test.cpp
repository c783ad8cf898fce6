#include "substitute/same_bytes.hpp"

#include <gtest/gtest.h>

#include <string>

namespace okikae {
namespace {

// Every size up to past the widest in-line compare, with the texts equal and then differing
// in each single byte in turn: a byte no load covers would pass as equal.
TEST(SameBytes, TellsEveryDifferingByteAtEverySize) {
  for (std::size_t size = 0; size <= 40; ++size) {
    std::string a(size, '\0');
    for (std::size_t i = 0; i < size; ++i) a[i] = static_cast<char>('a' + i % 26);
    std::string b = a;
    EXPECT_TRUE(same_bytes(a.data(), b.data(), size)) << size;
    for (std::size_t i = 0; i < size; ++i) {
      b[i] = static_cast<char>(b[i] ^ 0x80);
      EXPECT_FALSE(same_bytes(a.data(), b.data(), size)) << size << " bytes, differing at " << i;
      b[i] = a[i];
    }
  }
}

// Every size up to past the widest in-line copy, into a buffer with a guard byte on each
// side: a byte no copy covers keeps its old value, one copied too far breaks a guard.
TEST(PutBytes, CopiesEveryByteAndNoMoreAtEverySize) {
  for (std::size_t size = 0; size <= 40; ++size) {
    std::string from(size, '\0');
    for (std::size_t i = 0; i < size; ++i) from[i] = static_cast<char>('a' + i % 26);
    std::string to(size + 2, '#');
    put_bytes(to.data() + 1, from.data(), size);
    EXPECT_EQ(to, "#" + from + "#") << size;
  }
}

}  // namespace
}  // namespace okikae
