// What the trusted roots need to know of a certificate without decoding
// it: where its subject name lies in the DER, and whether OpenSSL will
// surely decode it.  (The key its subject is indexed under is in
// name_match_key.h.)
#ifndef TEPSIL_CLIENT_HTTP_CERTIFICATE_DER_H_
#define TEPSIL_CLIENT_HTTP_CERTIFICATE_DER_H_

#include <optional>
#include <string_view>

namespace tepsil::http {

// The whole DER element (tag, length and content) of the subject name of
// the certificate `der`, found by walking the outer structure only:
// certificate, to-be-signed part, optional version, serial number,
// signature algorithm, issuer, validity, subject.  Every element on the
// way must have a definite length within its parent and the tag it has in
// strict DER, and the certificate must fill `der` exactly.  Nothing else
// is checked, so a certificate found here may still fail to decode; one
// in another encoding (indefinite lengths, say) is not found here though
// it may decode.
std::optional<std::string_view> SubjectNameDer(std::string_view der);

// True only when d2i_X509() surely decodes `der` as one whole certificate:
// every element is in plain DER form and holds what the decoder checks
// (integers, object identifiers, bit strings, times, names in printable
// text), with nothing optional but the version, the extensions and
// simple algorithm parameters.  False says nothing: many a certificate
// that decodes is not in this form.  What the decoder leaves alone, the
// key and the contents of extensions, is not looked at.
bool CertainlyDecodes(std::string_view der);

}  // namespace tepsil::http

#endif  // TEPSIL_CLIENT_HTTP_CERTIFICATE_DER_H_
