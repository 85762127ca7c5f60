// The client against a scripted plain-HTTP server on loopback, with short
// time limits.  TLS, HTTP/2 and real proxies are covered end to end.
#include "client/http/client.h"

#include <gtest/gtest.h>
#include <dirent.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "client/http/environment.h"
#include "client/testing/map_environment.h"
#include "client/testing/scripted_server.h"
#include "client/testing/test_certificates.h"

namespace tepsil::http {
namespace {

using namespace std::chrono_literals;
using Reply = ScriptedServer::Reply;
using Clock = std::chrono::steady_clock;

const std::string kJson = R"({"text":"hi"})";

// Limits well above what a loaded machine needs, for tests that do not
// test the limits themselves.  The client trusts a root of the test's own:
// these tests speak plain HTTP, but a client needs a root, and the
// machine's store may hold none.
Client MakeClient(std::chrono::milliseconds head_limit = 10s, std::chrono::milliseconds body_limit = 10s,
                  MapEnvironment::Map variables = {}) {
  variables.emplace("SSL_CERT_FILE", TestRootsFile());
  return Client::CreateWith(std::make_unique<MapEnvironment>(std::move(variables)), {head_limit, body_limit});
}

Request Post(const std::string& url, const std::string& body = kJson) {
  Request request{.method = "POST", .url = url, .headers = {{"content-type", "application/json"}}, .body = {}};
  request.body.Append(body);
  return request;
}

std::vector<std::string> Chain(const Error& error) {
  std::vector<std::string> chain{error.message()};
  for (const std::string& cause : error.causes()) chain.push_back(cause);
  return chain;
}

std::string PostHead(const ScriptedServer& server, const std::string& path, std::size_t length) {
  return "POST " + path + " HTTP/1.1\r\ncontent-type: application/json\r\ncontent-length: " + std::to_string(length) +
         "\r\naccept: */*\r\nhost: 127.0.0.1:" + std::to_string(server.port()) + "\r\n\r\n";
}

std::string GetHead(const ScriptedServer& server, const std::string& path) {
  return "GET " + path + " HTTP/1.1\r\naccept: */*\r\nhost: 127.0.0.1:" + std::to_string(server.port()) + "\r\n\r\n";
}

TEST(ClientTest, SendsExactlyTheHeadAndBodyAndReadsTheAnswer) {
  // An empty body must not make libcurl read standard input; a large one
  // would make it ask "Expect: 100-continue".
  for (const std::string& body : {std::string(), kJson, std::string(std::size_t{3} << 20, 'x')}) {
    const std::size_t size = body.size();
    ScriptedServer server({{.bytes = ScriptedServer::Answer(201, "{\"code\":\"abc\"}")}});
    Client client = MakeClient();
    Result<Response> sent = client.Send(Post(server.Url("/api/tepsil"), body));
    ASSERT_TRUE(sent.ok()) << Chain(sent.error()).back();
    EXPECT_EQ(sent.value().status(), 201);
    Result<std::string> read = std::move(sent).value().ReadBody();
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read.value(), "{\"code\":\"abc\"}");
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0], PostHead(server, "/api/tepsil", size) + body);
  }
}

TEST(ClientTest, RedirectsChangeTheRequestByStatus) {
  struct Case {
    int status;
    bool becomes_get;
  } cases[] = {{301, true}, {302, true}, {303, true}, {307, false}, {308, false}};
  for (const Case& c : cases) {
    ScriptedServer server({{.bytes = ScriptedServer::Answer(c.status, "", "location: /next\r\n")},
                           {.bytes = ScriptedServer::Answer(200, "done")}});
    Client client = MakeClient();
    Result<Response> sent = client.Send(Post(server.Url("/api/tepsil")));
    ASSERT_TRUE(sent.ok()) << c.status;
    EXPECT_EQ(sent.value().status(), 200);
    std::vector<std::string> requests = server.requests();
    ASSERT_EQ(requests.size(), 2u) << c.status;
    EXPECT_EQ(requests[1], c.becomes_get ? GetHead(server, "/next") : PostHead(server, "/next", kJson.size()) + kJson)
        << c.status;
    EXPECT_EQ(server.connections(), 1) << c.status;
  }
}

