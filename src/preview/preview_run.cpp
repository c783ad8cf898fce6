#include "preview/preview_run.hpp"

#include <algorithm>
#include <new>
#include <optional>
#include <string>

#include "batch/messages.hpp"
#include "batch/outcome.hpp"
#include "common/file.hpp"
#include "common/limits.hpp"
#include "common/text_reader.hpp"
#include "common/text_writer.hpp"
#include "preview/findings.hpp"
#include "preview/list_summary.hpp"
#include "preview/preview_observer.hpp"
#include "preview/report.hpp"
#include "preview/report_pairs.hpp"
#include "preview/segments.hpp"

namespace okikae::preview {
namespace {

constexpr std::size_t kConsoleBuffer = 4096;
constexpr std::size_t kReferenceBlock = std::size_t{64} * 1024;
// Input per batch of held pairs: each batch's findings are merged once, so fewer batches than
// okikae's take less merging, for a little more memory.
constexpr std::size_t kWatchedBatch = std::size_t{128} * 1024;
constexpr std::size_t kWatchedStreamBatch = std::size_t{1} << 20;  // input per streamed batch
constexpr std::string_view kProgram = "okikae-preview: ";

// Takes okikae's output and drops it: the preview writes nothing but its report.
class Discard final : public ByteSink {
 public:
  bool write(std::string_view) override { return true; }
};

// okikae's own Shift_JIS message texts in the terminal's encoding.
std::string said(std::string_view cp932, TerminalEncoding encoding) {
  return for_terminal(readable(cp932, Encoding::kShiftJis), encoding);
}

// Tells `what` on the error output and gives the failed run's status.
int fail(Console& console, std::string_view what) {
  console.errors.write(std::string(kProgram) + std::string(what));
  return kExitFailed;
}

// okikae's message about file `name` with the ending `ending` (messages::k...File).
int fail_about(Console& console, std::string_view name, std::string_view ending) {
  // Only okikae's fixed texts are converted from Shift_JIS; the name goes out with the bytes it
  // came in with.
  return fail(console, said(messages::kAboutFile, console.encoding) + std::string(name) +
                           said(ending, console.encoding));
}

// Whether `name` names the same file as `opened`.
bool same_file(std::string_view name, const File& opened) {
  // When no identity can be had for `name` the answer is no, so two missing identities do not
  // count as the same file.
  const auto identity = identity_of(name);
  return identity && opened.identity() == identity;
}

int preview(const Options& options, Console& console, const RewriteSettings& settings) {
  std::string name;
  if (options.input) {
    name = *options.input;
  } else {
    TextWriter prompt(console.out, kConsoleBuffer);
    prompt.write_text(messages::kPrompt);
    prompt.flush();
    const auto typed = read_name(console.in, console.in_kind);
    if (!typed) return kExitFailed;  // as okikae: input ended before a name
    name = *typed;
  }

  auto input = File::open_for_reading(name);
  if (!input) return fail_about(console, name, messages::kNotFoundFile);
  auto reference = File::open_for_reading(options.reference);
  if (!reference) return fail_about(console, options.reference, messages::kNotFoundFile);
  if (!options.text && (same_file(options.report, *input) || same_file(options.report, *reference)))
    return fail(console,
                "the report " + options.report + " would overwrite the input or the list\n");

  TextReader list_text(*reference, kReferenceBlock);
  const ListSummary list = summarize_list(list_text);
  if (list.unreadable || !list_text.rewind())
    return fail_about(console, options.reference, messages::kCannotReadFile);

  PreviewObserver observer(list, options.lines);
  RewriteSettings watched = settings;
  watched.observers = &observer;
  // Every changed piece of a streamed batch is followed byte by byte until the batch is
  // written: smaller batches keep that near okikae's own memory, for more passes over the list.
  watched.stream_batch_bytes = std::min(settings.stream_batch_bytes, kWatchedStreamBatch);
  watched.batch_bytes = std::max(settings.batch_bytes, kWatchedBatch);
  Discard discard;
  TextWriter output(discard);
  TextReader input_text(*input);
  const RewriteStatus status = rewrite_text(input_text, list_text, output, watched);
  if (status == RewriteStatus::kInputUnreadable)
    return fail_about(console, name, messages::kCannotReadFile);
  if (status == RewriteStatus::kReferenceUnreadable)
    return fail_about(console, options.reference, messages::kCannotReadFile);
  if (status == RewriteStatus::kOutOfMemory) throw std::bad_alloc();
  const RunFindings found = observer.finish();

  if (!list_text.rewind()) return fail_about(console, options.reference, messages::kCannotReadFile);
  const ReportPairs pairs = gather_pairs(list_text, list, found);
  if (list_text.failed()) return fail_about(console, options.reference, messages::kCannotReadFile);
  const Report report = build_report({name, options.reference, list, found, pairs});

  if (options.text) {
    const std::string text = for_terminal(text_report(report, console.colour), console.encoding);
    return console.out.write(text) ? kExitCompleted
                                   : fail(console, "the report could not be written\n");
  }
  const std::string page = html_report(report);
  auto written = File::open_for_writing(options.report);
  if (!written || !written->write(page) || !written->close())
    return fail_about(console, options.report, messages::kCannotWriteFile);
  std::size_t warnings = report.warnings.size() + (report.stop.empty() ? 0 : 1);
  console.out.write(for_terminal("Report written: " + options.report + " (" +
                                     std::to_string(warnings) +
                                     (warnings == 1 ? " warning)\n" : " warnings)\n"),
                                 console.encoding));
  return kExitCompleted;
}

}  // namespace

int run_preview(const Options& options, Console& console, const RewriteSettings& settings) {
  try {
    return preview(options, console, settings);
  } catch (...) {
    // Nothing allocated: memory has run out.
    console.errors.write(kProgram);
    // The constant is Shift_JIS text, and converting it with `said` would build strings, which may
    // throw again inside this handler. The UTF-8 form is therefore spelled out as bytes.
    console.errors.write(console.encoding == TerminalEncoding::kCp932
                             ? messages::kOutOfMemory
                             : std::string_view("\xE3\x83\xA1\xE3\x83\xA2\xE3\x83\xAA\xE3\x81\x8C"
                                                "\xE8\xB6\xB3\xE3\x82\x8A\xE3\x81\xBE\xE3\x81\x9B"
                                                "\xE3\x82\x93 (out of memory)\n"));
    return kExitFailed;
  }
}

}  // namespace okikae::preview
