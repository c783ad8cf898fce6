// Runs every kept fuzz input through its target's check, without libFuzzer: each folder
// given holds one folder per target (reading, replace, rewrite) full of inputs. A check
// that finds a difference aborts, and so fails the test.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "checks.hpp"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  std::size_t replayed = 0;
  for (int i = 1; i < argc; ++i) {
    if (!fs::is_directory(argv[i])) continue;
    for (const auto& target : fs::directory_iterator(argv[i])) {
      if (!target.is_directory()) continue;
      const auto check = okikae::fuzz::check_named(target.path().filename().string());
      if (check == nullptr) {
        std::fprintf(stderr, "no fuzz target called %s\n", target.path().string().c_str());
        return 1;
      }
      for (const auto& entry : fs::directory_iterator(target.path())) {
        if (!entry.is_regular_file()) continue;
        std::ifstream file(entry.path(), std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(file), {}};
        std::fprintf(stderr, "%s\n", entry.path().string().c_str());
        check(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        ++replayed;
      }
    }
  }
  std::printf("%s inputs replayed without a difference\n", std::to_string(replayed).c_str());
  return 0;
}