std::vector<Reply> Redirects(int count) {
  std::vector<Reply> script;
  for (int i = 1; i <= count; ++i)
    script.push_back({.bytes = ScriptedServer::Answer(302, "moved", "location: /hop" + std::to_string(i) + "\r\n")});
  script.push_back({.bytes = ScriptedServer::Answer(200, "done")});
  return script;
}

TEST(ClientTest, FollowsTenRedirectsOnOneConnection) {
  ScriptedServer server(Redirects(10));
  Client client = MakeClient();
  Result<Response> sent = client.Send(Post(server.Url("/api/tepsil")));
  ASSERT_TRUE(sent.ok());
  EXPECT_EQ(sent.value().status(), 200);
  EXPECT_EQ(server.requests().size(), 11u);
  EXPECT_EQ(server.requests().back(), GetHead(server, "/hop10"));
  EXPECT_EQ(server.connections(), 1);
}

TEST(ClientTest, AnEleventhRedirectFailsWithTheFirstUrl) {
  ScriptedServer server(Redirects(11));
  Client client = MakeClient();
  Result<Response> sent = client.Send(Post(server.Url("/api/tepsil")));
  ASSERT_FALSE(sent.ok());
  EXPECT_EQ(Chain(sent.error()), (std::vector<std::string>{
                                     "error following redirect for url (" + server.Url("/api/tepsil") + ")",
                                     "too many redirects"}));
  EXPECT_EQ(server.requests().size(), 11u);
}

TEST(ClientTest, LocationsThatAreNotFollowed) {
  // A scheme other than http and https fails; a redirect without a usable
  // Location is the final answer.
  {
    ScriptedServer server({{.bytes = ScriptedServer::Answer(302, "", "location: ftp://127.0.0.1/x\r\n")}});
    Client client = MakeClient();
    Result<Response> sent = client.Send(Post(server.Url("/api/tepsil")));
    ASSERT_FALSE(sent.ok());
    EXPECT_EQ(Chain(sent.error()),
              (std::vector<std::string>{"builder error for url (" + server.Url("/api/tepsil") + ")",
                                        "URL scheme is not allowed"}));
  }
  for (std::string extra : {"", "location: http://\r\n", "location: http://bad host/\r\n"}) {
    ScriptedServer server({{.bytes = ScriptedServer::Answer(307, "", extra)}});
    Client client = MakeClient();
    Result<Response> sent = client.Send(Post(server.Url("/api/tepsil")));
    ASSERT_TRUE(sent.ok()) << extra;
    EXPECT_EQ(sent.value().status(), 307) << extra;
    EXPECT_EQ(server.requests().size(), 1u) << extra;
  }
}

TEST(ClientTest, AwkwardLocationsAreFollowedEncodedAndWithoutCredentials) {
  // Whatever the Location holds, the next head is exactly the usual one:
  // no authorization from user info, no fragment, the path escaped.
  struct Case {
    std::string user_info;  // before the next server's address
    std::string path;       // after it
    std::string sent_path;
  } cases[] = {
      {"alice:secret@", "/next", "/next"},
      {"us er@", "/next", "/next"},
      {"", "/next#a b", "/next"},
      {"", "/caf\xc3\xa9 x?q=\xc3\xa9 ", "/caf%C3%A9%20x?q=%C3%A9"},
  };
  for (const Case& c : cases) {
    ScriptedServer next({{.bytes = ScriptedServer::Answer(200, "")}});
    const std::string location = "http://" + c.user_info + "127.0.0.1:" + std::to_string(next.port()) + c.path;
    ScriptedServer first({{.bytes = ScriptedServer::Answer(302, "", "location: " + location + "\r\n")}});
    Client client = MakeClient();
    Result<Response> sent = client.Send(Post(first.Url("/api/tepsil")));
    ASSERT_TRUE(sent.ok()) << location;
    EXPECT_EQ(sent.value().status(), 200) << location;
    std::vector<std::string> requests = next.requests();
    ASSERT_EQ(requests.size(), 1u) << location;
    EXPECT_EQ(requests[0], GetHead(next, c.sent_path)) << location;
  }
}

