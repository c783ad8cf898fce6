// The two ends the text reader and writer sit on: a source of raw bytes and a sink
// for them. Files, the console and test doubles implement these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace okikae {

// What tells one state of a file from another: its size and the time it was last changed.
struct FileVersion {
  std::uint64_t size = 0;
  std::int64_t changed = 0;  // in the system's own units
  friend bool operator==(const FileVersion&, const FileVersion&) = default;
};

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Reads up to `size` bytes into `buffer`; returns how many (0 at the end), or -1 when
  // reading failed.
  virtual std::ptrdiff_t read(char* buffer, std::size_t size) = 0;
  // Moves to the byte `offset` bytes from the first one; false when that is impossible.
  virtual bool seek(std::uint64_t offset) = 0;
  // Moves back to the first byte; false when that is impossible.
  bool rewind() { return seek(0); }
  // The size and time of change of what is read, when the source has them.
  virtual std::optional<FileVersion> version() const { return std::nullopt; }
};

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // Writes all of `bytes`; false when any of them could not be written.
  virtual bool write(std::string_view bytes) = 0;
};

}  // namespace okikae
