/*
 * Turns the findings of a run, the summary of the list and the pairs chosen for showing into one
 * `Report` of ready-made labels, counts and coloured segments, which the HTML and text writers
 * then only have to lay out. `build_report` makes a `Builder`, whose `build` fills the report in a
 * fixed order: the names of the pairs first, since warning labels look them up, and the summary
 * last, since it repeats whether okikae would stop. Two numberings of pairs meet here: the run
 * number keys the findings and marks, while the place in the list is what a reader sees after "#".
 */
#include "preview/report.hpp"

#include <algorithm>

namespace okikae::preview {
namespace {

std::string number(std::uint64_t n) { return std::to_string(n); }

// Bytes of a list's text shown in a label before it is cut short.
constexpr std::size_t kLabelBytes = 48;

// A text of the list as one line of readable text; a long one cut short, with its length.
std::string list_text(std::string_view text, Encoding encoding) {
  // An empty text would leave nothing to see beside the arrow of a label.
  if (text.empty()) return "(empty)";
  // The 8 bytes of slack keep a text from being cut when the note about its length would take as
  // much room as the bytes saved: 56 bytes are shown whole, 57 are cut.
  if (text.size() <= kLabelBytes + 8) return readable(text, encoding);
  // Goes forward by whole characters, so the cut does not split one and may pass 48: after one
  // ASCII byte, fifteen characters of three bytes reach 46, and the next one ends the cut at 49.
  std::size_t cut = 0;
  while (cut < kLabelBytes) cut += character_size(text, cut, encoding);
  return readable(text.substr(0, cut), encoding) + "… (" + std::to_string(text.size()) + " bytes)";
}

// Holds references to the sources and the report being filled. It serves for one `build`, which
// moves the report out, and the sources must live until then.
class Builder {
 public:
  // A list of plain ASCII fits any of the encodings, so it takes the input's; otherwise each side
  // is shown in its own. Texts of the list go through `list_encoding_`, contexts and changed lines
  // from the input through `input_encoding_`.
  explicit Builder(const ReportSources& sources)
      : sources_(sources),
        list_(sources.list),
        run_(sources.run),
        pairs_(sources.pairs),
        input_encoding_(run_.input.encoding),
        list_encoding_(list_.encoding == Encoding::kAscii ? input_encoding_ : list_.encoding),
        utf8_input_(reads_as_utf8(input_encoding_)) {}

  Report build() {
    // Each file name is judged for itself, since its encoding has nothing to do with that of the
    // contents.
    report_.title = readable(sources_.input_name, encoding_of(sources_.input_name)) + " with " +
                    readable(sources_.reference_name, encoding_of(sources_.reference_name));
    // Must come before the warnings: `pair_label` finds nothing in an empty `marks` and would fall
    // back to bare numbers.
    name_marks();
    // Offsets count from 0 and the report counts bytes from 1, so offset 1022 reads "byte 1023".
    // At offset 0 the piece begins its line, and the line number alone is enough.
    if (run_.too_long)
      report_.stop = "okikae would stop at line " + number(run_.too_long->line) +
                     (run_.too_long->offset ? ", byte " + number(run_.too_long->offset + 1) : "") +
                     ": a piece would grow past 64 MiB (置換後の行が長すぎます). The report ends "
                     "there, as okikae's run would.";
    add_warnings();
    add_pairs();
    add_changes();
    add_summary();
    return std::move(report_);
  }

 private:
  // "#4 ア → イ" for run number `pair`.
  std::string pair_label(std::uint64_t pair) const {
    // Pairs without a mark name still get a label. Run numbers count from 0, so run number 0
    // becomes "pair 1 of those applied".
    const MarkName* name = report_.mark(static_cast<std::uint32_t>(pair));
    return name ? name->title : "pair " + number(pair + 1) + " of those applied";
  }

  void name_marks() {
    // The marks are appended in the order of `by_run_number` and not sorted here. `Report::mark`
    // searches them by halving, so that order has to be ascending.
    for (const auto& [run_number, shown] : pairs_.by_run_number) {
      MarkName name;
      name.place = shown.place;
      name.title = "#" + number(shown.place) + " (reference.r line " + number(shown.line) +
                   "): " + list_text(shown.search, list_encoding_) + " → " +
                   list_text(shown.replacement, list_encoding_);
      report_.marks.emplace_back(static_cast<std::uint32_t>(run_number), std::move(name));
    }
  }