TEST(ClientTest, RelativeLocationsResolveAgainstTheCurrentUrl) {
  ScriptedServer server({{.bytes = ScriptedServer::Answer(308, "", "location: next?x=1\r\n")},
                         {.bytes = ScriptedServer::Answer(303, "", "location: ../final\r\n")},
                         {.bytes = ScriptedServer::Answer(200, "")}});
  Client client = MakeClient();
  Result<Response> sent = client.Send(Post(server.Url("/api/tepsil")));
  ASSERT_TRUE(sent.ok());
  std::vector<std::string> requests = server.requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[1], PostHead(server, "/api/next?x=1", kJson.size()) + kJson);
  EXPECT_EQ(requests[2], GetHead(server, "/final"));
}

TEST(ClientTest, TheHeadHasItsOwnTimeLimit) {
  const std::string head = "HTTP/1.1 200 OK\r\ncontent-length: 4\r\n\r\n";
  struct Case {
    const char* name;
    Reply reply;
  } cases[] = {
      {"silent", {.never_answer = true}},
      // An interim answer is not the final one.
      {"interim only", {.bytes = "HTTP/1.1 100 Continue\r\n\r\n", .later = head, .later_delay = 5s}},
      {"late head", {.bytes = head + "body", .delay = 5s}},
  };
  for (const Case& c : cases) {
    ScriptedServer server({c.reply});
    Client client = MakeClient(300ms);
    Clock::time_point start = Clock::now();
    Result<Response> sent = client.Send(Post(server.Url("/api/tepsil")));
    ASSERT_FALSE(sent.ok()) << c.name;
    EXPECT_GE(Clock::now() - start, 300ms) << c.name;
    EXPECT_EQ(Chain(sent.error()),
              (std::vector<std::string>{"error sending request for url (" + server.Url("/api/tepsil") + ")",
                                        "operation timed out"}))
        << c.name;
  }
}

TEST(ClientTest, InterimAnswersComeBeforeTheFinalOneButASwitchIsFinal) {
  const std::string kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
  const std::string kSwitch = "HTTP/1.1 101 Switching Protocols\r\nupgrade: websocket\r\n\r\n";
  struct Case {
    std::string bytes;
    int status;
  } cases[] = {
      {kContinue + "HTTP/1.1 103 Early Hints\r\nlink: </x>\r\n\r\n" + ScriptedServer::Answer(202, "ok"), 202},
      {"HTTP/1.1 102 Processing\r\n\r\n" + ScriptedServer::Answer(200, "ok"), 200},
      // Whatever follows a switch is no longer HTTP; nothing is waited for.
      {kSwitch, 101},
      {kSwitch + "\x81\x05hello", 101},
      {kContinue + kSwitch + ScriptedServer::Answer(200, "ok"), 101},
  };
  for (const Case& c : cases) {
    ScriptedServer server({{.bytes = c.bytes}});
    Client client = MakeClient();
    Result<Response> sent = client.Send(Post(server.Url("/api/tepsil")));
    ASSERT_TRUE(sent.ok()) << c.bytes << Chain(sent.error()).back();
    EXPECT_EQ(sent.value().status(), c.status) << c.bytes;
    if (c.status == 101) continue;
    Result<std::string> read = std::move(sent).value().ReadBody();
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read.value(), "ok");
  }
}

TEST(ClientTest, BodiesThatCameWithTheHead) {
  // libcurl may end such a transfer before the body is asked for.
  struct Case {
    Reply reply;
    int status;
    std::string body;
  } cases[] = {
      {{.bytes = "HTTP/1.1 200 OK\r\ncontent-length: 0\r\n\r\n"}, 200, ""},
      {{.bytes = "HTTP/1.1 200 OK\r\n\r\n", .close = true}, 200, ""},
      {{.bytes = "HTTP/1.1 201 Created\r\ntransfer-encoding: chunked\r\n\r\n0\r\n\r\n"}, 201, ""},
      // A 204 has no body, whatever its head says.
      {{.bytes = "HTTP/1.1 204 No Content\r\n\r\n"}, 204, ""},
      {{.bytes = "HTTP/1.1 204 No Content\r\ncontent-length: 5\r\n\r\n"}, 204, ""},
      {{.bytes = "HTTP/1.1 200 OK\r\n\r\n{}", .close = true}, 200, "{}"},
      {{.bytes = "HTTP/1.1 200 OK\r\ncontent-length: 2\r\n\r\n{}", .close = true}, 200, "{}"},
  };
  for (const Case& c : cases) {
    ScriptedServer server({c.reply});
    Client client = MakeClient();
    Result<Response> sent = client.Send(Post(server.Url("/api/tepsil")));
    ASSERT_TRUE(sent.ok()) << c.reply.bytes;
    EXPECT_EQ(sent.value().status(), c.status) << c.reply.bytes;
    Result<std::string> read = std::move(sent).value().ReadBody();
    ASSERT_TRUE(read.ok()) << c.reply.bytes << Chain(read.error()).back();
    EXPECT_EQ(read.value(), c.body) << c.reply.bytes;
  }
}

