#!/usr/bin/env python3
"""Draws the sandbox scenes' pictures (PNG, RGBA) from simple shapes, anti-aliased.

    python3 tools/make_sandbox_pictures.py

Python 3 standard library only; the same shapes always give the same bytes. The PNGs are
committed in assets/scenes/sandbox/pictures, so nothing needs to run it to play the scenes.
"""
import math
import os
import struct
import zlib

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", 'assets/scenes/sandbox/pictures')


def write_png(path, w, h, pixels):
    raw = bytearray()
    for y in range(h):
        raw.append(0)
        for x in range(w):
            raw.extend(pixels[y * w + x])

    def chunk(kind, data):
        c = struct.pack(">I", len(data)) + kind + data
        return c + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def render(w, h, shade):
    """shade(x, y) -> (r, g, b, a) in 0..1 at the pixel centre; 4x4 supersampled coverage."""
    out = []
    for y in range(h):
        for x in range(w):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(4):
                for sx in range(4):
                    r, g, b, a = shade(x + (sx + 0.5) / 4, y + (sy + 0.5) / 4)
                    acc[0] += r * a
                    acc[1] += g * a
                    acc[2] += b * a
                    acc[3] += a
            a = acc[3] / 16
            if a > 0:
                px = (acc[0] / acc[3], acc[1] / acc[3], acc[2] / acc[3], a)
            else:
                px = (0, 0, 0, 0)
            out.append(bytes(int(round(max(0, min(1, c)) * 255)) for c in px))
    return out


def star(x, y, size=128):
    cx, cy = size / 2, size / 2
    dx, dy = x - cx, cy - y
    ang = math.atan2(dy, dx) - math.pi / 2
    r = math.hypot(dx, dy)
    k = (math.cos(5 * ang) + 1) / 2  # 1 at the five points
    edge = size * (0.22 + 0.26 * k ** 2)
    if r > edge:
        return (0, 0, 0, 0)
    t = r / edge
    return (1.0, 0.85 - 0.25 * t, 0.2, 1)


def tool(x, y, w=64, h=192):
    # A brush: a rounded wooden handle and a pink tuft on top.
    if 22 <= x <= 42 and 70 <= y <= 186:
        return (0.62, 0.4, 0.22, 1)
    dx, dy = x - 32, y - 44
    if (dx / 28) ** 2 + (dy / 40) ** 2 <= 1:
        shine = 0.25 if (dx + 10) ** 2 + (dy + 14) ** 2 < 60 else 0
        return (0.95, 0.45 + shine, 0.65 + shine, 1)
    if 18 <= x <= 46 and 66 <= y <= 78:
        return (0.8, 0.8, 0.85, 1)
    return (0, 0, 0, 0)


def dot(x, y, size=64):
    r = math.hypot(x - size / 2, y - size / 2) / (size / 2)
    if r >= 1:
        return (0, 0, 0, 0)
    return (1, 1, 1, (1 - r) ** 1.5)


def tile(x, y, size=32):
    light = (int(x) // 8 + int(y) // 8) % 2 == 0
    return (0.85, 0.9, 1.0, 1) if light else (0.55, 0.65, 0.85, 1)


def main():
    pictures = {
        "star": (128, 128, star),
        "tool": (64, 192, tool),
        "dot": (64, 64, dot),
        "tile": (32, 32, tile),
    }
    for name, (w, h, fn) in pictures.items():
        path = os.path.join(HERE, name + ".png")
        write_png(path, w, h, render(w, h, fn))
        print(path)


if __name__ == "__main__":
    main()
