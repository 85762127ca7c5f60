/*
 * Writes an Error chain to a ReportSink in the order it is formed: the top message, the numbered
 * or lone causes with their indentation, then the optional backtrace. Each piece goes out as it is
 * made, and the sink drops everything after a failed piece.
 */
#include "client/runtime/error_report.h"

#include <cstdio>

#include "client/runtime/write_all.h"

namespace tepsil {
namespace {

// Writes `text`, putting `indent` after every line feed in it.
void WriteIndented(std::string_view text, std::string_view indent, ReportSink& sink) {
  // Each pass writes one line with its line feed, then the indent. So a text ending in a line feed
  // still ends with the indent, and a text with no line feed goes out whole.
  for (;;) {
    std::size_t line_feed = text.find('\n');
    if (line_feed == std::string_view::npos) {
      sink.Write(text);
      return;
    }
    sink.Write(text.substr(0, line_feed + 1));
    sink.Write(indent);
    text.remove_prefix(line_feed + 1);
  }
}

// Returns an empty view for empty or all-white-space text.
std::string_view WithoutTrailingWhiteSpace(std::string_view text) {
  std::size_t end = text.find_last_not_of(" \t\n\r\v\f");
  return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}

}  // namespace

bool DescriptorSink::Put(std::string_view piece) { return WriteAll(fd_, piece) == 0; }

void WriteErrorReport(const Error& error, ReportSink& sink) {
  sink.Write(error.message());
  auto causes = error.causes();
  if (!causes.empty()) {
    sink.Write("\n\nCaused by:");
    // "\n%5zu: " puts seven characters before the text, five columns of index plus colon and
    // blank. That is why continuation lines of several causes take seven blanks, against four for
    // a lone cause.
    bool numbered = causes.size() > 1;
    std::string_view indent = numbered ? "       " : "    ";
    for (std::size_t index = 0; index < causes.size(); ++index) {
      if (numbered) {
        char prefix[32];
        int length = std::snprintf(prefix, sizeof prefix, "\n%5zu: ", index);
        sink.Write(std::string_view(prefix, static_cast<std::size_t>(length)));
      } else {
        sink.Write("\n    ");
      }
      WriteIndented(causes[index], indent, sink);
    }
  }
  if (const CapturedBacktrace* backtrace = error.backtrace()) {
    sink.Write("\n\nStack backtrace:\n");
    if (sink.failed()) return;  // spare the look-up of names nobody will see
    std::string frames = backtrace->Render();
    sink.Write(WithoutTrailingWhiteSpace(frames));
  }
}

void WriteRunErrorReport(const Error& error, ReportSink& sink) {
  sink.Write("Error: ");
  WriteErrorReport(error, sink);
  sink.Write("\n");
}

}  // namespace tepsil
