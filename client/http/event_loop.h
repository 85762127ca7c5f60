// Drives libcurl transfers on the calling thread against our own
// deadlines, through one multi handle whose connection cache every
// transfer of the client shares.
#ifndef TEPSIL_CLIENT_HTTP_EVENT_LOOP_H_
#define TEPSIL_CLIENT_HTTP_EVENT_LOOP_H_

#include <chrono>
#include <functional>

#include "client/http/curl_handles.h"

namespace tepsil::http {

class Transfer;

class EventLoop {
 public:
  using Clock = std::chrono::steady_clock;

  // A loop with an empty connection cache.  Failing to make one is an
  // internal failure at the creation of the client.
  EventLoop();

  EventLoop(const EventLoop&) = delete;
  EventLoop& operator=(const EventLoop&) = delete;
  ~EventLoop() = default;

  // Starts driving `transfer`, which must not be in a loop yet; it leaves
  // the loop by itself when destroyed.  The loop must outlive it.
  void Add(Transfer& transfer);
  // Stops driving `transfer`, if this loop drives it.  Waits for a name
  // lookup it still runs.
  void Remove(Transfer& transfer) noexcept;

  // Runs the added transfers until `finished()` is true, checked after each
  // round of work, or until `deadline`.  Returns false when the deadline
  // came first.  A failure of libcurl's machinery is an internal failure.
  bool RunUntil(Clock::time_point deadline, const std::function<bool()>& finished);

 private:
  // Hands libcurl's completion messages to their transfers.
  void CollectFinished();

  MultiHandle multi_;
};

}  // namespace tepsil::http

#endif  // TEPSIL_CLIENT_HTTP_EVENT_LOOP_H_
