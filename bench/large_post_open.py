#!/usr/bin/env python3
"""A 5 MB post opened in a shown window: the editing component against a
bare QWebEngineView, interleaved runs, medians.

Prints, for each, the median time from the start of the load to an editable
document and the median of the longest gap of a 10 ms timer in the GUI
thread (up to a second after the document is editable), and the ratio of the
component's median time to the bare view's. Targets: a ratio of at most 1.3
and no gap much over 200 ms.

    bench/large_post_open.py build [N] [megabytes]
"""
import os
import signal
import statistics
import subprocess
import sys


def run(program, mode, megabytes):
    env = dict(os.environ)
    env.setdefault("QT_QPA_PLATFORM", "offscreen")
    env.setdefault("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --no-sandbox")
    if os.geteuid() == 0:
        env["QTWEBENGINE_DISABLE_SANDBOX"] = "1"
    # A session of its own: on a time-out the engine's helper processes,
    # which hold the pipes open, end with the program.
    proc = subprocess.Popen([program, mode, str(megabytes)], env=env, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True, start_new_session=True)
    try:
        stdout, stderr = proc.communicate(timeout=300)
    except subprocess.TimeoutExpired:
        os.killpg(proc.pid, signal.SIGKILL)
        proc.communicate()
        raise RuntimeError(f"{mode} did not finish in 300 s")
    out = subprocess.CompletedProcess(proc.args, proc.returncode, stdout, stderr)
    figures = {}
    for line in out.stdout.splitlines():
        key, _, value = line.partition(" ")
        if key in ("editable_ms", "stall_ms"):
            figures[key] = float(value)
    if out.returncode != 0 or len(figures) != 2:
        raise RuntimeError(f"{mode} failed ({out.returncode}): {out.stderr[-2000:]}")
    return figures


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    n = int(sys.argv[2]) if len(sys.argv) > 2 else 7
    megabytes = int(sys.argv[3]) if len(sys.argv) > 3 else 5
    program = os.path.join(build, "bench", "large_post_open")
    modes = ["bare", "component"]
    results = {m: {"editable_ms": [], "stall_ms": []} for m in modes}
    for m in modes:
        run(program, m, megabytes)  # warm the file cache
    for _ in range(n):
        for m in modes:
            for key, value in run(program, m, megabytes).items():
                results[m][key].append(value)
    bare = statistics.median(results["bare"]["editable_ms"])
    print(f"{megabytes} MB post, {n} runs (medians, ms)")
    print(f"{'program':12} {'editable':>9} {'longest gap':>12} {'ratio':>6}")
    for m in modes:
        editable = statistics.median(results[m]["editable_ms"])
        stall = statistics.median(results[m]["stall_ms"])
        print(f"{m:12} {editable:9.0f} {stall:12.0f} {editable / bare:6.2f}")
    print("runs:", {m: results[m] for m in modes})


if __name__ == "__main__":
    main()
