#!/usr/bin/python3
"""End-to-end benchmark: tepsil against what a user would otherwise type.

    bench/e2e.py [--quick] [--build-dir DIR] [--no-build] [--roots file|system|both]

Three ways of posting the same standard input to the service's create
endpoint, each timed from start to exit, run by run:

  tepsil        tepsil < input
  curl          curl posting the JSON body prepared beforehand, with the
                headers tepsil sends (the tighter bound: the escaping and
                the UTF-8 check were done for free)
  jq + curl     jq -Rs '{text: .}' < input | curl ... --data-binary @-

for inputs of 1 KiB, 1 MiB and 64 MiB of mostly prose, and 64 MiB of source
code with accented letters (an escape every few bytes), over HTTP/1.1 and
HTTP/2, through a CONNECT proxy on 127.0.0.1 and directly.  Everything runs inside a private
network namespace (unshare --net --mount, so root is needed) whose
/etc/hosts maps the origin's host to 127.0.0.1: no name lookup can leave
it.  The service (bench/service.py) answers each body with a digest of
what it received, and every run's answer is checked against the body that
command should have sent.

Two ways of trusting the service's CA, each with a table of its own:

  file          SSL_CERT_FILE names the CA for tepsil, --cacert for curl
  system store  the CA appended to a copy of the system bundle, which is
                mounted over /etc/ssl/certs/ca-certificates.crt inside the
                namespace; neither client is told about any CA, so both
                read the system's store as a real user's would

Each round runs the three commands once, in an order that rotates, so the
ratios are taken pair by pair within a round; the table shows medians of
wall times, of CPU times (user and system, from the kernel's accounting of
each process and its children, /usr/bin/time included), of those ratios
and of peak resident memory (the kernel's maximum RSS of each process,
from /usr/bin/time; for jq + curl the two peaks added, as the two run side
by side).  On a loaded machine CPU times swell with the cost of page
faults, so tepsil and curl also post the 1 KiB input once each under
callgrind, whose instruction counts (user space, every thread) do not
depend on the load.  The tables are printed and written to
bench/results.md.
"""

import argparse
import hashlib
import json
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

import report

sys.path.insert(0, os.path.join(report.ROOT, "tests", "fixture"))
import certs  # noqa: E402
import isolation  # noqa: E402

HOST = "tepsil.example"
URL = f"https://{HOST}/api/tepsil"
LINK_PREFIX = f"https://{HOST}/".encode()
IN_NAMESPACE = "TEPSIL_BENCH_IN_NAMESPACE"
CURL = "/usr/bin/curl"
TIME = "/usr/bin/time"
JQ = "/usr/bin/jq"
PYTHON = "/usr/bin/python3"  # Debian's, which has the h2 module
VALGRIND = "/usr/bin/valgrind"

# Name, size in bytes, and what the text is made of.
SIZES = (("1 KiB", 1 << 10, "prose"), ("1 MiB", 1 << 20, "prose"), ("64 MiB", 64 << 20, "prose"),
         ("64 MiB code", 64 << 20, "code"))
MODES = ("proxy-h1", "proxy-h2", "direct-h1", "direct-h2")
COMMANDS = ("tepsil", "curl", "jq + curl")
SYSTEM_BUNDLE = "/etc/ssl/certs/ca-certificates.crt"
ROOTS = {"file": ("e2e", "End to end (`bench/e2e.py`), CA file"),
         "system": ("e2e-system-store", "End to end (`bench/e2e.py --roots system`), system store")}

# Goals, each a ratio within one run: tepsil's wall time over the other's.
WALL_TARGETS = {
    ("jq + curl", "1 KiB"): 1.0, ("jq + curl", "1 MiB"): 0.5, ("jq + curl", "64 MiB"): 0.5,
    ("curl", "1 KiB"): 1.05, ("curl", "64 MiB"): 1.15,
    ("jq + curl", "64 MiB code"): 0.5,
}
# Tepsil's CPU time over curl's, with a CA file and with the system store.
CPU_TARGETS = {("curl", "64 MiB code"): 1.0}
CPU_TARGETS_SYSTEM_STORE = {("curl", "1 KiB"): 0.6}


def memory_target_mib(size):
    """The most tepsil may hold at once for an input of `size` bytes."""
    return 2.2 * size / (1 << 20) + 16


# --- inputs ----------------------------------------------------------------------

_PROSE = ("the of and a to in is you that it was for on are as with they at be this have from or one "
          "had by word but not what all were we when your can said there use an each which she do how "
          "their if will up other about out many then them these so some her would make like him into "
          "time has look two more write go see number no way could people my than first water been").split()
