// The debugging form of a text, as an error message quotes it.
#ifndef TEPSIL_CLIENT_JSON_DEBUG_FORM_H_
#define TEPSIL_CLIENT_JSON_DEBUG_FORM_H_

#include <string>
#include <string_view>

namespace tepsil {

// Appends to `out` the text `utf8` (valid UTF-8) between quotation marks,
// each character written as:
//   NUL, tab, line feed, carriage return      \0 \t \n \r
//   quotation mark, backslash                 \" \\ (the apostrophe as itself)
//   other characters below U+0020             \u{hex}, e.g. \u{1}
//   U+0020 to U+007E                          itself
//   from U+007F, not printable (categories Cc, Cf, Cs, Co, Zl, Zp, Zs, or
//   unassigned) or with Grapheme_Extend       \u{hex}, e.g. \u{301}
//   any other character                       itself
// hex is the code point in lower case without leading zeros.  Invalid UTF-8
// is an internal failure: the string reading lets none through.
void AppendDebugForm(std::string_view utf8, std::string& out);

// The same, as a new string.
std::string DebugForm(std::string_view utf8);

// From the Unicode character database, as the build found it.
// False for the categories Cc, Cf, Cs, Co, Zl, Zp and Zs and for unassigned
// code points, except that everything below U+007F counts as printable here.
bool IsPrintableCodePoint(char32_t code_point);
// True for the characters with the property Grapheme_Extend.
bool IsGraphemeExtend(char32_t code_point);

}  // namespace tepsil

#endif  // TEPSIL_CLIENT_JSON_DEBUG_FORM_H_
