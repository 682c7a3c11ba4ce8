#!/usr/bin/env python3
"""Ratios of the engine's throughput to its peers' from one benchmark run.

Reads Google Benchmark JSON output (run with --benchmark_repetitions=N and
--benchmark_format=json or --benchmark_out) of a case family whose arguments
name a parser (BM_PageTree, BM_SheetParse): for every input and every other
argument it prints the engine's MB/s and each peer's as ranges over the
repetitions, and the ratio engine/peer of the same repetition, as a range.

    bench/ratios.py run.json [more.json ...]
"""
import json
import re
import sys
from collections import defaultdict

PARSERS = {"0": "engine", "1": None, "2": None}


def main(paths):
    runs = defaultdict(dict)  # (family, key) -> parser -> {repetition: MB/s}
    labels = {}
    for path in paths:
        with open(path) as f:
            data = json.load(f)
        for b in data["benchmarks"]:
            if b.get("run_type") != "iteration" or "bytes_per_second" not in b:
                continue
            name = re.sub(r"/repeats:\d+|/min_time:[\d.]+", "", b["run_name"])
            args = dict(kv.split(":") for kv in name.split("/")[1:] if ":" in kv)
            family = name.split("/")[0]
            parser = args.pop("parser", "0")
            key = tuple(sorted(args.items()))
            rep = (path, b.get("repetition_index", 0))
            runs[(family, key)].setdefault(parser, {})[rep] = b["bytes_per_second"] / 1e6
            label = b.get("label", "")
            labels[(family, key)] = label.split(" ", 1)[1] if " " in label else label
            if parser != "0" and " " in label:
                PARSERS[parser] = label.split(" ", 1)[0]
    for (family, key), by_parser in sorted(runs.items()):
        engine = by_parser.get("0", {})
        line = [f"{labels[(family, key)]:<42}", f"engine {rng(engine.values())}"]
        for parser, values in sorted(by_parser.items()):
            if parser == "0":
                continue
            ratios = [engine[r] / v for r, v in values.items() if r in engine and v > 0]
            line.append(f"{PARSERS.get(parser) or parser} {rng(values.values())} ratio {rng(ratios, 2)}")
        print("  ".join(line))


def rng(values, digits=0):
    values = sorted(values)
    if not values:
        return "-"
    fmt = f"{{:.{digits}f}}"
    lo, hi = fmt.format(values[0]), fmt.format(values[-1])
    return lo if lo == hi else f"{lo}-{hi}"


if __name__ == "__main__":
    main(sys.argv[1:])