_FOREIGN = ("café", "naïve", "Ångström", "αλήθεια", "привет", "東京", "日本語", "한국어", "😀", "🚀")
_CODE = (
    'if (name == "") return "unknown";',
    'printf("%s: %d\\n", path, count);',
    'const char* dir = "C:\\\\Users\\\\build";',
    "for (int i = 0; i < n; ++i) {",
    "}",
    'std::cerr << "error: \\"" << file << "\\"\\n";',
    "return {\"key\": \"value\", \"n\": 3};",
)


def _whole_characters(data):
    """`data` with a character cut in two at its end made blanks."""
    while True:
        try:
            data.decode("utf-8")
            return data
        except UnicodeDecodeError:
            data = data[:-1] + b" "


def make_text(size, seed):
    """About what people paste: paragraphs of prose with a few words from
    beyond ASCII, and tab-indented code; exactly `size` bytes of UTF-8."""
    rng = random.Random(seed)
    parts, length = [], 0
    while length < size:
        if rng.random() < 0.3:
            block = "\n".join("\t" * rng.randrange(3) + rng.choice(_CODE) for _ in range(rng.randrange(3, 12)))
        else:
            words = [rng.choice(_FOREIGN) if rng.random() < 0.03 else rng.choice(_PROSE)
                     for _ in range(rng.randrange(20, 120))]
            lines, line = [], []
            for word in words:
                line.append(word)
                if sum(len(w) + 1 for w in line) > 72:
                    lines.append(" ".join(line))
                    line = []
            lines.append(" ".join(line) + ".")
            block = "\n".join(lines)
        piece = (block + "\n\n").encode()
        parts.append(piece)
        length += len(piece)
    return _whole_characters(b"".join(parts)[:size])


_ACCENTED = ("é", "è", "à", "ü", "ö", "ñ", "ç", "ø", "å", "ł", "ő", "ș")
_IDENTIFIERS = ("größe", "année", "niño", "café", "résumé", "Ångström", "żółw", "mañana", "naïve", "façade")


def make_code(size, seed):
    """Source code as people write it where identifiers, strings and
    comments carry accented letters: tab-indented lines full of quotes and
    backslashes; exactly `size` bytes of UTF-8."""
    rng = random.Random(seed)
    lines, length = [], 0
    while length < size:
        name = rng.choice(_IDENTIFIERS)
        kind = rng.randrange(6)
        if kind == 0:
            line = f'// {rng.choice(_PROSE)} {name} {rng.choice(_PROSE)}{rng.choice(_ACCENTED)} "{name}"'
        elif kind == 1:
            line = f'printf("{name}: %d\\n\\t\\"%s\\"\\n", {name}, "{rng.choice(_ACCENTED)}");'
        else:
            line = rng.choice(_CODE).replace("name", name).replace("path", name)
        piece = ("\t" * rng.randrange(4) + line + "\n").encode()
        lines.append(piece)
        length += len(piece)
    return _whole_characters(b"".join(lines)[:size])


def prepare_inputs(directory):
    """Writes each input, its JSON body and what jq makes of it; returns
    {size name: (input path, body path, {command: expected code})}."""
    inputs = {}
    for name, size, kind in SIZES:
        text = make_code(size, seed=size) if kind == "code" else make_text(size, seed=size)
        input_path = os.path.join(directory, f"input-{size}-{kind}.txt")
        body_path = os.path.join(directory, f"body-{size}-{kind}.json")
        with open(input_path, "wb") as f:
            f.write(text)
        body = json.dumps({"text": text.decode()}, ensure_ascii=False, separators=(",", ":")).encode()
        with open(body_path, "wb") as f:
            f.write(body)
        with open(input_path, "rb") as f:
            jq_body = subprocess.run([JQ, "-Rs", "{text: .}"], stdin=f, capture_output=True, check=True).stdout

        def code(data):
            return hashlib.sha256(data).hexdigest()[:16].encode()

        inputs[name] = (input_path, body_path, {"tepsil": code(body), "curl": code(body), "jq + curl": code(jq_body)})
    return inputs


# --- the service -----------------------------------------------------------------------

class Background:
    """A bench/service.py process, stopped on exit; `port` is where it listens."""

    def __init__(self, *arguments):
        self.process = subprocess.Popen([PYTHON, os.path.join(report.HERE, "service.py"), *arguments],
                                        stdout=subprocess.PIPE, text=True)
        line = self.process.stdout.readline().split()
        if len(line) != 2 or line[0] != "ready":
            self.stop()
            raise RuntimeError(f"service.py {arguments[0]} did not start")
        self.port = int(line[1])

    def stop(self):
        self.process.terminate()
        self.process.wait()


