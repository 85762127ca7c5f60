#include "client/runtime/internal_failure.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <mutex>

#include "client/runtime/backtrace.h"
#include "client/runtime/decimal_text.h"
#include "client/runtime/short_backtrace.h"
#include "client/runtime/thread_identity.h"
#include "client/runtime/write_all.h"

namespace tepsil {
namespace {

constexpr int kStderr = 2;
// How far a short backtrace walks the stack.
constexpr std::size_t kShortBacktraceFrames = 101;

// Internal failures alive on this thread (see InternalFailure).
thread_local int failures_in_hand = 0;

// Decided at the first internal failure of the process, then kept.
enum class StyleState : int { kUndecided, kOff, kShort, kFull };
std::atomic<StyleState> report_style{StyleState::kUndecided};

// Whether the note on how to see a backtrace is still to be shown: the
// first report in the off style clears it and adds the note, so the note
// appears once per process.
std::atomic<bool> backtrace_note_pending{true};

// Keeps the reports of two threads from mixing.
std::mutex reporting_lock;

FailureReportStyle ProcessReportStyle() {
  StyleState state = report_style.load(std::memory_order_acquire);
  if (state == StyleState::kUndecided) {
    switch (FailureReportStyleFromValue(std::getenv(kBacktraceVariable))) {
      case FailureReportStyle::kOff: state = StyleState::kOff; break;
      case FailureReportStyle::kShort: state = StyleState::kShort; break;
      case FailureReportStyle::kFull: state = StyleState::kFull; break;
    }
    report_style.store(state, std::memory_order_release);
  }
  switch (state) {
    case StyleState::kShort: return FailureReportStyle::kShort;
    case StyleState::kFull: return FailureReportStyle::kFull;
    default: return FailureReportStyle::kOff;
  }
}

// The head of a report as the pieces it is made of.
class HeadPieces {
 public:
  HeadPieces(std::string_view thread_name, long thread_id, std::string_view text, const std::source_location& where)
      : id_(thread_id),
        line_(where.line()),
        column_(where.column()),
        pieces_{"\nthread '", thread_name, "' (", id_.view(), ") panicked at ", where.file_name(), ":",
                line_.view(), ":", column_.view(), ":\n", text, "\n"} {}
  // The pieces point into the object itself.
  HeadPieces(const HeadPieces&) = delete;
  HeadPieces& operator=(const HeadPieces&) = delete;

  const std::string_view* begin() const { return std::begin(pieces_); }
  const std::string_view* end() const { return std::end(pieces_); }

 private:
  DecimalText id_, line_, column_;
  std::string_view pieces_[13];
};

void WriteStackBacktrace(FailureReportStyle style, const std::vector<void*>& addresses) {
  Symbolizer symbolizer;
  std::vector<ResolvedFrame> frames;
  frames.reserve(addresses.size());
  for (void* address : addresses) frames.push_back(symbolizer.Resolve(address));
  std::string text = "stack backtrace:\n";
  if (style == FailureReportStyle::kFull) {
    for (std::size_t index = 0; index < frames.size(); ++index) text += FormatFullFrame(index, frames[index]);
  } else {
    // Frame 0 is RaiseInternalFailure itself.
    text += RenderShortBacktrace(frames, 1, reinterpret_cast<std::uintptr_t>(&CallMarkingShortBacktraceEnd));
    text += kShortBacktraceNote;
  }
  WriteAll(kStderr, text);
}

}  // namespace

InternalFailure::InternalFailure() noexcept : thread_(CurrentThreadId()) { ++failures_in_hand; }

InternalFailure::InternalFailure(const InternalFailure&) noexcept : thread_(CurrentThreadId()) {
  ++failures_in_hand;
}

InternalFailure::~InternalFailure() {
  // A failure carried to another thread and dropped there leaves its own
  // thread's count alone; that thread is gone or has moved on.
  if (thread_ == CurrentThreadId()) --failures_in_hand;
}

FailureReportStyle FailureReportStyleFromValue(const char* value) {
  if (value == nullptr || std::strcmp(value, "0") == 0) return FailureReportStyle::kOff;
  if (std::strcmp(value, "full") == 0) return FailureReportStyle::kFull;
  return FailureReportStyle::kShort;
}

std::optional<std::size_t> FormatFailureHead(char (&buffer)[kFailureHeadCapacity], std::string_view thread_name,
                                             long thread_id, std::string_view text,
                                             const std::source_location& where) {
  std::size_t length = 0;
  for (std::string_view piece : HeadPieces(thread_name, thread_id, text, where)) {
    if (piece.size() > kFailureHeadCapacity - length) return std::nullopt;
    std::memcpy(buffer + length, piece.data(), piece.size());
    length += piece.size();
  }
  return length;
}

std::string RenderShortBacktrace(const std::vector<ResolvedFrame>& frames, std::size_t machinery_frames,
                                 std::uintptr_t marker_start) {
  std::string text;
  std::size_t first = std::min(machinery_frames, frames.size());
  std::size_t left_out = 0;  // unnamed frames since the last one shown
  bool shown_any = false;
  for (std::size_t i = first; i < frames.size(); ++i) {
    const ResolvedFrame& frame = frames[i];
    if (frame.symbol_start != 0 && frame.symbol_start == marker_start) break;
    if (frame.name.empty()) {
      ++left_out;
      continue;
    }
    if (shown_any && left_out > 0) {
      text += "      [... omitted ";
      text += std::to_string(left_out);
      text += left_out == 1 ? " frame ...]\n" : " frames ...]\n";
    }
    left_out = 0;
    shown_any = true;
    text += FormatShortFrame(i - first, frame);
  }
  return text;
}

void RaiseInternalFailure(std::string_view text, std::source_location where) {
  // Taken first, so the stack is that of the failure, not of the report.
  std::vector<void*> addresses;
  FailureReportStyle style =
      failures_in_hand > 0 ? FailureReportStyle::kFull : ProcessReportStyle();
  if (style == FailureReportStyle::kFull) {
    addresses = CapturedBacktrace::CaptureReturnAddresses();
  } else if (style == FailureReportStyle::kShort) {
    addresses = CapturedBacktrace::CaptureReturnAddresses(0, kShortBacktraceFrames);
  }
  {
    std::lock_guard<std::mutex> lock(reporting_lock);
    ThreadName name = CurrentThreadName();
    long thread_id = CurrentThreadId();
    char head[kFailureHeadCapacity];
    if (std::optional<std::size_t> length = FormatFailureHead(head, name.text, thread_id, text, where)) {
      WriteAll(kStderr, std::string_view(head, *length));
    } else {
      // Too long for the buffer: straight out, each piece as it comes.
      for (std::string_view piece : HeadPieces(name.text, thread_id, text, where)) {
        if (WriteAll(kStderr, piece) != 0) break;
      }
    }
    if (style == FailureReportStyle::kOff) {
      if (backtrace_note_pending.exchange(false)) WriteAll(kStderr, kBacktraceNote);
    } else {
      WriteStackBacktrace(style, addresses);
    }
  }
  throw InternalFailure();
}

}  // namespace tepsil
