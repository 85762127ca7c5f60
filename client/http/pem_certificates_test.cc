#include "client/http/pem_certificates.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/testing/test_certificates.h"

namespace tepsil::http {
namespace {

using Blocks = std::vector<std::string>;

Blocks ReadAll(std::string_view text) {
  Blocks blocks;
  PemCertificateReader reader(text);
  while (std::optional<std::string> bytes = reader.Next()) blocks.push_back(std::move(*bytes));
  return blocks;
}

TEST(DecodeBase64Test, WholeWellPaddedTextOnly) {
  const struct {
    const char* text;
    std::optional<std::string> bytes;
  } cases[] = {
      {"", ""},
      {"aGVsbG8sIHdvcmxk", "hello, world"},
      {"aGVsbG8=", "hello"},
      {"aGVsbA==", "hell"},
      {" aGVs\r\nbG8s\tIHdv cmxk\n", "hello, world"},  // blanks anywhere
      {"aG Vs bA =\n=", "hell"},
      {"+/+/", "\xfb\xff\xbf"},
      {"aGVsbG8", std::nullopt},        // cut mid-group
      {"aGVsbG8==", std::nullopt},      // stray padding
      {"aGVsbA==aGVs", std::nullopt},   // data after padding
      {"aGVsb===", std::nullopt},       // padding in the second place
      {"=aGVs", std::nullopt},
      {"aGVs!G8s", std::nullopt},       // a character outside the alphabet
      {"aGVs-_8s", std::nullopt},       // the URL alphabet is not taken
  };
  for (const auto& c : cases) EXPECT_EQ(DecodeBase64(c.text), c.bytes) << c.text;
}

TEST(PemCertificateReaderTest, CertificateBlocksOnlyInOrder) {
  const std::string der = Der(MakeCertificate("Alpha").get());
  std::string trusted_form = PemBlock(Base64("trusted"));
  trusted_form.replace(trusted_form.find("BEGIN CERTIFICATE"), 17, "BEGIN TRUSTED CERTIFICATE");
  trusted_form.replace(trusted_form.find("END CERTIFICATE"), 15, "END TRUSTED CERTIFICATE");
  const std::string text = "# a comment\n" + PemBlock(Base64(der)) + "\n" +
                           "-----BEGIN PRIVATE KEY-----\nc2VjcmV0\n-----END PRIVATE KEY-----\n" + trusted_form +
                           PemBlock(Base64("second"), 76) + "trailing text\n";
  EXPECT_EQ(ReadAll(text), (Blocks{der, "second"}));
  EXPECT_EQ(ReadAll(der), Blocks{});  // DER alone is not PEM
  EXPECT_EQ(ReadAll(""), Blocks{});
}

TEST(PemCertificateReaderTest, BlocksThatGiveNothingAreSkipped) {
  const std::string content =
      PemBlock(Base64("first")) +
      PemBlock("not base64 at all!") +                         // bad characters
      PemBlock(Base64("0123456789").substr(0, 5)) +            // cut mid-group
      PemBlock("") +                                           // empty block
      PemBlock(Base64("padded") + "=") +                       // stray padding
      PemBlock(Base64("second")) +
      "-----BEGIN CERTIFICATE-----\nMIIB\n" +                  // no end line before the next block
      PemBlock(Base64("third")) +
      "-----BEGIN CERTIFICATE-----\n" + Base64("fourth") + "\n";  // no end line at all
  EXPECT_EQ(ReadAll(content), (Blocks{"first", "second", "third"}));
}

}  // namespace
}  // namespace tepsil::http
