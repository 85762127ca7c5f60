#include "bench/inputs.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string_view>
#include <utility>

namespace tepsil::bench {
namespace {

// A small, fast generator: the inputs only need to look irregular to the
// branch predictor, not to be random.
class Rng {
 public:
  explicit Rng(uint64_t seed) : state_(seed) {}
  uint64_t Next() {
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    return state_ * 0x2545F4914F6CDD1DULL;
  }
  // A number below `bound`.
  std::size_t Below(std::size_t bound) { return static_cast<std::size_t>(Next() % bound); }

 private:
  uint64_t state_;
};

template <std::size_t N>
std::string_view Pick(Rng& rng, const std::string_view (&choices)[N]) {
  return choices[rng.Below(N)];
}

constexpr std::string_view kEnglishWords[] = {
    "the",     "of",      "and",       "a",       "to",       "in",       "is",      "you",
    "that",    "it",      "he",        "was",     "for",      "on",       "are",     "as",
    "with",    "his",     "they",      "at",      "be",       "this",     "have",    "from",
    "or",      "one",     "had",       "by",      "word",     "but",      "not",     "what",
    "window",  "morning", "paragraph", "river",   "question", "building", "careful", "remember",
    "between", "answer",  "together",  "example", "thought",  "mountain", "evening", "language",
};

constexpr std::string_view kForeignWords[] = {
    "αλήθεια", "καλημέρα", "θάλασσα", "привет", "спасибо", "здравствуйте", "東京",   "日本語の文章",
    "漢字",    "한국어",   "안녕하세요", "😀",    "🚀✨",    "مرحبا",        "שלום",   "naïve",
    "café",    "Ångström", "ß",        "ℵ₀",    "𝔘𝔫𝔦𝔠𝔬𝔡𝔢", "中文字符", "Ελλάδα", "Москва",
};

// Lines of code in a few languages, heavy in quotes, backslashes and tabs
// (indentation is added in front).
constexpr std::string_view kSourceLines[] = {
    R"(if (name == "") return "unknown";)",
    R"(printf("%s: %d\n", path, count);)",
    R"(const char* dir = "C:\\Users\\build\\out\\";)",
    R"(pattern = re.compile(r"^\s*(\d+)\.(\d*)\s*$"))",
    R"(}  // namespace)",
    R"(return {"key": "value", "n": 3, "list": ["a", "b"]};)",
    R"(std::cerr << "error: \"" << file << "\" not found\n";)",
    R"(for (int i = 0; i < n; ++i) {)",
    R"(echo "done" >> "$HOME/log.txt")",
    R"(sed -e 's/\\/\\\\/g' -e 's/"/\\"/g' < in > out)",
    R"(x = "\t" + y + "\r\n")",
    R"(# comment with "quoted" words and a \ backslash)",
    "",
    R"(let s = format!("{}\\{}", a, b);)",
    R"(case '\'': return "\\'";)",
    R"(assert(strcmp(buf, "a\"b") == 0);)",
};

// Appends `choice` unless it would pass `size`; false when it did not fit.
bool AppendIfRoom(std::string& out, std::string_view piece, std::size_t size) {
  if (out.size() + piece.size() > size) return false;
  out.append(piece);
  return true;
}

// Fills the rest of `out` up to `size` with blanks.
void PadTo(std::string& out, std::size_t size) { out.append(size - out.size(), ' '); }

