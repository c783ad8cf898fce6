// The report as one HTML page: inline CSS only, no script, nothing fetched, UTF-8.
#include <algorithm>

#include "preview/report.hpp"

namespace okikae::preview {
namespace {

// Goes into the page unescaped, since a style element does not decode entities and the quoted font
// names would break. The class names must match those the Page methods write.
constexpr std::string_view kStyle = R"(
body{font-family:"Noto Sans CJK JP","Noto Sans JP","Yu Gothic","Meiryo",system-ui,sans-serif;
 margin:1.5em auto;max-width:72em;padding:0 1em;color:#1c1c1c;background:#fff;line-height:1.5}
h1{font-size:1.4em;margin-bottom:.2em} h2{font-size:1.2em;border-bottom:2px solid #ccc;
 margin-top:1.6em;padding-bottom:.15em} h3{font-size:1em;margin:.3em 0}
.count{display:inline-block;min-width:1.6em;padding:0 .45em;border-radius:.8em;
 background:#b3261e;color:#fff;text-align:center;font-size:.9em;margin-left:.4em}
.warning{border-left:4px solid #d9822b;background:#fff8ef;padding:.5em .8em;margin:.7em 0}
.warning p{margin:.2em 0 .4em}
.stop{border-left:4px solid #b3261e;background:#fdecea;padding:.5em .8em;font-weight:bold}
.ok{color:#2e7d32}
table{border-collapse:collapse;margin:.4em 0;width:100%}
th,td{border:1px solid #ddd;padding:.2em .45em;text-align:left;vertical-align:top}
th{background:#f2f2f2;font-weight:600} td.n{text-align:right;white-space:nowrap}
.t{font-family:"Noto Sans Mono CJK JP","Noto Sans CJK JP","MS Gothic",monospace;
 white-space:pre-wrap;word-break:break-all}
.hex{font-family:monospace;font-size:.8em;background:#e8e8e8;color:#444;border-radius:3px;
 padding:0 .2em;margin:0 1px}
.empty{color:#888;font-style:italic}
mark.at{background:#ffd54f} del{background:#ffcdd2;text-decoration:line-through}
ins{background:#c8e6c9;text-decoration:none}
sup.by{font-size:.65em;color:#555;font-family:sans-serif;margin-left:1px}
.flag{display:inline-block;font-size:.8em;padding:0 .4em;margin:.1em;border-radius:3px;
 background:#eceff1;white-space:nowrap} .flag.bad{background:#ffe0b2}
tr.skipped td{color:#777}
.note{color:#555;font-size:.9em}
.side{display:inline-block;width:3.6em;color:#777;font-size:.75em}
)";

// Appends `text` escaped for HTML.
void escape(std::string& out, std::string_view text) {
  // Double quotes are escaped as well, so the result also fits a double-quoted attribute such as
  // the title that Page::text writes; single quotes are not. Text must pass through here exactly
  // once, because a second pass would turn the ampersand of each entity into another entity.
  for (const char c : text) {
    switch (c) {
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '&':
        out += "&amp;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
}

// Builds the page front to back by appending to one string. Each section method closes the tags it
// opens, so a section can be moved or added in write without touching the others. Strings taken
// from the report go through escape, while fixed markup and numbers are appended directly; a new
// field holding text must be escaped too.
class Page {
 public:
  explicit Page(const Report& report) : report_(report) {}

  std::string write() {
    out_ += "<!DOCTYPE html>\n<html lang=\"ja\">\n<head>\n<meta charset=\"utf-8\">\n";
    out_ += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>";
    escape(out_, "okikae-preview: " + report_.title);
    out_ += "</title>\n<style>";
    out_ += kStyle;
    out_ += "</style>\n</head>\n<body>\n<h1>okikae-preview</h1>\n<p class=\"note\">";
    escape(out_, report_.title);
    out_ += ". Nothing was written: this is what okikae would do.</p>\n";
    warnings();
    pairs();
    changes();
    summary();
    out_ += "</body>\n</html>\n";
    // The move leaves out_ in an unspecified state, so a Page can write only once.
    return std::move(out_);
  }

 private:
  // Writes the segments in order, wrapping those whose owner is not the input in marked_tag. The
  // default tag only highlights a place; del and ins also name the pair, by a title and a small
  // number after the text. The tag is written unescaped, so it must be a fixed element name.
  void text(const std::vector<Segment>& segments, std::string_view marked_tag = "mark") {
    out_ += "<span class=\"t\">";
    // Without this an empty replacement would show as a blank cell.
    if (segments.empty()) out_ += "<span class=\"empty\">(empty)</span>";
    for (const Segment& segment : segments) {
      const bool marked = segment.owner != kFromInput;
      if (marked) {
        out_ += "<" + std::string(marked_tag);
        if (marked_tag == "mark") out_ += " class=\"at\"";
        // A pair may have no name here: the title is then left out, and the number below becomes a
        // question mark.
        if (const MarkName* name = marked_tag == "mark" ? nullptr : report_.mark(segment.owner)) {
          out_ += " title=\"";
          escape(out_, name->title);
          out_ += "\"";
        }
        out_ += ">";
      }
      // The hex span opens after the mark and closes before it, which keeps the tags nested when a
      // segment is both marked and hex.
      if (segment.hex) out_ += "<span class=\"hex\">";
      escape(out_, segment.text);
      if (segment.hex) out_ += "</span>";
      if (marked) {
        out_ += "</" + std::string(marked_tag) + ">";
        if (marked_tag != "mark") {
          const MarkName* name = report_.mark(segment.owner);
          out_ += "<sup class=\"by\">#" + (name ? std::to_string(name->place) : std::string("?")) +
                  "</sup>";
        }
      }
    }
    out_ += "</span>";
  }

  void warnings() {
    out_ += "<h2 id=\"warnings\">Warnings 警告</h2>\n";
    if (!report_.stop.empty()) {
      out_ += "<p class=\"stop\">";
      escape(out_, report_.stop);
      out_ += "</p>\n";
    }
    // Tested apart from the stop message, so a run that would stop but has no warnings shows both
    // lines.
    if (report_.warnings.empty()) out_ += "<p class=\"ok\">No warnings.</p>\n";
    for (const Warning& warning : report_.warnings) {
      out_ += "<div class=\"warning\"><h3>";
      escape(out_, warning.title);
      out_ += "<span class=\"count\">" + std::to_string(warning.count) + "</span></h3>\n<p>";
      escape(out_, warning.explanation);
      out_ += "</p>\n";
      if (!warning.places.empty()) {
        // One place with a context or a note gives the whole table its third column. The header
        // and the rows follow the same flag, so their cell counts agree, and a place with neither
        // gets an empty cell.
        const bool texts = std::any_of(warning.places.begin(), warning.places.end(),
                                       [](const WarningPlace& place) {
                                         return !place.context.empty() || !place.note.empty();
                                       });
        out_ += "<table><tr><th>Where</th><th>Pair</th>";
        out_ += texts ? "<th>Text</th></tr>\n" : "</tr>\n";
        for (const WarningPlace& place : warning.places) {
          out_ += "<tr><td>";
          escape(out_, place.where);
          out_ += "</td><td class=\"t\">";
          escape(out_, place.pair);
          out_ += "</td>";
          if (texts) {
            out_ += "<td>";
            if (!place.context.empty()) text(place.context);
            if (!place.note.empty()) {
              out_ += "<div class=\"note\">";
              escape(out_, place.note);
              out_ += "</div>";
            }
            out_ += "</td>";
          }
          out_ += "</tr>\n";
        }
        out_ += "</table>\n";
        // With 20 places and a count of 250 the note reads "The first 20 of 250."; when the two
        // are equal there is none.
        if (warning.count > warning.places.size())
          out_ += "<p class=\"note\">The first " + std::to_string(warning.places.size()) + " of " +
                  std::to_string(warning.count) + ".</p>\n";
      }
      out_ += "</div>\n";
    }
  }

  // Lists the rows the report holds and chooses none itself: pairs_all and pairs_left only decide
  // which notes stand before and after the table.
  void pairs() {
    out_ += "<h2 id=\"pairs\">Pairs 置換の組</h2>\n";
    if (!report_.pairs_all)
      out_ +=
          "<p class=\"note\">More than 1,000 pairs: the pairs that replaced something or "
          "that a rule concerns are listed (at most 1,000).</p>\n";
    out_ +=
        "<table><tr><th>#</th><th>Line</th><th>Search</th><th>Replacement</th>"
        "<th>Applied</th><th>Lines</th><th>Flags</th></tr>\n";
    for (const PairRow& row : report_.pairs) {
      // The class greys the row of a pair that does not apply; its cells are written all the same,
      // so the columns stay aligned.
      out_ += row.applies ? "<tr>" : "<tr class=\"skipped\">";
      out_ += "<td class=\"n\">" + std::to_string(row.place) + "</td><td class=\"n\">" +
              std::to_string(row.line) + "</td><td>";
      text(row.search);
      out_ += "</td><td>";
      text(row.replacement);
      out_ += "</td><td class=\"n\">" + std::to_string(row.applied) + "</td><td class=\"n\">" +
              std::to_string(row.lines_changed) + "</td><td>";
      for (const std::string& flag : row.flags) {
        // The opening words of a flag decide its colour, so a flag reworded where the report is
        // built loses its highlight unless these prefixes change with it.
        const bool bad = flag.starts_with("damaged") || flag.starts_with("across") ||
                         flag.starts_with("shadowed") || flag.starts_with("empty after");
        out_ += bad ? "<span class=\"flag bad\">" : "<span class=\"flag\">";
        escape(out_, flag);
        out_ += "</span>";
      }
      out_ += "</td></tr>\n";
    }
    out_ += "</table>\n";
    if (report_.pairs_left)
      out_ += "<p class=\"note\">" + std::to_string(report_.pairs_left) +
              " more pairs not listed.</p>\n";
  }

  void changes() {
    out_ += "<h2 id=\"changes\">Changes 変更された行</h2>\n";
    // Returning here also skips the closing note about lines not shown, so that note appears only
    // below a table.
    if (report_.changes.empty()) {
      out_ += "<p>No line changes.</p>\n";
      return;
    }
    out_ +=
        "<p class=\"note\">Replaced bytes are struck through, written bytes marked; the "
        "small number names the pair (# in the table of pairs).</p>\n";
    out_ += "<table><tr><th>Where</th><th>Before / after</th></tr>\n";
    for (const ShownChange& change : report_.changes) {
      out_ += "<tr><td>";
      escape(out_, change.where);
      out_ += "</td><td><div><span class=\"side\">before</span>";
      // Any tag other than the default makes text add the pair numbers that the note above the
      // table explains.
      text(change.before, "del");
      out_ += "</div><div><span class=\"side\">after</span>";
      text(change.after, "ins");
      out_ += "</div>";
      if (change.cut_short) out_ += "<div class=\"note\">(shown in part)</div>";
      out_ += "</td></tr>\n";
    }
    out_ += "</table>\n";
    // With 30 lines left out of 130 this reads "30 more changed lines not shown (130 in all).";
    // zero left prints nothing.
    if (report_.changed_lines_left)
      out_ += "<p class=\"note\">" + std::to_string(report_.changed_lines_left) +
              " more changed lines not shown (" + std::to_string(report_.changed_lines) +
              " in all).</p>\n";
  }

  void summary() {
    out_ += "<h2 id=\"summary\">Summary 概要</h2>\n<table>\n";
    // Rows keep the order of the report's summary, and both label and value are escaped as plain
    // text, so neither can carry markup.
    for (const auto& [label, value] : report_.summary) {
      out_ += "<tr><th>";
      escape(out_, label);
      out_ += "</th><td>";
      escape(out_, value);
      out_ += "</td></tr>\n";
    }
    out_ += "</table>\n";
  }

  // Held by reference, so the report must outlive the Page.
  const Report& report_;
  std::string out_;
};

}  // namespace

// A temporary Page for each call means that no markup carries over from one report to the next.
std::string html_report(const Report& report) { return Page(report).write(); }

}  // namespace okikae::preview