# --- one run ---------------------------------------------------------------------

class Run:
    def __init__(self, seconds, cpu_seconds, peak_kib, output, instructions=None):
        self.seconds = seconds
        self.cpu_seconds = cpu_seconds
        self.peak_kib = peak_kib
        self.output = output
        self.instructions = instructions


def _measured(command, peak_file):
    """`command` run under /usr/bin/time, which writes its peak RSS in KiB
    to `peak_file`.  Measured from this script, a child's peak would start
    at the script's own, which the child inherits at fork."""
    return [TIME, "-f", "%M", "-o", peak_file, *command]


def _peak_kib(peak_file):
    with open(peak_file, encoding="ascii") as f:
        return int(f.read().split()[-1])


def _counted(command, count_file):
    """`command` run under callgrind, which writes its instruction count to
    `count_file`."""
    return [VALGRIND, "--tool=callgrind", "--callgrind-out-file=" + count_file, *command]


def _instructions(count_file):
    with open(count_file, encoding="utf-8", errors="replace") as f:
        for line in f:
            if line.startswith("summary:"):
                return int(line.split()[1])
    raise RuntimeError(f"no instruction count in {count_file}")


def run_command(command, setting, input_path, body_path, scratch, counted=False):
    """Runs `command` once on `input_path`; fails loudly unless it succeeds.
    With `counted`, under callgrind instead of /usr/bin/time."""
    _measured_or_counted = _counted if counted else _measured
    curl = [CURL, "-q", "-sS", *setting["curl"], "--url", URL]
    environment = {"PATH": "/usr/bin:/bin"}
    peaks = [os.path.join(scratch, "peak-1"), os.path.join(scratch, "peak-2")]
    with open(input_path, "rb") as stdin:
        started = time.perf_counter()
        if command == "tepsil":
            processes = [subprocess.Popen(_measured_or_counted([setting["tepsil"]], peaks[0]), stdin=stdin,
                                          stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                          env=dict(environment, **setting["tepsil_env"]))]
        elif command == "curl":
            processes = [subprocess.Popen(_measured_or_counted(curl + ["-H", "content-type: application/json",
                                                            "-H", "accept: */*", "-H", "User-Agent:", "-H", "Expect:",
                                                            "--data-binary", "@" + body_path], peaks[0]),
                                          stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                          stderr=subprocess.PIPE, env=environment)]
        else:
            jq = subprocess.Popen(_measured([JQ, "-Rs", "{text: .}"], peaks[0]), stdin=stdin,
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=environment)
            poster = subprocess.Popen(_measured(curl + ["-H", "content-type: application/json",
                                                        "--data-binary", "@-"], peaks[1]),
                                      stdin=jq.stdout, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                      env=environment)
            jq.stdout.close()
            processes = [jq, poster]
        output = processes[-1].stdout.read()
        statuses, cpu_seconds = [], 0.0
        for p in processes:
            _, status, usage = os.wait4(p.pid, 0)
            p.returncode = os.waitstatus_to_exitcode(status)
            statuses.append(p.returncode)
            cpu_seconds += usage.ru_utime + usage.ru_stime
        seconds = time.perf_counter() - started
    errors = b"".join(p.stderr.read() for p in processes)
    for p in processes:
        for stream in (p.stdout, p.stderr):
            if stream and not stream.closed:
                stream.close()
    if any(status != 0 for status in statuses):
        raise RuntimeError(f"{command} failed: statuses {statuses}: {errors.decode(errors='replace')}")
    if counted:
        return Run(seconds, cpu_seconds, 0, output, sum(_instructions(peaks[i]) for i in range(len(processes))))
    return Run(seconds, cpu_seconds, sum(_peak_kib(peaks[i]) for i in range(len(processes))), output)


def answered_code(command, output):
    """The code in a command's output: tepsil prints the link, curl the
    service's JSON answer."""
    if command == "tepsil":
        return output[len(LINK_PREFIX):-1] if output.startswith(LINK_PREFIX) and output.endswith(b"\n") else None
    try:
        return json.loads(output)["code"].encode()
    except (ValueError, KeyError, TypeError, AttributeError):
        return None


# --- the benchmark -----------------------------------------------------------------

