// Watches okikae's run batch by batch and keeps what the report shows: each batch is watched
// by a BatchFindings of its own, on the thread that rewrites it, and folded here in input
// order, where what depends on the pieces before a batch is settled: its lines' numbers and
// offsets, the texts across the boundary before it, the encoding its first places are cut
// by, the lines a pair changed and the lines shown on both sides of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "batch/run_observer.hpp"
#include "preview/batch_findings.hpp"
#include "preview/encoding.hpp"
#include "preview/findings.hpp"
#include "preview/list_summary.hpp"

namespace okikae::preview {

class PreviewObserver final : public RunObservers {
 public:
  // `list` must outlive the observer; `lines_shown` changed lines are kept in full.
  PreviewObserver(const ListSummary& list, std::size_t lines_shown)
      : list_(list), lines_shown_(lines_shown) {}

  std::unique_ptr<BatchObserver> batch() override;
  void merge(BatchObserver& batch) override;

  // Everything found; call once, after the run.
  RunFindings finish();

 private:
  // The input's encoding at each first place of `batch`, fed the batch's head meanwhile.
  class Verdicts;

  void merge_places(Samples& into, const Places& from, const Verdicts& verdicts,
                    std::uint64_t line_base) const;
  void merge_changes(BatchResult& batch, std::uint64_t line_base, bool continues);

  const ListSummary& list_;
  std::size_t lines_shown_;
  RunFindings found_;
  EncodingDetector input_encoding_;      // every byte of the batches merged
  bool begun_ = false;                   // a batch was made
  std::uint64_t line_ = 1;               // line of the next batch's first piece
  std::uint64_t offset_ = 0;             // bytes of that line before it
  std::uint64_t pieces_in_line_ = 0;     // pieces of that line so far
  std::string tail_;                     // the end of the last piece, when its line goes on
  std::uint64_t last_changed_line_ = 0;  // the last line found changed (0: none)
  bool showing_line_ = false;            // that line's changed pieces are kept
};

}  // namespace okikae::preview