TEST(ClientTest, TheBodyHasAFreshTimeLimit) {
  const std::string head = "HTTP/1.1 200 OK\r\ncontent-length: 4\r\n\r\n";
  // Head and body each come within their own limit, together after both.
  {
    ScriptedServer server({{.bytes = head, .delay = 2s, .later = "body", .later_delay = 2s}});
    Client client = MakeClient(3s, 3s);
    Result<Response> sent = client.Send(Post(server.Url("/api/tepsil")));
    ASSERT_TRUE(sent.ok());
    Result<std::string> read = std::move(sent).value().ReadBody();
    ASSERT_TRUE(read.ok()) << Chain(read.error()).back();
    EXPECT_EQ(read.value(), "body");
  }
  {
    ScriptedServer server({{.bytes = head + "bo", .later = "dy", .later_delay = 5s}});
    Client client = MakeClient(10s, 300ms);
    Result<Response> sent = client.Send(Post(server.Url("/api/tepsil")));
    ASSERT_TRUE(sent.ok());
    Clock::time_point start = Clock::now();
    Result<std::string> read = std::move(sent).value().ReadBody();
    ASSERT_FALSE(read.ok());
    EXPECT_GE(Clock::now() - start, 300ms);
    EXPECT_EQ(Chain(read.error()), (std::vector<std::string>{"error decoding response body", "operation timed out"}));
  }
}

int UnusedPort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  return ntohs(address.sin_port);
}

TEST(ClientTest, ConnectFailuresNameTheSystemError) {
  const std::string port = std::to_string(UnusedPort());
  const std::string url = "http://127.0.0.1:" + port + "/api/tepsil";
  Client client = MakeClient();
  Result<Response> sent = client.Send(Post(url));
  ASSERT_FALSE(sent.ok());
  EXPECT_EQ(Chain(sent.error()),
            (std::vector<std::string>{"error sending request for url (" + url + ")", "client error (Connect)",
                                      "Failed to connect to 127.0.0.1 port " + port + ": Couldn't connect to server",
                                      "Connection refused (os error 111)"}));
}

TEST(ClientTest, BrokenAnswersFailTheExchange) {
  struct Case {
    const char* bytes;
    const char* cause;
  } cases[] = {
      {"", "Empty reply from server"},
      {"HTTP/1.1 200 OK\r\ncontent-le", "connection closed before message completed"},
      {"HTTP/1.1 200 OK\r\n", "connection closed before message completed"},
  };
  for (const Case& c : cases) {
    ScriptedServer server({{.bytes = c.bytes, .close = true}});
    Client client = MakeClient();
    Result<Response> sent = client.Send(Post(server.Url("/api/tepsil")));
    ASSERT_FALSE(sent.ok()) << c.bytes;
    EXPECT_EQ(Chain(sent.error()),
              (std::vector<std::string>{"error sending request for url (" + server.Url("/api/tepsil") + ")",
                                        "client error (SendRequest)", c.cause}))
        << c.bytes;
  }
}

