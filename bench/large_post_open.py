#!/usr/bin/env python3
"""Large posts opened in a shown window, by every road of the program, against
the same engine given the same HTML as a local file; interleaved runs,
medians, ratios measured in the same rounds.

Modes (bench/large_post_open.cpp):
  file           the bare view, the post as a local file, design mode on:
                 the yardstick
  file-readonly  the same, read-only
  scheme         the bare view fed through a URL scheme handler
  component      the editing component handed the HTML (a new document)
  open           the editing component loading the post's file (File Open)
  fetch          Get Post: an XML-RPC call to a loopback server, then the
                 component; its time counts from the start of the call

Prints, per size, the median time to an editable document and its ratio to
"file", the longest gap of a 10 ms timer in the GUI thread (until a second
after the document is editable), the time from one character typed at the end of
the document to the first frame painted after it (and its ratio to "file"),
the longest gap in the 6 s after it, and for the component the time the
modified flag took to read 1.5 s after the change (-1: it did not answer
within the editor window's 5 s).
Targets: editable within 1.3 x "file" at every size, and the character at
10 MB painted no later than in "file". The read-only view types nothing: its
edit column is empty.

    bench/large_post_open.py build [N] [sizes] [--modes a,b,...] [--before OTHER_BUILD]
    bench/large_post_open.py build [N] [sizes] --input MS [--modes a,b,...]

With --input, the user works while the post loads: under an Xvfb display of
the bench's own, xdotool clicks the middle of the view and presses a key
every MS milliseconds from the view's first frame after the load began (0.25 s
is how users were seen to work). Prints, per mode, the median time from the
load's start to the first typed key the page took and its ratio to "file"
(the bare engine) of the same rounds, with the spread and the load average.

sizes is a comma-separated list of megabytes (default 1,5,10,20). Get Post
runs at every size: the cap on answers that carry posts is 256 MB
(rpcMaxPostAnswerBytes), and the 20 MB post is sent as 34 MB of escaped
HTML. With --before, the component of another build (an earlier commit)
runs in the same rounds; a build older than that cap fails "fetch" at 20 MB.
"""
import os
import shutil
import signal
import statistics
import subprocess
import sys
import time

from bench_build import build_type, load_average, ratio_spread

KEYS = ("editable_ms", "stall_ms", "key_paint_ms", "edit_stall_ms", "typed")
# Only the component's modes print it.
OPTIONAL = ("modified_read_ms",)
# The largest post Get Post can fetch under the cap on answers that carry
# posts (256 MB of answer; a post goes as about 1.75 times its size).
FETCH_MAX_MB = 140


def run_program(program, mode, megabytes, env, timeout, keys, optional=()):
    """Runs one bench program in a session of its own (on a time-out the
    engine's helper processes, which hold the pipes open, end with it) and
    reads its figures."""
    env.setdefault("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --no-sandbox")
    if os.geteuid() == 0:
        env["QTWEBENGINE_DISABLE_SANDBOX"] = "1"
    proc = subprocess.Popen([program, mode, str(megabytes)], env=env, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True, start_new_session=True)
    try:
        stdout, stderr = proc.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        os.killpg(proc.pid, signal.SIGKILL)
        proc.communicate()
        raise RuntimeError(f"{mode} did not finish in {timeout} s")
    figures = {}
    for line in stdout.splitlines():
        key, _, value = line.partition(" ")
        if key in keys or key in optional:
            figures[key] = float(value)
    if proc.returncode != 0 or any(k not in figures for k in keys):
        raise RuntimeError(f"{program} {mode} failed ({proc.returncode}): {stderr[-2000:]}")
    return figures


def run(program, mode, megabytes):
    env = dict(os.environ)
    env.setdefault("QT_QPA_PLATFORM", "offscreen")
    return run_program(program, mode, megabytes, env, 900, KEYS, OPTIONAL)


INPUT_KEYS = ("first_key_ms", "keys_sent", "keys_seen")


def run_input(program, mode, megabytes, interval_ms, display):
    env = dict(os.environ, QT_QPA_PLATFORM="xcb", DISPLAY=display, LARGE_POST_INPUT_MS=str(interval_ms))
    return run_program(program, mode, megabytes, env, 300, INPUT_KEYS)


