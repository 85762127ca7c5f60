// The certificates of PEM text: its "BEGIN CERTIFICATE" blocks, their
// base64 bodies decoded.
#ifndef TEPSIL_CLIENT_HTTP_PEM_CERTIFICATES_H_
#define TEPSIL_CLIENT_HTTP_PEM_CERTIFICATES_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tepsil::http {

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
  std::optional<std::string> Next();

 private:
  std::string_view text_;
  std::size_t position_ = 0;
};

}  // namespace tepsil::http

#endif  // TEPSIL_CLIENT_HTTP_PEM_CERTIFICATES_H_