  // The places of `samples` as warning places, the occurrence marked.
  std::vector<WarningPlace> places_of(const Samples& samples, Encoding encoding,
                                      std::string_view other) const {
    // Builds one owner per byte of the context, all `kFromInput`, then overwrites those of the
    // occurrence with `kMarked`. With a context of 10 bytes, `mark_at` 4 and `mark_size` 2, bytes
    // 4 and 5 are marked. The mark must lie wholly within the context, or the fill would run past
    // the vector.
    std::vector<WarningPlace> places;
    for (const Sample& sample : samples.first) {
      std::vector<std::uint32_t> owners(sample.context.size(), kFromInput);
      std::fill_n(owners.begin() + sample.mark_at, sample.mark_size, kMarked);
      WarningPlace place{"line " + number(sample.line),
                         pair_label(sample.pair),
                         segments_of(sample.context, encoding, owners),
                         {}};
      // `other` is the wording that leads to a second pair, such as "written by ". Callers whose
      // warning concerns one pair pass it empty, and `other_pair` is then not read.
      if (!other.empty()) place.note = std::string(other) + pair_label(sample.other_pair);
      places.push_back(std::move(place));
    }
    return places;
  }

  // Adds a warning for one rule of the list's format, or nothing when no line met it. `count` is
  // the full number, while the places come from the samples kept, so a warning may count more than
  // it shows.
  void add_list_rule(const ListRuleFindings& found, std::string title, std::string explanation) {
    if (found.count == 0) return;
    Warning warning{std::move(title), found.count, std::move(explanation), {}};
    for (const ListSample& sample : found.first)
      warning.places.push_back({"reference.r line " + number(sample.line),
                                "#" + number(sample.place),
                                segments_of(sample.text, list_encoding_),
                                {}});
    report_.warnings.push_back(std::move(warning));
  }

