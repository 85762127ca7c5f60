/*
 * Tests the report layout through WriteRunErrorReport and WriteErrorReport into a StringSink. It
 * covers numbering of causes, indentation of multi-line and empty causes, and the top message kept
 * unchanged. With a failing sink it checks that the report leaves in several pieces and that
 * nothing is tried after the first failure.
 */
#include "client/runtime/error_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tepsil {
namespace {

std::string RunReport(const Error& error) {
  StringSink sink;
  WriteRunErrorReport(error, sink);
  return sink.text();
}

// Builds a chain whose causes are exactly `causes`. The first becomes a plain Error, the rest are
// added with CausedBy, and Wrap puts top above them all. With no causes it returns a plain Error,
// so nothing is wrapped.
Error Chain(std::string top, const std::vector<std::string>& causes) {
  if (causes.empty()) return Error(std::move(top));
  Error failure(causes[0]);
  for (std::size_t i = 1; i < causes.size(); ++i) failure.CausedBy(causes[i]);
  return Error::Wrap(std::move(top), std::move(failure));
}

// `what` names the case in a failed expectation; `expected` is the whole run report, "Error: " and
// final line feed included.
struct ReportCase {
  const char* what;
  std::string top;
  std::vector<std::string> causes;
  std::string expected;
};

TEST(ErrorReportTest, WholeReports) {
  const ReportCase cases[] = {
      {"empty input (25 bytes)", "No input provided", {}, "Error: No input provided\n"},
      {"one cause is not numbered",
       "Failed to read from stdin",
       {"stream did not contain valid UTF-8"},
       "Error: Failed to read from stdin\n\nCaused by:\n    stream did not contain valid UTF-8\n"},
      {"two causes are numbered from 0",
       "Failed to parse API response",
       {"error decoding response body", "operation timed out"},
       "Error: Failed to parse API response\n\nCaused by:\n"
       "    0: error decoding response body\n"
       "    1: operation timed out\n"},
      {"two-line lone cause: both lines under four blanks",
       "top",
       {"first\nsecond"},
       "Error: top\n\nCaused by:\n    first\n    second\n"},
      {"two-line cause among several: second line under the text, seven blanks",
       "top",
       {"first\nsecond", "next"},
       "Error: top\n\nCaused by:\n    0: first\n       second\n    1: next\n"},
      {"empty line and final line feed inside a cause keep their blanks",
       "top",
       {"a\n\nb\n"},
       "Error: top\n\nCaused by:\n    a\n    \n    b\n    \n"},
      {"empty cause texts show their prefixes alone",
       "top",
       {"", ""},
       "Error: top\n\nCaused by:\n    0: \n    1: \n"},
      {"empty lone cause", "top", {""}, "Error: top\n\nCaused by:\n    \n"},
      {"top message is written unchanged, line feeds and all",
       "two\nlines",
       {"cause"},
       "Error: two\nlines\n\nCaused by:\n    cause\n"},
      {"empty top message", "", {}, "Error: \n"},
  };
  for (const ReportCase& c : cases) {
    EXPECT_EQ(RunReport(Chain(c.top, c.causes)), c.expected) << c.what;
  }
}

// Index 10 takes two of the five columns, so its prefix starts with three blanks instead of the
// four before the single-digit indices.
TEST(ErrorReportTest, ElevenCausesAreNumberedToTenRightAligned) {
  std::vector<std::string> causes;
  std::string expected = "Error: top\n\nCaused by:\n";
  for (int i = 0; i <= 10; ++i) {
    causes.push_back("cause " + std::to_string(i));
    expected += (i < 10 ? "    " : "   ") + std::to_string(i) + ": cause " + std::to_string(i) + "\n";
  }
  EXPECT_EQ(RunReport(Chain("top", causes)), expected);
}

TEST(ErrorReportTest, ReportWithoutRunFrame) {
  StringSink sink;
  WriteErrorReport(Chain("top", {"a", "b"}), sink);
  EXPECT_EQ(sink.text(), "top\n\nCaused by:\n    0: a\n    1: b");
}

// Records each piece and fails from the `fail_at`-th piece on.
class FailingSink final : public ReportSink {
 public:
  explicit FailingSink(std::size_t fail_at) : fail_at_(fail_at) {}
  std::vector<std::string> pieces;
  std::size_t attempts = 0;

 private:
  bool Put(std::string_view piece) override {
    // `attempts` counts failed calls too, so the test can see that no call follows the first
    // failure. Calls are counted from zero, and call number fail_at_ is the first to fail.
    if (attempts++ >= fail_at_) return false;
    pieces.emplace_back(piece);
    return true;
  }
  std::size_t fail_at_;
};

TEST(ErrorReportTest, PiecesGoOutAsFormedAndStopAtTheFirstFailure) {
  Error error = Chain("Failed to parse API response", {"error decoding response body", "operation timed out"});
  FailingSink whole(1000);
  WriteRunErrorReport(error, whole);
  EXPECT_GT(whole.pieces.size(), 3u) << "the report is written in pieces, not as one";

  // Calls 0 and 1 carry "Error: " and the top message. Call 2, "\n\nCaused by:", fails, and
  // ReportSink::Write makes no further Put call, which gives three attempts.
  FailingSink cut(2);
  WriteRunErrorReport(error, cut);
  EXPECT_EQ(cut.attempts, 3u) << "nothing is tried after the failed write";
  ASSERT_EQ(cut.pieces.size(), 2u);
  EXPECT_EQ(cut.pieces[0], "Error: ");
  EXPECT_EQ(cut.pieces[1], "Failed to parse API response");
  EXPECT_TRUE(cut.failed());
}

}  // namespace
}  // namespace tepsil
