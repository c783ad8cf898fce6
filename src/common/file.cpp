// What a file handle does the same way on every system: moving and closing on destruction.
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

}  // namespace okikae