  void add_warnings() {
    std::vector<Warning>& out = report_.warnings;
    // The run counted damage under both readings, because the input's encoding is settled only
    // when all of it has been seen. The one that fits is chosen here, and `flags_of` must choose
    // the same way or the rows would disagree with this warning.
    const Samples& damaged = utf8_input_ ? run_.damaged_utf8 : run_.damaged_cp932;
    if (damaged.count)
      out.push_back({"Damaged characters", damaged.count,
                     std::string("Occurrences that begin inside a ") +
                         (utf8_input_ ? "UTF-8" : "Shift_JIS (code page 932)") +
                         " character or end before its last byte: okikae matches bytes, so "
                         "replacing them breaks the character (with A → B, ア is 83 41 and "
                         "becomes ィ).",
                     places_of(damaged, input_encoding_, {})});
    // Encodings are compared by family, so UTF-8 with and without a byte order mark do not count
    // as different. A Shift_JIS list (2) with a UTF-8 input (1) gives the warning.
    const auto family = [](Encoding e) {
      return reads_as_utf8(e) ? 1 : e == Encoding::kShiftJis ? 2 : 3;
    };
    // ASCII on either side is left out first: its bytes are the same in the other encodings, yet
    // its family number would differ from Shift_JIS's and raise a false warning.
    if (list_.encoding != Encoding::kAscii && input_encoding_ != Encoding::kAscii &&
        family(list_.encoding) != family(input_encoding_))
      out.push_back({"The list and the input are in different encodings",
                     1,
                     "reference.r is " + std::string(encoding_name(list_.encoding)) +
                         ", the input is " + std::string(encoding_name(input_encoding_)) +
                         ": their texts are matched as bytes, so the list's non-ASCII texts "
                         "will not be found. Save reference.r in the input's encoding.",
                     {}});
    if (list_.encoding == Encoding::kUtf8Bom)
      out.push_back({"reference.r begins with a UTF-8 byte order mark",
                     1,
                     "Its three bytes EF BB BF are part of the first search text, which then "
                     "matches only where the input holds them too.",
                     {}});
    if (pairs_.never_applied) {
      Warning warning{"Pairs never applied",
                      pairs_.never_applied,
                      "Pairs whose search text was found nowhere (as the pairs before them "
                      "left the text).",
                      {}};
      // These places carry no context, as there is no spot in the input to show; the pair's own
      // texts stand in the label instead.
      for (const ShownPair& pair : pairs_.never_applied_first)
        warning.places.push_back({"reference.r line " + number(pair.line),
                                  "#" + number(pair.place) + " " +
                                      list_text(pair.search, list_encoding_) + " → " +
                                      list_text(pair.replacement, list_encoding_),
                                  {},
                                  {}});
      out.push_back(std::move(warning));
    }
    if (run_.straddles.count)
      out.push_back({"Occurrences left across piece boundaries", run_.straddles.count,
                     "okikae reads a long line in pieces of 1023 bytes (its line end counted) "
                     "and rewrites each piece alone: a search text across two pieces is not "
                     "replaced.",
                     places_of(run_.straddles, input_encoding_, {})});
    // Here the count is the number of pairs checked, not of occurrences. With 1000 pairs filed out
    // of 1500 applied, the last 500 may be shadowed or straddle a boundary without a word in the
    // two warnings concerned.
    if (list_.filed_pairs < list_.applied_pairs)
      out.push_back({"Checked for the first pairs only",
                     list_.filed_pairs,
                     "Shadowed pairs and texts across piece boundaries are looked for with the "
                     "first " +
                         number(list_.filed_pairs) + " pairs okikae applies.",
                     {}});
    if (run_.shadowed.count)
      out.push_back({"Shadowed pairs", run_.shadowed.count,
                     "The search text stood in the input line, but earlier pairs changed it "
                     "away before this pair's turn.",
                     places_of(run_.shadowed, input_encoding_, "changed away by ")});
    if (run_.chained.count)
      out.push_back({"Chains", run_.chained.count,
                     "Occurrences over bytes an earlier pair wrote: the pairs act one after "
                     "another, each on what the earlier ones left.",
                     places_of(run_.chained, input_encoding_, "written by ")});
    // Texts pair up by position, so one text too many moves all that follow. A line of 300 bytes
    // gives sections of 255 and 45 bytes, two texts in place of one, and the next line then takes
    // the other role in its pair.
    add_list_rule(list_.cut_lines, "Lines cut into 255-byte sections",
                  "A line of reference.r longer than 254 bytes (before its line end) gives "
                  "several texts, each taking the next place: every later pair shifts.");
    add_list_rule(list_.empty_after_cut, "Empty texts after a multiple of 255 bytes",
                  "A line of exactly 255 bytes (or a multiple) gives its sections and then an "
                  "empty text, which takes a place of its own: every later pair shifts by one.");
    add_list_rule(list_.nul_ended, "Texts ended early by a zero byte",
                  "A zero byte ends the text of its line; the bytes after it are dropped.");
    add_list_rule(list_.empty_search, "Pairs skipped for an empty search text",
                  "An empty line as a search text: okikae skips the pair.");
    add_list_rule(list_.same_texts, "Pairs that change nothing",
                  "The replacement is the search text itself.");
    if (list_.lone_text)
      out.push_back({"A lone last line is ignored",
                     1,
                     "reference.r has an odd number of texts: the last one has no replacement "
                     "text and okikae ignores it.",
                     {{"reference.r line " + number(list_.lone_text->line),
                       {},
                       segments_of(list_.lone_text->text, list_encoding_),
                       {}}}});
  }

  // Collects the short words for one row. `found` is null when the run recorded nothing for the
  // pair; the rules of the list's format are told either way, and several flags may stand
  // together.
  std::vector<std::string> flags_of(const ShownPair& shown, const PairFindings* found) const {
    std::vector<std::string> flags;
    if (found) {
      const std::uint64_t damaged = utf8_input_ ? found->damaged_utf8 : found->damaged_cp932;
      if (damaged) flags.push_back("damaged " + number(damaged));
      if (found->chained) flags.push_back("chain " + number(found->chained));
      if (found->shadowed) flags.push_back("shadowed " + number(found->shadowed));
      if (found->straddles) flags.push_back("across pieces " + number(found->straddles));
    }
    // Both tests are needed: a pair can have findings without ever being applied, for example when
    // all its occurrences were shadowed, and it then gets both flags. Pairs that okikae skips are
    // left out, as they had no turn in which to match.
    if (shown.run_number != kNotApplied && (!found || found->applied == 0))
      flags.push_back("never applied");
    // `rules` is a set of bits, so each one is tested by itself.
    if (shown.rules & kCutLine) flags.push_back("cut line");
    if (shown.rules & kEmptyAfterCut) flags.push_back("empty after 255");
    if (shown.rules & kNulEnded) flags.push_back("zero byte");
    if (shown.rules & kEmptySearch) flags.push_back("skipped: empty search");
    if (shown.rules & kSameTexts) flags.push_back("changes nothing");
    return flags;
  }

