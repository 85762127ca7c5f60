// Sample inputs for the micro-benchmarks: texts as a user might pipe in,
// and response bodies that exercise the reader's slow paths.  Every input
// is made from a fixed seed, so runs on one machine compare like with like.
#ifndef TEPSIL_BENCH_INPUTS_H_
#define TEPSIL_BENCH_INPUTS_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace tepsil::bench {

// The sizes every benchmark runs at: one small paste, one large, and one
// far beyond any cache.
inline constexpr std::size_t kSmall = std::size_t{1} << 10;
inline constexpr std::size_t kLarge = std::size_t{1} << 20;
inline constexpr std::size_t kHuge = std::size_t{64} << 20;

enum class TextKind {
  kAsciiProse,   // English words, lines wrapped near 72 columns
  kSourceCode,   // tab-indented code full of quotes and backslashes
  kMultiByte,    // Greek, Cyrillic, CJK and emoji words: mostly 2-4 byte characters
  kMixed,        // prose with one word in eight from beyond ASCII
};

// A valid UTF-8 text of `kind`, exactly `size` bytes long.  Made once per
// kind and size and kept for the life of the process.
const std::string& Text(TextKind kind, std::size_t size);

enum class BodyKind {
  kSkippedString,   // {"note":"<long string with \n escapes>","code":...}
  kSkippedNumbers,  // {"values":[<many numbers>],"code":...}
  kDeepNesting,     // {"tree":{"k":[{"k":[...]}]},"code":...}, nested to the end
  kEscapedCode,     // {"code":"<long string, an escape every few bytes>"}
};

// A JSON body of `kind` whose record is read without error, about `size`
// bytes long (within a few dozen bytes).  Kept like Text().
const std::string& Body(BodyKind kind, std::size_t size);

// The code that Body(kind, size) holds.
std::string_view CodeOf(BodyKind kind, std::size_t size);

}  // namespace tepsil::bench

#endif  // TEPSIL_BENCH_INPUTS_H_
