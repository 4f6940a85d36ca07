#!/usr/bin/env python3
"""scripts/test-retries against ctest output as ctest 3.25 prints it."""
import os
import subprocess
import sys
import tempfile

GATE = os.path.join(os.path.dirname(__file__), "..", "..", "scripts", "test-retries")

# One ctest run with `--repeat until-pass:2 -j2`: #1 passes on its second try,
# #3 fails both, #2 and #4 pass at once.
ONE_RETRY = """Test project /b
    Start 1: Table.Flaky
    Start 2: good
1/4 Test #2: good .............................   Passed    0.00 sec
    Start 3: bad
2/4 Test #3: bad ..............................***Failed    0.00 sec
    Start 3: bad
    Test #3: bad ..............................***Failed    0.00 sec
    Start 4: Suite.Name with space
3/4 Test #1: Table.Flaky ......................***Failed    0.02 sec
[ RUN      ] Table.Flaky
    Test #9: not a result line, only test output
    Start 1: Table.Flaky
3/4 Test #4: Suite.Name with space ............   Passed    0.01 sec
    Test #1: Table.Flaky ......................   Passed    0.02 sec
"""
TWO_RETRIES = ONE_RETRY + """    Start 5: Other.Slow
5/5 Test #5: Other.Slow .......................***Timeout 120.01 sec
    Start 5: Other.Slow
    Test #5: Other.Slow .......................   Passed    3.20 sec
"""
NO_RETRY = """1/2 Test #1: a.b ..........   Passed    0.01 sec
2/2 Test #2: c.d ..........***Failed    0.01 sec
    Test #2: c.d ..........***Exception: SegFault  0.01 sec
"""

ROWS = [
    # name, output, previous list, expected status, texts expected in the report
    ("one retry passes", ONE_RETRY, "", 0, ["  Table.Flaky\n"]),
    ("two retries fail", TWO_RETRIES, "", 1, ["  Other.Slow\n", "2 tests needed a second try"]),
    ("same test as last run fails", ONE_RETRY, "# header\nTable.Flaky\n", 1, ["also in the previous run"]),
    ("other test last run passes", ONE_RETRY, "Other.Slow\n", 0, ["  Table.Flaky\n"]),
    ("failed twice is no retry", NO_RETRY, "c.d\n", 0, ["No test needed a second try."]),
]


def run(output, previous, record):
    with tempfile.TemporaryDirectory() as d:
        out, prev = os.path.join(d, "out.txt"), os.path.join(d, "retried.txt")
        with open(out, "w") as f:
            f.write(output)
        with open(prev, "w") as f:
            f.write(previous)
        p = subprocess.run([sys.executable, GATE, out, prev] + (["--record"] if record else []),
                           capture_output=True, text=True, timeout=60)
        with open(prev) as f:
            return p.returncode, p.stdout, f.read()


def main():
    failures = []
    for name, output, previous, status, texts in ROWS:
        code, report, recorded = run(output, previous, record=False)
        if code != status:
            failures.append(f"{name}: status {code}, expected {status}\n{report}")
        for t in texts:
            if t not in report:
                failures.append(f"{name}: report lacks {t!r}\n{report}")
        if recorded != previous:
            failures.append(f"{name}: the list changed without --record")
    # --record replaces the previous list by this run's.
    _, _, recorded = run(TWO_RETRIES, "Gone.Test\n", record=True)
    lines = [l for l in recorded.splitlines() if not l.startswith("#")]
    if lines != ["Other.Slow", "Table.Flaky"]:
        failures.append(f"recorded list: {lines}")
    for f in failures:
        print("FAIL " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
