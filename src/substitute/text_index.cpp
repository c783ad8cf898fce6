#include "substitute/text_index.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

#include "substitute/bits.hpp"

namespace okikae {
namespace {

// Buckets: one per byte, one per 2-byte window, then the hashed 4-byte ones.
constexpr std::uint32_t kTwoFirst = 256;
constexpr std::uint32_t kWideFirst = kTwoFirst + 65536;

std::uint32_t load4(const unsigned char* bytes) {
  std::uint32_t key;
  std::memcpy(&key, bytes, sizeof key);
  return key;
}

}  // namespace

void TextIndex::size_for(std::size_t bytes) {
  // About one 4-byte bucket per 8 bytes of text and 32 filter bits per byte, within bounds
  // (the filter at most 2 MiB: past 512 KiB of text, fewer bits a byte),
  // so that a window no text holds is seldom mistaken for one that some text holds.
  const std::size_t wide = std::clamp<std::size_t>(std::bit_ceil(bytes / 8 + 1), 1 << 10, 1 << 18);
  const std::size_t bits = std::clamp<std::size_t>(std::bit_ceil(bytes * 32 + 1), 1 << 16, 1 << 24);
  wide_bits_ = static_cast<unsigned>(std::countr_zero(wide));
  filter_bits_ = static_cast<unsigned>(std::countr_zero(bits));
  const std::size_t buckets = kWideFirst + wide;
  base_start_.assign(buckets + 1, 0);
  added_head_.assign(buckets, 0);
  filter_.assign(bits / 64, 0);
  unfiled_.clear();
}

std::uint32_t TextIndex::bucket_of(const unsigned char* bytes, std::size_t width) const {
  if (width == 1) return bytes[0];
  if (width == 2) return kTwoFirst + (bytes[0] | static_cast<std::uint32_t>(bytes[1]) << 8);
  return kWideFirst + hash_bits(load4(bytes), wide_bits_);
}

std::uint32_t TextIndex::filter_bit_of(const unsigned char* bytes) const {
  return hash_bits(load4(bytes), filter_bits_, kOtherHashMultiplier);
}

template <class File>
void TextIndex::for_windows(std::string_view text, std::size_t from, std::size_t to,
                            std::size_t width, File&& file) const {
  if (text.size() < width) return;
  to = std::min(to, text.size() - width + 1);
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  for (std::size_t at = from; at < to; ++at) file(bucket_of(bytes + at, width), bytes + at);
}

void TextIndex::build(std::span<const std::string_view> texts) {
  std::size_t bytes = 0;
  for (const std::string_view text : texts) bytes += text.size();
  // What was filed before is given back first, so that it and what replaces it are never
  // held together.
  std::vector<std::uint16_t>().swap(base16_);
  std::vector<std::uint32_t>().swap(base32_);
  added_blocks_.clear();
  added_count_ = 0;
  size_for(bytes);
  narrow_ = texts.size() <= kMostNarrowTexts;
  is_unfiled_.assign(texts.size(), false);
  // Counted, then placed: a text is filed once under each bucket, however often it holds a
  // window of it. added_head_ serves meanwhile as the last text seen per bucket, plus one.
  for (int placing = 0; placing < 2; ++placing) {
    std::fill(added_head_.begin(), added_head_.end(), 0);
    for (std::uint32_t number = 0; number < texts.size(); ++number) {
      const std::string_view text = texts[number];
      if (text.size() > kLongestFiled) {
        if (placing == 0) {
          unfiled_.push_back(number);
          is_unfiled_[number] = true;
        }
        continue;
      }
      for (const std::size_t width : {1, 2, 4}) {
        for_windows(text, 0, text.size(), width,
                    [&](std::uint32_t bucket, const unsigned char* at) {
                      // Every window's filter bit, also where another window of the text
                      // shares its bucket.
                      if (placing == 0 && width == 4) {
                        set_bit(filter_, filter_bit_of(at));
                      }
                      if (added_head_[bucket] == number + 1) return;
                      added_head_[bucket] = number + 1;
                      if (placing == 0) {
                        ++base_start_[bucket + 1];
                      } else {
                        const std::uint32_t at = base_start_[bucket]++;
                        if (narrow_) {
                          base16_[at] = static_cast<std::uint16_t>(number);
                        } else {
                          base32_[at] = number;
                        }
                      }
                    });
      }
    }
    if (placing == 0) {
      // Counts become starts; placing moves each start to its bucket's end, which the
      // shift back below turns into starts again.
      for (std::size_t b = 1; b < base_start_.size(); ++b) base_start_[b] += base_start_[b - 1];
      filed_ = base_start_.back();
      if (narrow_) {
        base16_.assign(filed_, 0);
      } else {
        base32_.assign(filed_, 0);
      }
    }
  }
  std::copy_backward(base_start_.begin(), base_start_.end() - 1, base_start_.end());
  base_start_[0] = 0;
  std::fill(added_head_.begin(), added_head_.end(), 0);
}

void TextIndex::add_around(std::uint32_t number, std::string_view text, std::size_t at,
                           std::size_t length) {
  if (text.size() > kLongestFiled) {
    if (!is_unfiled_[number]) {
      is_unfiled_[number] = true;
      unfiled_.push_back(number);
    }
    return;
  }
  if (is_unfiled_[number]) return;
  for (const std::size_t width : {1, 2, 4}) {
    // A window overlaps [at, at + length), or spans `at` when length is 0, exactly when it
    // starts in [at - width + 1, at + length - 1].
    const std::size_t from = at >= width - 1 ? at - (width - 1) : 0;
    const std::size_t to = at + length;
    for_windows(text, from, to, width, [&](std::uint32_t bucket, const unsigned char* window) {
      if (width == 4) {
        set_bit(filter_, filter_bit_of(window));
      }
      std::uint32_t& head = added_head_[bucket];
      if (head != 0 && added(head).text == number) return;
      if (added_count_ == added_blocks_.size() * kAddedBlock) {
        added_blocks_.push_back(std::make_unique_for_overwrite<Added[]>(kAddedBlock));
      }
      added_blocks_.back()[added_count_ & (kAddedBlock - 1)] = {number, head};
      head = static_cast<std::uint32_t>(++added_count_);
    });
  }
}

std::uint32_t TextIndex::best_bucket(std::string_view search) const {
  const auto* bytes = reinterpret_cast<const unsigned char*>(search.data());
  if (search.size() == 1) return filled(bytes[0]) ? bytes[0] : kNoBucket;
  const std::size_t width = search.size() >= 4 ? 4 : 2;
  std::uint32_t best = kNoBucket;
  std::uint32_t best_count = UINT32_MAX;
  for (std::size_t at = 0; at + width <= search.size(); ++at) {
    if (width == 4 && !has_bit(filter_, filter_bit_of(bytes + at))) return kNoBucket;
    const std::uint32_t bucket = bucket_of(bytes + at, width);
    if (!filled(bucket)) return kNoBucket;
    const std::uint32_t count = base_start_[bucket + 1] - base_start_[bucket];
    if (count < best_count) {
      best = bucket;
      best_count = count;
    }
  }
  return best;
}

}  // namespace okikae
