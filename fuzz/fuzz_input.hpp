// How a fuzz input is taken apart: a few control bytes first, then parts separated by
// "|||". Past its end every control byte reads as 0 and every part as empty, so any input
// makes a case.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace okikae::fuzz {

class FuzzInput {
 public:
  static constexpr std::size_t kControls = 7;
  static constexpr std::string_view kSeparator = "|||";

  FuzzInput(const std::uint8_t* data, std::size_t size)
      : FuzzInput(std::string_view(reinterpret_cast<const char*>(data), size)) {}

  explicit FuzzInput(std::string_view data) {
    const std::size_t controls = data.size() < kControls ? data.size() : kControls;
    for (std::size_t i = 0; i < controls; ++i) controls_[i] = static_cast<std::uint8_t>(data[i]);
    data.remove_prefix(controls);
    for (;;) {
      const std::size_t at = data.find(kSeparator);
      parts_.emplace_back(data.substr(0, at));
      if (at == std::string_view::npos) break;
      data.remove_prefix(at + kSeparator.size());
    }
  }

  std::uint8_t control(std::size_t i) const { return i < kControls ? controls_[i] : 0; }
  std::string part(std::size_t i) const { return i < parts_.size() ? parts_[i] : std::string(); }

 private:
  std::uint8_t controls_[kControls] = {};
  std::vector<std::string> parts_;
};

}  // namespace okikae::fuzz
