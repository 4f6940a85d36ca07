#!/usr/bin/env python3
"""A 5 MB post opened in a shown window: the editing component against a
bare QWebEngineView, interleaved runs, medians.

"get post" is the same post fetched first: an XML-RPC call to a loopback
server and its answer read, then handed to the component; its time counts
from the start of the call.

Prints, for each, the median time from the start of the load to an editable
document, the median of the longest gap of a 10 ms timer in the GUI thread
(up to a second after the document is editable), the median of the longest
gap in the 2.5 s after one character is typed into the loaded document, and
the ratio of the editable time to the bare view's. Targets: a ratio of at
most 1.3 and no gap much over 200 ms.

    bench/large_post_open.py build [N] [megabytes] [--before OTHER_BUILD]

With --before, the component of another build (an earlier commit) runs in
the same rounds, so that a change is measured against its base on the same
machine at the same time.
"""
import os
import signal
import statistics
import subprocess
import sys

KEYS = ("editable_ms", "stall_ms", "edit_stall_ms")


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
    figures = {}
    for line in stdout.splitlines():
        key, _, value = line.partition(" ")
        if key in KEYS:
            figures[key] = float(value)
    if proc.returncode != 0 or len(figures) != len(KEYS):
        raise RuntimeError(f"{program} {mode} failed ({proc.returncode}): {stderr[-2000:]}")
    return figures


def main():
    args = sys.argv[1:]
    before = None
    if "--before" in args:
        at = args.index("--before")
        before = os.path.join(args[at + 1], "bench", "large_post_open")
        del args[at:at + 2]
    build = args[0] if len(args) > 0 else "build"
    n = int(args[1]) if len(args) > 1 else 7
    megabytes = int(args[2]) if len(args) > 2 else 5
    program = os.path.join(build, "bench", "large_post_open")
    # (label, program, mode)
    runs = [("bare", program, "bare"), ("component", program, "component"), ("get post", program, "fetch")]
    if before:
        runs += [("before", before, "component"), ("get post before", before, "fetch")]
    results = {label: {k: [] for k in KEYS} for label, _, _ in runs}
    for _, prog, mode in runs:
        run(prog, mode, megabytes)  # warm the file cache
    for i in range(n):
        for label, prog, mode in runs:
            figures = run(prog, mode, megabytes)
            for key, value in figures.items():
                results[label][key].append(value)
            print(f"round {i + 1} {label}: {figures}", flush=True)
    bare = statistics.median(results["bare"]["editable_ms"])
    print(f"{megabytes} MB post, {n} runs (medians, ms)")
    print(f"{'program':16} {'editable':>9} {'longest gap':>12} {'gap after typing':>17} {'ratio':>6}")
    for label, _, _ in runs:
        r = results[label]
        editable = statistics.median(r["editable_ms"])
        print(f"{label:16} {editable:9.0f} {statistics.median(r['stall_ms']):12.0f}"
              f" {statistics.median(r['edit_stall_ms']):17.0f} {editable / bare:6.2f}")
        print(f"{'':16} longest gap of each run: {sorted(r['stall_ms'])}")
    print("runs:", results)


if __name__ == "__main__":
    main()
