#!/usr/bin/env python3
"""Start-up of the editing component against a bare QWebEngineView.

Runs editing_startup_component and editing_startup_bare (from the build
folder given) N times each, interleaved, and reports the time from process
start to an editable document: median, mean and minimum in milliseconds, and
the ratio of the medians (target: at most 1.3).

    bench/editing_startup.py build-editing [N]
"""
import os
import statistics
import subprocess
import sys
import time


def run(program, args):
    env = dict(os.environ)
    env.setdefault("QT_QPA_PLATFORM", "offscreen")
    env.setdefault("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --no-sandbox")
    if os.geteuid() == 0:
        env["QTWEBENGINE_DISABLE_SANDBOX"] = "1"
    env["PELORA_BENCH_T0"] = str(time.clock_gettime_ns(time.CLOCK_MONOTONIC))
    out = subprocess.run([program] + args, env=env, capture_output=True, text=True, timeout=120)
    for line in out.stdout.splitlines():
        if line.startswith("editable_ms "):
            return float(line.split()[1])
    raise RuntimeError(f"{program} {args} failed ({out.returncode}): {out.stderr[-2000:]}")


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    n = int(sys.argv[2]) if len(sys.argv) > 2 else 10
    cases = {
        "bare QWebEngineView": (os.path.join(build, "bench", "editing_startup_bare"), []),
        "component": (os.path.join(build, "bench", "editing_startup_component"), []),
        "component, cleared first": (os.path.join(build, "bench", "editing_startup_component"), ["--clear-first"]),
    }
    times = {name: [] for name in cases}
    for name, (program, args) in cases.items():
        run(program, args)  # warm the file cache
    for _ in range(n):
        for name, (program, args) in cases.items():
            times[name].append(run(program, args))
    bare = statistics.median(times["bare QWebEngineView"])
    print(f"{'program':28} {'median':>8} {'mean':>8} {'min':>8} {'ratio':>6}   (ms, {n} runs)")
    for name, values in times.items():
        median = statistics.median(values)
        print(f"{name:28} {median:8.1f} {statistics.mean(values):8.1f} {min(values):8.1f} {median / bare:6.2f}")


if __name__ == "__main__":
    main()
