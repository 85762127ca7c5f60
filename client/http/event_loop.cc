#include "client/http/event_loop.h"

#include <string>

#include "client/http/failure.h"
#include "client/http/transfer.h"
#include "client/runtime/internal_failure.h"

namespace tepsil::http {

EventLoop::EventLoop() : multi_(MultiHandle::Create()) {
  // Only lack of memory stops libcurl from making a multi handle; this is
  // part of making the client.
  if (!multi_) RaiseInternalFailure(std::string(kClientCreationFailure) + "EventLoop(OutOfMemory)");
}

void EventLoop::Add(Transfer& transfer) {
  // libcurl refuses only a handle that is bad or already added, a call from
  // inside one of its callbacks, or lack of memory: each transfer is added
  // once, from outside libcurl, so only its own machinery can fail here.
  if (curl_multi_add_handle(multi_.get(), transfer.easy()) != CURLM_OK) RaiseInternalFailure(kLibcurlMachineryFailure);
  transfer.loop_ = this;
}

void EventLoop::Remove(Transfer& transfer) noexcept {
  if (transfer.loop_ != this) return;
  curl_multi_remove_handle(multi_.get(), transfer.easy());
  transfer.loop_ = nullptr;
}

bool EventLoop::RunUntil(Clock::time_point deadline, const std::function<bool()>& finished) {
  for (;;) {
    int running = 0;
    // What a server, proxy or the network does ends a transfer with its own
    // result (CollectFinished); the multi handle itself fails only for a bad
    // handle, a call from a callback or lack of memory.
    if (curl_multi_perform(multi_.get(), &running) != CURLM_OK) RaiseInternalFailure(kLibcurlMachineryFailure);
    CollectFinished();
    if (finished()) return true;

    Clock::time_point now = Clock::now();
    if (now >= deadline) return false;
    // Round up, so that the last wait does not end just short of the
    // deadline and spin.
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
    int wait_ms = left.count() > 60'000 ? 60'000 : static_cast<int>(left.count());
    // libcurl takes an interrupted poll for a wake-up; poll itself fails
    // only on bad arguments or lack of kernel memory.
    if (curl_multi_poll(multi_.get(), nullptr, 0, wait_ms, nullptr) != CURLM_OK)
      RaiseInternalFailure(kLibcurlMachineryFailure);
  }
}

void EventLoop::CollectFinished() {
  int queued = 0;
  while (CURLMsg* message = curl_multi_info_read(multi_.get(), &queued)) {
    if (message->msg != CURLMSG_DONE) continue;
    void* owner = nullptr;
    curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &owner);
    if (owner) static_cast<Transfer*>(owner)->MarkDone(message->data.result);
  }
}

}  // namespace tepsil::http
