/*
 * Decides once per process, from two environment variables, whether error chains capture
 * backtraces; captures the current stack's return addresses with backtrace(3); and lays resolved
 * frames out as text. CaptureIfEnabled checks the cached switch, then calls
 * CaptureReturnAddresses. Names and source positions are looked up only in Render, which resolves
 * each address and passes it to FormatShortFrame.
 */
#include "client/runtime/backtrace.h"

#include <execinfo.h>

#include <algorithm>
#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include "client/runtime/utf8.h"

namespace tepsil {
namespace {

// An unset variable becomes nullopt; one set to the empty string stays an empty view, which
// BacktraceCaptureFromValues counts as on.
std::optional<std::string_view> Variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string_view(value);
}

// Undecided, off or on; two threads deciding at once read the same
// environment and store the same value.
enum class Switch : int { kUndecided, kOff, kOn };
// Process-wide cache for BacktraceCaptureEnabled; the release store pairs with the acquire load,
// so a reader sees a decided value.
std::atomic<Switch> capture_switch{Switch::kUndecided};

void AppendSourceLine(std::string& text, const ResolvedFrame& frame) {
  // A frame without a known file gets no second line.
  if (frame.file.empty()) return;
  text += "             at ";
  text += frame.file;
  text += ':';
  text += std::to_string(frame.line);
  text += ':';
  text += std::to_string(frame.column);
  text += '\n';
}

}  // namespace

bool BacktraceCaptureFromValues(std::optional<std::string_view> library_value,
                                std::optional<std::string_view> general_value) {
  // The library value is tried first; one that is unset or not valid UTF-8 leaves the decision to
  // the general value.
  for (const auto& value : {library_value, general_value}) {
    if (value.has_value() && IsValidUtf8(*value)) return *value != "0";
  }
  return false;
}

bool BacktraceCaptureEnabled() {
  Switch state = capture_switch.load(std::memory_order_acquire);
  // Only the first callers read the environment; later changes to the variables are not seen.
  if (state == Switch::kUndecided) {
    bool on = BacktraceCaptureFromValues(Variable(kLibraryBacktraceVariable), Variable(kBacktraceVariable));
    state = on ? Switch::kOn : Switch::kOff;
    capture_switch.store(state, std::memory_order_release);
  }
  return state == Switch::kOn;
}

std::vector<void*> CapturedBacktrace::CaptureReturnAddresses(std::size_t skip, std::size_t limit) {
  // The caller's frame is the one that returns to it.  The unwinder may
  // list frames of its own before it, as an instrumented build does, so it
  // is found by that address rather than by counting.
  void* into_caller = __builtin_return_address(0);
  constexpr std::size_t kOwnFramesAtMost = 4;
  // Room for `limit` frames after the caller, which may sit at any index up to kOwnFramesAtMost,
  // plus one.
  std::size_t most = limit + kOwnFramesAtMost + 1;
  std::vector<void*> addresses(std::min<std::size_t>(64, most));
  for (;;) {
    int count = ::backtrace(addresses.data(), static_cast<int>(addresses.size()));
    // A count below the buffer size means the whole stack fit; reaching `most` means enough frames
    // were taken. Example: limit 2 gives most 7, a first buffer of 7 slots, and one call.
    if (static_cast<std::size_t>(count) < addresses.size() || addresses.size() == most) {
      addresses.resize(static_cast<std::size_t>(count));
      break;
    }
    addresses.resize(std::min(addresses.size() * 2, most));
  }
  // If the return address is not among the first five entries, frame 1 is taken as the caller.
  std::size_t caller = 1;  // frame 0 is this function itself
  for (std::size_t i = 0; i < addresses.size() && i <= kOwnFramesAtMost; ++i) {
    if (addresses[i] == into_caller) {
      caller = i;
      break;
    }
  }
  // Example: caller 1, limit 2, skip 1 gives end 3 and begin 2, one address. Since begin is capped
  // by end, a skip past the stack gives an empty list.
  std::size_t end = std::min(addresses.size(), caller + limit);
  std::size_t begin = std::min(end, caller + skip);
  return std::vector<void*>(addresses.begin() + static_cast<std::ptrdiff_t>(begin),
                            addresses.begin() + static_cast<std::ptrdiff_t>(end));
}

std::unique_ptr<CapturedBacktrace> CapturedBacktrace::CaptureIfEnabled() {
  if (!BacktraceCaptureEnabled()) return nullptr;
  // The list starts where the chain is made, not in this function.
  return std::make_unique<CapturedBacktrace>(CaptureReturnAddresses(1));
}

std::string CapturedBacktrace::Render() const {
  // One Symbolizer is made per call and used for every frame.
  Symbolizer symbolizer;
  std::string text;
  for (std::size_t index = 0; index < return_addresses_.size(); ++index) {
    text += FormatShortFrame(index, symbolizer.Resolve(return_addresses_[index]));
  }
  return text;
}

std::string FormatShortFrame(std::size_t index, const ResolvedFrame& frame) {
  char head[32];
  // %4zu pads the index to four columns; a wider index, such as 12345, takes more room, and 32
  // bytes hold any size_t.
  int length = std::snprintf(head, sizeof head, "%4zu: ", index);
  std::string text(head, static_cast<std::size_t>(length));
  text += frame.name.empty() ? "<unknown>" : frame.name;
  text += '\n';
  AppendSourceLine(text, frame);
  return text;
}

std::string FormatFullFrame(std::size_t index, const ResolvedFrame& frame) {
  char head[64];
  // The address is zero-padded to sixteen hexadecimal digits.
  int length = std::snprintf(head, sizeof head, "%4zu: 0x%016" PRIxPTR " - ", index, frame.address);
  std::string text(head, static_cast<std::size_t>(length));
  text += frame.name.empty() ? "<unknown>" : frame.name;
  text += '\n';
  AppendSourceLine(text, frame);
  return text;
}

}  // namespace tepsil
