"""Draws the small treatment pictures of the makeover levels (zone overlays that a rub step
paints in or wipes away, props shown by a step). Python 3 standard library only; the PNG files
are committed in assets/levels/pictures, so a build needs none of it.

    python3 tools/make_level_pictures.py
"""
import math
import os
import random
import struct
import zlib

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", 'assets/levels/pictures')


def png(name, w, h, pixel):
    rows = bytearray()
    for y in range(h):
        rows.append(0)
        for x in range(w):
            r, g, b, a = pixel(x + 0.5, y + 0.5)
            rows += bytes((int(r), int(g), int(b), max(0, min(255, int(a)))))

    def chunk(kind, data):
        c = kind + data
        return struct.pack(">I", len(data)) + c + struct.pack(">I", zlib.crc32(c) & 0xFFFFFFFF)

    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b"")
    with open(os.path.join(HERE, name + ".png"), "wb") as f:
        f.write(data)


def hexc(s):
    return tuple(int(s[i:i + 2], 16) for i in (1, 3, 5))


def soft_ellipse(name, w, h, color, edge=0.18, alpha=255):
    c = hexc(color)

    def px(x, y):
        d = math.hypot((x - w / 2) / (w / 2), (y - h / 2) / (h / 2))
        a = 0 if d >= 1 else min(1.0, (1 - d) / edge)
        return (*c, alpha * a)

    png(name, w, h, px)


def lips(name, color):
    w, h = 130, 60
    c = hexc(color)

    def px(x, y):
        u, v = (x - w / 2) / (w / 2), (y - h / 2) / (h / 2)
        if abs(u) >= 1:
            return (0, 0, 0, 0)
        top = -0.95 * (1 - u * u) ** 0.6 + 0.35 * math.exp(-(u * 8) ** 2)  # cupid's bow
        bottom = 0.95 * (1 - u * u) ** 0.7
        if top < v < bottom:
            shade = 0.85 if abs(v) < 0.08 else 1.0
            return (c[0] * shade, c[1] * shade, c[2] * shade, 255)
        return (0, 0, 0, 0)

    png(name, w, h, px)


def speckles(name, w, h, color, count, size, seed):
    rnd = random.Random(seed)
    dots = [(rnd.uniform(0, w), rnd.uniform(0, h)) for _ in range(count)]
    c = hexc(color)

    def px(x, y):
        d = math.hypot((x - w / 2) / (w / 2), (y - h / 2) / (h / 2))
        if d >= 1:
            return (0, 0, 0, 0)
        for dx, dy in dots:
            if abs(x - dx) < size and abs(y - dy) < size * 0.5 + 1:
                return (*c, 230)
        return (0, 0, 0, 0)

    png(name, w, h, px)


def mud(name, w, h, seed):
    rnd = random.Random(seed)
    blobs = [(rnd.uniform(0.2, 0.8) * w, rnd.uniform(0.2, 0.8) * h, rnd.uniform(0.15, 0.3) * w) for _ in range(9)]

    def px(x, y):
        d = math.hypot((x - w / 2) / (w / 2), (y - h / 2) / (h / 2))
        if d >= 1:
            return (0, 0, 0, 0)
        dark = any(math.hypot(x - bx, y - by) < r * 0.35 for bx, by, r in blobs)
        base = (120, 84, 52) if dark else (141, 104, 68)
        return (*base, 240 * min(1, (1 - d) / 0.08))

    png(name, w, h, px)


def cucumber(name, s):
    def px(x, y):
        d = math.hypot(x - s / 2, y - s / 2) / (s / 2)
        if d >= 1:
            return (0, 0, 0, 0)
        if d > 0.86:
            return (46, 125, 50, 255)
        ang = math.atan2(y - s / 2, x - s / 2)
        if 0.35 < d < 0.5 and (math.degrees(ang) % 45) < 12:
            return (205, 220, 150, 255)
        return (170, 214, 120, 255) if d > 0.55 else (190, 226, 140, 255)

    png(name, s, s, px)


def wrinkles(name, w, h):
    def px(x, y):
        for k in range(3):
            yy = h * (0.25 + 0.25 * k) + 3 * math.sin(x / w * math.pi * 2)
            if abs(y - yy) < 1.6 and 0.1 * w < x < 0.9 * w:
                return (176, 120, 96, 200)
        return (0, 0, 0, 0)

    png(name, w, h, px)


def brow(name, w, h, color):
    c = hexc(color)

    def px(x, y):
        u = (x - w / 2) / (w / 2)
        centre = h * 0.62 - h * 0.35 * (1 - u * u)
        half = h * 0.28 * (1 - 0.6 * abs(u))
        return (*c, 255) if abs(u) < 1 and abs(y - centre) < half else (0, 0, 0, 0)

    png(name, w, h, px)


def bell(name, s):
    def px(x, y):
        u, v = (x - s / 2) / (s / 2), y / s
        if 0.15 < v < 0.8 and abs(u) < 0.25 + 0.6 * (v - 0.15):
            return (255, 202, 40, 255)
        if math.hypot(x - s / 2, y - 0.86 * s) < s * 0.09:
            return (255, 160, 0, 255)
        if math.hypot(x - s / 2, y - 0.1 * s) < s * 0.07:
            return (255, 160, 0, 255)
        return (0, 0, 0, 0)

    png(name, s, s, px)


if __name__ == "__main__":
    png("white", 8, 8, lambda x, y: (255, 255, 255, 255))
    lips("lipstick", "#d8344f")
    lips("lip_gloss", "#f06292")
    soft_ellipse("blush", 110, 70, "#ff6f91", edge=0.6, alpha=200)
    soft_ellipse("foundation", 150, 110, "#fbe0cc", edge=0.35, alpha=235)
    soft_ellipse("skin_patch", 210, 120, "#f7d3b8", edge=0.1)
    speckles("stubble", 210, 120, "#4e342e", 260, 2.2, 7)
    mud("mud", 300, 230, 11)
    cucumber("cucumber", 84)
    wrinkles("wrinkles", 130, 44)
    soft_ellipse("double_chin", 190, 70, "#eab894", edge=0.25)
    brow("brow_shape", 112, 36, "#4e342e")
    soft_ellipse("hint_dot", 24, 24, "#ffffff")
    bell("bell", 64)
    soft_ellipse("lens", 44, 44, "#4fc3f7", edge=0.5, alpha=200)
    soft_ellipse("lens_case", 140, 64, "#b39ddb", edge=0.08)
    soft_ellipse("louse", 26, 18, "#3e2723", edge=0.2)
    soft_ellipse("lice_cloud", 60, 60, "#c5e1a5", edge=0.8, alpha=160)