  // Joins the rows chosen from the list with the run's findings by run number.
  void add_pairs() {
    report_.pairs_all = pairs_.rows_all;
    report_.pairs_left = pairs_.rows_left;
    for (const ShownPair& shown : pairs_.rows) {
      // Stays null for a pair the run has no entry for, and the row then shows zero counts.
      const PairFindings* found = nullptr;
      if (const auto it = run_.pairs.find(shown.run_number); it != run_.pairs.end())
        found = &it->second;
      PairRow row;
      row.place = shown.place;
      row.line = shown.line;
      row.search = segments_of(shown.search, list_encoding_);
      row.replacement = segments_of(shown.replacement, list_encoding_);
      row.applied = found ? found->applied : 0;
      row.lines_changed = found ? found->lines_changed : 0;
      row.applies = shown.run_number != kNotApplied;
      row.flags = flags_of(shown, found);
      report_.pairs.push_back(std::move(row));
    }
  }

  void add_changes() {
    for (const ChangedPiece& piece : run_.changes) {
      ShownChange change;
      change.where = "line " + number(piece.line);
      // A piece that is only part of a long line also names its bytes, from 1 and with both ends
      // included: offset 1022 with 1023 bytes gives "bytes 1023–2045".
      if (!piece.whole_line)
        change.where += ", bytes " + number(piece.offset + 1) + "–" +
                        number(piece.offset + piece.before.size());
      // For a piece no longer followed byte by byte the owner maps are not kept, so an empty span
      // goes on and the text is shown without owners. The span only points into the findings,
      // which outlive this call.
      const auto owners = [&](const std::vector<std::uint32_t>& by) {
        return piece.tracked ? std::span<const std::uint32_t>(by)
                             : std::span<const std::uint32_t>();
      };
      change.before = segments_of(piece.before, input_encoding_, owners(piece.removed_by));
      change.after = segments_of(piece.after, input_encoding_, owners(piece.written_by));
      change.cut_short = piece.cut_short;
      report_.changes.push_back(std::move(change));
    }
    report_.changed_lines = run_.changed_lines;
    // Both numbers are unsigned: `lines_shown` must not exceed `changed_lines`, or the difference
    // would wrap to a huge count.
    report_.changed_lines_left = run_.changed_lines - run_.lines_shown;
  }

  void add_summary() {
    const InputSummary& in = run_.input;
    auto& s = report_.summary;
    s.emplace_back("Input", readable(sources_.input_name, encoding_of(sources_.input_name)));
    s.emplace_back("Input bytes", number(in.bytes));
    s.emplace_back("Lines", number(in.lines));
    s.emplace_back("Pieces (1023 bytes at most)", number(in.pieces));
    s.emplace_back("Lines longer than one piece", number(in.long_lines));
    s.emplace_back("Input encoding", std::string(encoding_name(in.encoding)));
    s.emplace_back("List", readable(sources_.reference_name, encoding_of(sources_.reference_name)));
    s.emplace_back("Pairs read", number(list_.pairs));
    s.emplace_back("Pairs okikae applies", number(list_.applied_pairs));
    s.emplace_back("List encoding", std::string(encoding_name(list_.encoding)));
    s.emplace_back("Lines changed", number(run_.changed_lines));
    // Relies on `stop` having been set earlier in `build`; an empty one means that the run came to
    // its end.
    s.emplace_back("Result", report_.stop.empty() ? "okikae completes" : report_.stop);
  }

  const ReportSources& sources_;
  const ListSummary& list_;
  const RunFindings& run_;
  const ReportPairs& pairs_;
  // The order of these members matters, since they are initialised as declared: `list_encoding_`
  // and `utf8_input_` are worked out from `input_encoding_`, which must therefore stand before
  // them.
  Encoding input_encoding_;
  Encoding list_encoding_;
  bool utf8_input_;
  Report report_;
};

}  // namespace

// Finds the first mark whose run number is not below `pair` and then checks that it is equal. With
// marks 2, 5 and 9, asking for 6 lands on 9 and gives nullptr, as does asking for 10, which lands
// on the end. The pointer leads into `marks` and is good only until that vector changes.
const MarkName* Report::mark(std::uint32_t pair) const {
  const auto found =
      std::lower_bound(marks.begin(), marks.end(), pair,
                       [](const auto& entry, std::uint32_t p) { return entry.first < p; });
  return found != marks.end() && found->first == pair ? &found->second : nullptr;
}

Report build_report(const ReportSources& sources) { return Builder(sources).build(); }

}  // namespace okikae::preview