// Prose: words, some punctuation, a line feed near column 72, a blank line
// between paragraphs.  With `foreign_one_in` above 0, that share of the
// words comes from kForeignWords.
std::string MakeProse(std::size_t size, uint64_t seed, std::size_t foreign_one_in) {
  Rng rng(seed);
  std::string out;
  out.reserve(size);
  std::size_t column = 0;
  std::size_t lines = 0;
  for (;;) {
    std::string_view word = foreign_one_in != 0 && rng.Below(foreign_one_in) == 0 ? Pick(rng, kForeignWords)
                                                                                   : Pick(rng, kEnglishWords);
    if (!AppendIfRoom(out, word, size)) break;
    column += word.size();
    std::string_view after = " ";
    switch (rng.Below(16)) {
      case 0: after = ", "; break;
      case 1: after = ". "; break;
      default: break;
    }
    if (column > 72) {
      after = ++lines % 8 == 0 ? ".\n\n" : "\n";
      column = 0;
    } else {
      column += after.size();
    }
    if (!AppendIfRoom(out, after, size)) break;
  }
  PadTo(out, size);
  return out;
}

std::string MakeSource(std::size_t size, uint64_t seed) {
  Rng rng(seed);
  std::string out;
  out.reserve(size);
  for (;;) {
    std::size_t indent = rng.Below(4);
    if (out.size() + indent > size) break;
    out.append(indent, '\t');
    if (!AppendIfRoom(out, Pick(rng, kSourceLines), size)) break;
    if (!AppendIfRoom(out, "\n", size)) break;
  }
  PadTo(out, size);
  return out;
}

std::string MakeMultiByte(std::size_t size, uint64_t seed) {
  Rng rng(seed);
  std::string out;
  out.reserve(size);
  std::size_t column = 0;
  for (;;) {
    std::string_view word = Pick(rng, kForeignWords);
    if (!AppendIfRoom(out, word, size)) break;
    column += word.size();
    std::string_view after = column > 120 ? "\n" : " ";
    if (column > 120) column = 0;
    if (!AppendIfRoom(out, after, size)) break;
  }
  PadTo(out, size);
  return out;
}

// Appends `text` as the inside of a JSON string, with the usual escapes.
// Its own rather than shared with the quoting of a searched path in the
// trusted roots, which has the same shape but writes another form
// (\u{1b}, DEL escaped) in the HTTP room the micro-benchmarks do not link;
// the request writer's escaping differs too (\b and \f, not \u0008 and
// \u000c), and would change the inputs measured.
void AppendJsonEscaped(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  for (unsigned char byte : text) {
    switch (byte) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (byte < 0x20) {
          out += "\\u00";
          out += kHex[byte >> 4];
          out += kHex[byte & 0xF];
        } else {
          out += static_cast<char>(byte);
        }
    }
  }
}

constexpr std::string_view kCodeMember = R"(,"code":"Ab3xY9"})";

std::string MakeSkippedString(std::size_t size) {
  std::string out = R"({"note":")";
  std::size_t overhead = out.size() + 1 + kCodeMember.size();
  std::size_t content = size > overhead ? size - overhead : 0;
  // Escaping lengthens the prose a little; cut it at a whole escape.
  std::string escaped;
  AppendJsonEscaped(escaped, MakeProse(content, 11, 0));
  std::size_t cut = content;
  while (cut > 0 && cut < escaped.size() && escaped[cut - 1] == '\\') --cut;
  out.append(escaped, 0, std::min(cut, escaped.size()));
  out += '"';
  out += kCodeMember;
  return out;
}

std::string MakeSkippedNumbers(std::size_t size) {
  Rng rng(23);
  std::string out = R"({"values":[)";
  char number[40];
  bool first = true;
  while (out.size() + 40 + kCodeMember.size() < size) {
    int length = 0;
    switch (rng.Below(4)) {
      case 0: length = std::snprintf(number, sizeof number, "%d", static_cast<int>(rng.Below(100000))); break;
      case 1: length = std::snprintf(number, sizeof number, "-%d", static_cast<int>(rng.Below(1000))); break;
      case 2: length = std::snprintf(number, sizeof number, "%d.%03d", static_cast<int>(rng.Below(1000)),
                                     static_cast<int>(rng.Below(1000))); break;
      default: length = std::snprintf(number, sizeof number, "%d.%de-%d", static_cast<int>(rng.Below(10)),
                                       static_cast<int>(rng.Below(100)), static_cast<int>(rng.Below(300))); break;
    }
    if (!first) out += ',';
    first = false;
    out.append(number, static_cast<std::size_t>(length));
  }
  out += ']';
  out += kCodeMember;
  return out;
}

