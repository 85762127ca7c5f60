"""The built program's run-time behaviour on runs that end before any
network traffic: exit statuses, the exact error report, closed and broken
standard descriptors, ignored arguments and the backtrace switch."""

import os
import resource
import signal
import subprocess
import tempfile
import unittest

from runtime_common import BINARY, SANITIZED, SOURCES_KNOWN, clean_environment, parse_frames, run

EMPTY_REPORT = b"Error: No input provided\n"
UTF8_REPORT = b"Error: Failed to read from stdin\n\nCaused by:\n    stream did not contain valid UTF-8\n"


def shell(script, env=None):
    """Runs `script` under bash with $T naming the program."""
    variables = clean_environment() if env is None else env
    variables["T"] = BINARY
    return subprocess.run(["/bin/bash", "-c", script], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, env=variables, timeout=60)


class ReportOnStandardError(unittest.TestCase):
    def assert_run(self, result, status, stderr):
        self.assertEqual(result.returncode, status)
        self.assertEqual(result.stdout, b"")
        self.assertEqual(result.stderr, stderr)

    def test_empty_input(self):
        result = run([BINARY], input=b"")
        self.assert_run(result, 1, EMPTY_REPORT)
        self.assertEqual(len(result.stderr), 25)

    def test_closed_input_reads_as_empty(self):
        self.assert_run(shell('exec "$T" <&-'), 1, EMPTY_REPORT)

    def test_input_that_is_not_utf8(self):
        for data in [b"\xff", b"text then \xff", b"\xc3", b"\xed\xa0\x80", b"\xf4\x90\x80\x80", b"\xc0\xaf"]:
            with self.subTest(data=data):
                self.assert_run(run([BINARY], input=data), 1, UTF8_REPORT)

    def test_directory_as_input(self):
        with tempfile.TemporaryDirectory() as directory:
            descriptor = os.open(directory, os.O_RDONLY | os.O_DIRECTORY)
            try:
                result = run([BINARY], stdin=descriptor)
            finally:
                os.close(descriptor)
        self.assert_run(result, 1,
                        b"Error: Failed to read from stdin\n\nCaused by:\n    Is a directory (os error 21)\n")

    @unittest.skipIf(SANITIZED, "the sanitizers handle allocation themselves")
    def test_input_beyond_memory_is_an_error(self):
        # A sparse file far larger than the address space allowed: reading
        # standard input reports the failed allocation instead of aborting.
        with tempfile.TemporaryFile() as large:
            large.truncate(1 << 31)
            limit = (512 << 20, 512 << 20)
            result = subprocess.run([BINARY], stdin=large, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                    env=clean_environment(), timeout=60,
                                    preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_AS, limit))
        self.assert_run(result, 1, b"Error: Failed to read from stdin\n\nCaused by:\n    out of memory\n")

    def test_arguments_are_ignored(self):
        for args in [["--help"], ["-v", "x", ""], ["https://elsewhere.example/api"]]:
            with self.subTest(args=args):
                self.assert_run(run([BINARY] + args, input=b""), 1, EMPTY_REPORT)
                self.assert_run(run([BINARY] + args, input=b"\xff"), 1, UTF8_REPORT)


class BrokenStandardError(unittest.TestCase):
    def test_closed_standard_error_keeps_the_status(self):
        result = shell('exec "$T" </dev/null 2>&-')
        self.assertEqual((result.returncode, result.stdout, result.stderr), (1, b"", b""))

    def test_closed_standard_output_on_a_failed_run(self):
        result = shell('exec "$T" </dev/null >&-')
        self.assertEqual((result.returncode, result.stderr), (1, EMPTY_REPORT))

    def test_full_device_keeps_the_status(self):
        descriptor = os.open("/dev/full", os.O_WRONLY)
        try:
            result = run([BINARY], input=b"", stderr=descriptor)
        finally:
            os.close(descriptor)
        self.assertEqual((result.returncode, result.stdout), (1, b""))

    def test_reader_gone_is_status_1_not_sigpipe(self):
        # The child starts with SIGPIPE at its default (subprocess restores
        # it), so only the program's own start-up can make the write fail
        # with EPIPE instead of killing it.
        for data in [b"", b"\xff"]:
            with self.subTest(data=data):
                read_end, write_end = os.pipe()
                os.close(read_end)
                try:
                    result = subprocess.run([BINARY], input=data, stdout=subprocess.PIPE, stderr=write_end,
                                            env=clean_environment(), timeout=60, restore_signals=True)
                finally:
                    os.close(write_end)
                self.assertNotEqual(result.returncode, -signal.SIGPIPE)
                self.assertEqual(result.returncode, 1)
                self.assertEqual(result.stdout, b"")


class BacktraceSwitch(unittest.TestCase):
    """The two variables decide whether an error report carries a stack
    backtrace; the report is otherwise unchanged."""

    CASES = [
        # (library variable, general variable, backtrace shown)
        (None, None, False),
        ("0", "1", False),
        (None, "0", False),
        ("", None, True),
        ("1", None, True),
        ("1", "0", True),
        (None, "1", True),
        (None, "", True),
        (None, "full", True),
        (b"\xff", None, False),
        (b"\xff", "1", True),
        (b"\xff", "0", False),
    ]

    def run_with(self, library, general, data=b""):
        env = clean_environment(TEPSIL_LIB_BACKTRACE=library, TEPSIL_BACKTRACE=general)
        return run([BINARY], input=data, env=env)

    def check_backtrace(self, stderr, report):
        self.assertTrue(stderr.startswith(report[:-1] + b"\n\nStack backtrace:\n"), stderr)
        self.assertTrue(stderr.endswith(b"\n") and not stderr.endswith(b"\n\n"), stderr)
        frames_text = stderr[len(report) - 1 + len(b"\n\nStack backtrace:\n"):-1].decode()
        self.assertEqual(frames_text, frames_text.rstrip(), "trailing white space")
        frames = parse_frames(self, frames_text)
        names = [name for name, _ in frames]
        self.assertIn("tepsil::main()", names)
        self.assertIn("tepsil::StartUp(tepsil::Result<void, tepsil::Error> (*)(), int, char**)", names)
        main_source = frames[names.index("tepsil::main()")][1]
        if SOURCES_KNOWN:
            self.assertIsNotNone(main_source)
            self.assertRegex(main_source, r"^client/app/tepsil_main\.cc:\d+:\d+$")
        return frames

    def test_switch_table(self):
        runs = [(library, general, shown, b"", EMPTY_REPORT) for library, general, shown in self.CASES]
        # A report with a cause too, with the switch on and off.
        runs += [("1", None, True, b"\xff", UTF8_REPORT), ("0", "1", False, b"\xff", UTF8_REPORT)]
        for library, general, shown, data, report in runs:
            with self.subTest(library=library, general=general, data=data):
                result = self.run_with(library, general, data)
                self.assertEqual(result.returncode, 1)
                self.assertEqual(result.stdout, b"")
                if shown:
                    self.check_backtrace(result.stderr, report)
                else:
                    self.assertEqual(result.stderr, report)
                    self.assertNotIn(b"Stack backtrace:", result.stderr)

    def test_full_value_gives_the_same_short_form_as_1(self):
        with_1 = self.run_with(None, "1").stderr
        with_full = self.run_with(None, "full").stderr
        self.assertEqual(with_full, with_1)
        self.assertNotRegex(with_full.decode(), r"0x[0-9a-f]{16}")


if __name__ == "__main__":
    unittest.main()
