// The tool's readers, engine and streams run side by side with the model on one case;
// each function gives a description of the first difference, or nullopt when they agree.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "batch/held_pairs.hpp"
#include "common/limits.hpp"
#include "model/model.hpp"
#include "substitute/piece_rewriter.hpp"

namespace okikae::model {

// A file's bytes as a byte source hands them out.
struct SourceCase {
  std::string bytes;
  std::vector<std::size_t> chunks;  // sizes of successive reads, the last repeating; {} = any
  std::size_t fail_at = kNever;     // the read at this offset fails
};

// Reading a reference file into pairs, and reading it as lines of the input's and the
// reference's capacities, with a rewind in between.
struct ReadingCase {
  SourceCase file;
  std::size_t block = 4096;  // the reader's block; more than twice 1023
};
std::optional<std::string> compare_reading(const ReadingCase& c);

// One pair applied to one line under a growth limit (at least the line's length).
struct ReplaceCase {
  std::string line, search, replacement;
  std::size_t limit = kGrowthLimit;
  FindBy by = FindBy::kLastByte;  // how the search text is looked for: the bytes never change
};
std::optional<std::string> compare_replace(const ReplaceCase& c);

// A whole run on streams.
struct RewriteCase {
  SourceCase input, reference;
  std::size_t input_block = 4096;      // more than twice 1023
  std::size_t reference_block = 4096;  // more than twice 255
  std::size_t writer_buffer = 4096;
  std::size_t sink_capacity = kNever;            // bytes the output accepts in all
  std::size_t held_budget = kHeldPairsBudget;    // memory for the pairs held; the rest streamed
  std::size_t held_most_pairs = kMostHeldPairs;  // pairs held at most, the rest streamed
  unsigned threads = 1;                          // threads that rewrite batches of pieces
  std::size_t batch_bytes = 4096;                // input per batch
  EngineChoices engine = {};                     // the engine's choices, forced or not
};
std::optional<std::string> compare_rewrite(const RewriteCase& c);

// The held-pairs budget within which exactly the first `count` pairs of a reference file
// with the raw bytes `reference` are held (all of them when it has fewer).
std::size_t budget_holding(std::string_view reference, std::size_t count);

}  // namespace okikae::model