def trust_in_system_store(ca, scratch):
    """Inside the namespace: the system bundle with `ca` appended, mounted
    over the bundle's place."""
    bundle = os.path.join(scratch, "system-bundle.crt")
    with open(SYSTEM_BUNDLE, "rb") as system, open(ca, "rb") as extra, open(bundle, "wb") as out:
        out.write(system.read().rstrip(b"\n") + b"\n" + extra.read())
    subprocess.run(["mount", "--bind", bundle, SYSTEM_BUNDLE], check=True)


def measure(tepsil, inputs, runs, modes, sizes, ca, cert, key, scratch, roots):
    """{(mode, size name): {command: [Run, ...]}} over `runs[size name]` rounds."""
    measured = {}
    for mode in modes:
        http2 = mode.endswith("h2")
        service = Background("serve", "--cert", cert, "--key", key,
                             "--port", "0" if mode.startswith("proxy") else "443",
                             *([] if http2 else ["--http1-only"]))
        proxy = Background("proxy", "--target", str(service.port)) if mode.startswith("proxy") else None
        try:
            if roots == "file":
                setting = {"tepsil": tepsil, "tepsil_env": {"SSL_CERT_FILE": ca}, "curl": ["--cacert", ca]}
            else:
                setting = {"tepsil": tepsil, "tepsil_env": {}, "curl": []}
            if proxy is not None:
                setting["tepsil_env"]["HTTPS_PROXY"] = f"http://127.0.0.1:{proxy.port}"
                setting["curl"] += ["--proxy", f"http://127.0.0.1:{proxy.port}"]
            for size_name in sizes:
                input_path, body_path, codes = inputs[size_name]
                samples = {command: [] for command in COMMANDS}
                for round_index in range(runs[size_name] + 1):  # the first round warms up
                    shift = round_index % len(COMMANDS)
                    for command in COMMANDS[shift:] + COMMANDS[:shift]:
                        run = run_command(command, setting, input_path, body_path, scratch)
                        code = answered_code(command, run.output)
                        if code != codes[command]:
                            raise RuntimeError(f"{mode} {size_name} {command}: the service received another body "
                                               f"(answer {run.output[:200]!r}, expected code {codes[command]!r})")
                        if round_index > 0:
                            samples[command].append(run)
                if size_name == "1 KiB" and os.path.exists(VALGRIND):
                    for command in ("tepsil", "curl"):
                        run = run_command(command, setting, input_path, body_path, scratch, counted=True)
                        if answered_code(command, run.output) != codes[command]:
                            raise RuntimeError(f"{mode} {command} under callgrind: unexpected answer {run.output!r}")
                        samples[command + " instructions"] = run.instructions
                measured[(mode, size_name)] = samples
                print(f"  {mode:9} {size_name:>6}: " + ", ".join(
                    f"{c} {statistics.median(r.seconds for r in samples[c]) * 1e3:.1f} ms" for c in COMMANDS),
                    flush=True)
        finally:
            for running in (proxy, service):
                if running is not None:
                    running.stop()
    return measured


def median_ratio(samples, command, measure="seconds"):
    """The median over rounds of tepsil's wall (or CPU) time over `command`'s."""
    return statistics.median(getattr(t, measure) / getattr(o, measure)
                             for t, o in zip(samples["tepsil"], samples[command]))


def verdict(value, limit):
    return f"{value:.3f} (goal ≤ {limit:g}: {'met' if value <= limit else 'MISSED'})"


