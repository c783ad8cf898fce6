// The report as plain text for a terminal: the same sections as the page, marks as
// [-replaced-] and {+written+}#pair, in colour on a terminal.
#include "preview/report.hpp"

namespace okikae::preview {
namespace {

// Terminal escape sequences, added only through `paint`; kReset ends whichever one is in force.
constexpr std::string_view kBold = "\x1b[1m";
constexpr std::string_view kRed = "\x1b[31m";
constexpr std::string_view kGreen = "\x1b[32m";
constexpr std::string_view kYellow = "\x1b[33m";
constexpr std::string_view kReset = "\x1b[0m";

// Builds the whole report in one string: `write` calls the sections in their printed order, and
// each appends to out_ from the same report. The report is held by reference, so it must outlive
// the object.
class Plain {
 public:
  Plain(const Report& report, bool colour) : report_(report), colour_(colour) {}

  std::string write() {
    heading("okikae-preview: " + report_.title);
    out_ += "Nothing was written: this is what okikae would do.\n";
    warnings();
    pairs();
    changes();
    summary();
    // out_ is a member, so a plain return would copy it. The move leaves it unspecified, which is
    // why an object serves for one `write`.
    return std::move(out_);
  }

 private:
  // Without colour nothing is added, and the brackets alone carry the marks.
  void paint(std::string_view code) {
    if (colour_) out_ += code;
  }
  void heading(std::string_view title) {
    out_ += "\n";
    paint(kBold);
    out_ += title;
    paint(kReset);
    out_ += "\n";
  }

  // `segments` with marked parts as [-…-] (kind '-'), {+…+} (kind '+') or [[…]] (kind '=').
  void text(const std::vector<Segment>& segments, char kind) {
    // An empty text would otherwise be invisible, as after the arrow of a pair that deletes its
    // search text.
    if (segments.empty()) out_ += "(empty)";
    for (const Segment& segment : segments) {
      const bool marked = segment.owner != kFromInput;
      if (marked) {
        paint(kind == '-' ? kRed : kind == '+' ? kGreen : kYellow);
        out_ += kind == '-' ? "[-" : kind == '+' ? "{+" : "[[";
      }
      if (segment.hex) {
        // Each byte takes three characters in the hex text, its space included, so "0D 0A" prints
        // as <0D><0A>.
        for (std::size_t i = 0; i < segment.text.size(); i += 3)
          out_.append("<").append(segment.text, i, 2).append(">");
      } else {
        out_ += segment.text;
      }
      if (marked) {
        out_ += kind == '-' ? "-]" : kind == '+' ? "+}" : "]]";
        // The colour ends before the pair's number, which stays in the plain colour.
        paint(kReset);
        if (kind != '=') {
          // The owner is looked up to print the pair's place instead of the owner number itself;
          // an owner without a name prints as "#?".
          const MarkName* name = report_.mark(segment.owner);
          out_ += "#" + (name ? std::to_string(name->place) : std::string("?"));
        }
      }
    }
  }

  void warnings() {
    heading("Warnings");
    // The stop message is separate from the list of warnings, so a report with a stop and no
    // warnings prints both it and "No warnings."
    if (!report_.stop.empty()) {
      paint(kRed);
      out_ += report_.stop;
      paint(kReset);
      out_ += "\n";
    }
    if (report_.warnings.empty()) out_ += "No warnings.\n";
    for (const Warning& warning : report_.warnings) {
      out_ += "\n";
      paint(kYellow);
      out_ += "* " + warning.title + ": " + std::to_string(warning.count);
      paint(kReset);
      out_ += "\n  " + warning.explanation + "\n";
      for (const WarningPlace& place : warning.places) {
        out_ += "  - " + place.where;
        if (!place.pair.empty()) out_ += ", " + place.pair;
        if (!place.context.empty()) {
          out_ += ": ";
          text(place.context, '=');
        }
        if (!place.note.empty()) out_ += " (" + place.note + ")";
        out_ += "\n";
      }
      // The count may exceed the places listed: 50 found with 20 places prints "(the first 20)".
      // With no places at all the line is left out, as there is nothing it could refer to.
      if (warning.count > warning.places.size() && !warning.places.empty())
        out_ += "  (the first " + std::to_string(warning.places.size()) + ")\n";
    }
  }

  void pairs() {
    heading("Pairs");
    for (const PairRow& row : report_.pairs) {
      out_ += "#" + std::to_string(row.place) + " (line " + std::to_string(row.line) + "): ";
      text(row.search, ' ');
      out_ += " -> ";
      text(row.replacement, ' ');
      out_ += "  applied " + std::to_string(row.applied) + ", lines " +
              std::to_string(row.lines_changed);
      for (const std::string& flag : row.flags) out_ += "; " + flag;
      out_ += "\n";
    }
    if (report_.pairs_left)
      out_ += std::to_string(report_.pairs_left) + " more pairs not listed.\n";
  }

  void changes() {
    heading("Changes");
    if (report_.changes.empty()) out_ += "No line changes.\n";
    for (const ShownChange& change : report_.changes) {
      out_ += change.where + "\n  - ";
      // An owner means a different thing on each side: before the change it is the pair that
      // replaced the bytes, after it the pair that wrote them. The kind passed here selects the
      // matching brackets.
      text(change.before, '-');
      out_ += "\n  + ";
      text(change.after, '+');
      out_ += change.cut_short ? "\n  (shown in part)\n" : "\n";
    }
    // Gives both the lines left out and the total, so the reader can tell how much of the change
    // is on view.
    if (report_.changed_lines_left)
      out_ += std::to_string(report_.changed_lines_left) + " more changed lines not shown (" +
              std::to_string(report_.changed_lines) + " in all).\n";
  }

  void summary() {
    heading("Summary");
    for (const auto& [label, value] : report_.summary) out_ += label + ": " + value + "\n";
  }

  const Report& report_;
  bool colour_;
  std::string out_;
};

}  // namespace

// The temporary lives until the end of this statement, and the string is moved out of it, so the
// result does not depend on the report afterwards.
std::string text_report(const Report& report, bool colour) { return Plain(report, colour).write(); }

}  // namespace okikae::preview
