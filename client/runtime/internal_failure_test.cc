/*
 * Tests the internal-failure path. It covers how the raw backtrace variable maps to a style and
 * how the report head is formed in its fixed buffer or refused whole. It also covers how a short
 * backtrace skips machinery, unnamed frames and everything from the start-up marker on, and that
 * RaiseInternalFailure writes the head to standard error before throwing. Standard error is sent
 * to a temporary file so the report can be read back.
 */
#include "client/runtime/internal_failure.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>

namespace tepsil {
namespace {

// Only unset and the exact "0" turn the style off, and only the exact "full" gives full. Case
// changes, a trailing blank, "00" and the empty value all fall to short.
TEST(InternalFailureTest, StyleFromTheRawValue) {
  struct Case {
    const char* value;
    FailureReportStyle style;
  } cases[] = {
      {nullptr, FailureReportStyle::kOff},
      {"0", FailureReportStyle::kOff},
      {"full", FailureReportStyle::kFull},
      {"", FailureReportStyle::kShort},
      {"1", FailureReportStyle::kShort},
      {"FULL", FailureReportStyle::kShort},
      {"full ", FailureReportStyle::kShort},
      {"00", FailureReportStyle::kShort},
      {"\xff", FailureReportStyle::kShort},  // raw bytes, no UTF-8 test
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FailureReportStyleFromValue(c.value), c.style) << (c.value ? c.value : "<unset>");
  }
}

// Gives the location inside Here, so the test can build the expected file, line and column from
// the same value it passes in.
std::source_location Here() { return std::source_location::current(); }

TEST(InternalFailureTest, HeadFitsTheBufferOrIsRefusedWhole) {
  std::source_location where = Here();
  std::string location =
      std::string(where.file_name()) + ":" + std::to_string(where.line()) + ":" + std::to_string(where.column());
  char buffer[kFailureHeadCapacity];

  std::optional<std::size_t> length =
      FormatFailureHead(buffer, "main", 4242, "failed printing to stdout: Broken pipe (os error 32)", where);
  ASSERT_TRUE(length.has_value());
  EXPECT_EQ(std::string(buffer, *length),
            "\nthread 'main' (4242) panicked at " + location +
                ":\nfailed printing to stdout: Broken pipe (os error 32)\n");
  EXPECT_EQ(location.rfind("client/runtime/internal_failure_test.cc:", 0), 0u)
      << "locations are relative to the repository";

  // Exactly full is still one piece; one byte more is not.
  std::size_t fixed = std::string("\nthread 'main' (4242) panicked at " + location + ":\n\n").size();
  // `fixed` is the head without its text, so this text fills all 512 bytes. With one more byte the
  // text still fits, but the final line feed no longer does, and the whole head is refused.
  std::string text(kFailureHeadCapacity - fixed, 'x');
  length = FormatFailureHead(buffer, "main", 4242, text, where);
  ASSERT_TRUE(length.has_value());
  EXPECT_EQ(*length, kFailureHeadCapacity);
  text += 'x';
  EXPECT_FALSE(FormatFailureHead(buffer, "main", 4242, text, where).has_value());
}

// An unnamed frame gets symbol_start 0, which RenderShortBacktrace never compares with the marker.
// Named frames start at 0x1000 unless given another start.
ResolvedFrame Frame(const char* name, std::uintptr_t start = 0x1000) {
  ResolvedFrame frame;
  frame.name = name;
  frame.symbol_start = name[0] == '\0' ? 0 : start;
  return frame;
}

TEST(InternalFailureTest, ShortBacktraceRunsFromThePointOfFailureToTheMarker) {
  constexpr std::uintptr_t kMarker = 0x9000;
  std::vector<ResolvedFrame> frames = {
      Frame("tepsil::RaiseInternalFailure"),
      Frame("tepsil::PrintToStdout"),
      Frame(""),
      Frame("tepsil::main()"),
      Frame("tepsil::CallMarkingShortBacktraceEnd", kMarker),
      Frame("tepsil::StartUp"),
      Frame("main"),
  };
  // Frame 0 is skipped as machinery, and indices count from frame 1. The unnamed frame at index 1
  // becomes one omission line, main() is index 2, and the frame at kMarker stops the walk before
  // StartUp and main.
  EXPECT_EQ(RenderShortBacktrace(frames, 1, kMarker),
            "   0: tepsil::PrintToStdout\n"
            "      [... omitted 1 frame ...]\n"
            "   2: tepsil::main()\n");
}

TEST(InternalFailureTest, ShortBacktraceOmissionLines) {
  std::vector<ResolvedFrame> frames = {
      Frame("raise"), Frame(""), Frame("a"), Frame(""), Frame(""), Frame(""), Frame("b"), Frame(""),
  };
  // Unnamed frames before the first shown and after the last shown frame
  // get no line; the stack's end stands in for a missing marker.
  EXPECT_EQ(RenderShortBacktrace(frames, 1, 0x9000),
            "   1: a\n"
            "      [... omitted 3 frames ...]\n"
            "   5: b\n");
  // An empty list gives no lines, because machinery_frames is capped at the list's size.
  EXPECT_EQ(RenderShortBacktrace({}, 1, 0x9000), "");
}

// Standard error sent to a file while it lives.
class CapturedStandardError {
 public:
  // dup keeps the real standard error before dup2 points descriptor 2 at the temporary file.
  CapturedStandardError() : file_(std::tmpfile()), saved_(dup(2)) { dup2(fileno(file_), 2); }
  ~CapturedStandardError() {
    Restore();
    std::fclose(file_);
  }
  std::string Take() {
    Restore();
    std::string text;
    std::rewind(file_);
    for (int c; (c = std::fgetc(file_)) != EOF;) text.push_back(static_cast<char>(c));
    return text;
  }

 private:
  // Setting saved_ to -1 makes this run once, so the call from the destructor after Take does
  // nothing.
  void Restore() {
    if (saved_ < 0) return;
    dup2(saved_, 2);
    close(saved_);
    saved_ = -1;
  }
  std::FILE* file_;
  int saved_;
};

// RaiseInternalFailure must throw, so reaching ADD_FAILURE means it returned instead.
TEST(InternalFailureTest, RaiseWritesTheHeadThenThrows) {
  CapturedStandardError standard_error;
  std::source_location where;
  try {
    where = std::source_location::current();
    RaiseInternalFailure("unit test failure", where);
    ADD_FAILURE() << "no throw";
  } catch (const InternalFailure&) {
  }
  // The test expects the main thread's name to be 'main' and its id to equal the process id.
  std::string expected = "\nthread 'main' (" + std::to_string(getpid()) + ") panicked at " + where.file_name() +
                         ":" + std::to_string(where.line()) + ":" + std::to_string(where.column()) +
                         ":\nunit test failure\n";
  // What follows the head depends on the process's style and on whether
  // the note was already given.
  EXPECT_EQ(standard_error.Take().substr(0, expected.size()), expected);
}
}  // namespace
}  // namespace tepsil
