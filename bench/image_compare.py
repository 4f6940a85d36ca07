#!/usr/bin/env python3
"""Times the resize of a 24 MP photo to 640 wide against ImageMagick.

  bench/image_compare.py [BUILD_DIR] [RUNS]     (defaults: build, 7)

Makes a 6000 x 4000 JPEG with convert, then runs, alternately and RUNS
times each, BUILD_DIR/bench/image_resize_tool and `convert -filter Lanczos
-resize 640x` on it: read, resize, write a JPEG, start to end of the process.
Prints the median of each in milliseconds and their ratio (ours / convert),
which should stay at or below 1.0. Also prints the ratio against convert
held to one thread, and the PSNR between the two results.

Then the same for a 12000 x 9000 (108 MP) JPEG, above the largest picture
held: ours reads it reduced by libjpeg; printed with the peak resident size
of our process.
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

from bench_build import load_average, ratio_spread


def timed(cmd):
    start = time.perf_counter()
    subprocess.run(cmd, check=True)
    return (time.perf_counter() - start) * 1000


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 7
    tool = os.path.join(build, "bench", "image_resize_tool")
    with tempfile.TemporaryDirectory() as tmp:
        photo = os.path.join(tmp, "photo.jpg")
        subprocess.run(["convert", "-seed", "11", "-size", "1500x1000", "plasma:fractal", "-resize", "6000x4000!",
                        "-attenuate", "0.3", "+noise", "Gaussian", "-quality", "92", photo], check=True)
        ours_out = os.path.join(tmp, "ours.jpg")
        im_out = os.path.join(tmp, "im.jpg")
        ours_cmd = [tool, photo, ours_out, "640"]
        im_cmd = ["convert", photo, "-filter", "Lanczos", "-resize", "640x", "-quality", "90", im_out]
        im1_cmd = ["convert", "-limit", "thread", "1"] + im_cmd[1:]
        ours, im, im1 = [], [], []
        timed(ours_cmd)
        timed(im_cmd)
        for _ in range(runs):
            ours.append(timed(ours_cmd))
            im.append(timed(im_cmd))
            im1.append(timed(im1_cmd))
        o, m, m1 = statistics.median(ours), statistics.median(im), statistics.median(im1)
        psnr = subprocess.run(["compare", "-metric", "PSNR", ours_out, im_out, "null:"],
                              capture_output=True, text=True).stderr.strip()
        print(f"24 MP JPEG -> 640 wide, median of {runs} runs")
        print(f"  ours                      {o:8.1f} ms")
        print(f"  convert                   {m:8.1f} ms")
        print(f"  convert, one thread       {m1:8.1f} ms")
        print(f"  ratio ours / convert      {o / m:8.2f}   (rounds {ratio_spread(ours, im)}; {load_average()})")
        print(f"  ratio ours / convert (1t) {o / m1:8.2f}   (rounds {ratio_spread(ours, im1)})")
        print(f"  PSNR ours vs convert      {psnr} dB")

        huge = os.path.join(tmp, "huge.jpg")
        subprocess.run(["convert", "-seed", "12", "-size", "1500x1125", "plasma:fractal", "-resize", "12000x9000!",
                        "-quality", "85", huge], check=True)
        huge_out = os.path.join(tmp, "huge-ours.jpg")
        huge_im = os.path.join(tmp, "huge-im.jpg")
        start = time.perf_counter()
        child = subprocess.Popen([tool, huge, huge_out, "640"])
        _, status, usage = os.wait4(child.pid, 0)
        ours_ms = (time.perf_counter() - start) * 1000
        child.returncode = os.waitstatus_to_exitcode(status)
        if child.returncode != 0:
            sys.exit(f"image_resize_tool failed on the 108 MP photo ({child.returncode})")
        peak = usage.ru_maxrss
        im_ms = timed(["convert", huge, "-filter", "Lanczos", "-resize", "640x", "-quality", "90", huge_im])
        psnr = subprocess.run(["compare", "-metric", "PSNR", huge_out, huge_im, "null:"],
                              capture_output=True, text=True).stderr.strip()
        print("108 MP JPEG -> 640 wide, one run")
        print(f"  ours                      {ours_ms:8.1f} ms, peak {peak / 1024:.0f} MB")
        print(f"  convert                   {im_ms:8.1f} ms")
        print(f"  PSNR ours vs convert      {psnr} dB")


if __name__ == "__main__":
    main()
