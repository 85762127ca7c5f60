"""What the run-time end-to-end tests share: paths, a clean environment,
and the texts that the run time writes."""

import os
import re
import subprocess

BINARY = os.environ["RUNTIME_TEST_BINARY"]
PROBE = os.environ["RUNTIME_TEST_PROBE"]
SOURCE_DIR = os.environ["RUNTIME_TEST_SOURCE_DIR"]
SOURCES_KNOWN = os.environ.get("RUNTIME_TEST_SOURCES_KNOWN") == "1"
SANITIZED = os.environ.get("RUNTIME_TEST_SANITIZED") == "1"

OFF_NOTE = "note: run with `TEPSIL_BACKTRACE=1` environment variable to display a backtrace\n"
SHORT_NOTE = "note: some frames are omitted; run with `TEPSIL_BACKTRACE=full` to show every frame\n"

# A proxy on a loopback port nothing listens on: should a run ever get as far
# as the network, it fails there instead of looking up the service's name.
_SAFE_PROXY = "http://127.0.0.1:9"


def clean_environment(**variables):
    """The test's environment without backtrace or proxy settings, plus
    `variables` (str or bytes values; None leaves a variable unset)."""
    env = {
        key: value
        for key, value in os.environ.items()
        if not key.startswith("TEPSIL_") and "proxy" not in key.lower() and key != "REQUEST_METHOD"
    }
    env["HTTPS_PROXY"] = _SAFE_PROXY
    env["ALL_PROXY"] = _SAFE_PROXY
    for key, value in variables.items():
        if value is not None:
            env[key] = value
    return env


def run(args, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=None, input=None):
    """Runs `args` and returns the completed process (bytes output)."""
    if input is not None:
        stdin = None
    return subprocess.run(args, stdin=stdin, stdout=stdout, stderr=stderr, input=input,
                          env=env if env is not None else clean_environment(), timeout=60)


def source_location(relative_path, needle):
    """"file:line:column" of the call that `needle` begins, as the compiler
    records it for a failure raised there: the column of the opening
    parenthesis of the call."""
    with open(os.path.join(SOURCE_DIR, relative_path), encoding="utf-8") as source:
        for number, line in enumerate(source, start=1):
            index = line.find(needle)
            if index >= 0:
                return "%s:%d:%d" % (relative_path, number, index + needle.index("(") + 1)
    raise AssertionError("%r not found in %s" % (needle, relative_path))


def failure_head(thread, thread_id, location, text):
    return "\nthread '%s' (%d) panicked at %s:\n%s\n" % (thread, thread_id, location, text)


# The compiler may move a function's unlikely paths into a part of their own,
# which is named as a clone of the function.
_CLONE_SUFFIX = re.compile(r" \[clone \.[A-Za-z0-9_.]+\]$")
_SHORT_FRAME = re.compile(r"^ {0,3}(\d+): (.+)$")
_SOURCE_LINE = re.compile(r"^ {13}at (\S+):(\d+):(\d+)$")


def parse_frames(test, text, full=False):
    """Checks that `text` is a run of well-formed frame lines, numbered from
    0 without gaps (or with gaps explained by omission lines), each followed
    by at most one source line; returns [(name, source or None)], names
    without the compiler's clone suffixes."""
    frames = []
    expected_index = 0
    frame_pattern = re.compile(r"^ {0,3}(\d+): 0x[0-9a-f]{16} - (.+)$") if full else _SHORT_FRAME
    omitted = re.compile(r"^ {6}\[\.\.\. omitted (\d+) frames? \.\.\.\]$")
    for line in text.split("\n"):
        frame = frame_pattern.match(line)
        if frame:
            test.assertEqual(int(frame.group(1)), expected_index, text)
            expected_index += 1
            frames.append([_CLONE_SUFFIX.sub("", frame.group(2)), None])
            continue
        source = _SOURCE_LINE.match(line)
        if source:
            test.assertTrue(frames and frames[-1][1] is None, "stray source line in:\n" + text)
            frames[-1][1] = "%s:%s:%s" % source.groups()
            continue
        gap = omitted.match(line)
        if gap and frames:
            expected_index += int(gap.group(1))
            continue
        test.fail("malformed backtrace line %r in:\n%s" % (line, text))
    test.assertTrue(frames, "no frames")
    return [tuple(frame) for frame in frames]
