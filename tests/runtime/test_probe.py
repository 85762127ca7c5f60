"""The run time's failure paths, through the test-only probe program that
runs the real start-up around main routines made to fail: internal-failure
reports and their styles, the standard-output buffer, stack overflow,
other faults, fatal allocation failures and the reopening of closed
standard descriptors."""

import os
import re
import resource
import signal
import subprocess
import tempfile
import unittest

from runtime_common import (OFF_NOTE, PROBE, SANITIZED, SHORT_NOTE, SOURCES_KNOWN, clean_environment,
                            failure_head, parse_frames, run, source_location)

PROBE_SOURCE = "client/testing/runtime_probe.cc"


def probe(*args, backtrace=None, library=None, **kwargs):
    env = clean_environment(TEPSIL_BACKTRACE=backtrace, TEPSIL_LIB_BACKTRACE=library)
    return run([PROBE] + list(args), env=env, **kwargs)


def probe_process(*args, backtrace=None, library=None, **kwargs):
    """Runs the probe; returns its process id (the main thread's id), its
    status and its decoded output."""
    env = clean_environment(TEPSIL_BACKTRACE=backtrace, TEPSIL_LIB_BACKTRACE=library)
    process = subprocess.Popen([PROBE] + list(args), stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, env=env, **kwargs)
    stdout, stderr = process.communicate(timeout=60)
    return process.pid, process.returncode, stdout.decode(), stderr.decode()


def location(call):
    return source_location(PROBE_SOURCE, call)


FAIL_AT = 'RaiseInternalFailure("probe internal failure")'


