// TCP settings that libcurl has no option of its own for.
#ifndef TEPSIL_CLIENT_HTTP_SOCKET_OPTIONS_H_
#define TEPSIL_CLIENT_HTTP_SOCKET_OPTIONS_H_

#include <curl/curl.h>

namespace tepsil::http {

// Keep-alive gives up on a silent peer after this many unanswered probes.
inline constexpr int kKeepAliveProbes = 3;
// Unacknowledged data fails the connection after this many milliseconds.
inline constexpr unsigned kUserTimeoutMilliseconds = 30'000;

// A CURLOPT_SOCKOPTFUNCTION: sets TCP_KEEPCNT and TCP_USER_TIMEOUT on each
// new TCP socket (libcurl sets the keep-alive idle time and interval
// itself).  A socket that refuses them fails the connection, with errno
// kept for the message.
int ApplySocketOptions(void* unused, curl_socket_t socket, curlsocktype purpose);

}  // namespace tepsil::http

#endif  // TEPSIL_CLIENT_HTTP_SOCKET_OPTIONS_H_
