// Files and the console as byte streams, opened with the bytes of a name exactly as
// given. The operating system's own calls sit behind this; no newline translation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "common/byte_io.hpp"

namespace okikae {

// What tells two names apart as files: device (volume) and file number (inode, index).
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t number = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

class File final : public ByteSource, public ByteSink {
 public:
  // An existing file that is not a directory, opened for reading; nullopt when `name`
  // names none or it cannot be read (a zero byte in `name` names no file).
  [[nodiscard]] static std::optional<File> open_for_reading(std::string_view name);
  // `name` created, or emptied when it exists, and opened for writing; nullopt on failure.
  [[nodiscard]] static std::optional<File> open_for_writing(std::string_view name);
  // The process's standard input and output; never closed by this object.
  static File standard_input();
  static File standard_output();

  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File() override;

  std::ptrdiff_t read(char* buffer, std::size_t size) override;
  bool seek(std::uint64_t offset) override;
  bool write(std::string_view bytes) override;

  // Identity of the open file; nullopt when the system cannot tell it.
  std::optional<FileIdentity> identity() const;

  // Whether this is a console someone types on: a terminal on POSIX systems, a console
  // handle on Windows. Files, pipes and devices such as the null device are not.
  bool is_console() const;

  // Closes the file; false when closing (and so a last write) failed.
  bool close();

 private:
  // No descriptor on POSIX systems (-1), INVALID_HANDLE_VALUE on Windows: the same value.
  static constexpr std::intptr_t kClosed = -1;

  File(std::intptr_t handle, bool owned) : handle_(handle), owned_(owned) {}

  std::intptr_t handle_;  // the system's descriptor or handle; kClosed once closed
  bool owned_;            // whether closing it is this object's job
};

// Identity of the file that `name` names now, links followed; nullopt when none.
std::optional<FileIdentity> identity_of(std::string_view name);

// What Windows tells of a handle when asked whether it is a console.
struct ConsoleReport {
  bool character_device = false;  // its file type is a character device (FILE_TYPE_CHAR)
  bool console_mode = false;      // the console API gave its console mode
};

// Whether a handle so reported is a console: a character device with a console mode. The
// null device and serial ports are character devices without one; a mode reported for
// any other kind of handle is not taken on trust.
bool is_console_handle(const ConsoleReport& report);

}  // namespace okikae