TEST(ClientTest, AResetWhileSendingNamesTheSystemError) {
  const std::string url_cause = "error sending request for url (";
  const std::string reset = "Connection reset by peer (os error 104)";
  // Before the head, the request sent.
  {
    ScriptedServer server({Reply{.reset = true}});
    Client client = MakeClient();
    Result<Response> sent = client.Send(Post(server.Url("/api/tepsil")));
    ASSERT_FALSE(sent.ok());
    EXPECT_EQ(Chain(sent.error()),
              (std::vector<std::string>{url_cause + server.Url("/api/tepsil") + ")", "client error (SendRequest)",
                                        "Recv failure: Connection reset by peer", reset}));
  }
  // While the request is still being sent: whether libcurl meets the reset
  // sending or reading is its own affair.
  {
    ScriptedServer server({{.reset = true, .answer_on_head = true}});
    Client client = MakeClient();
    Result<Response> sent = client.Send(Post(server.Url("/api/tepsil"), std::string(std::size_t{16} << 20, 'x')));
    ASSERT_FALSE(sent.ok());
    std::vector<std::string> chain = Chain(sent.error());
    ASSERT_EQ(chain.size(), 4u) << chain.back();
    EXPECT_EQ(chain[2], chain[2].starts_with("Send") ? "Send failure: Connection reset by peer"
                                                       : "Recv failure: Connection reset by peer");
    EXPECT_EQ(chain[3], reset);
  }
}

TEST(ClientTest, ABodyCutShortFailsTheRead) {
  const std::string head = "HTTP/1.1 200 OK\r\ncontent-length: 9\r\n\r\nabc";
  struct Case {
    Reply reply;
    std::vector<std::string> causes;
  } cases[] = {
      {{.bytes = head, .close = true}, {"transfer closed with 6 bytes remaining to read"}},
      {{.bytes = head, .reset = true},
       {"Recv failure: Connection reset by peer", "Connection reset by peer (os error 104)"}},
  };
  for (const Case& c : cases) {
    ScriptedServer server({c.reply});
    Client client = MakeClient();
    Result<Response> sent = client.Send(Post(server.Url("/api/tepsil")));
    ASSERT_TRUE(sent.ok());
    Result<std::string> read = std::move(sent).value().ReadBody();
    ASSERT_FALSE(read.ok());
    std::vector<std::string> chain{"error decoding response body", "error reading a body from connection"};
    chain.insert(chain.end(), c.causes.begin(), c.causes.end());
    EXPECT_EQ(Chain(read.error()), chain);
  }
}

TEST(ClientTest, ProxiesComeFromTheEnvironmentPerUrl) {
  // One server plays the proxy and, inside the tunnel, the origin.
  ScriptedServer server({{.bytes = "HTTP/1.1 200 Connection established\r\n\r\n"}, {.bytes = ScriptedServer::Answer(200, "ok")}});
  const std::string proxy = "http://127.0.0.1:" + std::to_string(server.port());
  const std::string origin_port = std::to_string(UnusedPort());
  const std::string url = "http://127.0.0.1:" + origin_port + "/api/tepsil";
  {
    Client client = MakeClient(10s, 10s, {{"HTTP_PROXY", proxy}});
    Result<Response> sent = client.Send(Post(url));
    ASSERT_TRUE(sent.ok());
    EXPECT_EQ(sent.value().status(), 200);
    std::vector<std::string> requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_TRUE(requests[0].starts_with("CONNECT 127.0.0.1:" + origin_port + " HTTP/1.1\r\n")) << requests[0];
  }
  // With REQUEST_METHOD set the variable is ignored: nothing listens at
  // the origin itself.
  Client client = MakeClient(10s, 10s, {{"HTTP_PROXY", proxy}, {"REQUEST_METHOD", "GET"}});
  Result<Response> sent = client.Send(Post(url));
  ASSERT_FALSE(sent.ok());
  EXPECT_EQ(Chain(sent.error())[1], "client error (Connect)");
  EXPECT_EQ(server.requests().size(), 2u);
}

