// Passing over the value of a member the record does not use.
#ifndef TEPSIL_CLIENT_JSON_VALUE_SKIPPER_H_
#define TEPSIL_CLIENT_JSON_VALUE_SKIPPER_H_

#include "client/json/json_read_error.h"
#include "client/json/json_scanner.h"

namespace tepsil {

// Reads over one JSON value of any kind and depth (white space before it
// is skipped) and checks that it is well formed, keeping nothing: strings
// are not decoded nor tested for UTF-8, numbers are not converted, keys
// inside are not compared.  Works without recursion: the brackets open
// around the innermost one are kept on the scratch stack, which it empties
// first.  On success the read position is just past the value and the byte
// after it is not tested; a failure carries its position.
JsonReadResult<void> SkipValue(JsonScanner& scanner);

// Reads over a string whose opening quotation mark has been consumed,
// testing escapes without decoding them; the read position ends just past
// the closing quotation mark.  A control byte fails with the read position
// on it (not consumed).
JsonReadResult<void> SkipString(JsonScanner& scanner);

}  // namespace tepsil

#endif  // TEPSIL_CLIENT_JSON_VALUE_SKIPPER_H_
