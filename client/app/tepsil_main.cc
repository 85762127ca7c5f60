#include "client/app/tepsil_main.h"

#include <string>
#include <utility>

#include "client/app/origin.h"
#include "client/app/status.h"
#include "client/app/stdin_reader.h"
#include "client/http/client.h"
#include "client/json/records.h"
#include "client/json/request_writer.h"
#include "client/json/response_reader.h"
#include "client/runtime/stdout_buffer.h"

namespace tepsil {
namespace {

// Makes the JSON text of `record` the request's body, with its content type.
void AttachJsonBody(http::Request& request, const TepsilRequest& record) {
  ByteBuffer body(128);
  serialize(record, body);
  if (!request.HasHeader("content-type")) request.headers.emplace_back("content-type", "application/json");
  request.body = std::move(body);
}

// Reads the whole body and takes the code out of the response record.
// The body is released before this returns.
Result<std::string> ReadCode(http::Response response) {
  Result<std::string> body = std::move(response).ReadBody();
  if (!body.ok()) return std::move(body).error();
  Result<TepsilResponse> record = ReadTepsilResponse(body.value());
  if (!record.ok()) return Error("error decoding response body").CausedBy(std::move(record).error().message());
  return std::move(record.value().code);
}

}  // namespace

// Declaration order matters: locals are released in reverse, so the code
// goes before the request record, and the record before the client.
Result<void> main() {
  Result<ByteBuffer> input = ReadAllText(0);
  if (!input.ok()) return Error::Wrap("Failed to read from stdin", std::move(input).error());
  if (input.value().empty()) return Error::FromMessage("No input provided");

  http::Client client = http::Client::Create();

  TepsilRequest record{std::move(input).value()};
  http::Request request{.method = "POST", .url = std::string(kCreateEndpointUrl), .headers = {}, .body = {}};
  AttachJsonBody(request, record);

  Result<http::Response> sent = client.Send(std::move(request));
  if (!sent.ok()) return Error::Wrap("Failed to send request to tepsil API", std::move(sent).error());
  http::Response response = std::move(sent).value();

  // Returning releases the response first, its body unread.
  if (!IsSuccessStatus(response.status())) return StatusFailure(response.status());

  Result<std::string> read = ReadCode(std::move(response));
  if (!read.ok()) return Error::Wrap("Failed to parse API response", std::move(read).error());
  std::string code = std::move(read).value();

  // In three parts, as a line buffer takes them: a code holding line
  // feeds, or a line longer than the buffer, goes out in several writes.
  PrintToStdout({kLinkPrefix, code, "\n"});
  return {};
}

}  // namespace tepsil
