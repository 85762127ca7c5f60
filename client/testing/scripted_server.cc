/*
 * Serves scripted HTTP replies on a kernel-chosen loopback port, answering requests in the order
 * they arrive across all connections. The constructor binds and starts an acceptor thread, which
 * starts one Serve thread per connection. Each Serve thread splits its bytes into requests and,
 * under mutex_, takes the next reply and records the request, which keeps reply indices and
 * requests_ in step. Waits run on stop_signal_, so destruction wakes every thread before joining
 * them.
 */
#include "client/testing/scripted_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <strings.h>

namespace tepsil::http {
namespace {

// The value of a content-length header in `head`, or 0.
std::size_t ContentLength(const std::string& head) {
  // The search starts past the first CRLF, so the request line is never read as a header.
  std::size_t at = 0;
  while ((at = head.find("\r\n", at)) != std::string::npos) {
    at += 2;
    if (strncasecmp(head.c_str() + at, "content-length:", 15) == 0)
      return std::strtoul(head.c_str() + at + 15, nullptr, 10);
  }
  return 0;
}

void WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    // A failed or empty send stops writing silently; MSG_NOSIGNAL avoids SIGPIPE from a closed
    // peer.
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace

ScriptedServer::ScriptedServer(std::vector<Reply> script) : script_(std::move(script)) {
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // Port zero in address lets the kernel pick a free port, which getsockname then writes back.
  if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener_, 16) != 0 || getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    throw std::runtime_error("cannot listen on 127.0.0.1");
  port_ = ntohs(address.sin_port);
  acceptor_ = std::thread([this] { Accept(); });
}

ScriptedServer::~ScriptedServer() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  // stopping_ is set under mutex_, so a WaitFor between its predicate check and its sleep cannot
  // miss the notification.
  stop_signal_.notify_all();
  // The acceptor is joined first because it alone appends to threads_.
  acceptor_.join();
  for (std::thread& thread : threads_) thread.join();
  close(listener_);
}

std::string ScriptedServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<std::string> ScriptedServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::vector<int> ScriptedServer::peer_ports() const {
  std::lock_guard lock(mutex_);
  return peer_ports_;
}

std::string ScriptedServer::Answer(int status, const std::string& body, const std::string& extra) {
  return "HTTP/1.1 " + std::to_string(status) + " X\r\ncontent-length: " + std::to_string(body.size()) + "\r\n" +
         extra + "\r\n" + body;
}

ScriptedServer::Reply ScriptedServer::ReplyAt(std::size_t index) const {
  // Requests past the end of the script get a 599 reply instead of hanging.
  return index < script_.size() ? script_[index] : Reply{.bytes = Answer(599, "script ran out")};
}

ScriptedServer::Reply ScriptedServer::NextReply() const {
  std::lock_guard lock(mutex_);
  return ReplyAt(requests_.size());
}

bool ScriptedServer::WaitFor(std::chrono::milliseconds span) {
  std::unique_lock lock(mutex_);
  return !stop_signal_.wait_for(lock, span, [this] { return stopping_.load(); });
}

void ScriptedServer::Accept() {
  while (!stopping_) {
    pollfd ready{listener_, POLLIN, 0};
    if (poll(&ready, 1, 20) <= 0) continue;
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    int fd = accept4(listener_, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC);
    if (fd < 0) continue;
    {
      std::lock_guard lock(mutex_);
      peer_ports_.push_back(ntohs(peer.sin_port));
    }
    ++connections_;
    threads_.emplace_back([this, fd] {
      Serve(fd);
      close(fd);
    });
  }
}

void ScriptedServer::Serve(int fd) {
  std::string received;
  char chunk[65536];
  for (;;) {
    // One request: the head, then as many body bytes as it announces
    // (or as have come with the head, for a reply that does not wait).
    std::size_t request_size = 0;
    for (;;) {
      if (std::size_t head_end = received.find("\r\n\r\n"); head_end != std::string::npos) {
        // The request runs to the blank line plus the announced body: a head ending at offset 96
        // with content-length 10 makes 110 bytes.
        request_size = head_end + 4 + ContentLength(received.substr(0, head_end + 2));
        // For a reply that answers on the head, the request is cut to what has arrived.
        if (NextReply().answer_on_head) request_size = std::min(request_size, received.size());
        if (received.size() >= request_size) break;
      }
      if (stopping_) return;
      pollfd ready{fd, POLLIN, 0};
      if (poll(&ready, 1, 20) <= 0) continue;
      ssize_t n = recv(fd, chunk, sizeof chunk, 0);
      if (n <= 0) return;
      received.append(chunk, static_cast<std::size_t>(n));
    }
    Reply reply;
    {
      std::lock_guard lock(mutex_);
      // Taking the index and recording the request under one lock gives each request its own
      // reply.
      reply = ReplyAt(requests_.size());
      requests_.push_back(received.substr(0, request_size));
    }
    // Bytes past this request stay for the next one on the connection.
    received.erase(0, request_size);

    if (reply.never_answer) {
      WaitFor(std::chrono::hours(1));
      return;
    }
    // A stop during the delay drops the connection unanswered.
    if (!WaitFor(reply.delay)) return;
    WriteAll(fd, reply.bytes);
    if (!reply.later.empty()) {
      if (!WaitFor(reply.later_delay)) return;
      WriteAll(fd, reply.later);
    }
    if (reply.reset) {
      // Closed by the caller: with a zero linger time that sends a reset.
      linger now{.l_onoff = 1, .l_linger = 0};
      setsockopt(fd, SOL_SOCKET, SO_LINGER, &now, sizeof now);
      return;
    }
    if (reply.close) return;
  }
}

}  // namespace tepsil::http