std::string MakeDeepNesting(std::size_t size) {
  constexpr std::string_view kOpen = R"({"k":[)";
  constexpr std::string_view kClose = "]}";
  std::string out = R"({"tree":)";
  std::size_t overhead = out.size() + kCodeMember.size();
  std::size_t depth = size > overhead ? (size - overhead) / (kOpen.size() + kClose.size()) : 0;
  out.reserve(size);
  for (std::size_t i = 0; i < depth; ++i) out += kOpen;
  for (std::size_t i = 0; i < depth; ++i) out += kClose;
  if (depth == 0) out += "0";
  out += kCodeMember;
  return out;
}

// The body, and the code that it holds.
struct EscapedCodeBody {
  std::string body;
  std::string code;
};

EscapedCodeBody MakeEscapedCode(std::size_t size) {
  constexpr std::string_view kTail = R"("})";
  EscapedCodeBody made{R"({"code":")", ""};
  std::string& out = made.body;
  std::string source = MakeSource(size, 31);
  Rng rng(37);
  // Escaped source text, with a \u escape (one of them a surrogate pair)
  // every sixty-odd bytes.
  std::size_t next_unicode = 0;
  for (std::size_t i = 0; i < source.size() && out.size() + 16 + kTail.size() < size; ++i) {
    AppendJsonEscaped(out, std::string_view(source).substr(i, 1));
    made.code += source[i];
    if (out.size() >= next_unicode) {
      const bool accent = rng.Below(2) == 0;
      out += accent ? R"(\u00e9)" : R"(\ud83d\ude80)";
      made.code += accent ? "\xC3\xA9" : "\xF0\x9F\x9A\x80";
      next_unicode = out.size() + 48 + rng.Below(32);
    }
  }
  out += kTail;
  return made;
}

const EscapedCodeBody& EscapedCode(std::size_t size) {
  static std::map<std::size_t, EscapedCodeBody> made;
  auto [place, fresh] = made.try_emplace(size);
  if (fresh) place->second = MakeEscapedCode(size);
  return place->second;
}

}  // namespace

const std::string& Text(TextKind kind, std::size_t size) {
  static std::map<std::pair<TextKind, std::size_t>, std::string> made;
  auto [place, fresh] = made.try_emplace({kind, size});
  if (fresh) {
    switch (kind) {
      case TextKind::kAsciiProse: place->second = MakeProse(size, 1, 0); break;
      case TextKind::kSourceCode: place->second = MakeSource(size, 2); break;
      case TextKind::kMultiByte: place->second = MakeMultiByte(size, 3); break;
      case TextKind::kMixed: place->second = MakeProse(size, 4, 8); break;
    }
  }
  return place->second;
}

const std::string& Body(BodyKind kind, std::size_t size) {
  if (kind == BodyKind::kEscapedCode) return EscapedCode(size).body;  // kept with its code
  static std::map<std::pair<BodyKind, std::size_t>, std::string> made;
  auto [place, fresh] = made.try_emplace({kind, size});
  if (fresh) {
    switch (kind) {
      case BodyKind::kSkippedString: place->second = MakeSkippedString(size); break;
      case BodyKind::kSkippedNumbers: place->second = MakeSkippedNumbers(size); break;
      case BodyKind::kDeepNesting: place->second = MakeDeepNesting(size); break;
      case BodyKind::kEscapedCode: break;
    }
  }
  return place->second;
}

std::string_view CodeOf(BodyKind kind, std::size_t size) {
  return kind == BodyKind::kEscapedCode ? std::string_view(EscapedCode(size).code) : "Ab3xY9";
}

}  // namespace tepsil::bench
