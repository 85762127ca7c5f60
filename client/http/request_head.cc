#include "client/http/request_head.h"

#include "client/http/curl_handles.h"

namespace tepsil::http {

bool SendsBody(std::string_view method, std::size_t body_size) {
  return body_size > 0 || (method != "GET" && method != "HEAD");
}

std::optional<RequestHead> RequestHeadFor(std::string_view method, std::string_view url,
                                          const std::vector<std::pair<std::string, std::string>>& headers,
                                          std::optional<std::size_t> body_size) {
  std::optional<std::string> authority = AuthorityOf(url);
  if (!authority) return std::nullopt;
  RequestHead head;
  head.body_size = body_size;
  if (method == "GET" && !body_size) {
    head.method = MethodOption::kGet;
  } else if (method == "HEAD" && !body_size) {
    head.method = MethodOption::kHead;
  } else if (method == "POST") {
    head.method = MethodOption::kPost;
    if (!head.body_size) head.body_size = 0;
  } else {
    head.method = MethodOption::kCustom;
  }
  head.header_lines = HeaderLines(headers, head.body_size, *authority);
  return head;
}

std::vector<std::string> HeaderLines(const std::vector<std::pair<std::string, std::string>>& headers,
                                     std::optional<std::size_t> body_size, std::string_view authority) {
  std::vector<std::string> lines;
  lines.reserve(headers.size() + 5);
  lines.emplace_back("Host:");
  bool has_accept = false;
  for (const auto& [name, value] : headers) {
    // The client sets the length itself, from the body it sends.
    if (name == "content-length" || name == "host") continue;
    if (name == "accept") has_accept = true;
    // libcurl reads "name:" with nothing after it as "remove this header";
    // "name;" is its form for a header with an empty value.
    lines.push_back(value.empty() ? name + ";" : name + ": " + value);
  }
  if (body_size) lines.push_back("content-length: " + std::to_string(*body_size));
  if (!has_accept) lines.emplace_back("accept: */*");
  lines.push_back("host: " + std::string(authority));
  lines.emplace_back("Expect:");
  return lines;
}

std::optional<std::string> AuthorityOf(std::string_view url) {
  UrlHandle handle = UrlHandle::Create();
  if (!handle || curl_url_set(handle.get(), CURLUPART_URL, std::string(url).c_str(), 0) != CURLUE_OK)
    return std::nullopt;
  std::string authority;
  if (handle.Get(CURLUPART_HOST, authority) != CURLUE_OK) return std::nullopt;
  std::string port;
  if (handle.Get(CURLUPART_PORT, port, CURLU_NO_DEFAULT_PORT) == CURLUE_OK) authority.append(":").append(port);
  return authority;
}

void DropBodyHeaders(std::vector<std::pair<std::string, std::string>>& headers) {
  std::erase_if(headers, [](const auto& header) {
    const std::string& name = header.first;
    return name == "content-type" || name == "content-length" || name == "content-encoding" ||
           name == "transfer-encoding";
  });
}

}  // namespace tepsil::http
