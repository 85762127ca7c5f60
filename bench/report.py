"""What bench/micro.py and bench/e2e.py share: the machine's description and
the sections of bench/results.md, each script owning one section that a
rerun replaces."""

import os
import platform
import re
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
RESULTS = os.path.join(HERE, "results.md")

_HEADER = """# Benchmark results

Written by `bench/micro.py` and `bench/e2e.py`; each rerun replaces its own
section and keeps the rest of this file.
"""


def _first_line(command):
    try:
        result = subprocess.run(command, capture_output=True, text=True, timeout=10)
        return (result.stdout or result.stderr).splitlines()[0].strip()
    except (OSError, IndexError, subprocess.SubprocessError):
        return "unknown"


def _cpu_model():
    try:
        with open("/proc/cpuinfo", encoding="utf-8") as f:
            for line in f:
                if line.startswith("model name"):
                    return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return platform.processor() or "unknown CPU"


def _memory_gib():
    try:
        with open("/proc/meminfo", encoding="utf-8") as f:
            for line in f:
                if line.startswith("MemTotal:"):
                    return int(line.split()[1]) / (1 << 20)
    except OSError:
        pass
    return 0.0


def machine_description():
    """A few lines in Markdown naming the machine and the tools measured."""
    load = os.getloadavg()
    lines = [
        f"- Machine: {_cpu_model()}, {os.cpu_count()} CPUs, {_memory_gib():.0f} GiB of memory; "
        f"Linux {platform.release()}",
        f"- Load average when the run began: {load[0]:.1f} (1 min), {load[1]:.1f} (5 min)",
        f"- Compiler: {_first_line(['c++', '--version'])}",
        f"- {_first_line(['/usr/bin/curl', '--version'])}",
        f"- {_first_line(['/usr/bin/jq', '--version'])}; Python {platform.python_version()}",
        f"- Date: {time.strftime('%Y-%m-%d %H:%M %Z')}",
    ]
    return "\n".join(lines)


def replace_section(name, text):
    """Puts `text` into bench/results.md as the section `name`, in place of
    what that section held; other sections are kept."""
    begin, end = f"<!-- BEGIN {name} -->", f"<!-- END {name} -->"
    block = f"{begin}\n{text.rstrip()}\n{end}\n"
    try:
        with open(RESULTS, encoding="utf-8") as f:
            current = f.read()
    except FileNotFoundError:
        current = _HEADER
    pattern = re.compile(re.escape(begin) + r".*?" + re.escape(end) + r"\n?", re.DOTALL)
    if pattern.search(current):
        updated = pattern.sub(lambda _: block, current, count=1)
    else:
        updated = current.rstrip() + "\n\n" + block
    partial = RESULTS + ".partial"
    with open(partial, "w", encoding="utf-8") as f:
        f.write(updated)
    os.replace(partial, RESULTS)


def markdown_table(header, rows):
    """A Markdown table; the first column left-aligned, the others right."""
    widths = [max(len(str(cell)) for cell in column) for column in zip(header, *rows)]

    def line(cells):
        padded = [str(c).ljust(w) if i == 0 else str(c).rjust(w) for i, (c, w) in enumerate(zip(cells, widths))]
        return "| " + " | ".join(padded) + " |"

    rule = "|" + "|".join(("-" * (w + 1) + ":" if i else ":" + "-" * (w + 1)) for i, w in enumerate(widths)) + "|"
    return "\n".join([line(header), rule] + [line(r) for r in rows])


def build(build_dir, targets, options=()):
    """Configures with the default origin and CMake `options` and builds `targets`."""
    subprocess.run(["cmake", "-S", ROOT, "-B", build_dir, "-DTEPSIL_ORIGIN=https://tepsil.example", *options],
                   check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build_dir, "-j", str(os.cpu_count() or 4), "--target", *targets],
                   check=True, stdout=subprocess.DEVNULL)


def enter_namespace(marker, arguments, options, targets):
    """Outside the benchmark's namespace: builds `targets` in
    options.build_dir (unless options.no_build), runs the calling script
    again inside a private network and mount namespace, and exits with its
    status.  Inside, returns at once."""
    if os.environ.get(marker):
        return
    fixture = os.path.join(ROOT, "tests", "fixture")
    if fixture not in sys.path:
        sys.path.insert(0, fixture)
    import isolation  # noqa: E402 (the tests' namespace set-up)
    if not options.no_build:
        print("building", " ".join(targets), "in", options.build_dir, flush=True)
        build(options.build_dir, targets)
    script = os.path.basename(sys.argv[0])
    problem = isolation.problem()
    if problem:
        sys.exit(f"{script}: {problem}")
    sys.exit(isolation.reexecute(marker, [*arguments, "--no-build"] if not options.no_build else arguments))
