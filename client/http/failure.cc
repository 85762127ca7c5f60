#include "client/http/failure.h"

#include <cctype>

#include "client/runtime/os_error.h"

namespace tepsil::http {
namespace {

constexpr std::string_view kSendFailure = "error sending request";
constexpr std::string_view kTimedOut = "operation timed out";
constexpr std::string_view kBodyFailure = "error decoding response body";

// The length of " after <digits> ms" or " after <digits> milliseconds" at
// the start of `text`, or 0: libcurl puts elapsed times into some of its
// messages.
std::size_t ElapsedTimeLength(std::string_view text) {
  constexpr std::string_view kAfter = " after ";
  if (text.substr(0, kAfter.size()) != kAfter) return 0;
  std::size_t end = kAfter.size();
  while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
  if (end == kAfter.size()) return 0;
  for (std::string_view unit : {std::string_view(" milliseconds"), std::string_view(" ms")})
    if (text.substr(end, unit.size()) == unit) return end + unit.size();
  return 0;
}

std::string WithoutElapsedTimes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    if (std::size_t skip = ElapsedTimeLength(text.substr(at))) {
      at += skip;
    } else {
      out.push_back(text[at++]);
    }
  }
  return out;
}

// The highest number the system gives an error text of its own.
constexpr int kLastErrorNumber = 255;

// True when `text` ends with ": " and the system's text for `number`.
bool EndsWithSystemText(std::string_view text, int number) {
  const std::string system = SystemErrorText(number);
  return text.size() > system.size() + 2 && text.ends_with(system) &&
         text.substr(text.size() - system.size() - 2, 2) == ": ";
}

// Why a transfer failed: an early close when libcurl saw no failure;
// otherwise libcurl's text, or its generic text for the code, then the
// failed system call that caused the failure, if any.
void AddTransferCauses(Error& error, const TransferOutcome& outcome) {
  if (outcome.code == CURLE_OK) {
    error.CausedBy("connection closed before message completed");
    return;
  }
  error.CausedBy(CurlFailureText(outcome.code, outcome.error_text));
  if (int number = SystemErrorNumber(outcome)) error.CausedBy(OsErrorText(number));
}

std::string ForUrl(std::string_view kind, std::string_view url) {
  std::string text(kind);
  text.append(" for url (").append(url).append(")");
  return text;
}

}  // namespace

std::string CurlFailureText(CURLcode code, std::string_view error_buffer) {
  while (!error_buffer.empty() && std::isspace(static_cast<unsigned char>(error_buffer.back())))
    error_buffer.remove_suffix(1);
  if (error_buffer.empty()) error_buffer = curl_easy_strerror(code);
  return WithoutElapsedTimes(error_buffer);
}

int SystemErrorNumber(const TransferOutcome& outcome) {
  if (outcome.code == CURLE_OK) return 0;
  if (outcome.code == CURLE_COULDNT_CONNECT) return static_cast<int>(outcome.os_error);
  const std::string text = CurlFailureText(outcome.code, outcome.error_text);
  if (outcome.os_error > 0 && outcome.os_error <= kLastErrorNumber &&
      EndsWithSystemText(text, static_cast<int>(outcome.os_error)))
    return static_cast<int>(outcome.os_error);
  for (int number = 1; number <= kLastErrorNumber; ++number)
    if (EndsWithSystemText(text, number)) return number;
  return 0;
}

Error SendFailure(std::string_view url, const TransferOutcome& outcome) {
  Error error(ForUrl(kSendFailure, url));
  error.CausedBy(outcome.request_started ? "client error (SendRequest)" : "client error (Connect)");
  AddTransferCauses(error, outcome);
  return error;
}

Error SendTimeout(std::string_view url) {
  return Error(ForUrl(kSendFailure, url)).CausedBy(std::string(kTimedOut));
}

Error TooManyRedirects(std::string_view url) {
  return Error(ForUrl("error following redirect", url)).CausedBy("too many redirects");
}

Error BuilderError(std::string_view url, std::string reason) {
  return Error(ForUrl("builder error", url)).CausedBy(std::move(reason));
}

Error BodyFailure(const TransferOutcome& outcome) {
  Error error{std::string(kBodyFailure)};
  error.CausedBy("error reading a body from connection");
  AddTransferCauses(error, outcome);
  return error;
}

Error BodyTimeout() { return Error(std::string(kBodyFailure)).CausedBy(std::string(kTimedOut)); }

}  // namespace tepsil::http