class InternalFailureReport(unittest.TestCase):
    def test_off_style_shows_the_note(self):
        head_location = location(FAIL_AT)
        for backtrace in [None, "0"]:
            with self.subTest(backtrace=backtrace):
                pid, status, stdout, stderr = probe_process("fail", backtrace=backtrace)
                self.assertEqual(status, 101)
                self.assertEqual(stdout, "")
                self.assertEqual(stderr, failure_head("main", pid, head_location, "probe internal failure") + OFF_NOTE)

    def test_short_style_runs_from_the_failure_to_the_main_routine(self):
        head_location = location(FAIL_AT)
        frame = r"   0: probe::MainRoutine\(\)( \[clone \.cold\])?\n"
        if SOURCES_KNOWN:
            frame += re.escape("             at %s\n" % head_location)
        # Any value but "0" and "full", the empty one too, is short; the
        # library variable plays no part.
        for backtrace, library in [("1", None), ("", None), ("yes", "0"), ("FULL", None)]:
            with self.subTest(backtrace=backtrace, library=library):
                pid, status, _, stderr = probe_process("fail", backtrace=backtrace, library=library)
                self.assertEqual(status, 101)
                head = failure_head("main", pid, head_location, "probe internal failure")
                self.assertRegex(stderr,
                                 r"\A" + re.escape(head + "stack backtrace:\n") + frame + re.escape(SHORT_NOTE) + r"\Z")

    def test_full_style_lists_every_frame_with_its_address(self):
        pid, status, _, stderr = probe_process("fail", backtrace="full")
        self.assertEqual(status, 101)
        head = failure_head("main", pid, location(FAIL_AT), "probe internal failure") + "stack backtrace:\n"
        self.assertTrue(stderr.startswith(head), stderr)
        self.assertTrue(stderr.endswith("\n"))
        frames = parse_frames(self, stderr[len(head):-1], full=True)
        names = [name for name, _ in frames]
        self.assertTrue(names[0].startswith("tepsil::RaiseInternalFailure("), names)
        for expected in ["probe::MainRoutine()",
                         "tepsil::CallMarkingShortBacktraceEnd(tepsil::Result<void, tepsil::Error> (*)())",
                         "tepsil::StartUp(tepsil::Result<void, tepsil::Error> (*)(), int, char**)"]:
            self.assertIn(expected, names)
        self.assertLess(names.index("probe::MainRoutine()"),
                        names.index("tepsil::StartUp(tepsil::Result<void, tepsil::Error> (*)(), int, char**)"))
        if SOURCES_KNOWN:
            self.assertEqual(frames[names.index("probe::MainRoutine()")][1], location(FAIL_AT))

    def test_each_report_follows_its_own_variables_in_one_process(self):
        error_report = "Error: probe failure\n\nCaused by:\n    0: first cause\n    1: second cause"
        worker_at = location('RaiseInternalFailure("worker failure first")')
        for library, general in [("0", "1"), (None, "0"), (None, "full")]:
            with self.subTest(library=library, general=general):
                _, status, _, stderr = probe_process("fail-thread-then-error", backtrace=general, library=library)
                self.assertEqual(status, 1)
                match = re.match(r"\nthread 'probe-worker' \((\d+)\) panicked", stderr)
                self.assertIsNotNone(match, stderr)
                head = failure_head("probe-worker", int(match.group(1)), worker_at, "worker failure first")
                self.assertTrue(stderr.startswith(head), stderr)
                failure_part, report_part = stderr[len(head):].split("Error: ", 1)
                report_part = "Error: " + report_part
                if general == "0":
                    self.assertEqual(failure_part, OFF_NOTE)
                else:
                    self.assertTrue(failure_part.startswith("stack backtrace:\n"), failure_part)
                    full = general == "full"
                    frames_text = failure_part[len("stack backtrace:\n"):]
                    if not full:
                        self.assertTrue(frames_text.endswith(SHORT_NOTE), failure_part)
                        frames_text = frames_text[:-len(SHORT_NOTE)]
                    parse_frames(self, frames_text[:-1], full=full)
                if library == "0" or general == "0":
                    self.assertEqual(report_part, error_report + "\n")
                else:
                    # The error report's backtrace has the short form even
                    # when internal failures list every frame.
                    self.assertTrue(report_part.startswith(error_report + "\n\nStack backtrace:\n"), report_part)
                    parse_frames(self, report_part[len(error_report + "\n\nStack backtrace:\n"):-1])

    def test_a_long_head_is_written_whole_in_pieces(self):
        pid, status, _, stderr = probe_process("fail-long")
        self.assertEqual(status, 101)
        self.assertEqual(stderr, failure_head("main", pid, location('RaiseInternalFailure(std::string(600'),
                                              "x" * 600) + OFF_NOTE)

    def test_two_failures_note_once_and_thread_names(self):
        pid, status, _, stderr = probe_process("fail-twice")
        self.assertEqual(status, 101)
        match = re.fullmatch(r"\nthread 'probe-worker' \((\d+)\) panicked at .*", stderr, re.S)
        self.assertIsNotNone(match, stderr)
        worker_id = int(match.group(1))
        self.assertNotEqual(worker_id, pid)
        self.assertEqual(
            stderr,
            failure_head("probe-worker", worker_id,
                         location('RaiseInternalFailure("worker failure")'), "worker failure")
            + OFF_NOTE
            + failure_head("main", pid, location('RaiseInternalFailure("main failure")'), "main failure"))

    def test_two_failures_with_backtraces_each_get_one(self):
        _, status, _, stderr = probe_process("fail-twice", backtrace="1")
        self.assertEqual(status, 101)
        self.assertEqual(stderr.count("stack backtrace:\n"), 2)
        self.assertEqual(stderr.count(SHORT_NOTE), 2)
        self.assertNotIn(OFF_NOTE, stderr)

    def test_a_thread_without_a_name_of_its_own(self):
        pid, status, _, stderr = probe_process("fail-unnamed-thread")
        self.assertEqual(status, 0, "a failure on another thread ends only that thread's work")
        match = re.match(r"\nthread '<unnamed>' \((\d+)\) panicked", stderr)
        self.assertIsNotNone(match, stderr)
        self.assertEqual(stderr, failure_head("<unnamed>", int(match.group(1)),
                                              location('RaiseInternalFailure("unnamed failure")'),
                                              "unnamed failure") + OFF_NOTE)

    def test_a_failure_while_handling_one_is_reported_in_full(self):
        pid, status, _, stderr = probe_process("fail-while-handling")
        self.assertEqual(status, 101)
        first = failure_head("main", pid, location('RaiseInternalFailure("outer failure")'), "outer failure")
        second = (failure_head("main", pid, location('RaiseInternalFailure("inner failure")'), "inner failure")
                  + "stack backtrace:\n")
        self.assertTrue(stderr.startswith(first + OFF_NOTE + second), stderr)
        parse_frames(self, stderr[len(first + OFF_NOTE + second):-1], full=True)

    def test_an_unwritable_report_keeps_status_101(self):
        read_end, write_end = os.pipe()
        os.close(read_end)
        targets = [("pipe without reader", write_end), ("full device", "/dev/full")]
        try:
            for what, target in targets:
                with self.subTest(target=what):
                    descriptor = os.open(target, os.O_WRONLY) if isinstance(target, str) else target
                    try:
                        result = subprocess.run([PROBE, "fail"], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                                stderr=descriptor, env=clean_environment(), timeout=60)
                    finally:
                        if descriptor != write_end:
                            os.close(descriptor)
                    self.assertEqual((result.returncode, result.stdout), (101, b""))
        finally:
            os.close(write_end)
        closed = subprocess.run(["/bin/bash", "-c", 'exec "$P" fail 2>&-'], env=dict(clean_environment(), P=PROBE),
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
        self.assertEqual((closed.returncode, closed.stdout, closed.stderr), (101, b"", b""))

    def test_the_exit_step_writes_what_the_buffer_still_holds(self):
        result = probe("print-then-fail")
        self.assertEqual(result.returncode, 101)
        self.assertEqual(result.stdout, b"line\npartial")


class StandardOutput(unittest.TestCase):
    PRINT_FAILURE_AT = source_location("client/runtime/stdout_buffer.cc", "RaiseInternalFailure(PrintFailureText")

    def test_lines_reach_standard_output(self):
        for text in ["https://tepsil.example/abc\n", "https://tepsil.example/\n", "a\nb\n", "x" * 5000 + "\n",
                     "no line feed"]:
            with self.subTest(length=len(text)):
                result = probe("print", text)
                self.assertEqual((result.returncode, result.stdout, result.stderr), (0, text.encode(), b""))

    def test_a_failed_print_is_an_internal_failure(self):
        cases = [("Broken pipe (os error 32)", "pipe"), ("No space left on device (os error 28)", "/dev/full")]
        for error_text, target in cases:
            with self.subTest(target=target):
                if target == "pipe":
                    read_end, write_end = os.pipe()
                    os.close(read_end)
                else:
                    write_end = os.open(target, os.O_WRONLY)
                try:
                    process = subprocess.Popen([PROBE, "print", "https://tepsil.example/abc\n"],
                                               stdin=subprocess.DEVNULL, stdout=write_end, stderr=subprocess.PIPE,
                                               env=clean_environment())
                    _, stderr = process.communicate(timeout=60)
                finally:
                    os.close(write_end)
                self.assertEqual(process.returncode, 101)
                self.assertEqual(stderr.decode(),
                                 failure_head("main", process.pid, self.PRINT_FAILURE_AT,
                                              "failed printing to stdout: " + error_text) + OFF_NOTE)

    def test_closed_standard_output_discards_the_output(self):
        result = subprocess.run(["/bin/bash", "-c", 'exec "$P" print "https://tepsil.example/abc\n" >&-'],
                                env=dict(clean_environment(), P=PROBE), stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, timeout=60)
        self.assertEqual((result.returncode, result.stdout, result.stderr), (0, b"", b""))


class StartUp(unittest.TestCase):
    def describe(self, redirections):
        with tempfile.TemporaryDirectory() as directory:
            report = os.path.join(directory, "fds")
            result = subprocess.run(["/bin/bash", "-c", 'exec "$P" describe-fds "$R" ' + redirections],
                                    env=dict(clean_environment(), P=PROBE, R=report), stdin=subprocess.PIPE,
                                    stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
            self.assertEqual(result.returncode, 0, result.stderr)
            with open(report, encoding="ascii") as described:
                return described.read()

    def test_closed_standard_descriptors_are_reopened_on_dev_null(self):
        cases = [
            ("", "0:other 1:other 2:other\n"),
            ("<&-", "0:null-rw 1:other 2:other\n"),
            (">&-", "0:other 1:null-rw 2:other\n"),
            ("2>&-", "0:other 1:other 2:null-rw\n"),
            ("<&- 2>&-", "0:null-rw 1:other 2:null-rw\n"),
            ("<&- >&- 2>&-", "0:null-rw 1:null-rw 2:null-rw\n"),
        ]
        for redirections, expected in cases:
            with self.subTest(redirections=redirections):
                self.assertEqual(self.describe(redirections), expected)

    @staticmethod
    def run_with_two_descriptors_at_most(*closed):
        """Runs the probe's descriptor description with the descriptors
        `closed` closed and room for only two descriptors."""
        def limit():
            for descriptor in closed:
                os.close(descriptor)
            resource.setrlimit(resource.RLIMIT_NOFILE, (2, 2))
        return subprocess.run([PROBE, "describe-fds"], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, env=clean_environment(), preexec_fn=limit, timeout=60)

    def test_descriptors_are_tested_one_by_one_when_poll_cannot_run(self):
        # poll refuses three descriptors when only two are allowed (EINVAL);
        # the dynamic loader still has the closed one to load libraries
        # through.
        result = self.run_with_two_descriptors_at_most(0)
        self.assertEqual((result.returncode, result.stdout, result.stderr), (0, b"0:null-rw 1:other 2:other\n", b""))

    def test_a_descriptor_that_cannot_be_reopened_aborts_silently(self):
        # Descriptor 0 is reopened; 2 is past the limit of two, so neither
        # duplicating 0 nor opening again can give it back.
        result = self.run_with_two_descriptors_at_most(0, 2)
        self.assertEqual(result.returncode, -signal.SIGABRT)
        self.assertEqual(result.stdout, b"")

    def test_sigpipe_is_ignored_whatever_it_was(self):
        with tempfile.TemporaryDirectory() as directory:
            report = os.path.join(directory, "sigpipe")
            # subprocess starts the child with SIGPIPE at its default.
            process = subprocess.run([PROBE, "describe-sigpipe", report], env=clean_environment(),
                                     stdin=subprocess.DEVNULL, timeout=60, restore_signals=True)
            self.assertEqual(process.returncode, 0)
            with open(report, encoding="ascii") as described:
                self.assertEqual(described.read(), "ignored\n")

    def test_an_error_chain_is_status_1(self):
        result = probe("error")
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stdout, b"")
        self.assertEqual(result.stderr, b"Error: probe failure\n\nCaused by:\n    0: first cause\n    1: second cause\n")


@unittest.skipIf(SANITIZED, "the sanitizers handle faults and allocation themselves")
class FatalErrors(unittest.TestCase):
    def test_stack_overflow_of_the_main_thread(self):
        pid, status, stdout, stderr = probe_process("overflow")
        self.assertEqual(status, -signal.SIGABRT)
        self.assertEqual(stdout, "")
        self.assertEqual(stderr, "\nthread 'main' (%d) has overflowed its stack\n"
                                 "fatal runtime error: stack overflow, aborting\n" % pid)

    def test_any_other_fault_ends_by_its_signal(self):
        result = probe("segv")
        self.assertEqual(result.returncode, -signal.SIGSEGV)
        self.assertEqual(result.stderr, b"")

    def test_allocation_failure_aborts_with_the_size(self):
        # The program's own allocations, and those inside OpenSSL and libcurl.
        cases = [("alloc-new", 1 << 30), ("alloc-buffer", 1 << 30), ("alloc-openssl", 1 << 30),
                 ("alloc-curl", (1 << 28) + 1)]
        for mode, size in cases:
            with self.subTest(mode=mode):
                result = probe(mode)
                self.assertEqual(result.returncode, -signal.SIGABRT)
                self.assertEqual(result.stdout, b"")
                self.assertEqual(result.stderr, b"memory allocation of %d bytes failed\n" % size)


if __name__ == "__main__":
    unittest.main()
