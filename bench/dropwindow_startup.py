#!/usr/bin/env python3
"""The drop window's weight against a bare Qt Widgets window.

Under a private Xvfb display, starts `Pelora -a=Grabbox` (from a temporary
folder of its own) and the bare window N times each, interleaved, and reports:
- the time from launch to the X server's MapNotify of the window, watched on
  the root window by bench/map_watch (no polling);
- the resident memory of the process tree once the window is up (VmRSS
  after a short settle);
- for a refused second start of the drop window: its wall time and peak
  resident memory (VmHWM).
Medians with their ratio to the bare window (targets: at most 1.2), the
spread of the ratios of the pairs (each pair run one after the other) and
the load average.

    bench/dropwindow_startup.py build [N]
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

from bench_build import load_average, ratio_spread


def status_kb(pid, key):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith(key + ":"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def tree_rss_kb(pid):
    """The resident memory of a process and all its descendants."""
    total = status_kb(pid, "VmRSS")
    try:
        for task in os.listdir(f"/proc/{pid}/task"):
            with open(f"/proc/{pid}/task/{task}/children") as f:
                for child in f.read().split():
                    total += tree_rss_kb(int(child))
    except OSError:
        pass
    return total


class Launch:
    """A program started under bench/map_watch: the time to its MapNotify,
    then it runs until end()."""

    def __init__(self, watch, argv, env):
        self.proc = subprocess.Popen([watch, "20000"] + argv, env=env, stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        figures = {}
        for _ in range(2):
            key, _, value = self.proc.stdout.readline().partition(" ")
            figures[key] = int(value or -1)
        if figures.get("map_us", -1) < 0:
            self.end()
            raise RuntimeError(f"{argv[0]}: no window was mapped")
        self.map_ms = figures["map_us"] / 1000
        self.pid = figures["pid"]

    def end(self):
        self.proc.stdin.close()
        self.proc.wait(timeout=30)


def start_and_measure(watch, argv, env):
    launch = Launch(watch, argv, env)
    try:
        time.sleep(0.5)
        rss = tree_rss_kb(launch.pid) / 1024
        return launch.map_ms, rss, launch
    except Exception:
        launch.end()
        raise


def refused_start(argv, env):
    t0 = time.monotonic()
    out = subprocess.run(["/usr/bin/time", "-f", "%M"] + argv, env=env, capture_output=True, text=True, timeout=60)
    wall = (time.monotonic() - t0) * 1000
    peak = int(out.stderr.strip().splitlines()[-1]) / 1024
    return wall, peak


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    n = int(sys.argv[2]) if len(sys.argv) > 2 else 7
    display = f":{90 + os.getpid() % 100}"
    xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    folder = tempfile.mkdtemp(prefix="pelora-bench-")
    try:
        time.sleep(1.0)
        program = os.path.join(folder, "Pelora")
        os.link(os.path.join(build, "shell", "Pelora"), program)
        runtime = os.path.join(folder, "runtime")
        os.mkdir(runtime, 0o700)
        env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb", XDG_RUNTIME_DIR=runtime)
        bare = os.path.join(build, "bench", "dropwindow_bare")
        watch = os.path.join(build, "bench", "map_watch")
        rows = {"bare window": ([], []), "drop window": ([], [])}
        refused_wall, refused_peak, bare_peak = [], [], []
        for _ in range(n):
            for name, argv in (("bare window", [bare]), ("drop window", [program, "-a=Grabbox"])):
                shown, rss, p = start_and_measure(watch, argv, env)
                rows[name][0].append(shown)
                rows[name][1].append(rss)
                if name == "drop window":
                    wall, peak = refused_start([program, "-a=Grabbox"], env)
                    refused_wall.append(wall)
                    refused_peak.append(peak)
                else:
                    bare_peak.append(status_kb(p.pid, "VmHWM") / 1024)
                p.end()
        base_ms = statistics.median(rows["bare window"][0])
        base_mb = statistics.median(rows["bare window"][1])
        print(f"{'program':24} {'mapped ms':>9} {'ratio':>6} {'spread':>10} {'RSS MB':>8} {'ratio':>6} {'spread':>10}"
              f"   (medians of {n}; {load_average()})")
        bare_ms, bare_mb = rows["bare window"]
        for name, (ms, mb) in rows.items():
            print(f"{name:24} {statistics.median(ms):9.1f} {statistics.median(ms) / base_ms:6.2f}"
                  f" {ratio_spread(ms, bare_ms):>10}"
                  f" {statistics.median(mb):8.1f} {statistics.median(mb) / base_mb:6.2f} {ratio_spread(mb, bare_mb):>10}")
        print(f"{'refused second start':24} {statistics.median(refused_wall):9.1f} {'':6}"
              f" {statistics.median(refused_peak):8.1f} {statistics.median(refused_peak) / statistics.median(bare_peak):6.2f}"
              "   (wall ms; peak MB against the bare window's peak)")
    finally:
        xvfb.kill()
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
