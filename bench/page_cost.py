#!/usr/bin/python3
"""Runs the page benchmark (bench_page_bench) one case per process and judges its figures.

    page_cost.py --build BUILD_DIR [--max-bytes N] [--shapes NAME,...] [--json-out FILE]

For each shape (flat paragraphs, nested blockquotes, divs, spans, lists, tables) and page size
(1 KB to 10 MB) it prints the CPU time and peak memory per input byte and the saved page's size
against its input. The cost of an empty page (the floor every page pays: the parsers' set-up,
the book's files), measured in the same iterations, is taken off before dividing by the page's
size. A shape passes when its net
time and memory per byte stay within 50 % of their median across the sizes, and no saved page
is more than three times its input. Exit status 1 when a shape fails.
"""
import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile

SHAPES = ["empty", "paragraphs", "blockquotes", "divs", "spans", "lists", "tables", "repeated-ids"]
SIZES = [1024, 10240, 102400, 1024000, 10240000]
FLAT_WITHIN = 0.5
SAVED_AT_MOST = 3.0


def run_case(binary, shape, size):
    """One case in a process of its own, so that its peak memory is its own."""
    name = "BM_PageLife/shape:%d/bytes:%d/" % (shape, size)
    with tempfile.TemporaryDirectory() as tmp:
        out = subprocess.run([binary, "--benchmark_filter=^%s" % name, "--benchmark_format=json"],
                             env=dict(os.environ, TMPDIR=tmp), capture_output=True, check=True)
    runs = json.loads(out.stdout)["benchmarks"]
    if len(runs) != 1 or runs[0].get("error_occurred"):
        raise RuntimeError("%s: %s" % (name, runs))
    return runs[0]


def spread(values):
    middle = statistics.median(values)
    return max(abs(v - middle) / middle for v in values) if middle > 0 else 0.0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build")
    parser.add_argument("--max-bytes", type=int, default=SIZES[-1])
    parser.add_argument("--shapes", default=",".join(SHAPES[1:]))
    parser.add_argument("--json-out")
    args = parser.parse_args()
    binary = os.path.join(args.build, "bench_page_bench")

    print("%-12s %10s %9s %10s %10s %9s %9s %8s %9s" % (
        "shape", "bytes", "wall ms", "CPU ns/B", "net ns/B", "peak MB", "net B/B", "saved/in", "floor ms"))
    results, failed = [], []
    for name in args.shapes.split(","):
        shape = SHAPES.index(name)
        net_time, net_peak, saved = [], [], []
        for size in (s for s in SIZES if s <= args.max_bytes):
            case = run_case(binary, shape, size)
            size_in = case["input_bytes"]
            net_time.append(case["net_cpu_ns_per_byte"])
            net_peak.append(case["net_peak_bytes_per_byte"])
            saved.append(case["saved_bytes"] / size_in)
            results.append(dict(shape=name, **case))
            print("%-12s %10d %9.1f %10.0f %10.0f %9.1f %9.1f %8.2f %9.2f" % (
                name, size_in, case["real_time"], case["cpu_ns_per_byte"], net_time[-1],
                case["peak_bytes"] / 2**20, net_peak[-1], saved[-1], case["floor_cpu_ms"]), flush=True)
        faults = []
        # Below 100 KB the peak is within the heap's own granularity; its time still counts.
        peaks = [p for p, s in zip(net_peak, SIZES) if s >= 102400]
        if spread(net_time) > FLAT_WITHIN:
            faults.append("time per byte varies by %.0f %%" % (100 * spread(net_time)))
        if peaks and spread(peaks) > FLAT_WITHIN:
            faults.append("memory per byte varies by %.0f %%" % (100 * spread(peaks)))
        if max(saved) > SAVED_AT_MOST:
            faults.append("a saved page is %.1f times its input" % max(saved))
        print("%-12s %s" % (name, "; ".join(faults) if faults else "flat"))
        if faults:
            failed.append(name)
    if args.json_out:
        with open(args.json_out, "w") as f:
            json.dump(results, f, indent=1)
    if failed:
        print("not flat: " + ", ".join(failed))
        sys.exit(1)


if __name__ == "__main__":
    main()
