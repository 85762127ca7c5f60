// The error report written when the main routine returns an error chain.
#ifndef TEPSIL_CLIENT_RUNTIME_ERROR_REPORT_H_
#define TEPSIL_CLIENT_RUNTIME_ERROR_REPORT_H_

#include <string>
#include <string_view>

#include "client/runtime/error.h"

namespace tepsil {

// Where a report goes, one piece at a time as it is formed.  Once a piece
// fails to go out the sink drops everything after it: a report that
// cannot be written is given up silently.
class ReportSink {
 public:
  virtual ~ReportSink() = default;
  // Hands over `piece` unless an earlier piece failed.
  void Write(std::string_view piece) {
    if (!failed_ && !piece.empty() && !Put(piece)) failed_ = true;
  }
  bool failed() const { return failed_; }

 protected:
  // Writes `piece` whole; false when it could not.
  virtual bool Put(std::string_view piece) = 0;

 private:
  bool failed_ = false;
};

// Writes each piece straight to a descriptor, with no buffering.
class DescriptorSink final : public ReportSink {
 public:
  explicit DescriptorSink(int fd) : fd_(fd) {}

 private:
  bool Put(std::string_view piece) override;
  int fd_;
};

// Collects the pieces, for tests and for callers that want the text.
class StringSink final : public ReportSink {
 public:
  const std::string& text() const { return text_; }

 private:
  bool Put(std::string_view piece) override {
    text_.append(piece);
    return true;
  }
  std::string text_;
};

// Writes the report of `error`: the top message unchanged; then, when there
// are causes, "\n\nCaused by:" and one line per cause (four blanks before
// a lone cause; "%5zu: " before each of several), with every line feed
// inside a cause followed by the same indentation (four or seven blanks);
// then, when the chain holds a backtrace, "\n\nStack backtrace:\n" and the
// rendered frames without trailing white space.  No final line feed.
void WriteErrorReport(const Error& error, ReportSink& sink);

// What a failed run writes on standard error: "Error: ", the report and a
// line feed.
void WriteRunErrorReport(const Error& error, ReportSink& sink);

}  // namespace tepsil

#endif  // TEPSIL_CLIENT_RUNTIME_ERROR_REPORT_H_
