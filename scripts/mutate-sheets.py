#!/usr/bin/env python3
"""Writes style sheets changed at random from the sheets of the benchmark
corpus: characters and fragments of selector and declaration syntax inserted,
bytes dropped, runs of the sheet copied elsewhere, and every third sheet cut
off at a random place. For comparing two builds of the parser with
bench/sheetdump (the same seed writes the same sheets).

    scripts/mutate-sheets.py OUT_DIR [--seed N] [--per-sheet N]
"""
import argparse
import glob
import os
import random

FRAGMENTS = [b'{', b'}', b',', b' ', b'>', b'+', b'~', b'*', b'.', b'#', b':', b'::', b'(', b')', b'[', b']',
          b'"', b"'", b'\\', b'/*', b'*/', b'\n', b'-', b'--', b'0', b'1e3', b'\xc3\xa9', b'\xe2\x98\x83',
          b'\\41 ', b'@media ', b';', b'!important', b'url(', b'A', b'Z', b':not(', b':nth-child(2n+1)', b'=',
          b'|', b'^=', b'\x00', b'\t', b'<!--', b'-->']


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('out')
    parser.add_argument('--seed', type=int, default=7)
    parser.add_argument('--per-sheet', type=int, default=12)
    args = parser.parse_args()
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'bench', 'data')
    sheets = sorted(glob.glob(os.path.join(root, 'sheets', '*.css')) + glob.glob(os.path.join(root, 'bootstrap', '*.css')))
    rng = random.Random(args.seed)
    os.makedirs(args.out, exist_ok=True)
    n = 0
    for path in sheets:
        with open(path, 'rb') as f:
            data = f.read()
        for k in range(args.per_sheet):
            d = bytearray(data)
            for _ in range(rng.randint(1, 40)):
                p = rng.randrange(len(d) + 1)
                r = rng.random()
                if r < 0.4:
                    d[p:p] = rng.choice(FRAGMENTS)
                elif r < 0.7:
                    del d[p:p + rng.randint(1, 8)]
                else:
                    q = rng.randrange(len(d) + 1)
                    d[p:p] = d[q:q + rng.randint(1, 30)]
            if k % 3 == 0:
                d = d[:rng.randrange(len(d) + 1)]
            with open(os.path.join(args.out, 'm%03d.css' % n), 'wb') as f:
                f.write(d)
            n += 1
    print(n, 'sheets in', args.out)


if __name__ == '__main__':
    main()
