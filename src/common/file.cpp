// What a file handle does the same way on every system: moving, closing on destruction,
// and the decision whether what a system reported of a handle makes it a console.
#include "common/file.hpp"

#include <utility>

namespace okikae {

File::File(File&& other) noexcept
    : handle_(std::exchange(other.handle_, kClosed)), owned_(other.owned_) {}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    close();
    handle_ = std::exchange(other.handle_, kClosed);
    owned_ = other.owned_;
  }
  return *this;
}

File::~File() { close(); }

bool is_console_handle(const ConsoleReport& report) {
  return report.character_device && report.console_mode;
}

}  // namespace okikae
