// Creates the HTTP client once, as the program does, and releases it: the
// subject of bench/creation.py, which counts the instructions of
// tepsil::http::Client::Create() under callgrind.  The trusted roots come
// from the environment (SSL_CERT_FILE, SSL_CERT_DIR) or the system store.
#include "client/http/client.h"

int main() {
  tepsil::http::Client client = tepsil::http::Client::Create();
  return 0;
}
