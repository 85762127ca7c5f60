#include "client/runtime/backtrace.h"

namespace tepsil {

// Capture is not wired up yet: no chain carries a backtrace.
std::unique_ptr<CapturedBacktrace> CapturedBacktrace::CaptureIfEnabled() { return nullptr; }

std::string CapturedBacktrace::Render() const { return {}; }

}  // namespace tepsil
