/*
 * Tests the backtrace switch over combinations of the two variables' values, the exact text of
 * both frame forms, and that a live capture begins at its caller and honours the frame limit. The
 * capture tests go through CaptureHereForTest, which is kept from inlining and placed outside the
 * anonymous namespace, so its frame and its name reach the rendered text.
 */
#include "client/runtime/backtrace.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tepsil {
namespace {

using Value = std::optional<std::string_view>;
constexpr Value kUnset = std::nullopt;

TEST(BacktraceTest, SwitchFromTheTwoVariables) {
  // A lone 0xff byte is never valid UTF-8.
  const std::string not_utf8 = "\xff";
  struct Case {
    Value library, general;
    bool on;
  } cases[] = {
      {kUnset, kUnset, false},
      {"0", "1", false},        // the library variable decides alone
      {kUnset, "0", false},
      {kUnset, "1", true},
      {kUnset, "full", true},
      {"", kUnset, true},       // the empty value is on
      {"", "0", true},
      {"1", "0", true},
      {"anything", kUnset, true},
      {kUnset, "", true},
      {not_utf8, kUnset, false},  // invalid UTF-8 passes to the general one
      {not_utf8, "1", true},
      {not_utf8, "0", false},
      {kUnset, not_utf8, false},
      {"00", kUnset, true},     // only exactly "0" is off
      {"0 ", kUnset, true},
      {"\xc3\xa9", kUnset, true},  // valid UTF-8 beyond ASCII
      {"\xed\xa0\x80", "0", false},  // an encoded surrogate is not UTF-8
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BacktraceCaptureFromValues(c.library, c.general), c.on)
        << "library=" << (c.library ? std::string(*c.library) : "<unset>")
        << " general=" << (c.general ? std::string(*c.general) : "<unset>");
  }
}

TEST(BacktraceTest, ShortAndFullFrameForms) {
  ResolvedFrame named;
  // The addresses only show the sixteen-digit zero padding of the full form.
  named.address = 0x55d0c0ffee12;
  named.name = "tepsil::main()";
  named.file = "client/app/tepsil_main.cc";
  named.line = 33;
  named.column = 54;
  ResolvedFrame unknown;
  // With no name and no file, both forms print <unknown> and no source line.
  unknown.address = 0x7f0000001000;

  EXPECT_EQ(FormatShortFrame(0, named),
            "   0: tepsil::main()\n"
            "             at client/app/tepsil_main.cc:33:54\n");
  // An index wider than four digits pushes the name right instead of being cut.
  EXPECT_EQ(FormatShortFrame(12345, unknown), "12345: <unknown>\n");
  EXPECT_EQ(FormatFullFrame(7, named),
            "   7: 0x000055d0c0ffee12 - tepsil::main()\n"
            "             at client/app/tepsil_main.cc:33:54\n");
  EXPECT_EQ(FormatFullFrame(7, unknown), "   7: 0x00007f0000001000 - <unknown>\n");
}

}  // namespace

// Not in the anonymous namespace, so its name is found even from the
// dynamic symbol table alone.
[[gnu::noinline]] std::vector<void*> CaptureHereForTest() {
  std::vector<void*> addresses = CapturedBacktrace::CaptureReturnAddresses();
  // Code after the call keeps it out of tail position, so this function's own frame is still on
  // the stack when the capture runs.
  asm volatile("" ::: "memory");
  return addresses;
}

namespace {

TEST(BacktraceTest, CaptureStartsAtTheCallerAndResolvesItsName) {
  std::vector<void*> addresses = CaptureHereForTest();
  // At least this function's frame and the test's.
  ASSERT_GE(addresses.size(), 2u);
  std::string text = CapturedBacktrace(addresses).Render();
  // rfind at position 0 checks that the text starts with frame 0 naming CaptureHereForTest.
  EXPECT_EQ(text.rfind("   0: tepsil::CaptureHereForTest()\n", 0), 0u) << text;
#if TEPSIL_HAVE_LIBDW
  // Source positions are expected only in builds with TEPSIL_HAVE_LIBDW.
  EXPECT_NE(text.find("             at client/runtime/backtrace_test.cc:"), std::string::npos) << text;
#endif
}

TEST(BacktraceTest, CaptureRespectsTheFrameLimit) {
  // With limit 2, two frames are kept; skipping one of them leaves one.
  EXPECT_EQ(CapturedBacktrace::CaptureReturnAddresses(0, 2).size(), 2u);
  EXPECT_EQ(CapturedBacktrace::CaptureReturnAddresses(1, 2).size(), 1u);
}

}  // namespace
}  // namespace tepsil
