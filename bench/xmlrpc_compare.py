#!/usr/bin/env python3
"""Runs the XML-RPC benchmarks and compares them with Python's xmlrpc.client.

  bench/xmlrpc_compare.py [BUILD_DIR]     (default: build)

Runs BUILD_DIR/bench/xmlrpc_bench (ours and xmlrpc-c), times the same work
with xmlrpc.client on the same inputs, and prints each time with the ratios
against ours. Times are the best of several runs, in milliseconds.
"""
import json
import os
import subprocess
import sys
import tempfile
import timeit
import xmlrpc.client


def best_ms(fn, repeat=7):
    fn()  # warm up
    return min(timeit.repeat(fn, number=1, repeat=repeat)) * 1000


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    bench = os.path.join(build, "bench", "xmlrpc_bench")
    with tempfile.TemporaryDirectory() as tmp:
        subprocess.run([bench, "--write-inputs=" + tmp], check=True)
        with open(os.path.join(tmp, "answer.xml"), "rb") as f:
            answer = f.read()
        with open(os.path.join(tmp, "post.html"), "rb") as f:
            post = f.read().decode("utf-8")

    out = subprocess.run([bench, "--benchmark_format=json", "--benchmark_repetitions=5",
                          "--benchmark_report_aggregates_only=true"],
                         check=True, capture_output=True, text=True).stdout
    times = {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("aggregate_name") == "median":
            times[b["run_name"]] = b["real_time"] if b["time_unit"] == "ms" else b["real_time"] / 1e6

    def parse():
        params, _ = xmlrpc.client.loads(answer)
        assert len(params[0]) == 500

    def build_request():
        value = {"title": "A large post", "description": post, "categories": ["Peer News"]}
        xmlrpc.client.dumps(("1", "admin", "peer-secret-1", value, True),
                            methodname="metaWeblog.newPost").encode("utf-8")

    rows = [
        ("parse getRecentPosts (%.1f MB)" % (len(answer) / 2**20), "BM_ParseRecentPosts_Pelora",
         "BM_ParseRecentPosts_XmlrpcC", best_ms(parse)),
        ("build a 1 MB post request", "BM_BuildRequest1MB_Pelora", "BM_BuildRequest1MB_XmlrpcC",
         best_ms(build_request)),
    ]
    print("%-32s %10s %10s %10s %14s %14s" % ("work", "ours ms", "xmlrpc-c", "python", "xmlrpc-c/ours",
                                               "python/ours"))
    for title, ours_name, xc_name, py in rows:
        ours, xc = times[ours_name], times[xc_name]
        print("%-32s %10.2f %10.2f %10.2f %14.2f %14.2f" % (title, ours, xc, py, xc / ours, py / ours))
    print("xmlrpc-c against Python: parse %.2fx, build %.2fx faster"
          % (rows[0][3] / times[rows[0][2]], rows[1][3] / times[rows[1][2]]))


main()
