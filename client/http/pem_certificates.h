// The certificates of PEM text: its "BEGIN CERTIFICATE" blocks, their
// base64 bodies decoded.
#ifndef TEPSIL_CLIENT_HTTP_PEM_CERTIFICATES_H_
#define TEPSIL_CLIENT_HTTP_PEM_CERTIFICATES_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tepsil::http {

// The bytes of standard base64 text, ignoring line breaks and blanks, or
// nullopt when it is not whole, well-padded base64.
std::optional<std::string> DecodeBase64(std::string_view text);

// Reads the certificate blocks of PEM text in order, one per call.  Only
// "-----BEGIN CERTIFICATE-----" ... "-----END CERTIFICATE-----" blocks
// count; text around them (comments, other kinds of block) is passed over.
class PemCertificateReader {
 public:
  // `text` must outlive the reader.
  explicit PemCertificateReader(std::string_view text) : text_(text) {}

  // The bytes of the next block whose body is whole, well-padded standard
  // base64 (line breaks and blanks ignored) of at least one byte, or
  // nullopt when none is left.  A block without its end line before the
  // next begin line is skipped (it must not swallow the next one); one
  // without an end line at all ends the text.  Whether the bytes are a
  // certificate is the caller's to judge.
  //
  // Inline, like the loop that calls it: loading the system's store calls
  // it for every certificate of every file.
  std::optional<std::string> Next() {
    static constexpr std::string_view kBegin = "-----BEGIN CERTIFICATE-----";
    static constexpr std::string_view kEnd = "-----END CERTIFICATE-----";
    while (true) {
      const std::size_t begin = text_.find(kBegin, position_);
      if (begin == std::string_view::npos) return std::nullopt;
      const std::size_t body = begin + kBegin.size();
      const std::size_t end = text_.find(kEnd, body);
      if (end == std::string_view::npos) return std::nullopt;
      // A block left without its end line must not swallow the next one.
      if (const std::size_t next = text_.substr(0, end).find(kBegin, body); next != std::string_view::npos) {
        position_ = next;
        continue;
      }
      position_ = end + kEnd.size();
      std::optional<std::string> bytes = DecodeBase64(text_.substr(body, end - body));
      if (bytes && !bytes->empty()) return bytes;
    }
  }

 private:
  std::string_view text_;
  std::size_t position_ = 0;
};

}  // namespace tepsil::http

#endif  // TEPSIL_CLIENT_HTTP_PEM_CERTIFICATES_H_
