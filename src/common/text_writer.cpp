#include "common/text_writer.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#define OKIKAE_X86_NEWLINES 1
#include <immintrin.h>
#endif

namespace okikae {
namespace {

#ifdef OKIKAE_X86_NEWLINES
// From `at`, which has a byte of `bytes` before it, the first 64-byte step that holds a
// newline no carriage return precedes, or where fewer than 64 bytes are left before `size`.
__attribute__((target("avx2"))) std::size_t pass_clear_steps(const char* bytes, std::size_t at,
                                                             std::size_t size) {
  const __m256i newline = _mm256_set1_epi8(kNewline);
  const __m256i carriage_return = _mm256_set1_epi8(kCarriageReturn);
  for (; at + 64 <= size; at += 64) {
    const auto* here = reinterpret_cast<const __m256i*>(bytes + at);
    const auto* before = reinterpret_cast<const __m256i*>(bytes + at - 1);
    const __m256i low =
        _mm256_andnot_si256(_mm256_cmpeq_epi8(_mm256_loadu_si256(before), carriage_return),
                            _mm256_cmpeq_epi8(_mm256_loadu_si256(here), newline));
    const __m256i high =
        _mm256_andnot_si256(_mm256_cmpeq_epi8(_mm256_loadu_si256(before + 1), carriage_return),
                            _mm256_cmpeq_epi8(_mm256_loadu_si256(here + 1), newline));
    const __m256i any = _mm256_or_si256(low, high);
    if (!_mm256_testz_si256(any, any)) break;
  }
  // The upper halves cleared before SSE code runs on, which they would slow left dirty.
  _mm256_zeroupper();
  return at;
}
#endif

bool wide_search(NewlineSearch search) {
#ifdef OKIKAE_X86_NEWLINES
  return search != NewlineSearch::kNarrow && __builtin_cpu_supports("avx2") != 0;
#else
  (void)search;
  return false;
#endif
}

// The first newline byte of `raw` at or after `from` that no carriage return precedes, or
// npos; `after_cr` tells whether the byte before `raw` was one. Text written on Windows has
// a CR before every LF: there a block is passed 64 bytes a step, not searched line by line,
// with AVX2 when `wide` (prose-0, 64 MiB with no pair: a third fewer of the run's samples
// in the search than SSE2 alone, about 0.3 ms).
std::size_t find_bare_newline(std::string_view raw, std::size_t from, bool after_cr, bool wide) {
  const char* bytes = raw.data();
  std::size_t at = from;
  if (at == 0 && !raw.empty()) {
    if (bytes[0] == kNewline && !after_cr) return 0;
    at = 1;
  }
  // From here on the byte before `at` is in `raw`.
#ifdef OKIKAE_X86_NEWLINES
  if (wide) at = pass_clear_steps(bytes, at, raw.size());
#else
  (void)wide;
#endif
#ifdef __SSE2__
  const __m128i newline = _mm_set1_epi8(kNewline);
  const __m128i carriage_return = _mm_set1_epi8(kCarriageReturn);
  // The bare newlines among the 16 bytes at `from`, a bit each.
  const auto bare_at = [&](std::size_t from) {
    const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + from));
    const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + from - 1));
    return _mm_andnot_si128(_mm_cmpeq_epi8(before, carriage_return), _mm_cmpeq_epi8(here, newline));
  };
  // 64 bytes a step with one branch, where a line of text rarely has its newline bare.
  for (; at + 64 <= raw.size(); at += 64) {
    const __m128i any = _mm_or_si128(_mm_or_si128(bare_at(at), bare_at(at + 16)),
                                     _mm_or_si128(bare_at(at + 32), bare_at(at + 48)));
    if (_mm_movemask_epi8(any) != 0) break;
  }
  for (; at + 16 <= raw.size(); at += 16) {
    if (const int bare = _mm_movemask_epi8(bare_at(at)); bare != 0)
      return at + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(bare)));
  }
#endif
  for (at = raw.find(kNewline, at); at != std::string_view::npos; at = raw.find(kNewline, at + 1))
    if (bytes[at - 1] != kCarriageReturn) return at;
  return std::string_view::npos;
}

}  // namespace

TextWriter::TextWriter(ByteSink& sink, std::size_t buffer_size, NewlineSearch search)
    : sink_(sink), buffer_(buffer_size), wide_(wide_search(search)) {}

void TextWriter::append(std::string_view bytes) {
  const std::size_t size = buffer_.size();
  while (!bytes.empty() && !failed_) {
    if (used_ == 0 && bytes.size() >= size) {
      // Whole buffers' worth go out directly, as they would through the buffer.
      const std::size_t whole = bytes.size() - bytes.size() % size;
      failed_ = !sink_.write(bytes.substr(0, whole));
      bytes.remove_prefix(whole);
      continue;
    }
    const std::size_t taken = std::min(size - used_, bytes.size());
    std::memcpy(buffer_.data() + used_, bytes.data(), taken);
    used_ += taken;
    bytes.remove_prefix(taken);
    if (used_ == size) flush();
  }
}

void TextWriter::write_line(std::string_view text, bool newline) {
  append(text);
  if (newline) append("\r\n");
}

void TextWriter::write_text(std::string_view bytes) {
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t newline = bytes.find(kNewline, at);
    if (newline == std::string_view::npos) {
      write_line(bytes.substr(at), false);
      break;
    }
    write_line(bytes.substr(at, newline - at), true);
    at = newline + 1;
  }
}

void TextWriter::write_raw_text(std::string_view raw, bool after_cr) {
  std::size_t start = 0;  // first byte not yet written
  for (std::size_t at = find_bare_newline(raw, 0, after_cr, wide_); at != std::string_view::npos;
       at = find_bare_newline(raw, at + 1, after_cr, wide_)) {
    append(raw.substr(start, at - start));
    append("\r");
    start = at;
  }
  append(raw.substr(start));
}

bool TextWriter::flush() {
  if (!failed_ && used_ > 0) failed_ = !sink_.write(std::string_view(buffer_.data(), used_));
  used_ = 0;
  return !failed_;
}

}  // namespace okikae
