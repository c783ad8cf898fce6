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
  // The process's standard input, output and error output; never closed by this object.
  static File standard_input();
  static File standard_output();
  static File standard_error();

  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File() override;

  std::ptrdiff_t read(char* buffer, std::size_t size) override;
  bool seek(std::uint64_t offset) override;
  bool write(std::string_view bytes) override;
  std::optional<FileVersion> version() const override;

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

// How a process stands on its console when it starts.
struct ConsoleStart {
  bool input_is_console = false;   // standard input is a console
  bool output_is_console = false;  // standard output is a console
  // Processes attached to that console, this one counted (GetConsoleProcessList); 0 when
  // the system cannot tell.
  unsigned long processes = 0;
};

// Whether a process so started has a console window of its own, which closes when it
// ends: both standard streams on the console and no other process on it, as when it was
// started from Explorer. Started from cmd, PowerShell or a script, the shell shares the
// console; with a pipe or a file, a stream is no console.
bool owns_console_window(const ConsoleStart& start);

// Whether this process was started in a console window of its own (see above); never on
// POSIX systems, where a terminal outlives the programs run in it.
bool started_in_own_console_window();

// Waits until Enter is pressed on the console of standard input, echoing and writing
// nothing; returns at once when that console cannot be read.
void wait_for_enter();

}  // namespace okikae
