// Files and the console on Windows: the ANSI file API, so a name reaches the system as
// the bytes typed (a Shift_JIS name works on a Japanese system), and raw handles, so no
// runtime library turns line ends around. Every open shares reading, writing and
// deleting with any other program.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <algorithm>
#include <limits>
#include <string>
#include <utility>

#include "common/file.hpp"

namespace okikae {
namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// The most one ReadFile or WriteFile call is asked to move.
constexpr std::size_t kMostPerCall = std::size_t{1} << 30;

HANDLE handle_of(std::intptr_t value) { return reinterpret_cast<HANDLE>(value); }
std::intptr_t value_of(HANDLE handle) { return reinterpret_cast<std::intptr_t>(handle); }

// `name` as a C string, or nullopt when it holds a zero byte and so names no file.
std::optional<std::string> c_name(std::string_view name) {
  if (name.find('\0') != std::string_view::npos) return std::nullopt;
  return std::string(name);
}

HANDLE open_shared(const std::string& name, DWORD access, DWORD disposition, DWORD flags) {
  return ::CreateFileA(name.c_str(), access, kShareAll, nullptr, disposition, flags, nullptr);
}

std::optional<FileIdentity> identity_by_handle(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!::GetFileInformationByHandle(handle, &info)) return std::nullopt;
  return FileIdentity{info.dwVolumeSerialNumber,
                      (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

// Whether `handle` is a directory. Devices (NUL, CON) are read like files, as on Linux.
bool is_directory(HANDLE handle) {
  if (::GetFileType(handle) != FILE_TYPE_DISK) return false;
  BY_HANDLE_FILE_INFORMATION info;
  return !::GetFileInformationByHandle(handle, &info) ||
         (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

std::optional<File> File::open_for_reading(std::string_view name) {
  const auto path = c_name(name);
  if (!path) return std::nullopt;
  const HANDLE handle = open_shared(*path, GENERIC_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  File file(value_of(handle), true);
  if (is_directory(handle)) return std::nullopt;
  return file;
}

std::optional<File> File::open_for_writing(std::string_view name) {
  const auto path = c_name(name);
  if (!path) return std::nullopt;
  // Opened, or created, and then emptied: an existing file stays the same file with its
  // attributes, as with O_CREAT | O_TRUNC.
  const HANDLE handle = open_shared(*path, GENERIC_WRITE, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  File file(value_of(handle), true);
  if (::GetFileType(handle) == FILE_TYPE_DISK && !::SetEndOfFile(handle)) return std::nullopt;
  return file;
}

File File::standard_input() { return File(value_of(::GetStdHandle(STD_INPUT_HANDLE)), false); }
File File::standard_output() { return File(value_of(::GetStdHandle(STD_OUTPUT_HANDLE)), false); }
File File::standard_error() { return File(value_of(::GetStdHandle(STD_ERROR_HANDLE)), false); }

std::ptrdiff_t File::read(char* buffer, std::size_t size) {
  const auto wanted = static_cast<DWORD>(std::min(size, kMostPerCall));
  DWORD got = 0;
  if (::ReadFile(handle_of(handle_), buffer, wanted, &got, nullptr))
    return static_cast<std::ptrdiff_t>(got);
  // A pipe whose writer has gone has simply ended.
  const DWORD error = ::GetLastError();
  return error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF ? 0 : -1;
}

bool File::seek(std::uint64_t offset) {
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<LONGLONG>::max())) return false;
  LARGE_INTEGER position;
  position.QuadPart = static_cast<LONGLONG>(offset);
  return ::SetFilePointerEx(handle_of(handle_), position, nullptr, FILE_BEGIN) != 0;
}

bool File::write(std::string_view bytes) {
  while (!bytes.empty()) {
    const auto wanted = static_cast<DWORD>(std::min(bytes.size(), kMostPerCall));
    DWORD put = 0;
    if (!::WriteFile(handle_of(handle_), bytes.data(), wanted, &put, nullptr) || put == 0)
      return false;
    bytes.remove_prefix(put);
  }
  return true;
}

std::optional<FileIdentity> File::identity() const {
  return identity_by_handle(handle_of(handle_));
}

std::optional<FileVersion> File::version() const {
  BY_HANDLE_FILE_INFORMATION info;
  if (!::GetFileInformationByHandle(handle_of(handle_), &info)) return std::nullopt;
  return FileVersion{
      (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow,
      static_cast<std::int64_t>((std::uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32) |
                                info.ftLastWriteTime.dwLowDateTime)};
}

bool File::is_console() const {
  const HANDLE handle = handle_of(handle_);
  DWORD mode = 0;
  return is_console_handle({.character_device = ::GetFileType(handle) == FILE_TYPE_CHAR,
                            .console_mode = ::GetConsoleMode(handle, &mode) != 0});
}

bool started_in_own_console_window() {
  // Room for two: a second process on the console is all it takes to tell.
  DWORD processes[2];
  return owns_console_window({.input_is_console = File::standard_input().is_console(),
                              .output_is_console = File::standard_output().is_console(),
                              .processes = ::GetConsoleProcessList(processes, 2)});
}

void wait_for_enter() {
  const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  // Keys pressed before now are not an answer; neither is the rest of the typed name's
  // line, which the console holds apart from these key events.
  ::FlushConsoleInputBuffer(input);
  for (;;) {
    INPUT_RECORD record;
    DWORD got = 0;
    if (!::ReadConsoleInputA(input, &record, 1, &got) || got == 0) return;
    if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown &&
        record.Event.KeyEvent.wVirtualKeyCode == VK_RETURN)
      return;
  }
}

bool File::close() {
  if (handle_ == kClosed) return true;
  const HANDLE handle = handle_of(std::exchange(handle_, kClosed));
  return !owned_ || ::CloseHandle(handle) != 0;
}

std::optional<FileIdentity> identity_of(std::string_view name) {
  const auto path = c_name(name);
  if (!path) return std::nullopt;
  // No access asked: the file is opened only to be told apart, even while others hold it.
  // Backup semantics let a directory be opened too.
  const HANDLE handle = open_shared(*path, 0, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  auto identity = identity_by_handle(handle);
  ::CloseHandle(handle);
  return identity;
}

}  // namespace okikae