def main_input(program, n, sizes, modes, interval_ms):
    if not shutil.which("xdotool") or not shutil.which("Xvfb"):
        raise SystemExit("--input needs xdotool and Xvfb (scripts/install-deps)")
    display = f":{150 + os.getpid() % 100}"
    xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        time.sleep(1.0)
        for megabytes in sizes:
            results = {m: {k: [] for k in INPUT_KEYS} for m in modes}
            for i in range(n):
                for mode in modes:
                    try:
                        figures = run_input(program, mode, megabytes, interval_ms, display)
                    except RuntimeError as e:
                        print(f"round {i + 1} {megabytes} MB {mode}: {e}", flush=True)
                        continue
                    for key, value in figures.items():
                        results[mode][key].append(value)
                    print(f"round {i + 1} {megabytes} MB {mode}: {figures} ({load_average()})", flush=True)
            base_runs = results.get("file", {}).get("first_key_ms", [])
            base = median([v for v in base_runs if v >= 0])
            print(f"{megabytes} MB post, a click and a key every {interval_ms} ms from the first frame, {n} rounds"
                  f" (medians, ms from the load's start; ratios to 'file'; {load_average()})")
            print(f"{'program':17} {'first key':>10} {'ratio':>6} {'spread':>10} {'keys seen/sent':>15}")
            for mode in modes:
                r = results[mode]
                shown = [v for v in r["first_key_ms"] if v >= 0]
                never = len(r["first_key_ms"]) - len(shown)
                pairs = (ratio_spread(r["first_key_ms"], base_runs)
                         if len(r["first_key_ms"]) == len(base_runs) and not never and mode != "file" else "-")
                print(f"{mode:17} {median(shown):10.0f} {median(shown) / base:6.2f} {pairs:>10}"
                      f" {median(r['keys_seen']):7.0f}/{median(r['keys_sent']):<7.0f}"
                      + (f"  ({never} runs: no key within 120 s)" if never else ""))
            print("runs:", results, flush=True)
    finally:
        xvfb.kill()


def median(values):
    return statistics.median(values) if values else float("nan")


def main():
    args = sys.argv[1:]
    before = None
    modes = ["file", "file-readonly", "scheme", "component", "open", "fetch"]
    if "--before" in args:
        at = args.index("--before")
        before = os.path.join(args[at + 1], "bench", "large_post_open")
        del args[at:at + 2]
    if "--modes" in args:
        at = args.index("--modes")
        modes = args[at + 1].split(",")
        del args[at:at + 2]
    interval_ms = 0
    if "--input" in args:
        at = args.index("--input")
        interval_ms = int(args[at + 1])
        del args[at:at + 2]
        if "--modes" not in sys.argv:
            modes = ["file", "component", "fetch"]
    build = args[0] if len(args) > 0 else "build"
    n = int(args[1]) if len(args) > 1 else 3
    sizes = [int(x) for x in args[2].split(",")] if len(args) > 2 else [1, 5, 10, 20]
    program = os.path.join(build, "bench", "large_post_open")
    if interval_ms:
        return main_input(program, n, sizes, modes, interval_ms)
    kind = build_type(build)
    print(f"build {build}: {kind}" + ("" if kind == "RelWithDebInfo" else
                                        " (scripts/run builds RelWithDebInfo: these figures are not the program's)"))
    for megabytes in sizes:
        runs = [(m, program, m) for m in modes if m != "fetch" or megabytes <= FETCH_MAX_MB]
        if before:
            runs += [("component before", before, "component")]
            if megabytes <= FETCH_MAX_MB:
                runs += [("fetch before", before, "fetch")]
        results = {label: {k: [] for k in KEYS + OPTIONAL} for label, _, _ in runs}
        for i in range(n):
            for label, prog, mode in runs:
                try:
                    figures = run(prog, mode, megabytes)
                except RuntimeError as e:
                    print(f"round {i + 1} {megabytes} MB {label}: {e}", flush=True)
                    continue
                for key, value in figures.items():
                    results[label][key].append(value)
                print(f"round {i + 1} {megabytes} MB {label}: {figures} ({load_average()})", flush=True)
        base = median(results.get("file", {}).get("editable_ms", []))
        base_key = median([k for k, t in zip(results.get("file", {}).get("key_paint_ms", []),
                                             results.get("file", {}).get("typed", [])) if t and k >= 0])
        print(f"{megabytes} MB post, {n} rounds (medians, ms; ratios to 'file' of the same rounds, with the"
              f" spread of the rounds' ratios; {load_average()})")
        print(f"{'program':17} {'editable':>9} {'ratio':>6} {'spread':>10} {'longest gap':>12} {'key to paint':>13}"
              f" {'ratio':>6} {'gap after key':>14} {'modified read':>14}")
        base_runs = results.get("file", {}).get("editable_ms", [])
        for label, _, _ in runs:
            r = results[label]
            editable = median(r["editable_ms"])
            keys = [k for k, t in zip(r["key_paint_ms"], r["typed"]) if t and k >= 0]
            key = median(keys)
            # The read-only view types nothing: nothing is missed there.
            lost = 0 if label == "file-readonly" else len(r["typed"]) - len(keys)
            # Rounds in which a mode failed leave the pairs unmatched: no spread.
            pairs = ratio_spread(r["editable_ms"], base_runs) if len(r["editable_ms"]) == len(base_runs) else "-"
            print(f"{label:17} {editable:9.0f} {editable / base:6.2f} {pairs:>10} {median(r['stall_ms']):12.0f}"
                  f" {key:13.0f} {key / base_key if keys else float('nan'):6.2f}"
                  f" {median(r['edit_stall_ms']):14.0f}"
                  + (f" {median(r['modified_read_ms']):14.0f}" if r["modified_read_ms"] else f" {'':14}")
                  + (f"  ({lost} edits not seen)" if lost else ""))
        print("runs:", results, flush=True)


if __name__ == "__main__":
    main()
