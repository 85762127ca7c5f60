#!/usr/bin/python3
"""Micro-benchmarks: builds and runs bench/tepsil_micro_bench (Google
Benchmark), prints a table of throughputs with each one's ratio to memcpy
over the same number of bytes, measured in the same run, and writes it to
bench/results.md.

    bench/micro.py [--quick] [--build-dir DIR] [--no-build] [--no-results]

Each benchmark is repeated and the median of the repetitions is shown.
"""

import argparse
import json
import os
import subprocess
import sys

import report

SIZE_NAMES = {1 << 10: "1 KiB", 1 << 20: "1 MiB", 64 << 20: "64 MiB"}

# Goals, by benchmark family: (kind, value, the sizes it is judged at).
#   "GB/s": at least this many GB/s; "memcpy": at least this share of memcpy.
GOALS = {
    "BM_Serialize/AsciiProse": ("GB/s", 4.0, (1 << 10, 1 << 20, 64 << 20)),
    "BM_Serialize/SourceCode": ("GB/s", 1.5, (1 << 10, 1 << 20, 64 << 20)),
    "BM_IsValidUtf8/Ascii": ("memcpy", 1 / 3, (1 << 10, 1 << 20, 64 << 20)),
    "BM_IsValidUtf8/Mixed": ("memcpy", 1 / 3, (1 << 20, 64 << 20)),
    "BM_IsValidUtf8/MultiByte": ("memcpy", 1 / 3, (1 << 20, 64 << 20)),
    # A long string: 1 KiB is no long string, and is mostly the rest of the
    # body.
    "BM_ReadTepsilResponse/SkippedString": ("memcpy", 1 / 4, (1 << 20, 64 << 20)),
}

DESCRIPTIONS = {
    "BM_Memcpy": "memcpy, the ceiling",
    "BM_Serialize/AsciiProse": "serialize, ASCII prose (a line feed every ~72 bytes)",
    "BM_Serialize/SourceCode": "serialize, escape-heavy source code (~1 escape in 5 bytes)",
    "BM_Serialize/MultiByte": "serialize, multi-byte UTF-8 text",
    "BM_SerializeFreshBuffer/AsciiProse": "serialize into a fresh 128-byte buffer, as the program does",
    "BM_IsValidUtf8/Ascii": "UTF-8 check, ASCII",
    "BM_IsValidUtf8/Mixed": "UTF-8 check, mixed (1 word in 8 beyond ASCII)",
    "BM_IsValidUtf8/MultiByte": "UTF-8 check, mostly multi-byte",
    "BM_IsValidUtf8Avx2/Mixed": "UTF-8 check, mixed, AVX2 alone",
    "BM_IsValidUtf8Avx2/MultiByte": "UTF-8 check, mostly multi-byte, AVX2 alone",
    "BM_ReadTepsilResponse/SkippedString": "read response, long skipped string member",
    "BM_ReadTepsilResponse/SkippedNumbers": "read response, long skipped array of numbers",
    "BM_ReadTepsilResponse/DeepNesting": "read response, deeply nested skipped member",
    "BM_ReadTepsilResponse/EscapedCode": "read response, long code full of escapes",
}


def run_benchmarks(binary, quick):
    # Below about 0.2 s a run of the 64 MiB cases is too short to settle.
    repetitions = "2" if quick else "7"
    min_time = "0.2"
    result = subprocess.run([binary, "--benchmark_format=json", f"--benchmark_repetitions={repetitions}",
                             "--benchmark_report_aggregates_only=true", f"--benchmark_min_time={min_time}"],
                            check=True, capture_output=True, text=True)
    medians = {}
    for entry in json.loads(result.stdout)["benchmarks"]:
        family, _, size = entry["run_name"].rpartition("/")
        if entry.get("error_occurred"):
            medians[(family, int(size))] = None
        elif entry.get("aggregate_name") == "median":
            medians[(family, int(size))] = entry["bytes_per_second"] / 1e9
    return medians


def judge(family, size, speed, ceiling):
    goal = GOALS.get(family)
    if goal is None or size not in goal[2] or speed is None:
        return ""
    kind, value, _ = goal
    reached = speed if kind == "GB/s" else speed / ceiling
    text = f"≥ {value:g} GB/s" if kind == "GB/s" else f"≥ 1/{round(1 / value)} memcpy"
    return f"{text}: {'met' if reached >= value else 'MISSED'}"


def tabulate(medians):
    header = ["benchmark", "size", "GB/s", "share of memcpy", "goal"]
    rows = []
    families = list(dict.fromkeys(family for family, _ in medians))
    for family in families:
        for size, size_name in SIZE_NAMES.items():
            if (family, size) not in medians:
                continue
            speed = medians[(family, size)]
            ceiling = medians.get(("BM_Memcpy", size))
            if speed is None:
                rows.append([DESCRIPTIONS.get(family, family), size_name, "failed", "", ""])
                continue
            share = f"{speed / ceiling:.2f}" if ceiling else ""
            rows.append([DESCRIPTIONS.get(family, family), size_name, f"{speed:.2f}", share,
                         judge(family, size, speed, ceiling)])
    return report.markdown_table(header, rows)


def main(arguments):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build-dir", default=os.path.join(report.ROOT, "build-bench"))
    parser.add_argument("--no-build", action="store_true")
    parser.add_argument("--quick", action="store_true", help="fewer and shorter repetitions, to try the script")
    parser.add_argument("--no-results", action="store_true", help="print the table, leave bench/results.md alone")
    options = parser.parse_args(arguments)
    if not options.no_build:
        print("building the micro-benchmarks in", options.build_dir, flush=True)
        report.build(options.build_dir, ["tepsil_micro_bench"], ["-DTEPSIL_BENCH=ON"])
    machine = report.machine_description()
    print("running (a few minutes)", flush=True)
    medians = run_benchmarks(os.path.join(options.build_dir, "bench", "tepsil_micro_bench"), options.quick)
    table = tabulate(medians)
    print(table)
    if not options.no_results:
        report.replace_section("micro", "## Micro-benchmarks (`bench/micro.py`)\n\n" + machine + "\n\n"
                               "Medians of the repetitions; GB/s are 10^9 bytes of input per second.\n\n" + table)
        print("written to", report.RESULTS)


if __name__ == "__main__":
    main(sys.argv[1:])