def tabulate(measured, runs, roots):
    header = ["input, mode", "tepsil ms", "curl ms", "jq + curl ms", "tepsil / curl", "tepsil / jq + curl",
              "tepsil CPU ms", "curl CPU ms", "CPU tepsil / curl", "tepsil MiB", "curl MiB", "jq + curl MiB"]
    rows, goals = [], []
    for (mode, size_name), samples in measured.items():
        wall = {c: statistics.median(r.seconds for r in samples[c]) * 1e3 for c in COMMANDS}
        cpu = {c: statistics.median(r.cpu_seconds for r in samples[c]) * 1e3 for c in COMMANDS}
        peak = {c: statistics.median(r.peak_kib for r in samples[c]) / 1024 for c in COMMANDS}
        ratio = {c: median_ratio(samples, c) for c in ("curl", "jq + curl")}
        cpu_ratio = median_ratio(samples, "curl", "cpu_seconds")
        rows.append([f"{size_name}, {mode}", f"{wall['tepsil']:.1f}", f"{wall['curl']:.1f}",
                     f"{wall['jq + curl']:.1f}", f"{ratio['curl']:.2f}", f"{ratio['jq + curl']:.2f}",
                     f"{cpu['tepsil']:.1f}", f"{cpu['curl']:.1f}", f"{cpu_ratio:.2f}",
                     f"{peak['tepsil']:.1f}", f"{peak['curl']:.1f}", f"{peak['jq + curl']:.1f}"])
        for other in ("curl", "jq + curl"):
            limit = WALL_TARGETS.get((other, size_name))
            if limit is not None and roots == "file":
                goals.append(f"- {size_name}, {mode}: tepsil / {other} wall time {verdict(ratio[other], limit)}")
            limit = (CPU_TARGETS_SYSTEM_STORE if roots == "system" else CPU_TARGETS).get((other, size_name))
            if limit is not None:
                goals.append(f"- {size_name}, {mode}: tepsil / {other} CPU time {verdict(cpu_ratio, limit)}")
        if "tepsil instructions" in samples:
            tepsil_count, curl_count = samples["tepsil instructions"], samples["curl instructions"]
            goals.append(f"- {size_name}, {mode}: instructions of one whole post under callgrind: tepsil "
                         f"{tepsil_count / 1e6:.1f} M, curl {curl_count / 1e6:.1f} M, tepsil / curl "
                         f"{tepsil_count / curl_count:.3f}")
        if size_name.startswith("64 MiB"):
            limit = memory_target_mib(64 << 20)
            goals.append(f"- {size_name}, {mode}: tepsil peak memory {peak['tepsil']:.1f} MiB "
                         f"(goal ≤ {limit:.1f} MiB: {'met' if peak['tepsil'] <= limit else 'MISSED'})")
    rounds = ", ".join(f"{name}: {count}" for name, count in runs.items())
    return (f"Medians over rounds ({rounds}) after one warm-up round; wall and CPU times in milliseconds,\n"
            f"peak resident memory in MiB; ratios are medians of the per-round ratios.\n\n"
            + report.markdown_table(header, rows) + "\n\nGoals:\n\n" + "\n".join(goals) + "\n")


def main(arguments):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build-dir", default=os.path.join(report.ROOT, "build-bench"))
    parser.add_argument("--no-build", action="store_true", help="use the tepsil already built in --build-dir")
    parser.add_argument("--quick", action="store_true", help="a few rounds only, to try the script")
    parser.add_argument("--mode", action="append", choices=MODES, help="only this mode (repeatable)")
    parser.add_argument("--no-results", action="store_true", help="print the table, leave bench/results.md alone")
    parser.add_argument("--size", action="append", choices=[name for name, *_ in SIZES],
                        help="only this input size (repeatable)")
    parser.add_argument("--roots", choices=("file", "system", "both"), default="both",
                        help="how the clients trust the service: a CA file, the system store, or each in turn")
    options = parser.parse_args(arguments)

    report.enter_namespace(IN_NAMESPACE, arguments, options, ["tepsil"])

    tepsil = os.path.join(os.path.abspath(options.build_dir), "tepsil")
    runs = ({"1 KiB": 5, "1 MiB": 5, "64 MiB": 3, "64 MiB code": 3} if options.quick
            else {"1 KiB": 41, "1 MiB": 21, "64 MiB": 9, "64 MiB code": 9})
    directory = tempfile.mkdtemp(prefix="tepsil-bench-")
    try:
        machine = report.machine_description()
        isolation.prepare(directory, HOST, map_origin=True)
        certificates = certs.Certificates.make(directory, HOST)
        ca = certificates.ca
        cert, key = certificates.pair("origin")
        print("making inputs", flush=True)
        inputs = prepare_inputs(directory)
        sizes = [name for name, *_ in SIZES if not options.size or name in options.size]
        tables = {}
        for roots in ("file", "system") if options.roots == "both" else (options.roots,):
            if roots == "system":
                trust_in_system_store(ca, directory)
            print(f"measuring, roots: {roots}", flush=True)
            measured = measure(tepsil, inputs, runs, options.mode or MODES, sizes, ca, cert, key, directory, roots)
            tables[roots] = tabulate(measured, runs, roots)
    finally:
        shutil.rmtree(directory, ignore_errors=True)
    for roots, table in tables.items():
        section, title = ROOTS[roots]
        print()
        print(table)
        if not options.no_results:
            report.replace_section(section, f"## {title}\n\n" + machine + "\n\n" + table)
            print("written to", report.RESULTS)


if __name__ == "__main__":
    main(sys.argv[1:])
