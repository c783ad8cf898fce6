// Byte counts that shape a run: how pieces and reference texts are cut, how far a
// piece may grow, how much memory the pairs may take, and how large the I/O blocks are.
#pragma once

#include <cstddef>

namespace okikae {

// Most bytes one read of the input delivers: a piece, newline byte included.
inline constexpr std::size_t kPieceCapacity = 1023;

// Most bytes one read of `reference.r` delivers: a section, newline byte included.
inline constexpr std::size_t kSectionCapacity = 255;

// Longest a piece may become through replacements.
inline constexpr std::size_t kMaxRewrittenPiece = std::size_t{64} * 1024 * 1024;

// Longest the text of a piece may become: the limit holds for the whole piece, its newline
// byte included.
constexpr std::size_t rewritten_text_limit(bool has_newline) {
  return kMaxRewrittenPiece - (has_newline ? 1 : 0);
}

// Most memory the pairs held from `reference.r` and their index may take; the pairs past it
// are read from the file again for every batch of pieces.
inline constexpr std::size_t kHeldPairsBudget = std::size_t{64} * 1024 * 1024;
// What a heap block is counted with against that budget besides the bytes it holds: the
// allocator's share (glibc's takes 8 to 24 bytes a block, aligned to 16).
inline constexpr std::size_t kHeapBlockOverhead = 16;

// Threads that rewrite pieces at most, whatever the machine; the memory counted for the held
// pairs (held_pairs.hpp) assumes no more.
inline constexpr unsigned kMostThreads = 8;

// Bytes asked of the operating system per read, and the writer's buffer size.
inline constexpr std::size_t kReadBlock = std::size_t{256} * 1024;
inline constexpr std::size_t kWriteBlock = std::size_t{256} * 1024;

// Input handed to one thread at a time when several rewrite pieces. Small enough that the
// workers start soon and end together, and that a batch stays in a core's cache while it is
// rewritten: on two cores, 8 MiB, 64 KiB took 35.0 ms on fullwidth-62 where 256 KiB took 36.5,
// 36.3 on prose-300 where 39.9, 41.8 on prose-3000 where 46.0; 32 KiB was no faster.
inline constexpr std::size_t kBatchBytes = std::size_t{64} * 1024;

// Input rewritten together when pairs past the budget are read from `reference.r` again:
// the file is read once per batch of this size.
inline constexpr std::size_t kStreamBatchBytes = std::size_t{4} * 1024 * 1024;

// Byte values with a meaning of their own in text files.
inline constexpr char kNewline = '\n';
inline constexpr char kCarriageReturn = '\r';
inline constexpr char kEndOfFileMark = '\x1a';

}  // namespace okikae