TEST(ClientTest, ProxyCredentialsAreSentButNeverShown) {
  ScriptedServer server({{.bytes = "HTTP/1.1 407 Proxy Authentication Required\r\ncontent-length: 0\r\n\r\n",
                          .close = true}});
  const std::string url = "http://127.0.0.1:" + std::to_string(UnusedPort()) + "/api/tepsil";
  Client client =
      MakeClient(10s, 10s, {{"HTTP_PROXY", "http://tepsil-user:s3cr%40t@127.0.0.1:" + std::to_string(server.port())}});
  Result<Response> sent = client.Send(Post(url));
  ASSERT_FALSE(sent.ok());
  std::vector<std::string> chain = Chain(sent.error());
  ASSERT_GE(chain.size(), 3u);
  EXPECT_EQ(chain[1], "client error (Connect)");
  for (const std::string& text : chain) {
    EXPECT_EQ(text.find("tepsil-user"), std::string::npos) << text;
    EXPECT_EQ(text.find("s3cr"), std::string::npos) << text;
  }
  ASSERT_EQ(server.requests().size(), 1u);
  // base64("tepsil-user:s3cr@t")
  EXPECT_NE(server.requests()[0].find("Proxy-Authorization: Basic dGVwc2lsLXVzZXI6czNjckB0\r\n"), std::string::npos)
      << server.requests()[0];
}

TEST(ClientTest, AnAbandonedRequestLeavesTheClientUsable) {
  ScriptedServer server({{.never_answer = true}, {.bytes = ScriptedServer::Answer(200, "ok")}});
  // The one limit serves both requests: long enough for the second to be
  // answered on a loaded machine.
  Client client = MakeClient(2s);
  ASSERT_FALSE(client.Send(Post(server.Url("/api/tepsil"))).ok());
  Result<Response> sent = client.Send(Post(server.Url("/api/tepsil")));
  ASSERT_TRUE(sent.ok());
  EXPECT_EQ(sent.value().status(), 200);
}

// The descriptor of this process's TCP socket bound to local `port`, or -1.
int SocketWithLocalPort(int port) {
  DIR* fds = opendir("/proc/self/fd");
  int found = -1;
  while (dirent* entry = readdir(fds)) {
    int fd = std::atoi(entry->d_name);
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (fd > 2 && getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0 &&
        address.sin_family == AF_INET && ntohs(address.sin_port) == port)
      found = fd;
  }
  closedir(fds);
  return found;
}

TEST(ClientTest, ConnectionsCarryTheTcpSettings) {
  ScriptedServer server({{.bytes = ScriptedServer::Answer(200, "ok")}});
  Client client = MakeClient();
  Result<Response> sent = client.Send(Post(server.Url("/api/tepsil")));
  ASSERT_TRUE(sent.ok());
  ASSERT_EQ(server.peer_ports().size(), 1u);
  int fd = SocketWithLocalPort(server.peer_ports()[0]);
  ASSERT_GE(fd, 0);
  struct Option {
    int level;
    int name;
    const char* what;
    int value;
  } options[] = {
      {IPPROTO_TCP, TCP_NODELAY, "TCP_NODELAY", 1},      {SOL_SOCKET, SO_KEEPALIVE, "SO_KEEPALIVE", 1},
      {IPPROTO_TCP, TCP_KEEPIDLE, "TCP_KEEPIDLE", 15},   {IPPROTO_TCP, TCP_KEEPINTVL, "TCP_KEEPINTVL", 15},
      {IPPROTO_TCP, TCP_KEEPCNT, "TCP_KEEPCNT", 3},      {IPPROTO_TCP, TCP_USER_TIMEOUT, "TCP_USER_TIMEOUT", 30000},
  };
  for (const Option& option : options) {
    int value = -1;
    socklen_t length = sizeof value;
    ASSERT_EQ(getsockopt(fd, option.level, option.name, &value, &length), 0) << option.what;
    EXPECT_EQ(value, option.value) << option.what;
  }
}

TEST(ClientTest, UnusableUrlsFailAtSend) {
  Client client = MakeClient();
  struct Case {
    const char* url;
    std::vector<std::string> chain;
  } cases[] = {
      {"ftp://127.0.0.1/api/tepsil", {"builder error for url (ftp://127.0.0.1/api/tepsil)", "URL scheme is not allowed"}},
      {"http://", {"builder error for url (http://)", "No host part in the URL"}},
  };
  for (const Case& c : cases) {
    Result<Response> sent = client.Send(Post(c.url));
    ASSERT_FALSE(sent.ok()) << c.url;
    EXPECT_EQ(Chain(sent.error()), c.chain) << c.url;
  }
}

}  // namespace
}  // namespace tepsil::http
