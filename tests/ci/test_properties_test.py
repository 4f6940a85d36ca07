#!/usr/bin/env python3
"""Every registered test keeps its time-out, its environment and its fixtures.

Usage: test_properties_test.py <build dir>

Reads the tests as CTest sees them (ctest --show-only=json-v1) and checks:
- every test has a time-out of its own (the default of 1500 s would let a hung
  window test hold a CI run for 25 minutes);
- every ENVIRONMENT entry is one NAME=value (a list handed on unescaped falls
  apart into names and values);
- every GoogleTest test runs with PELORA_SHARED_DIR set;
- every test of a *wordpress* executable requires a WordPress fixture, so it
  never runs before the blog is up.
"""
import json
import os
import re
import subprocess
import sys


def main(build):
    shown = subprocess.run(["ctest", "--test-dir", build, "--show-only=json-v1"],
                           capture_output=True, text=True, timeout=120, check=True)
    tests = json.loads(shown.stdout)["tests"]
    failures = []
    gtests = 0
    for t in tests:
        name = t["name"]
        props = {p["name"]: p["value"] for p in t.get("properties", [])}
        command = t.get("command") or []
        if not props.get("TIMEOUT"):
            failures.append(f"{name}: no TIMEOUT")
        env = props.get("ENVIRONMENT", [])
        for entry in env:
            if not re.match(r"^[A-Za-z_][A-Za-z0-9_]*=", entry):
                failures.append(f"{name}: ENVIRONMENT entry {entry!r} is no NAME=value")
        if not any(a.startswith("--gtest_filter=") for a in command):
            continue
        gtests += 1
        if not any(e.startswith("PELORA_SHARED_DIR=") for e in env):
            failures.append(f"{name}: no PELORA_SHARED_DIR in ENVIRONMENT {env}")
        executable = os.path.basename(next((a for a in command if "/tests/" in a), ""))
        if "wordpress" in executable:
            fixtures = props.get("FIXTURES_REQUIRED", [])
            if not any(f.startswith("wordpress") for f in fixtures):
                failures.append(f"{name} ({executable}): no WordPress fixture, has {fixtures}")
    if gtests == 0:
        failures.append("no GoogleTest test found: the tests are not built")
    for f in failures[:50]:
        print("FAIL " + f)
    if len(failures) > 50:
        print(f"... and {len(failures) - 50} more")
    print(f"{len(tests)} tests, {gtests} GoogleTest tests, {len(failures)} faults")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
