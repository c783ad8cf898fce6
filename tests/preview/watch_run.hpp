// okikae-preview's parts run on texts in memory: the list read, okikae's run watched, the
// pairs gathered and the report built, as okikae-preview does with files.
#pragma once

#include <cstddef>
#include <string>

#include "batch/rewrite_text.hpp"
#include "common/text_reader.hpp"
#include "common/text_writer.hpp"
#include "preview/findings.hpp"
#include "preview/list_summary.hpp"
#include "preview/preview_observer.hpp"
#include "preview/report.hpp"
#include "preview/report_pairs.hpp"
#include "support/memory_io.hpp"

namespace okikae::preview::test_support {

struct Watched {
  ListSummary list;
  RunFindings found;
  RewriteStatus status = RewriteStatus::kCompleted;
  std::string output;  // what okikae wrote meanwhile
};

// `input` rewritten by the pairs of `list` under an observer keeping `lines` changed lines.
inline Watched watch(const std::string& input, const std::string& list,
                     RewriteSettings settings = {}, std::size_t lines = 1000) {
  Watched watched;
  okikae::test_support::MemorySource list_source(list);
  TextReader list_text(list_source, 4096);
  watched.list = summarize_list(list_text);
  list_text.rewind();
  PreviewObserver observer(watched.list, lines);
  settings.observers = &observer;
  okikae::test_support::MemorySource input_source(input);
  TextReader input_text(input_source);
  okikae::test_support::MemorySink sink;
  TextWriter output(sink);
  watched.status = rewrite_text(input_text, list_text, output, settings);
  watched.found = observer.finish();
  watched.output = sink.data();
  return watched;
}

// The report of `input` with `list`, built as okikae-preview builds it.
inline Report report_of(const std::string& input, const std::string& list,
                        std::string_view input_name = "input.txt") {
  const Watched watched = watch(input, list);
  okikae::test_support::MemorySource list_source(list);
  TextReader list_text(list_source, 4096);
  const ReportPairs pairs = gather_pairs(list_text, watched.list, watched.found);
  return build_report({input_name, "reference.r", watched.list, watched.found, pairs});
}

}  // namespace okikae::preview::test_support
