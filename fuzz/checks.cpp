#include "checks.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz_input.hpp"
#include "model/compare.hpp"

namespace okikae::fuzz {
namespace {

using model::kNever;

void fail_on(const std::optional<std::string>& difference) {
  if (!difference) return;
  std::fprintf(stderr, "tool and model differ: %s\n", difference->c_str());
  std::abort();
}

// Read sizes from one control byte: 0 for as much as asked, else 1 to 255 bytes at a time,
// odd values alternating with a single byte so that CR LF lands across reads.
std::vector<std::size_t> chunks_from(std::uint8_t control) {
  if (control == 0) return {};
  if (control % 2 == 1) return {control, 1};
  return {control};
}

// A failure offset from one control byte: none for values under 128, else a point in `bytes`.
std::size_t fail_from(std::uint8_t control, const std::string& bytes) {
  if (control < 128) return kNever;
  return (control - 128) * (bytes.size() + 1) / 127;
}

model::SourceCase source_from(std::string bytes, std::uint8_t chunks, std::uint8_t fail) {
  const std::size_t fail_at = fail_from(fail, bytes);
  return {std::move(bytes), chunks_from(chunks), fail_at};
}

}  // namespace

void check_reading(const std::uint8_t* data, std::size_t size) {
  const FuzzInput in(data, size);
  constexpr std::size_t kBlocks[] = {2047, 2048, 2049, 4096, 65536};
  model::ReadingCase c{source_from(in.part(0), in.control(1), in.control(2)),
                       kBlocks[in.control(0) % 5]};
  fail_on(model::compare_reading(c));
}

void check_replace(const std::uint8_t* data, std::size_t size) {
  const FuzzInput in(data, size);
  model::ReplaceCase c{in.part(0), in.part(1), in.part(2)};
  // Some limits just around the result's length, others the real one.
  if (in.control(0) != 0) c.limit = c.line.size() + in.control(1) * 4u + in.control(2);
  if (in.control(3) % 2 != 0) c.by = FindBy::kLanes;
  fail_on(model::compare_replace(c));
}

void check_rewrite(const std::uint8_t* data, std::size_t size) {
  const FuzzInput in(data, size);
  constexpr std::size_t kInputBlocks[] = {2047, 2048, 3000, 65536};
  constexpr std::size_t kReferenceBlocks[] = {511, 512, 1000, 65536};
  constexpr std::size_t kWriterBuffers[] = {1, 2, 7, 4096};
  const std::uint8_t layout = in.control(0);
  model::RewriteCase c{source_from(in.part(0), in.control(1), in.control(3)),
                       source_from(in.part(1), in.control(2), in.control(4)),
                       kInputBlocks[layout % 4], kReferenceBlocks[(layout / 4) % 4],
                       kWriterBuffers[(layout / 16) % 4]};
  if (in.control(5) != 0) c.sink_capacity = in.control(5) * 8u;
  // A small budget now and then: no pair held, the first one, or half of them; the rest
  // are read from the reference again for every batch. The seventh control byte's sixth bit
  // sets the count of pairs held instead, more of them held where many may occur.
  if (const std::size_t split = layout / 64; split != 0) {
    const std::size_t pairs = model::pairs_of(model::delivered(c.reference.bytes)).size();
    const std::size_t held = split == 1 ? 0 : split == 2 ? 1 : pairs / 2;
    if ((in.control(6) / 32) % 2 != 0) {
      c.held_most_pairs = held;
    } else {
      c.held_budget = model::budget_holding(c.reference.bytes, held);
    }
  }
  // The seventh control byte shares the pieces out among two threads in small batches.
  constexpr std::size_t kBatches[] = {1, 100, 1023};
  if (const unsigned sharing = in.control(6) % 4; sharing != 0) {
    c.threads = 2;
    c.batch_bytes = kBatches[sharing - 1];
  }
  // Its higher bits force the key scan's prefilter into one form (one the processor lacks
  // runs in plain C++), and the indexed way, where every piece is scanned for keys.
  constexpr Prefilter kPrefilters[] = {Prefilter::kChoose, Prefilter::kPortable, Prefilter::kSsse3,
                                       Prefilter::kAvx2};
  c.engine.prefilter = kPrefilters[(in.control(6) / 4) % 4];
  if ((in.control(6) / 16) % 2 != 0) c.engine.way = Strategy::kIndexed;
  fail_on(model::compare_rewrite(c));
}

Check check_named(std::string_view name) {
  if (name == "reading") return check_reading;
  if (name == "replace") return check_replace;
  if (name == "rewrite") return check_rewrite;
  return nullptr;
}

}  // namespace okikae::fuzz
