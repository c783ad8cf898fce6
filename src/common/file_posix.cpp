/*
 * Backs File and the free functions with POSIX calls, holding the descriptor in handle_. Names
 * pass through c_name before the system sees them, and an opened descriptor goes straight into an
 * owning File, whose close() ends its use. Calls report failure by nullopt, false or -1 rather
 * than by throwing.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

#include "common/file.hpp"

namespace okikae {
namespace {

// `name` as a C string, or nullopt when it holds a zero byte and so names no file.
std::optional<std::string> c_name(std::string_view name) {
  // A C string stops at its first zero byte, so "a\0b" would otherwise open the file "a".
  if (name.find('\0') != std::string_view::npos) return std::nullopt;
  return std::string(name);
}

FileIdentity identity_from(const struct stat& info) {
  return FileIdentity{static_cast<std::uint64_t>(info.st_dev),
                      static_cast<std::uint64_t>(info.st_ino)};
}

}  // namespace

std::optional<File> File::open_for_reading(std::string_view name) {
  const auto path = c_name(name);
  if (!path) return std::nullopt;
  int fd;
  // A signal can interrupt open before it finishes; only that failure is tried again.
  do {
    fd = ::open(path->c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return std::nullopt;
  // Owned from here on, so the return for a directory below also closes the descriptor.
  File file(fd, true);
  struct stat info;
  // A directory opens for reading here but holds no text.
  if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) return std::nullopt;
  return file;
}

std::optional<File> File::open_for_writing(std::string_view name) {
  const auto path = c_name(name);
  if (!path) return std::nullopt;
  int fd;
  do {
    fd = ::open(path->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return std::nullopt;
  return File(fd, true);
}

File File::standard_input() { return File(STDIN_FILENO, false); }
File File::standard_output() { return File(STDOUT_FILENO, false); }
File File::standard_error() { return File(STDERR_FILENO, false); }

std::ptrdiff_t File::read(char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t got = ::read(static_cast<int>(handle_), buffer, size);
    // Zero is the end of the data; errno means something only after a negative result.
    if (got >= 0 || errno != EINTR) return got;
  }
}

bool File::seek(std::uint64_t offset) {
  const auto position = static_cast<off_t>(offset);
  // An offset off_t cannot hold turns negative or changes in the cast: 2^63 becomes negative in 64
  // bits.
  if (position < 0 || static_cast<std::uint64_t>(position) != offset) return false;
  return ::lseek(static_cast<int>(handle_), position, SEEK_SET) == position;
}

bool File::write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t put = ::write(static_cast<int>(handle_), bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    // The system may take only part: after 4 of 10 bytes, the loop goes on with the other 6.
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  return true;
}

std::optional<FileIdentity> File::identity() const {
  struct stat info;
  if (::fstat(static_cast<int>(handle_), &info) != 0) return std::nullopt;
  return identity_from(info);
}

std::optional<FileVersion> File::version() const {
  struct stat info;
  if (::fstat(static_cast<int>(handle_), &info) != 0) return std::nullopt;
  // Seconds and nanoseconds join into one count: 2 s and 5 ns give 2'000'000'005.
  return FileVersion{static_cast<std::uint64_t>(info.st_size),
                     std::int64_t{info.st_mtim.tv_sec} * 1'000'000'000 + info.st_mtim.tv_nsec};
}

bool File::is_console() const { return ::isatty(static_cast<int>(handle_)) == 1; }

bool started_in_own_console_window() { return false; }

void wait_for_enter() {}

bool File::close() {
  if (handle_ == kClosed) return true;
  // Cleared before closing, so a second close() or the destructor cannot close a descriptor number
  // since reused.
  const int fd = static_cast<int>(std::exchange(handle_, kClosed));
  return !owned_ || ::close(fd) == 0;
}

std::optional<FileIdentity> identity_of(std::string_view name) {
  const auto path = c_name(name);
  struct stat info;
  if (!path || ::stat(path->c_str(), &info) != 0) return std::nullopt;
  return identity_from(info);
}

}  // namespace okikae
