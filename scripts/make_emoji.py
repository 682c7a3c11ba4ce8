#!/usr/bin/env python3
"""Draws the 42 emoji pictures of the editor's emoji drop-down.

Writes editor/resources/emoji/X62976.png ... X63017.png (32 x 32 RGBA):
faces drawn here from circles and strokes, six mouths by seven kinds of
eyes and face colours. Run once; the pictures are committed and embedded
into the program by CMake. Needs only Python 3 (zlib).
"""
import math
import os
import struct
import zlib

SIZE, SS = 32, 4  # picture size, supersampling
FACES = [(255, 204, 51), (255, 170, 60), (140, 200, 90), (255, 150, 170), (120, 180, 240), (250, 220, 120),
         (230, 120, 90)]


def png(path, pixels):
    raw = b"".join(b"\x00" + bytes(sum((list(p) for p in row), [])) for row in pixels)
    def chunk(tag, data):
        c = tag + data
        return struct.pack(">I", len(data)) + c + struct.pack(">I", zlib.crc32(c) & 0xFFFFFFFF)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def face(mouth, eyes, colour):
    n = SIZE * SS
    def shade(x, y):
        # coordinates in picture units 0..32
        cx, cy = 16.0, 16.0
        d = math.hypot(x - cx, y - cy)
        if d > 15:
            return None
        ink = (60, 40, 30, 255)
        if d > 13.8:
            return ink
        # eyes
        for ex in (11.0, 21.0):
            dx, dy = x - ex, y - 12.5
            if eyes == 0 and dx * dx + dy * dy * 0.5 < 3.2:
                return ink
            if eyes == 1 and abs(math.hypot(dx, dy + 1.8) - 2.4) < 0.7 and dy > -1.5:  # closed, happy
                return ink
            if eyes == 2 and (ex < 16 and dx * dx + dy * dy * 0.5 < 3.2 or ex > 16 and abs(dy) < 0.7 and abs(dx) < 2.6):
                return ink  # wink
            if eyes == 3:  # hearts
                hx, hy = dx / 2.6, -(dy + 0.3) / 2.6
                if (hx * hx + hy * hy - 1) ** 3 - hx * hx * hy ** 3 < 0:
                    return (220, 30, 60, 255)
            if eyes == 4 and (abs(dx - dy) < 0.7 or abs(dx + dy) < 0.7) and abs(dx) < 2.2:
                return ink  # crosses
            if eyes == 5 and dx * dx + dy * dy < 6.5:
                return ink if dx * dx + dy * dy < 2.2 else (255, 255, 255, 255)
            if eyes == 6 and abs(dy + 0.5) < 0.8 and abs(dx) < 3:
                return ink  # sunglasses bar
        if eyes == 6 and abs(y - 12) < 2.2 and 7 < x < 25:
            return (30, 30, 40, 255)
        # mouths
        mx, my = x - 16, y - 19
        if mouth == 0 and abs(math.hypot(mx, my + 4) - 7) < 0.8 and my > -0.5:
            return ink  # smile
        if mouth == 1 and math.hypot(mx, my + 2) < 7 and my > 0:
            return (150, 40, 40, 255) if my > 3.5 else (255, 255, 255, 255)  # grin
        if mouth == 2 and abs(my - 1) < 0.8 and abs(mx) < 5:
            return ink  # flat
        if mouth == 3 and abs(math.hypot(mx, my - 8) - 6.5) < 0.8 and my < 3:
            return ink  # frown
        if mouth == 4 and (mx / 2.6) ** 2 + ((my - 1) / 3.2) ** 2 < 1:
            return ink  # surprised
        if mouth == 5:
            if abs(math.hypot(mx, my + 4) - 7) < 0.8 and my > -0.5:
                return ink
            if (mx - 2) ** 2 + (my - 3.5) ** 2 < 5 and my > 2.5:
                return (230, 90, 110, 255)  # tongue
        if 0 < (x - 8) ** 2 + (y - 18) ** 2 < 4 or 0 < (x - 24) ** 2 + (y - 18) ** 2 < 4:
            if eyes in (1, 3):
                return (255, 130, 130, 255)  # cheeks
        return colour + (255,)
    out = []
    for py in range(SIZE):
        row = []
        for px in range(SIZE):
            acc = [0, 0, 0, 0]
            for sy in range(SS):
                for sx in range(SS):
                    c = shade(px + (sx + 0.5) / SS, py + (sy + 0.5) / SS)
                    if c:
                        for i in range(3):
                            acc[i] += c[i] * c[3]
                        acc[3] += c[3]
            a = acc[3] / (SS * SS)
            row.append((round(acc[0] / acc[3]) if acc[3] else 0, round(acc[1] / acc[3]) if acc[3] else 0,
                        round(acc[2] / acc[3]) if acc[3] else 0, round(a)))
        out.append(row)
    return out


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "editor", "resources", "emoji")
    os.makedirs(root, exist_ok=True)
    for i in range(42):
        mouth, kind = i % 6, i // 6
        png(os.path.join(root, "X%d.png" % (62976 + i)), face(mouth, kind, FACES[kind]))


main()
