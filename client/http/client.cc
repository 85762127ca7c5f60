#include "client/http/client.h"

namespace tepsil::http {

// Placeholder until the libcurl layer lands: every send fails to connect.
class ClientCore {};
class Transfer {};

bool Request::HasHeader(std::string_view name) const {
  for (const auto& [key, value] : headers)
    if (key == name) return true;
  return false;
}

Response::Response(std::unique_ptr<Transfer> transfer) : transfer_(std::move(transfer)) {}
Response::Response(Response&&) noexcept = default;
Response& Response::operator=(Response&&) noexcept = default;
Response::~Response() = default;
int Response::status() const { return 0; }
Result<std::string> Response::ReadBody() && { return Error("error decoding response body"); }

Client::Client(std::unique_ptr<ClientCore> core) : core_(std::move(core)) {}
Client::Client(Client&&) noexcept = default;
Client& Client::operator=(Client&&) noexcept = default;
Client::~Client() = default;
Client Client::Create() { return Client(std::make_unique<ClientCore>()); }

Result<Response> Client::Send(Request request) {
  return Error("error sending request for url (" + request.url + ")")
      .CausedBy("client error (Connect)");
}

}  // namespace tepsil::http
