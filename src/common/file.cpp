// What a file handle does the same way on every system: moving, closing on destruction,
// and the decisions taken from what a system reported of a handle or of the console.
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

bool owns_console_window(const ConsoleStart& start) {
  return start.input_is_console && start.output_is_console && start.processes == 1;
}

}  // namespace okikae
