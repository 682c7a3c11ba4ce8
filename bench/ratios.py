#!/usr/bin/env python3
"""Ratios of the engine's throughput to its peers' from one benchmark run.

Reads Google Benchmark JSON output (run with --benchmark_repetitions=N and
--benchmark_out=FILE --benchmark_out_format=json). For the paired cases
(BM_PagePaired, BM_SheetPaired: the engine and a peer timed in turns) it
prints both throughputs and their ratio as ranges over the repetitions; for
the case families whose arguments name a parser (BM_PageTree,
BM_SheetParse) the engine's MB/s and each peer's, and the ratio of the
same repetition.

    bench/ratios.py run.json [more.json ...]
"""
import json
import re
import sys
from collections import defaultdict

PARSERS = {"1": None, "2": None}
# Parser arguments that are the engine: the whole sheet, and the parser alone.
ENGINE_VARIANTS = {"0": "engine", "3": "engine-rules"}


def main(paths):
    runs = defaultdict(dict)  # (family, key) -> parser -> {repetition: MB/s}
    labels = {}
    paired = {}  # label -> counter -> values over the repetitions
    for path in paths:
        with open(path) as f:
            data = json.load(f)
        for b in data["benchmarks"]:
            if b.get("run_type") != "iteration":
                continue
            if "ratio" in b:  # a paired case: the engine and a peer in turns
                counters = paired.setdefault(b.get("label", b["run_name"]), defaultdict(list))
                for c in ("engine_MBps", "peer_MBps", "ratio"):
                    counters[c].append(b[c])
                continue
            if "bytes_per_second" not in b:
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
            if parser not in ENGINE_VARIANTS and " " in label:
                PARSERS[parser] = label.split(" ", 1)[0]
    for label, counters in sorted(paired.items()):
        print(f"{label:<42}  engine {rng(counters['engine_MBps'])}  {label.split(' ')[0]} "
              f"{rng(counters['peer_MBps'])}  ratio {rng(counters['ratio'], 2)}")
    for (family, key), by_parser in sorted(runs.items()):
        for variant in ENGINE_VARIANTS:
            engine = by_parser.get(variant)
            if engine is None:
                continue
            line = [f"{labels[(family, key)]:<42}", f"{ENGINE_VARIANTS[variant]} {rng(engine.values())}"]
            for parser, values in sorted(by_parser.items()):
                if parser in ENGINE_VARIANTS:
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
