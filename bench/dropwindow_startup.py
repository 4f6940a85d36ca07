#!/usr/bin/env python3
"""The drop window's weight against a bare Qt Widgets window.

Under a private Xvfb display, starts `Pelora -a=Grabbox` (from a temporary
folder of its own) and the bare window N times each, interleaved, and reports:
- the time from process start to a viewable window (polled with xwininfo);
- the resident memory once the window is up (VmRSS after a short settle);
- for a refused second start of the drop window: its wall time and peak
  resident memory (VmHWM).
Medians with their ratio to the bare window (targets: at most 1.5).

    bench/dropwindow_startup.py build [N]
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def wait_viewable(title, env, timeout=20.0):
    """Waits until a top-level window whose name holds `title` is viewable."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        tree = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True, text=True, env=env).stdout
        for line in tree.splitlines():
            if f'"{title}' in line or f' {title}"' in line:
                wid = line.split()[0]
                info = subprocess.run(["xwininfo", "-id", wid], capture_output=True, text=True, env=env).stdout
                if "IsViewable" in info:
                    return True
        time.sleep(0.002)
    return False


def status_kb(pid, key):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(key + ":"):
                return int(line.split()[1])
    return 0


def start_and_measure(argv, title, env):
    t0 = time.monotonic()
    p = subprocess.Popen(argv, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        if not wait_viewable(title, env):
            raise RuntimeError(f"{argv[0]}: no window named {title!r}")
        shown_ms = (time.monotonic() - t0) * 1000
        time.sleep(0.5)
        rss = status_kb(p.pid, "VmRSS") / 1024
        return shown_ms, rss, p
    except Exception:
        p.kill()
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
        rows = {"bare window": ([], []), "drop window": ([], [])}
        refused_wall, refused_peak, bare_peak = [], [], []
        for _ in range(n):
            for name, argv, title in (("bare window", [bare], "Bare Window"),
                                      ("drop window", [program, "-a=Grabbox"], "Pelora Grabbox")):
                shown, rss, p = start_and_measure(argv, title, env)
                rows[name][0].append(shown)
                rows[name][1].append(rss)
                if name == "drop window":
                    wall, peak = refused_start([program, "-a=Grabbox"], env)
                    refused_wall.append(wall)
                    refused_peak.append(peak)
                else:
                    bare_peak.append(status_kb(p.pid, "VmHWM") / 1024)
                p.kill()
                p.wait()
        base_ms = statistics.median(rows["bare window"][0])
        base_mb = statistics.median(rows["bare window"][1])
        print(f"{'program':24} {'shown ms':>9} {'ratio':>6} {'RSS MB':>8} {'ratio':>6}   (medians of {n})")
        for name, (ms, mb) in rows.items():
            print(f"{name:24} {statistics.median(ms):9.1f} {statistics.median(ms) / base_ms:6.2f}"
                  f" {statistics.median(mb):8.1f} {statistics.median(mb) / base_mb:6.2f}")
        print(f"{'refused second start':24} {statistics.median(refused_wall):9.1f} {'':6}"
              f" {statistics.median(refused_peak):8.1f} {statistics.median(refused_peak) / statistics.median(bare_peak):6.2f}"
              "   (wall ms; peak MB against the bare window's peak)")
    finally:
        xvfb.kill()
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
