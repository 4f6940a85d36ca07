#!/usr/bin/env python3
"""Start-up to an editable document against a bare QWebEngineView.

Runs each case (from the build folder given) N times, interleaved, and
reports the time from process start to an editable document: median, mean
and minimum in milliseconds, and the ratio of the medians to the bare view
with the same document.
- The real editor role (data module, window, post; bench/editor_role_startup
  calls the editor library's entry), blank and with the 40 KB post collected
  (target: at most 1.2 both, first start included). The post is collected by
  a run of its own before each timed run, as the drop window collects it
  before the editor starts. Each run starts from a folder
  whose Data (database, cache of the command pictures) already exists, as a
  user's does. The role counts as editable once its document is in design
  mode, holds the post and the window has painted; like the bare view, it is
  looked at once a load has finished.
- The editor role's first start, blank and 40 KB: each run from a new folder
  without Data (the database and the cache of the command pictures are made
  on the way), against the same bare cases (the bare view keeps nothing on
  disk between runs).
- The editing component alone with the 40 KB post.

The build is the one scripts/run starts (scripts/build: RelWithDebInfo, in
"build" or $PELORA_BUILD_DIR); the runner says which build type it measured.

    bench/editing_startup.py [build] [N]
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

from bench_build import build_type, load_average, ratio_spread


def run(program, args):
    """One timed run. A run that composes has the post collected first, by a
    run of its own that is not timed, as the drop window collects it before
    the editor starts."""
    if args == ["compose"]:
        subprocess.run([program, "collect"], check=True, capture_output=True, timeout=60)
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


def first_start(program, folder, args):
    """One run of the role from a folder of its own without Data."""
    home = tempfile.mkdtemp(prefix="pelora-first-", dir=folder)
    role = os.path.join(home, "editor_role_startup")
    os.link(program, role)
    try:
        return run(role, args)
    finally:
        shutil.rmtree(home, ignore_errors=True)


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else os.environ.get("PELORA_BUILD_DIR", "build")
    n = int(sys.argv[2]) if len(sys.argv) > 2 else 10
    bench = os.path.join(build, "bench")
    folder = tempfile.mkdtemp(prefix="pelora-role-")
    role = os.path.join(folder, "editor_role_startup")
    os.link(os.path.join(bench, "editor_role_startup"), role)
    # (name, program, arguments, the bare case it is compared with)
    cases = [
        ("bare view, blank", os.path.join(bench, "editing_startup_bare"), ["--blank"], None),
        ("bare view, 40 KB", os.path.join(bench, "editing_startup_bare"), [], None),
        ("editor role, blank", role, ["blank"], "bare view, blank"),
        ("editor role, 40 KB", role, ["compose"], "bare view, 40 KB"),
        ("role first, blank", None, ["blank"], "bare view, blank"),
        ("role first, 40 KB", None, ["compose"], "bare view, 40 KB"),
        ("component, 40 KB", os.path.join(bench, "editing_startup_component"), [], "bare view, 40 KB"),
    ]
    kind = build_type(build)
    print(f"build {build}: {kind}" + ("" if kind == "RelWithDebInfo" else
                                        " (scripts/run builds RelWithDebInfo: these figures are not the program's)"))
    original = os.path.join(bench, "editor_role_startup")

    def measure(program, args):
        return first_start(original, folder, args) if program is None else run(program, args)

    try:
        times = {name: [] for name, *_ in cases}
        for name, program, args, _ in cases:
            measure(program, args)  # warm the file cache; the role's first run makes its database
        for _ in range(n):
            for name, program, args, _ in cases:
                times[name].append(measure(program, args))
        print(f"{'program':22} {'median':>8} {'mean':>8} {'min':>8} {'ratio':>6} {'spread':>10}"
              f"   (ms, {n} runs; {load_average()})")
        for name, _, _, reference in cases:
            values = times[name]
            median = statistics.median(values)
            ratio = median / statistics.median(times[reference]) if reference else 1.0
            pairs = ratio_spread(values, times[reference]) if reference else "-"
            print(f"{name:22} {median:8.1f} {statistics.mean(values):8.1f} {min(values):8.1f} {ratio:6.2f} {pairs:>10}")
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
