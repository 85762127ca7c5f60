#!/usr/bin/python3
"""Instructions spent creating the HTTP client, counted by callgrind.

    bench/creation.py [--build-dir DIR] [--no-build] [--no-results]

Builds bench/tepsil_creation_bench, which creates the client once as the
program does, and runs it under `valgrind --tool=callgrind` counting only
the instructions of tepsil::http::Client::Create() (curl's global set-up,
loading the trusted roots, the event loop).  Two ways of finding roots:

  system store   no SSL_CERT_FILE or SSL_CERT_DIR: the machine's bundle and
                 certificate directories, as a real user has them
  one CA file    SSL_CERT_FILE naming one CA certificate, as the tests do

A count is the same from run to run within a few thousand instructions, so
it needs no repetitions and does not care what else the machine is doing.
It runs in a private network namespace like the other benchmarks (creating
the client sends nothing, but nothing here may reach the machine's
resolver either).  The table is printed and written to bench/results.md.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

import report

sys.path.insert(0, os.path.join(report.ROOT, "tests", "fixture"))
import certs  # noqa: E402
import isolation  # noqa: E402

IN_NAMESPACE = "TEPSIL_CREATION_IN_NAMESPACE"
VALGRIND = "/usr/bin/valgrind"
SYSTEM_BUNDLE = "/etc/ssl/certs/ca-certificates.crt"
COUNTED = "tepsil::http::Client::Create()"
GOAL_SYSTEM_STORE = 10e6  # instructions


def count_instructions(program, environment, scratch):
    """Instructions callgrind counts inside Client::Create() for one run."""
    result = subprocess.run([VALGRIND, "--tool=callgrind", f"--toggle-collect={COUNTED}",
                             "--callgrind-out-file=" + os.path.join(scratch, "callgrind.out"), program],
                            env={"PATH": "/usr/bin:/bin", **environment}, capture_output=True, text=True)
    if result.returncode != 0:
        raise RuntimeError(f"{program} failed under callgrind: {result.stderr[-2000:]}")
    match = re.search(r"Collected : (\d+)", result.stderr)
    if not match:
        raise RuntimeError("callgrind printed no count:\n" + result.stderr[-2000:])
    return int(match.group(1))


def certificates_in(path):
    try:
        with open(path, encoding="ascii", errors="replace") as f:
            return f.read().count("-----BEGIN CERTIFICATE-----")
    except OSError:
        return 0


def main(arguments):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build-dir", default=os.path.join(report.ROOT, "build-bench"))
    parser.add_argument("--no-build", action="store_true", help="use the program already built in --build-dir")
    parser.add_argument("--no-results", action="store_true", help="print the table, leave bench/results.md alone")
    options = parser.parse_args(arguments)

    if not os.path.exists(VALGRIND):
        sys.exit("creation.py needs valgrind (apt-get install valgrind)")
    report.enter_namespace(IN_NAMESPACE, arguments, options, ["tepsil_creation_bench"])

    program = os.path.join(os.path.abspath(options.build_dir), "bench", "tepsil_creation_bench")
    directory = tempfile.mkdtemp(prefix="tepsil-creation-")
    try:
        machine = report.machine_description()
        isolation.prepare(directory, "tepsil.example", map_origin=True)
        ca = certs.Certificates.make(directory, "tepsil.example").ca
        system = count_instructions(program, {}, directory)
        one_file = count_instructions(program, {"SSL_CERT_FILE": ca}, directory)
    finally:
        shutil.rmtree(directory, ignore_errors=True)

    store = f"system store ({certificates_in(SYSTEM_BUNDLE)} certificates in {SYSTEM_BUNDLE}, and /etc/ssl/certs)"
    met = "met" if system <= GOAL_SYSTEM_STORE else "MISSED"
    rows = [[store, f"{system / 1e6:.2f}", f"≤ {GOAL_SYSTEM_STORE / 1e6:g} M: {met}"],
            ["one CA file (SSL_CERT_FILE)", f"{one_file / 1e6:.2f}", ""]]
    table = ("Instructions counted by callgrind inside `Client::Create()`, in millions; one run each "
             "(counts repeat to within a few thousand).\n\n"
             + report.markdown_table(["roots", "M instructions", "goal"], rows) + "\n")
    print()
    print(table)
    if not options.no_results:
        report.replace_section("creation", "## Creating the client (`bench/creation.py`)\n\n" + machine + "\n\n" + table)
        print("written to", report.RESULTS)


if __name__ == "__main__":
    main(sys.argv[1:])
