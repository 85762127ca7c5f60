/*
 * Appends the request as the compact JSON object {"text":...}, with AppendQuotedString quoting
 * both the key and the text.
 */
#include "client/json/request_writer.h"

#include "client/json/string_escaper.h"

namespace tepsil {

void serialize(const TepsilRequest& request, ByteBuffer& out) {
  out.Append('{');
  AppendQuotedString("text", out);
  out.Append(':');
  AppendQuotedString(request.text.view(), out);
  out.Append('}');
}

}  // namespace tepsil
