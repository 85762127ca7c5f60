/*
 * Checks the error chains the client builds from libcurl outcomes. It covers the cleanup in
 * CurlFailureText, how SystemErrorNumber picks the failed system call, and the chains of
 * SendFailure, BodyFailure and the fixed timeout, redirect and builder errors. Each chain is
 * compared as one flat list: the top message, then every cause in order. The expected system
 * texts, such as "Connection reset by peer" for 104, come from the host's error table through
 * SystemErrorText and OsErrorText.
 */
#include "client/http/failure.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tepsil::http {
namespace {

// Flattens an Error into its message followed by its causes, so a whole chain compares in one
// EXPECT_EQ.
std::vector<std::string> Chain(const Error& error) {
  std::vector<std::string> chain{error.message()};
  for (const std::string& cause : error.causes()) chain.push_back(cause);
  return chain;
}

constexpr const char* kUrl = "https://tepsil.example/api/tepsil";

// The first case loses " after 0 ms" but keeps the ": " after it. "after 5 ms" and "retry after
// ms" stay, because both the leading blank and at least one digit are required. The last two cases
// fall back to curl_easy_strerror, because trimming trailing whitespace leaves the buffer empty.
TEST(FailureTest, CurlTextDropsElapsedTimesAndFallsBackToTheGenericText) {
  struct Case {
    CURLcode code;
    const char* buffer;
    const char* text;
  } cases[] = {
      {CURLE_COULDNT_CONNECT, "Failed to connect to 127.0.0.1 port 9 after 0 ms: Couldn't connect to server",
       "Failed to connect to 127.0.0.1 port 9: Couldn't connect to server"},
      {CURLE_OPERATION_TIMEDOUT, "Connection timed out after 30001 milliseconds",
       "Connection timed out"},
      {CURLE_RECV_ERROR, "after 5 ms", "after 5 ms"},  // only " after N ms" with its blank
      {CURLE_RECV_ERROR, "retry after ms: x", "retry after ms: x"},
      {CURLE_SSL_CONNECT_ERROR, "OpenSSL SSL_connect: Connection reset by peer in connection to x:443 \n",
       "OpenSSL SSL_connect: Connection reset by peer in connection to x:443"},
      {CURLE_HTTP2, "", "Error in the HTTP2 framing layer"},
      {CURLE_GOT_NOTHING, "  \n", "Server returned nothing (no headers, no data)"},
  };
  for (const Case& c : cases) EXPECT_EQ(CurlFailureText(c.code, c.buffer), c.text) << c.buffer;
}

TEST(FailureTest, SendFailuresTellConnectFromSendRequest) {
  // Every chain is the URL's line, the kind of client error, then the
  // lower causes.
  struct Case {
    // Fields in order are code, error buffer, request_started and os_error; request_started alone
    // chooses between Connect and SendRequest.
    TransferOutcome outcome;
    const char* kind;
    std::vector<std::string> lower_causes;
  } cases[] = {
      {{CURLE_COULDNT_CONNECT, "Failed to connect to 127.0.0.1 port 9 after 1 ms: Couldn't connect to server", false,
        111},
       "Connect",
       {"Failed to connect to 127.0.0.1 port 9: Couldn't connect to server", "Connection refused (os error 111)"}},
      // A reset during the handshake fails in a system call.
      {{CURLE_SSL_CONNECT_ERROR, "Recv failure: Connection reset by peer", false, 104},
       "Connect",
       {"Recv failure: Connection reset by peer", "Connection reset by peer (os error 104)"}},
      {{CURLE_COULDNT_RESOLVE_HOST, "Could not resolve host: tepsil.example", false, 0},
       "Connect",
       {"Could not resolve host: tepsil.example"}},
      // The same code is a tunnel failure before the request and a read
      // failure after it.
      {{CURLE_RECV_ERROR, "CONNECT tunnel failed, response 403", false, 0},
       "Connect",
       {"CONNECT tunnel failed, response 403"}},
      {{CURLE_RECV_ERROR, "Recv failure: Connection reset by peer", true, 104},
       "SendRequest",
       {"Recv failure: Connection reset by peer", "Connection reset by peer (os error 104)"}},
      {{CURLE_GOT_NOTHING, "", true, 0}, "SendRequest", {"Server returned nothing (no headers, no data)"}},
      // A head cut off by a clean close ends without a libcurl failure.
      {{CURLE_OK, "", true, 0}, "SendRequest", {"connection closed before message completed"}},
  };
  for (const Case& c : cases) {
    // The two top lines are the same for every send failure; only the kind and the lower causes
    // vary.
    std::vector<std::string> chain{"error sending request for url (https://tepsil.example/api/tepsil)",
                                   std::string("client error (") + c.kind + ")"};
    chain.insert(chain.end(), c.lower_causes.begin(), c.lower_causes.end());
    EXPECT_EQ(Chain(SendFailure(kUrl, c.outcome)), chain) << c.outcome.error_text;
  }
}

// CURLE_COULDNT_CONNECT takes errno as it stands. Any other code needs the cleaned text to end
// with ": " and a system text. The recorded errno wins when its own text is the one that matches.
// Otherwise the lowest matching number from 1 to 255 is used.
TEST(FailureTest, TheFailedSystemCallIsTheOneLibcurlNames) {
  struct Case {
    TransferOutcome outcome;
    int number;
  } cases[] = {
      {{CURLE_COULDNT_CONNECT, "Failed to connect to 127.0.0.1 port 9: Couldn't connect to server", false, 111}, 111},
      {{CURLE_SEND_ERROR, "Send failure: Broken pipe", true, 32}, 32},
      // Closing the connection after the failure met a broken pipe.
      {{CURLE_RECV_ERROR, "Recv failure: Connection reset by peer", true, 32}, 104},
      {{CURLE_RECV_ERROR, "Recv failure: Connection reset by peer", true, 0}, 104},
      {{CURLE_RECV_ERROR, "Recv failure: Connection timed out \n", true, 110}, 110},
      // Failures that no system call caused, whatever errno is left over.
      {{CURLE_SSL_CONNECT_ERROR, "TLS connect error", false, 104}, 0},
      {{CURLE_PARTIAL_FILE, "transfer closed with 3 bytes remaining to read", true, 104}, 0},
      {{CURLE_HTTP2, "", true, 104}, 0},
      {{CURLE_OK, "", true, 104}, 0},
      // Only libcurl's own form names a system call: ": " and its text last.
      {{CURLE_SSL_CONNECT_ERROR, "OpenSSL SSL_connect: Connection reset by peer in connection to x:443", false, 104},
       0},
      {{CURLE_RECV_ERROR, "Connection reset by peer", true, 104}, 0},
  };
  // In the reset case with errno 32, the system text for 32 does not end the message, so the scan
  // finds 104. errno 0 gives the same result, since the scan runs whenever errno does not match.
  // In the "timed out \n" case, the blank and newline are trimmed first, so 110 matches.
  for (const Case& c : cases) EXPECT_EQ(SystemErrorNumber(c.outcome), c.number) << c.outcome.error_text;
}

// BodyFailure takes the same TransferOutcome as SendFailure but adds no client-error kind, so
// request_started never shows in its chain.
TEST(FailureTest, FixedChains) {
  EXPECT_EQ(Chain(SendTimeout(kUrl)),
            (std::vector<std::string>{"error sending request for url (https://tepsil.example/api/tepsil)",
                                      "operation timed out"}));
  EXPECT_EQ(Chain(TooManyRedirects(kUrl)),
            (std::vector<std::string>{"error following redirect for url (https://tepsil.example/api/tepsil)",
                                      "too many redirects"}));
  EXPECT_EQ(Chain(BuilderError(kUrl, "URL scheme is not allowed")),
            (std::vector<std::string>{"builder error for url (https://tepsil.example/api/tepsil)",
                                      "URL scheme is not allowed"}));
  EXPECT_EQ(Chain(BodyTimeout()), (std::vector<std::string>{"error decoding response body", "operation timed out"}));
  EXPECT_EQ(Chain(BodyFailure({CURLE_PARTIAL_FILE, "transfer closed with 3 bytes remaining to read", true, 0})),
            (std::vector<std::string>{"error decoding response body", "error reading a body from connection",
                                      "transfer closed with 3 bytes remaining to read"}));
  // errno 32 is passed, yet the chain names 104, the number whose system text ends libcurl's
  // message.
  EXPECT_EQ(Chain(BodyFailure({CURLE_RECV_ERROR, "Recv failure: Connection reset by peer", true, 32})),
            (std::vector<std::string>{"error decoding response body", "error reading a body from connection",
                                      "Recv failure: Connection reset by peer",
                                      "Connection reset by peer (os error 104)"}));
  // A body cut off by a clean close ends without a libcurl failure.
  EXPECT_EQ(Chain(BodyFailure({CURLE_OK, "", true, 0})),
            (std::vector<std::string>{"error decoding response body", "error reading a body from connection",
                                      "connection closed before message completed"}));
}

}  // namespace
}  // namespace tepsil::http
