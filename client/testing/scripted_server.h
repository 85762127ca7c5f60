// A plain-HTTP/1.1 server on 127.0.0.1 for the client's tests: it answers
// the n-th request it receives, over all connections, with the n-th reply
// of its script, and records every request as received.
#ifndef TEPSIL_CLIENT_TESTING_SCRIPTED_SERVER_H_
#define TEPSIL_CLIENT_TESTING_SCRIPTED_SERVER_H_

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tepsil::http {

class ScriptedServer {
 public:
  struct Reply {
    std::string bytes{};                     // written as they stand
    std::chrono::milliseconds delay{0};      // before `bytes`
    std::string later{};                     // written `later_delay` after `bytes`
    std::chrono::milliseconds later_delay{0};
    bool never_answer = false;               // hold the connection open, silent
    bool close = false;                      // close the connection after writing
    bool reset = false;                      // end it with a TCP reset after writing
    bool answer_on_head = false;             // answer once the head is in, body unread
  };

  explicit ScriptedServer(std::vector<Reply> script);
  ScriptedServer(const ScriptedServer&) = delete;
  ScriptedServer& operator=(const ScriptedServer&) = delete;
  ~ScriptedServer();

  int port() const { return port_; }
  // "http://127.0.0.1:PORT" followed by `path`.
  std::string Url(const std::string& path) const;

  // Each request's head and body, exactly as received.
  std::vector<std::string> requests() const;
  int connections() const { return connections_.load(); }
  // The client-side port of each connection, in order of arrival.
  std::vector<int> peer_ports() const;

  // A "HTTP/1.1 <status>" reply with a content-length and `extra` header
  // lines (each ending in CRLF).
  static std::string Answer(int status, const std::string& body, const std::string& extra = "");

 private:
  void Accept();
  void Serve(int fd);
  bool WaitFor(std::chrono::milliseconds span);  // false when stopping
  // The reply for the request with this index (counting from 0).
  Reply ReplyAt(std::size_t index) const;
  // The reply for the next request to arrive.
  Reply NextReply() const;

  std::vector<Reply> script_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> connections_{0};
  mutable std::mutex mutex_;
  std::condition_variable stop_signal_;
  std::vector<std::string> requests_;
  std::vector<int> peer_ports_;
  std::vector<std::thread> threads_;
  std::thread acceptor_;
};

}  // namespace tepsil::http

#endif  // TEPSIL_CLIENT_TESTING_SCRIPTED_SERVER_H_
