#!/usr/bin/env python3
"""Draws the game's pictures from text sources (tools/pictures/*.txt) into assets/images/.

A small vector rasteriser: filled shapes get exact area coverage (signed-area accumulation,
the way font rasterisers do it), strokes get distance-based coverage with round joins and
caps, paints are solid colours or linear and radial gradients, and groups may be drawn into
their own layer for opacity, blur, soft shadows and clipping. Masks and canvases are NumPy
arrays (Debian's python3-numpy), worked on a whole box at a time in the same floating-point
steps as one pixel at a time; the same sources always give the same bytes.

    python3 tools/make_pictures.py                 # draw every picture, write those that changed
    python3 tools/make_pictures.py 'ui/*' bg_ingame  # only pictures whose name matches
    python3 tools/make_pictures.py --check         # draw everything, compare with assets/images
    python3 tools/make_pictures.py --list          # names and sizes, nothing written

The source format is described in tools/README.md ("Pictures").
"""

from __future__ import annotations

import argparse
import ast
import fnmatch
import glob
import math
import multiprocessing
import os
import re
import struct
import sys
import zlib
from operator import add, mul, sub

try:
    import numpy as np
except ImportError:
    sys.exit("make_pictures: needs NumPy (Debian's python3-numpy, which /usr/bin/python3 sees; scripts/deps.sh installs it)")

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SOURCES = os.path.join(ROOT, "tools", "pictures")
IMAGES = os.path.join(ROOT, "assets", "images")


class SourceError(Exception):
    pass


# =============================================================================================
# Colours and paints
# =============================================================================================

def parse_color(text: str, where: str):
    """'#rgb', '#rgba', '#rrggbb', '#rrggbbaa' or 'none' -> (r, g, b, a) floats 0..1, or None."""
    if text == "none":
        return None
    if not text.startswith("#"):
        raise SourceError(f"{where}: '{text}' is not a colour (#rrggbb, #rrggbbaa or none)")
    h = text[1:]
    if len(h) in (3, 4):
        h = "".join(c * 2 for c in h)
    if len(h) not in (6, 8) or not all(c in "0123456789abcdefABCDEF" for c in h):
        raise SourceError(f"{where}: '{text}' is not a colour (#rrggbb, #rrggbbaa or none)")
    r, g, b = int(h[0:2], 16), int(h[2:4], 16), int(h[4:6], 16)
    a = int(h[6:8], 16) if len(h) == 8 else 255
    return (r / 255, g / 255, b / 255, a / 255)


LUT_SIZE = 1024


class Paint:
    """A paint in picture pixels: solid, or a gradient evaluated through a lookup table of
    premultiplied colours (LUT_SIZE steps, already multiplied by the shape's opacity)."""

    __slots__ = ("kind", "solid", "coef", "lut")

    def __init__(self, kind, solid=None, coef=None, lut=None):
        self.kind = kind  # "solid", "linear", "radial"
        self.solid = solid  # premultiplied (r, g, b, a) ints 0..255
        self.coef = coef
        self.lut = lut  # 4 x LUT_SIZE array: r, g, b, a


def premul_int(c, alpha):
    a = c[3] * alpha
    return (round(c[0] * a * 255), round(c[1] * a * 255), round(c[2] * a * 255), round(a * 255))


LUT_T = np.arange(LUT_SIZE) / (LUT_SIZE - 1)


def gradient_lut(stops, alpha):
    """stops: [(pos, (r, g, b, a))] sorted. Interpolates premultiplied colours; entry i is the
    colour at i / (LUT_SIZE - 1)."""
    pos = np.array([p for p, _ in stops])
    pm = np.array([(c[0] * c[3], c[1] * c[3], c[2] * c[3], c[3]) for _, c in stops]).T  # 4 x stops
    t = LUT_T
    # the stop a step starts from: the last inner stop it lies beyond
    j = np.zeros(LUT_SIZE, dtype=np.intp)
    for k in range(1, len(stops) - 1):
        j += t > pos[k]
    j1 = np.minimum(j + 1, len(stops) - 1)
    p0, p1 = pos[j], pos[j1]
    c0, c1 = pm[:, j], pm[:, j1]
    with np.errstate(divide="ignore", invalid="ignore"):
        f = (t - p0) / (p1 - p0)
    c = np.where(t <= p0, c0, np.where(t >= p1, c1, c0 + (c1 - c0) * f))
    return np.rint(c * alpha * 255).astype(np.uint16)


# =============================================================================================
# Affine transforms: (a, b, c, d, e, f) maps (x, y) to (a x + c y + e, b x + d y + f)
# =============================================================================================

IDENTITY = (1.0, 0.0, 0.0, 1.0, 0.0, 0.0)


def compose(m, n):
    """m after n."""
    a, b, c, d, e, f = m
    A, B, C, D, E, F = n
    return (a * A + c * B, b * A + d * B, a * C + c * D, b * C + d * D, a * E + c * F + e, b * E + d * F + f)


def translate(x, y):
    return (1.0, 0.0, 0.0, 1.0, x, y)


def rotate_deg(deg):
    r = math.radians(deg)
    c, s = math.cos(r), math.sin(r)
    return (c, s, -s, c, 0.0, 0.0)


def scale(sx, sy):
    return (sx, 0.0, 0.0, sy, 0.0, 0.0)


def invert(m):
    a, b, c, d, e, f = m
    det = a * d - b * c
    if abs(det) < 1e-12:
        return None
    ia, ib, ic, id_ = d / det, -b / det, -c / det, a / det
    return (ia, ib, ic, id_, -(ia * e + ic * f), -(ib * e + id_ * f))


def det(m):
    return m[0] * m[3] - m[1] * m[2]


def mscale(m):
    """The mean length scale of a transform (for stroke widths and blur radii)."""
    return math.sqrt(abs(det(m))) or 1e-9


def snap(v):
    # Points are rounded to 1/256 px so tiny floating-point differences between C libraries
    # rarely change a pixel.
    return round(v * 256.0) / 256.0


def transform_points(m, pts):
    a, b, c, d, e, f = m
    return [(snap(a * x + c * y + e), snap(b * x + d * y + f)) for x, y in pts]


# =============================================================================================
# Coverage masks
# =============================================================================================

class Mask:
    """8-bit coverage over the box [x, x + w) x [y, y + h) in picture pixels: `data` is an
    h x w array."""

    __slots__ = ("x", "y", "w", "h", "data")

    def __init__(self, x, y, w, h, data=None):
        self.x, self.y, self.w, self.h = x, y, w, h
        self.data = data if data is not None else np.zeros((h, w), dtype=np.uint8)


def _clip_x(x0, y0, x1, y1, w):
    """Splits a segment at x = 0 and x = w and clamps the outer parts onto those lines; the
    coverage inside [0, w] stays exact."""
    out = []
    pts = [(x0, y0)]
    for edge in (0.0, float(w)):
        if (x0 - edge) * (x1 - edge) < 0:
            t = (edge - x0) / (x1 - x0)
            pts.append((edge, y0 + (y1 - y0) * t))
    pts.append((x1, y1))
    if len(pts) > 2:
        pts[1:-1] = sorted(pts[1:-1], key=lambda p: (p[0] - x0) / (x1 - x0) if x1 != x0 else 0)
    for (ax, ay), (bx, by) in zip(pts, pts[1:]):
        out.append((min(max(ax, 0.0), w), ay, min(max(bx, 0.0), w), by))
    return out


def contours_bbox(contours):
    xs = [p[0] for c in contours for p in c]
    ys = [p[1] for c in contours for p in c]
    if not xs:
        return None
    return (min(xs), min(ys), max(xs), max(ys))


def int_box(box, pad, clip):
    if box is None:
        return None
    x0 = max(clip[0], math.floor(box[0] - pad))
    y0 = max(clip[1], math.floor(box[1] - pad))
    x1 = min(clip[2], math.ceil(box[2] + pad))
    y1 = min(clip[3], math.ceil(box[3] + pad))
    if x1 <= x0 or y1 <= y0:
        return None
    return (x0, y0, x1, y1)


def _segments(contours, bx0, by0, w, h):
    """The contours' edges in box coordinates, in drawing order, as four arrays (x0, y0, x1,
    y1): edges wholly above or below the box left out, edges reaching past its sides split
    and clamped onto them (_clip_x)."""
    parts = []
    for contour in contours:
        if len(contour) < 3:
            continue
        q = np.array(contour) - (bx0, by0)
        p = np.roll(q, 1, axis=0)
        px, py, qx, qy = p[:, 0], p[:, 1], q[:, 0], q[:, 1]
        keep = ~(((py < 0) & (qy < 0)) | ((py >= h) & (qy >= h)))
        outside = keep & ((px < 0) | (qx < 0) | (px > w) | (qx > w))
        if not outside.any():
            parts.append(np.stack([px, py, qx, qy], axis=1)[keep])
            continue
        rows = []
        for k in np.flatnonzero(keep).tolist():
            seg = (float(px[k]), float(py[k]), float(qx[k]), float(qy[k]))
            rows.extend(_clip_x(*seg, w) if outside[k] else [seg])
        parts.append(np.array(rows, dtype=np.float64).reshape(-1, 4))
    if not parts:
        return None
    return np.concatenate(parts).T


def _accumulate(acc_len, W, h, segs):
    """The signed area each edge leaves in each cell of the accumulation buffer (W cells a
    row, the row's running sum is its coverage), summed cell by cell in the order the edges
    and their rows come, as adding them one by one would."""
    with np.errstate(divide="ignore", invalid="ignore"):
        return _accumulate_cells(acc_len, W, h, segs)


def _accumulate_cells(acc_len, W, h, segs):
    x0, y0, x1, y1 = segs
    moving = y0 != y1
    x0, y0, x1, y1 = x0[moving], y0[moving], x1[moving], y1[moving]
    down = y0 < y1
    d = np.where(down, 1.0, -1.0)
    x0, y0, x1, y1 = np.where(down, x0, x1), np.where(down, y0, y1), np.where(down, x1, x0), np.where(down, y1, y0)
    dxdy = (x1 - x0) / (y1 - y0)
    ys = np.maximum(0, np.floor(y0)).astype(np.int64)
    ye = np.minimum(h, np.ceil(y1)).astype(np.int64)
    count = np.maximum(ye - ys, 0)
    # one item per edge and row it crosses
    seg = np.repeat(np.arange(len(count)), count)
    y = (ys[seg] + (np.arange(len(seg)) - np.repeat(np.cumsum(count) - count, count))).astype(np.float64)
    sy0, sy1, sx0 = y0[seg], y1[seg], x0[seg]
    top = np.where(sy0 > y, sy0, y)
    bot = np.where(sy1 < y + 1, sy1, y + 1)
    dy = bot - top
    live = dy > 0
    seg, y, sy0, sx0, top, bot, dy = seg[live], y[live], sy0[live], sx0[live], top[live], bot[live], dy[live]
    k = dxdy[seg]
    xa = sx0 + (top - sy0) * k
    xb = sx0 + (bot - sy0) * k
    dd = d[seg] * dy
    base = y.astype(np.int64) * W
    lo = np.minimum(xa, xb)
    hi = np.where(xa < xb, xb, xa)
    ilo = np.floor(lo)
    ihi = np.ceil(hi)
    narrow = ihi <= ilo + 1
    # within one cell (and its right neighbour)
    xm = 0.5 * (xa + xb) - ilo
    # across several: a0 and am are the end cells' shares, s the share of a whole cell
    s = 1.0 / (hi - lo)
    x0f = lo - ilo
    a0 = 0.5 * s * (1.0 - x0f) * (1.0 - x0f)
    x1f = hi - ihi + 1.0
    am = 0.5 * s * x1f * x1f
    a1 = s * (1.5 - x0f)
    a2 = a1 + (ihi - ilo - 3) * s
    ilo = ilo.astype(np.int64)
    ihi = ihi.astype(np.int64)
    cells = np.where(narrow, 2, ihi - ilo + 1)
    item = np.repeat(np.arange(len(cells)), cells)
    off = np.arange(len(item)) - np.repeat(np.cumsum(cells) - cells, cells)
    n_, ilo_, ihi_, dd_ = narrow[item], ilo[item], ihi[item], dd[item]
    last = ihi_ - ilo_
    wide = np.select(
        [off == 0, (off == 1) & (last == 2), off == 1, off == last, off == last - 1],
        [dd_ * a0[item], dd_ * (1.0 - a0[item] - am[item]), dd_ * (a1[item] - a0[item]), dd_ * am[item],
         dd_ * (1.0 - a2[item] - am[item])],
        dd_ * s[item])
    val = np.where(n_, np.where(off == 0, dd_ * (1.0 - xm[item]), dd_ * xm[item]), wide)
    return np.bincount(base[item] + ilo_ + off, weights=val, minlength=acc_len)


def fill_mask(contours, clip, pad=0):
    """Coverage of the union of the contours (non-zero, each contour counted by its winding)."""
    box = int_box(contours_bbox(contours), pad, clip)
    if box is None:
        return None
    bx0, by0, bx1, by1 = box
    w, h = bx1 - bx0, by1 - by0
    W = w + 2
    segs = _segments(contours, bx0, by0, w, h)
    if segs is None:
        acc = np.zeros(W * h)
    else:
        acc = _accumulate(W * h, W, h, segs)
    # each row's running sum, left to right, is the signed coverage
    cover = np.cumsum(acc.reshape(h, W)[:, :w], axis=1)
    np.abs(cover, out=cover)
    cover *= 255.0
    np.rint(cover, out=cover)
    np.minimum(cover, 255.0, out=cover)
    data = cover.astype(np.uint8)
    return Mask(bx0, by0, w, h, data)


def stroke_mask(polylines, width, clip, pad=0):
    """Coverage of round-capped, round-joined strokes along polylines (lists of points)."""
    hw = width / 2.0
    boxes = [contours_bbox([pl]) for pl in polylines if pl]
    if not boxes:
        return None
    box = (min(b[0] for b in boxes), min(b[1] for b in boxes), max(b[2] for b in boxes), max(b[3] for b in boxes))
    ib = int_box(box, hw + 1 + pad, clip)
    if ib is None:
        return None
    bx0, by0, bx1, by1 = ib
    w, h = bx1 - bx0, by1 - by0
    cov = np.zeros((h, w), dtype=np.uint8)
    reach = hw + 0.5
    piece = max(4.0, 2.0 * hw)
    pieces = []
    for pl in polylines:
        if len(pl) == 1:
            pl = [pl[0], pl[0]]
        for (ax, ay), (bx, by) in zip(pl, pl[1:]):
            ax -= bx0
            ay -= by0
            bx -= bx0
            by -= by0
            seg_len = math.hypot(bx - ax, by - ay)
            parts = max(1, math.ceil(seg_len / piece))
            for k in range(parts):
                sx = ax + (bx - ax) * k / parts
                sy = ay + (by - ay) * k / parts
                ex = ax + (bx - ax) * (k + 1) / parts
                ey = ay + (by - ay) * (k + 1) / parts
                dx, dy = ex - sx, ey - sy
                ll = dx * dx + dy * dy
                inv = 1.0 / ll if ll > 1e-12 else 0.0
                x_lo = max(0, math.floor(min(sx, ex) - reach))
                x_hi = min(w, math.ceil(max(sx, ex) + reach))
                y_lo = max(0, math.floor(min(sy, ey) - reach))
                y_hi = min(h, math.ceil(max(sy, ey) + reach))
                if x_hi > x_lo and y_hi > y_lo:
                    pieces.append((sx, sy, dx, dy, inv, x_lo, x_hi, y_lo, y_hi))
    if not pieces:
        return Mask(bx0, by0, w, h, cov)
    # every piece's box padded to the largest one, many pieces worked at once
    cols = max(p[6] - p[5] for p in pieces)
    rows = max(p[8] - p[7] for p in pieces)
    batch = max(1, (1 << 20) // (rows * cols))
    for first in range(0, len(pieces), batch):
        chunk = pieces[first:first + batch]
        sx, sy, dx, dy, inv, x_lo, x_hi, y_lo, y_hi = (np.array(v) for v in zip(*chunk))
        gx = x_lo[:, None] + np.arange(cols)
        gy = y_lo[:, None] + np.arange(rows)
        # distance from each pixel centre to the piece, 1 px of soft edge outside
        rx = ((gx + 0.5) - sx[:, None])[:, None, :]
        ry = ((gy + 0.5) - sy[:, None])[:, :, None]
        dx, dy, inv = dx[:, None, None], dy[:, None, None], inv[:, None, None]
        t = np.minimum(np.maximum((rx * dx + ry * dy) * inv, 0.0), 1.0)
        qx = rx - t * dx
        qy = ry - t * dy
        c = reach - np.sqrt(qx * qx + qy * qy)
        v = np.where(c >= 1.0, 255.0, np.maximum(c, 0.0) * 255.0 + 0.5).astype(np.uint8)
        v[~((gx < x_hi[:, None])[:, None, :] & (gy < y_hi[:, None])[:, :, None])] = 0
        for k, (xl, yl) in enumerate(zip(x_lo.tolist(), y_lo.tolist())):
            part = cov[yl:yl + rows, xl:xl + cols]
            np.maximum(part, v[k, :part.shape[0], :part.shape[1]], out=part)
    return Mask(bx0, by0, w, h, cov)


def blur_plane(data, radius):
    """Three box passes each way (close to a Gaussian); `radius` is the total reach in px.
    `data` is a 2-D array of bytes; a new one is returned."""
    h, w = data.shape
    if radius <= 0 or w == 0 or h == 0:
        return data
    k = max(1, int(round(radius / 3.0)))
    n = 2 * k + 1
    out = data.astype(np.int32)
    for axis in (1, 0):
        m = out.shape[axis]
        for _ in range(3):
            pad = [(0, 0), (0, 0)]
            pad[axis] = (k + 1, k)
            p = np.cumsum(np.pad(out, pad), axis=axis)
            if axis == 1:
                out = (p[:, n:] - p[:, :m] + k) // n
            else:
                out = (p[n:, :] - p[:m, :] + k) // n
    return out.astype(np.uint8)


def grow_mask(mask, pad, clip):
    """The same mask on a box `pad` pixels larger each side (clipped), for blurs."""
    x0 = max(clip[0], mask.x - pad)
    y0 = max(clip[1], mask.y - pad)
    x1 = min(clip[2], mask.x + mask.w + pad)
    y1 = min(clip[3], mask.y + mask.h + pad)
    w, h = x1 - x0, y1 - y0
    out = np.zeros((h, w), dtype=np.uint8)
    ox, oy = mask.x - x0, mask.y - y0
    out[oy:oy + mask.h, ox:ox + mask.w] = mask.data
    return Mask(x0, y0, w, h, out)


def shift_mask(mask, dx, dy):
    """Whole-pixel shift (shadow offsets are rounded to pixels)."""
    return Mask(mask.x + int(round(dx)), mask.y + int(round(dy)), mask.w, mask.h, mask.data)


def mul8(v, k):
    """(v * k + 127) // 255 on arrays of 0..255: a byte scaled by a byte, rounded."""
    out = np.multiply(v, k, dtype=np.uint16)
    out += 127
    out //= 255
    return out


def overlap(a, b):
    """The part of box b (x, y, w, h) on box a, as slices of a's rows and columns and of b's,
    or None."""
    x0, x1 = max(a[0], b[0]), min(a[0] + a[2], b[0] + b[2])
    y0, y1 = max(a[1], b[1]), min(a[1] + a[3], b[1] + b[3])
    if x1 <= x0 or y1 <= y0:
        return None
    return ((slice(y0 - a[1], y1 - a[1]), slice(x0 - a[0], x1 - a[0])),
            (slice(y0 - b[1], y1 - b[1]), slice(x0 - b[0], x1 - b[0])))


def mask_intersect(a, b):
    """Coverage of a times coverage of b, on a's box."""
    out = np.zeros((a.h, a.w), dtype=np.uint8)
    o = overlap((a.x, a.y, a.w, a.h), (b.x, b.y, b.w, b.h))
    if o is not None:
        out[o[0]] = mul8(a.data[o[0]], b.data[o[1]])
    return Mask(a.x, a.y, a.w, a.h, out)


# =============================================================================================
# Canvases: premultiplied RGBA in four planes
# =============================================================================================

class Canvas:
    def __init__(self, x, y, w, h):
        self.x, self.y, self.w, self.h = x, y, w, h
        self.planes = np.zeros((4, h, w), dtype=np.uint8)

    @property
    def box(self):
        return (self.x, self.y, self.x + self.w, self.y + self.h)

    def fill_solid_all(self, rgba):
        self.planes[:] = np.array(rgba, dtype=np.uint8)[:, None, None]

    def _over(self, at, src):
        """out = src + dst * (255 - src alpha) / 255 at the canvas slices `at`; src holds four
        planes of premultiplied values."""
        dst = self.planes[(slice(None),) + at]
        kept = mul8(dst, 255 - src[3])
        kept += src
        dst[:] = kept

    def _erase(self, at, a):
        dst = self.planes[(slice(None),) + at]
        dst[:] = mul8(dst, 255 - a)

    def draw_mask(self, mask, paint, erase=False):
        if mask is None:
            return
        o = overlap((self.x, self.y, self.w, self.h), (mask.x, mask.y, mask.w, mask.h))
        if o is None:
            return
        at, mat = o
        cov = mask.data[mat]
        x0 = mask.x + mat[1].start
        y0 = mask.y + mat[0].start
        top = LUT_SIZE - 1
        if paint.kind == "solid":
            colour = np.array(paint.solid, dtype=np.uint16)[:, None, None]
        elif paint.kind == "linear" and abs(paint.coef[0]) < 1e-12:
            # a gradient that does not change along a row (vertical): one colour a row
            a, b, c = paint.coef
            rows = np.arange(y0, y0 + cov.shape[0])
            i = np.clip(np.clip((b * (rows + 0.5) + c) * top, -1.0, top + 1.0).astype(np.intp), 0, top)
            colour = paint.lut[:, i][:, :, None]
        else:
            colour = paint_pixels(paint, x0, y0, cov)
        src = mul8(colour, cov)
        if erase:
            self._erase(at, src[3])
        else:
            self._over(at, src)

    def draw_canvas(self, other, alpha=1.0, clip=None):
        """Composites another canvas (premultiplied) over this one, times alpha and an optional
        clip mask (in picture pixels)."""
        o = overlap((self.x, self.y, self.w, self.h), (other.x, other.y, other.w, other.h))
        if o is None:
            return
        a8 = max(0, min(255, round(alpha * 255)))
        if a8 == 0:
            return
        at, oat = o
        src = other.planes[(slice(None),) + oat]
        if clip is not None:
            rows = at[0].stop - at[0].start
            cols = at[1].stop - at[1].start
            cm = np.zeros((rows, cols), dtype=np.uint8)
            c = overlap((self.x + at[1].start, self.y + at[0].start, cols, rows), (clip.x, clip.y, clip.w, clip.h))
            if c is None:
                return
            cm[c[0]] = clip.data[c[1]]
            src = mul8(src, cm)
        if a8 < 255:
            src = mul8(src, a8)
        self._over(at, src)

    def alpha_mask(self):
        return Mask(self.x, self.y, self.w, self.h, self.planes[3].copy())

    def blur(self, radius):
        planes = np.stack([blur_plane(p, radius) for p in self.planes])
        # Rounding of the planes separately may leave a colour a hair above its alpha.
        np.minimum(planes[:3], planes[3], out=planes[:3])
        self.planes = planes

    def shrunk(self, n):
        """A canvas 1/n the size, each pixel the rounded mean of n x n pixels (premultiplied, so
        edges keep their colour)."""
        w2, h2 = self.w // n, self.h // n
        out = Canvas(0, 0, w2, h2)
        sums = np.full((4, h2, w2), n * n // 2, dtype=np.uint16)
        for dy in range(n):
            for dx in range(n):
                sums += self.planes[:, dy:h2 * n:n, dx:w2 * n:n]
        sums //= n * n
        out.planes = sums.astype(np.uint8)
        return out

    def to_rgba(self):
        """Straight-alpha RGBA, an h x w x 4 array."""
        planes = self.planes
        a = planes[3]
        if not (a == 255).all():
            rgb = UNPREMUL[a.astype(np.intp) * 256 + planes[:3]]
            planes = np.concatenate([rgb, a[None]])
        return np.ascontiguousarray(planes.transpose(1, 2, 0))


def _unpremul(a, c):
    if a == 0:
        return 0
    return min(255, (c * 255 + a // 2) // a)


UNPREMUL = np.array([_unpremul(a, c) for a in range(256) for c in range(256)], dtype=np.uint8)


def paint_pixels(paint, x0, y0, cov):
    """Premultiplied colours of a gradient at the pixel centres of the box at (x0, y0) the
    shape `cov` covers, 4 x rows x columns (nothing where cov is 0).

    Each row is stepped from its first covered pixel, the way rows have always been stepped,
    so the same sources keep giving the same bytes."""
    top = LUT_SIZE - 1
    rows, cols = cov.shape
    inside = cov != 0
    first = inside.argmax(axis=1)
    cx = (x0 + first) + 0.5
    cy = np.arange(y0, y0 + rows) + 0.5
    row, col = np.nonzero(inside)
    steps = (col - first[row]).astype(np.float64)
    out = np.zeros((4, rows, cols), dtype=np.uint16)
    if paint.kind == "linear":
        a, b, c = paint.coef
        t = ((a * cx + b * cy + c) * top)[row] + steps * (a * top)
        i = np.clip(np.clip(t, -1.0, top + 1.0).astype(np.intp), 0, top)
    else:
        m11, m12, m13, m21, m22, m23 = paint.coef
        u = (m11 * cx + m12 * cy + m13)[row] + steps * m11
        v = (m21 * cx + m22 * cy + m23)[row] + steps * m21
        i = gradient_steps(u, v, top)
    out[:, row, col] = paint.lut[:, i]
    return out


def gradient_steps(u, v, top):
    """min(int(math.hypot(u, v) * top), top) on arrays, to the bit: NumPy's square root of
    the sum of squares is within a few units of the last place of Python's hypot, so only the
    points that land within a hair of a step boundary are worked out again with math.hypot."""
    t = np.sqrt(u * u + v * v) * float(top)
    i = np.minimum(np.minimum(t, top + 1.0).astype(np.intp), top)
    near = np.flatnonzero(np.abs(t - np.rint(t)) <= 1e-9 * (1.0 + t))
    for k in near.tolist():
        i[k] = min(int(math.hypot(u[k], v[k]) * float(top)), top)
    return i


# =============================================================================================
# PNG
# =============================================================================================

def encode_png(w, h, rgba):
    """RGBA8 PNG from an h x w x 4 array. Each row takes the filter (none, sub or up) that
    leaves the most zero bytes, which suits flat colours and smooth gradients."""
    rows = rgba.reshape(h, w * 4)
    sub_f = rows.copy()
    sub_f[:, 4:] -= rows[:, :-4]
    up_f = rows.copy()
    up_f[1:] -= rows[:-1]
    filtered = np.stack([rows, sub_f, up_f])
    best = (filtered == 0).sum(axis=2).argmax(axis=0)  # ties go to the lower filter
    raw = np.empty((h, w * 4 + 1), dtype=np.uint8)
    raw[:, 0] = best
    raw[:, 1:] = filtered[best, np.arange(h)]

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    ihdr = struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(raw.tobytes(), 9)) + chunk(b"IEND", b"")


def decode_png_pixels(data):
    """Only what encode_png writes (8-bit RGBA, filters 0-4); for the --check report. None for
    anything else, a damaged file included."""
    try:
        return _decode_png_pixels(data)
    except (zlib.error, struct.error, IndexError, ValueError):
        return None


def _decode_png_pixels(data):
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        return None
    pos = 8
    idat = b""
    w = h = 0
    while pos < len(data):
        (n,) = struct.unpack(">I", data[pos:pos + 4])
        kind = data[pos + 4:pos + 8]
        body = data[pos + 8:pos + 8 + n]
        if kind == b"IHDR":
            w, h, depth, ctype = struct.unpack(">IIBB", body[:10])
            if depth != 8 or ctype != 6:
                return None
        elif kind == b"IDAT":
            idat += body
        pos += 12 + n
    raw = zlib.decompress(idat)
    stride = w * 4
    out = bytearray()
    prev = bytearray(stride)
    p = 0
    for _ in range(h):
        f = raw[p]
        line = bytearray(raw[p + 1:p + 1 + stride])
        p += 1 + stride
        for i in range(stride):
            a = line[i - 4] if i >= 4 else 0
            b = prev[i]
            c = prev[i - 4] if i >= 4 else 0
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                pa, pb, pc = abs(b - c), abs(a - c), abs(a + b - 2 * c)
                pr = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[i] = (line[i] + pr) & 255
        out += line
        prev = line
    return (w, h, bytes(out))


# =============================================================================================
# Shapes: outlines in local coordinates
# =============================================================================================
#
# Generators work in screen orientation (y grows downwards, angles with 90 = up on screen).
# `f` is +1 when the local coordinates grow downwards on screen and -1 when they grow upwards
# (world-unit pictures, or a group scaled by a negative y), so a heart points down and an arc
# of 90 degrees is at the top in both.

def seg_count(radius_px, lo=12, hi=720):
    return int(min(hi, max(lo, math.ceil(2 * math.pi * abs(radius_px) / 2.5))))


def ellipse_pts(cx, cy, rx, ry, n):
    return [(cx + rx * math.cos(2 * math.pi * i / n), cy + ry * math.sin(2 * math.pi * i / n)) for i in range(n)]


def rrect_pts(cx, cy, w, h, radii, f, s):
    """radii (top-left, top-right, bottom-right, bottom-left) as seen on screen."""
    hw, hh = w / 2, h / 2
    lim = min(hw, hh)
    tl, tr, br, bl = (max(0.0, min(lim, r)) for r in radii)
    pts = []
    # corners in screen orientation: centre offsets and start angle (y down, angles clockwise)
    for r, ox, oy, a0 in ((tr, hw - tr, -hh + tr, -90), (br, hw - br, hh - br, 0),
                          (bl, -hw + bl, hh - bl, 90), (tl, -hw + tl, -hh + tl, 180)):
        if r <= 0:
            pts.append((cx + ox, cy + oy * f))
            continue
        n = max(2, seg_count(r * s) // 4)
        for i in range(n + 1):
            a = math.radians(a0 + 90 * i / n)
            pts.append((cx + ox + r * math.cos(a), cy + (oy + r * math.sin(a)) * f))
    return pts


def round_corners(pts, r, s):
    """A closed polygon with every corner replaced by a quadratic curve of reach r."""
    if r <= 0 or len(pts) < 3:
        return pts
    out = []
    n = len(pts)
    for i in range(n):
        px, py = pts[i - 1]
        cx, cy = pts[i]
        nx, ny = pts[(i + 1) % n]
        l1 = math.hypot(cx - px, cy - py)
        l2 = math.hypot(nx - cx, ny - cy)
        if l1 < 1e-9 or l2 < 1e-9:
            out.append((cx, cy))
            continue
        k1 = min(r, l1 / 2) / l1
        k2 = min(r, l2 / 2) / l2
        ax, ay = cx + (px - cx) * k1, cy + (py - cy) * k1
        bx, by = cx + (nx - cx) * k2, cy + (ny - cy) * k2
        m = max(3, int(math.ceil(r * s / 2)))
        m = min(m, 24)
        for j in range(m + 1):
            t = j / m
            u = 1 - t
            out.append((u * u * ax + 2 * u * t * cx + t * t * bx, u * u * ay + 2 * u * t * cy + t * t * by))
    return out


def quad_pts(p0, p1, p2, n):
    return [((1 - t) ** 2 * p0[0] + 2 * (1 - t) * t * p1[0] + t * t * p2[0],
             (1 - t) ** 2 * p0[1] + 2 * (1 - t) * t * p1[1] + t * t * p2[1]) for t in (i / n for i in range(1, n + 1))]


def cubic_pts(p0, p1, p2, p3, n):
    out = []
    for i in range(1, n + 1):
        t = i / n
        u = 1 - t
        out.append((u ** 3 * p0[0] + 3 * u * u * t * p1[0] + 3 * u * t * t * p2[0] + t ** 3 * p3[0],
                    u ** 3 * p0[1] + 3 * u * u * t * p1[1] + 3 * u * t * t * p2[1] + t ** 3 * p3[1]))
    return out


def curve_steps(pts, s):
    length = sum(math.hypot(b[0] - a[0], b[1] - a[1]) for a, b in zip(pts, pts[1:])) * s
    return int(min(200, max(4, math.ceil(length / 3))))


def catmull_closed(pts, s):
    """A smooth closed curve through the points."""
    out = []
    n = len(pts)
    for i in range(n):
        p0, p1, p2, p3 = pts[i - 1], pts[i], pts[(i + 1) % n], pts[(i + 2) % n]
        c1 = (p1[0] + (p2[0] - p0[0]) / 6, p1[1] + (p2[1] - p0[1]) / 6)
        c2 = (p2[0] - (p3[0] - p1[0]) / 6, p2[1] - (p3[1] - p1[1]) / 6)
        out.append(p1)
        out.extend(cubic_pts(p1, c1, c2, p2, curve_steps([p1, c1, c2, p2], s))[:-1])
    return out


def signed_area(pts):
    a = 0.0
    for (x0, y0), (x1, y1) in zip(pts, pts[1:] + pts[:1]):
        a += x0 * y1 - x1 * y0
    return a / 2


def oriented(pts, positive=True):
    if (signed_area(pts) >= 0) != positive:
        return pts[::-1]
    return pts


class Rand:
    """A small fixed generator (64-bit LCG), so scatters never depend on Python's own."""

    def __init__(self, seed):
        self.state = (int(seed) * 2862933555777941757 + 3037000493) & 0xFFFFFFFFFFFFFFFF
        for _ in range(3):
            self.next()

    def next(self):
        self.state = (self.state * 6364136223846793005 + 1442695040888963407) & 0xFFFFFFFFFFFFFFFF
        return (self.state >> 11) / float(1 << 53)

    def uniform(self, a, b):
        return a + (b - a) * self.next()


def heart_pts(cx, cy, size, f, n):
    k = size / 34.0
    out = []
    for i in range(n):
        t = 2 * math.pi * i / n
        x = 16 * math.sin(t) ** 3
        y = 13 * math.cos(t) - 5 * math.cos(2 * t) - 2 * math.cos(3 * t) - math.cos(4 * t)
        out.append((cx + x * k, cy - (y + 2.5) * k * f))
    return out


def star_pts(cx, cy, ro, ri, points, rot, f):
    out = []
    for i in range(points * 2):
        a = math.radians(rot - 90 + 180 * i / points)
        r = ro if i % 2 == 0 else ri
        out.append((cx + r * math.cos(a), cy + r * math.sin(a) * f))
    return out


def sparkle_pts(cx, cy, size, thin, f, s):
    r = size / 2
    tips = [(0, -r), (r * 0.8, 0), (0, r), (-r * 0.8, 0)]
    out = []
    for i in range(4):
        a = tips[i]
        b = tips[(i + 1) % 4]
        c = ((a[0] + b[0]) * thin, (a[1] + b[1]) * thin)
        out.append(a)
        out.extend(quad_pts(a, c, b, max(6, seg_count(r * s) // 8))[:-1])
    return [(cx + x, cy + y * f) for x, y in out]


def drop_pts(cx, cy, size, f, s):
    """A water drop, point up; size is its height, the round part sits low."""
    r = size * 0.32
    by = size * 0.5 - r  # centre of the round part below the middle
    tip = (0.0, -size * 0.5)
    n = seg_count(r * s)
    out = [tip]
    # round part from the right tangent round the bottom to the left tangent
    a0 = -20
    for i in range(n + 1):
        a = math.radians(a0 + (180 - 2 * a0) * i / n)
        out.append((r * math.cos(a), by + r * math.sin(a)))
    return [(cx + x, cy + y * f) for x, y in out]


def cloud_pts(cx, cy, rx, ry, bumps, seed, bulge, s):
    rnd = Rand(seed)
    base = []
    for i in range(bumps):
        a = 2 * math.pi * (i + rnd.uniform(-0.25, 0.25)) / bumps
        base.append((cx + rx * math.cos(a), cy + ry * math.sin(a)))
    out = []
    for i in range(bumps):
        a = base[i]
        b = base[(i + 1) % bumps]
        mx, my = (a[0] + b[0]) / 2, (a[1] + b[1]) / 2
        dx, dy = b[0] - a[0], b[1] - a[1]
        ln = math.hypot(dx, dy) or 1e-9
        # outward normal (away from the centre)
        nx, ny = dy / ln, -dx / ln
        if nx * (mx - cx) + ny * (my - cy) < 0:
            nx, ny = -nx, -ny
        hgt = ln * bulge * rnd.uniform(0.8, 1.2)
        c1 = (a[0] + nx * hgt * 1.33 + dx * 0.0, a[1] + ny * hgt * 1.33)
        c2 = (b[0] + nx * hgt * 1.33, b[1] + ny * hgt * 1.33)
        out.append(a)
        out.extend(cubic_pts(a, c1, c2, b, max(6, curve_steps([a, c1, c2, b], s)))[:-1])
    return out


def blob_pts(cx, cy, rx, ry, points, amp, seed, s):
    rnd = Rand(seed)
    pts = []
    for i in range(points):
        a = 2 * math.pi * i / points
        k = 1 + amp * rnd.uniform(-1, 1)
        pts.append((cx + rx * k * math.cos(a), cy + ry * k * math.sin(a)))
    return catmull_closed(pts, s)


def gear_pts(cx, cy, r, teeth, depth, f):
    out = []
    ro, ri = r, r * (1 - depth)
    step = 2 * math.pi / teeth
    for i in range(teeth):
        a = i * step - math.pi / 2
        for frac, rad in ((-0.30, ri), (-0.17, ro), (0.17, ro), (0.30, ri)):
            out.append((cx + rad * math.cos(a + frac * step), cy + rad * math.sin(a + frac * step) * f))
    return out


def split_dashes(pl, on, off):
    """Pieces of a polyline: `on` long, `off` apart (on = 0 gives dots)."""
    out = []
    cur = [pl[0]]
    state_on = True
    left = on
    for a, b in zip(pl, pl[1:]):
        seg = math.hypot(b[0] - a[0], b[1] - a[1])
        pos = 0.0
        while seg - pos > left:
            pos += left
            t = pos / seg
            p = (a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t)
            if state_on:
                cur.append(p)
                out.append(cur)
                left = off
            else:
                cur = [p]
                left = on if on > 0 else 1e-6
            state_on = not state_on
        left -= seg - pos
        if state_on:
            cur.append(b)
    if state_on and len(cur) > 1:
        out.append(cur)
    return out


# =============================================================================================
# Values: numbers, colours, paints
# =============================================================================================

_ALLOWED_FUNCS = {
    "sin": lambda d: math.sin(math.radians(d)),
    "cos": lambda d: math.cos(math.radians(d)),
    "atan2": lambda y, x: math.degrees(math.atan2(y, x)),
    "sqrt": math.sqrt, "abs": abs, "min": min, "max": max, "floor": math.floor, "round": round,
}
_NUMBER = re.compile(r"^-?(\d+\.?\d*|\.\d+)$")


def number(text, where):
    if _NUMBER.match(text):
        return float(text)
    try:
        tree = ast.parse(text, mode="eval")
    except SyntaxError:
        raise SourceError(f"{where}: '{text}' is not a number") from None

    def ev(node):
        if isinstance(node, ast.Expression):
            return ev(node.body)
        if isinstance(node, ast.Constant) and isinstance(node.value, (int, float)):
            return float(node.value)
        if isinstance(node, ast.UnaryOp) and isinstance(node.op, (ast.USub, ast.UAdd)):
            v = ev(node.operand)
            return -v if isinstance(node.op, ast.USub) else v
        if isinstance(node, ast.BinOp):
            a, b = ev(node.left), ev(node.right)
            ops = {ast.Add: add, ast.Sub: sub, ast.Mult: mul, ast.Div: lambda x, y: x / y,
                   ast.Mod: lambda x, y: x % y, ast.Pow: lambda x, y: x ** y}
            for k, fn in ops.items():
                if isinstance(node.op, k):
                    return fn(a, b)
        if isinstance(node, ast.Call) and isinstance(node.func, ast.Name) and node.func.id in _ALLOWED_FUNCS:
            return float(_ALLOWED_FUNCS[node.func.id](*[ev(a) for a in node.args]))
        raise SourceError(f"{where}: '{text}' is not a number")

    try:
        return ev(tree)
    except (ZeroDivisionError, ValueError, TypeError):
        raise SourceError(f"{where}: '{text}' is not a number") from None


def split_args(text):
    """'a,b(c,d),e' -> ['a', 'b(c,d)', 'e'] (commas inside brackets stay)."""
    out, depth, cur = [], 0, ""
    for ch in text:
        if ch == "," and depth == 0:
            out.append(cur)
            cur = ""
            continue
        if ch == "(":
            depth += 1
        elif ch == ")":
            depth -= 1
        cur += ch
    out.append(cur)
    return out


def call_parts(text):
    """'name(args)' -> ('name', 'args') or None."""
    m = re.match(r"^([a-z]+)\((.*)\)$", text)
    return (m.group(1), m.group(2)) if m else None


def color_value(text, where):
    cp = call_parts(text)
    if cp is None:
        return parse_color(text, where)
    name, inner = cp
    args = split_args(inner)

    def col(i):
        c = color_value(args[i], where)
        if c is None:
            raise SourceError(f"{where}: '{text}': 'none' cannot be mixed")
        return c

    try:
        if name == "mix" and len(args) == 3:
            a, b, t = col(0), col(1), number(args[2], where)
            return tuple(a[k] + (b[k] - a[k]) * t for k in range(4))
        if name == "shade" and len(args) == 2:
            a, t = col(0), number(args[1], where)
            return (a[0] * (1 - t), a[1] * (1 - t), a[2] * (1 - t), a[3])
        if name == "tint" and len(args) == 2:
            a, t = col(0), number(args[1], where)
            return (a[0] + (1 - a[0]) * t, a[1] + (1 - a[1]) * t, a[2] + (1 - a[2]) * t, a[3])
        if name == "alpha" and len(args) == 2:
            a = col(0)
            return (a[0], a[1], a[2], number(args[1], where))
    except IndexError:
        pass
    raise SourceError(f"{where}: '{text}' is not a colour (mix(a,b,t), shade(c,t), tint(c,t), alpha(c,a))")


class PaintSpec:
    """A paint as written, in local coordinates: resolved to pixels per shape."""

    def __init__(self, kind, color=None, nums=None, stops=None):
        self.kind = kind  # solid, linear, radial, vertical, horizontal, glow
        self.color = color
        self.nums = nums or []
        self.stops = stops or []


def paint_value(text, where):
    if text == "none":
        return None
    cp = call_parts(text)
    if cp is None or cp[0] not in ("linear", "radial", "vertical", "horizontal", "glow"):
        return PaintSpec("solid", color=color_value(text, where))
    name, inner = cp
    args = split_args(inner)
    nums = []
    i = 0
    while i < len(args) and not (args[i].startswith("#") or call_parts(args[i]) or args[i].startswith("$")):
        nums.append(number(args[i], where))
        i += 1
    raw = args[i:]
    if len(raw) < 2:
        raise SourceError(f"{where}: '{text}': a gradient needs at least two colours")
    want = {"linear": (4,), "radial": (3, 4), "vertical": (0,), "horizontal": (0,), "glow": (0, 2)}[name]
    if len(nums) not in want:
        raise SourceError(f"{where}: '{text}': {name} takes {' or '.join(map(str, want))} numbers before the colours")
    stops = []
    for s in raw:
        pos = None
        if "@" in s:
            s, p = s.rsplit("@", 1)
            pos = number(p, where)
        c = color_value(s, where)
        if c is None:
            c = (0.0, 0.0, 0.0, 0.0)
        stops.append([pos, c])
    # positions: first 0, last 1 when not given, the rest spread evenly between given ones
    if stops[0][0] is None:
        stops[0][0] = 0.0
    if stops[-1][0] is None:
        stops[-1][0] = 1.0
    i = 0
    while i < len(stops):
        if stops[i][0] is None:
            j = i
            while stops[j][0] is None:
                j += 1
            a, b = stops[i - 1][0], stops[j][0]
            for k in range(i, j):
                stops[k][0] = a + (b - a) * (k - i + 1) / (j - i + 1)
            i = j
        i += 1
    for k in range(1, len(stops)):
        stops[k][0] = max(stops[k][0], stops[k - 1][0])
    return PaintSpec(name, nums=nums, stops=[(p, c) for p, c in stops])


def resolve_paint(paint_def, m, local_box, alpha):
    """A PaintSpec in local coordinates under transform m -> Paint in pixels."""
    if paint_def.kind == "solid":
        return Paint("solid", solid=premul_int(paint_def.color, alpha))
    lut = gradient_lut(paint_def.stops, alpha)
    inv = invert(m)
    if inv is None:
        return Paint("solid", solid=(0, 0, 0, 0))
    x0, y0, x1, y1 = local_box
    if paint_def.kind in ("linear", "vertical", "horizontal"):
        if paint_def.kind == "linear":
            ax, ay, bx, by = paint_def.nums
        elif paint_def.kind == "vertical":
            # top to bottom as seen on screen
            top, bot = (y0, y1) if det(m) > 0 else (y1, y0)
            ax, ay, bx, by = (x0 + x1) / 2, top, (x0 + x1) / 2, bot
        else:
            ax, ay, bx, by = x0, (y0 + y1) / 2, x1, (y0 + y1) / 2
        dx, dy = bx - ax, by - ay
        ll = dx * dx + dy * dy or 1e-9
        # t(local) = ((p - a) . d) / |d|^2 ; local = inv(pixel)
        ia, ib, ic, id_, ie, if_ = inv
        ka = (ia * dx + ib * dy) / ll
        kb = (ic * dx + id_ * dy) / ll
        kc = ((ie - ax) * dx + (if_ - ay) * dy) / ll
        return Paint("linear", coef=(ka, kb, kc), lut=lut)
    if paint_def.kind == "radial":
        if len(paint_def.nums) == 3:
            cx, cy, rx = paint_def.nums
            ry = rx
        else:
            cx, cy, rx, ry = paint_def.nums
    else:  # glow: centred on a point given as fractions of the shape's box
        fx, fy = (paint_def.nums + [0.5, 0.5])[:2] if paint_def.nums else (0.5, 0.5)
        if det(m) < 0:
            fy = 1 - fy  # fractions read as seen on screen
        w, h = x1 - x0, y1 - y0
        cx, cy = x0 + w * fx, y0 + h * fy
        rx = max(fx, 1 - fx) * w
        ry = max(fy, 1 - fy) * h
    rx = rx or 1e-9
    ry = ry or 1e-9
    ia, ib, ic, id_, ie, if_ = inv
    # unit space: u = (lx - cx) / rx, v = (ly - cy) / ry with (lx, ly) = inv(pixel)
    coef = (ia / rx, ic / rx, (ie - cx) / rx, ib / ry, id_ / ry, (if_ - cy) / ry)
    return Paint("radial", coef=coef, lut=lut)


# =============================================================================================
# Source files
# =============================================================================================

class Line:
    __slots__ = ("where", "text")

    def __init__(self, where, text):
        self.where = where
        self.text = text


_INLINE_COMMENT = re.compile(r"\s+#(\s.*)?$")
_VAR = re.compile(r"\$([A-Za-z_][A-Za-z0-9_]*)")
OPENERS = ("picture", "symbol", "group", "scatter", "repeat")


def read_lines(path):
    rel = os.path.relpath(path, ROOT)
    out = []
    pending = None
    with open(path, encoding="utf-8") as fh:
        for no, raw in enumerate(fh, 1):
            text = raw.rstrip("\n")
            if text.lstrip().startswith("#"):
                continue
            text = _INLINE_COMMENT.sub("", text).strip()
            if pending is not None:
                pending.text += " " + text.rstrip("\\").strip()
                if not text.endswith("\\"):
                    out.append(pending)
                    pending = None
                continue
            if not text:
                continue
            if text.endswith("\\"):
                pending = Line(f"{rel}:{no}", text[:-1].strip())
                continue
            out.append(Line(f"{rel}:{no}", text))
    if pending is not None:
        out.append(pending)
    return out


def substitute(line, env):
    def rep(m):
        name = m.group(1)
        if name not in env:
            raise SourceError(f"{line.where}: unknown name ${name}")
        return str(env[name])

    text = line.text
    for _ in range(8):  # values may themselves name other values
        new = _VAR.sub(rep, text)
        if new == text:
            break
        text = new
    return text


def block_end(lines, start):
    """Index of the 'end' closing the block opened at lines[start]."""
    depth = 0
    for i in range(start, len(lines)):
        word = lines[i].text.split(None, 1)[0]
        if word in OPENERS:
            depth += 1
        elif word == "end":
            depth -= 1
            if depth == 0:
                return i
    raise SourceError(f"{lines[start].where}: '{lines[start].text.split()[0]}' without a matching 'end'")


def split_tokens(text, where):
    pos, attrs = [], {}
    for tok in text.split():
        m = re.match(r"^([a-z][a-z0-9_]*)=(.*)$", tok)
        if m:
            if m.group(1) in attrs:
                raise SourceError(f"{where}: '{m.group(1)}' given twice")
            attrs[m.group(1)] = m.group(2)
        else:
            pos.append(tok)
    return pos, attrs


class Group:
    def __init__(self, where, root=False):
        self.root = root  # the picture itself: erasing there cuts the whole canvas
        self.where = where
        self.local = IDENTITY
        self.alpha = 1.0
        self.blur = 0.0
        self.shadow = None  # (dx, dy, blur, colour)
        self.erase = False
        self.children = []
        self.clips = []


class Shape:
    def __init__(self, kind, pos, attrs, where):
        self.kind = kind
        self.pos = pos
        self.attrs = attrs
        self.where = where


SHAPES = {
    # kind: (positional count, or None for points), attributes it takes besides the common ones
    "circle": (3, ()),
    "ellipse": (4, ()),
    "rect": (4, ("r",)),
    "poly": (None, ("corner",)),
    "path": (None, ()),
    "line": (None, ("closed",)),
    "arc": (6, ()),
    "star": (4, ("points", "rot", "corner")),
    "heart": (3, ()),
    "sparkle": (3, ("thin",)),
    "drop": (3, ()),
    "cloud": (4, ("bumps", "seed", "bulge")),
    "blob": (4, ("points", "amp", "seed")),
    "rays": (4, ("spread", "start")),
    "gear": (4, ("depth", "corner")),
}
COMMON_SHAPE_ATTRS = ("fill", "stroke", "width", "alpha", "blur", "shadow", "mode", "rotate", "scale", "dash")
GROUP_ATTRS = ("translate", "rotate", "scale", "origin", "alpha", "blur", "shadow", "mode")


def check_attrs(attrs, allowed, where, what):
    for k in attrs:
        if k not in allowed:
            raise SourceError(f"{where}: {what} has no attribute '{k}' (it takes: {', '.join(allowed)})")


def pair(text, where, what):
    parts = split_args(text)
    if len(parts) == 1:
        v = number(parts[0], where)
        return v, v
    if len(parts) != 2:
        raise SourceError(f"{where}: {what} '{text}' must be one number or two numbers 'a,b'")
    return number(parts[0], where), number(parts[1], where)


def shadow_value(text, where):
    parts = split_args(text)
    if len(parts) != 4:
        raise SourceError(f"{where}: shadow '{text}' must be dx,dy,blur,colour")
    c = color_value(parts[3], where)
    return (number(parts[0], where), number(parts[1], where), number(parts[2], where), c)


def group_transform(attrs, where):
    m = IDENTITY
    tx, ty = (0.0, 0.0)
    if "translate" in attrs:
        tx, ty = pair(attrs["translate"], where, "translate")
    ox, oy = pair(attrs["origin"], where, "origin") if "origin" in attrs else (0.0, 0.0)
    rot = number(attrs["rotate"], where) if "rotate" in attrs else 0.0
    sx, sy = pair(attrs["scale"], where, "scale") if "scale" in attrs else (1.0, 1.0)
    m = compose(translate(tx + ox, ty + oy), compose(rotate_deg(rot), compose(scale(sx, sy), translate(-ox, -oy))))
    return m


def apply_group_attrs(g, attrs, where):
    g.local = compose(g.local, group_transform(attrs, where))
    if "alpha" in attrs:
        g.alpha = number(attrs["alpha"], where)
    if "blur" in attrs:
        g.blur = number(attrs["blur"], where)
    if "shadow" in attrs:
        g.shadow = shadow_value(attrs["shadow"], where)
    if "mode" in attrs:
        if attrs["mode"] not in ("normal", "erase"):
            raise SourceError(f"{where}: mode '{attrs['mode']}' is not normal or erase")
        g.erase = attrs["mode"] == "erase"


class Library:
    def __init__(self):
        self.globals = {}
        self.symbols = {}  # name -> (params dict, body lines, where)
        self.pictures = []  # (path, w, h, attrs, body lines, where)

    def load(self, files):
        for path in files:
            lines = read_lines(path)
            i = 0
            while i < len(lines):
                ln = lines[i]
                words = ln.text.split()
                head = words[0]
                if head == "set":
                    if len(words) != 3:
                        raise SourceError(f"{ln.where}: set takes a name and one value")
                    if words[1] in self.globals:
                        raise SourceError(f"{ln.where}: ${words[1]} is set twice")
                    self.globals[words[1]] = words[2]
                    i += 1
                elif head == "symbol":
                    end = block_end(lines, i)
                    if len(words) < 2:
                        raise SourceError(f"{ln.where}: symbol needs a name")
                    name = words[1]
                    if name in self.symbols:
                        raise SourceError(f"{ln.where}: symbol '{name}' is defined twice")
                    pos, params = split_tokens(" ".join(words[2:]), ln.where)
                    if pos:
                        raise SourceError(f"{ln.where}: symbol parameters are written name=default")
                    self.symbols[name] = (params, lines[i + 1:end], ln.where)
                    i = end + 1
                elif head == "picture":
                    end = block_end(lines, i)
                    pos, attrs = split_tokens(" ".join(words[1:]), ln.where)
                    if len(pos) != 3:
                        raise SourceError(f"{ln.where}: picture takes a path, a width and a height")
                    check_attrs(attrs, ("background", "world", "shrink"), ln.where, "picture")
                    self.pictures.append((pos[0], pos[1], pos[2], attrs, lines[i + 1:end], ln.where))
                    i = end + 1
                else:
                    raise SourceError(f"{ln.where}: expected set, symbol or picture, found '{head}'")
        seen = {}
        for p in self.pictures:
            if p[0] in seen:
                raise SourceError(f"{p[5]}: picture '{p[0]}' is also made at {seen[p[0]]}")
            seen[p[0]] = p[5]

    # --- bodies -----------------------------------------------------------------------------

    def build(self, lines, env, group, depth=0):
        if depth > 40:
            raise SourceError(f"{group.where}: symbols nest too deeply (a symbol using itself?)")
        env = dict(env)
        i = 0
        while i < len(lines):
            ln = lines[i]
            head = ln.text.split(None, 1)[0]
            if head in ("group", "scatter", "repeat"):
                end = block_end(lines, i)
                text = substitute(ln, env)
                body = lines[i + 1:end]
                if head == "group":
                    pos, attrs = split_tokens(text[len("group"):], ln.where)
                    if pos:
                        raise SourceError(f"{ln.where}: group takes only attributes")
                    check_attrs(attrs, GROUP_ATTRS, ln.where, "group")
                    g = Group(ln.where)
                    apply_group_attrs(g, attrs, ln.where)
                    self.build(body, env, g, depth + 1)
                    group.children.append(g)
                elif head == "scatter":
                    self.scatter(text, body, env, group, ln.where, depth)
                else:
                    self.repeat(text, body, env, group, ln.where, depth)
                i = end + 1
                continue
            text = substitute(ln, env)
            words = text.split()
            if head == "end":
                raise SourceError(f"{ln.where}: 'end' without a block")
            if head in ("picture", "symbol", "set"):
                raise SourceError(f"{ln.where}: '{head}' belongs at the top of a file, not inside a block")
            if head == "let":
                if len(words) != 3:
                    raise SourceError(f"{ln.where}: let takes a name and one value")
                env[words[1]] = words[2]
            elif head == "use":
                self.use(words, env, group, ln.where, depth)
            elif head == "clip":
                if len(words) < 2 or words[1] not in SHAPES:
                    raise SourceError(f"{ln.where}: clip takes a shape, e.g. 'clip rect 0 0 10 10'")
                group.clips.append(self.shape(words[1], " ".join(words[2:]), ln.where))
            elif head in SHAPES:
                group.children.append(self.shape(head, " ".join(words[1:]), ln.where))
            else:
                raise SourceError(f"{ln.where}: unknown statement '{head}'")
            i += 1

    def shape(self, kind, rest, where):
        pos, attrs = split_tokens(rest, where)
        count, extra = SHAPES[kind]
        check_attrs(attrs, COMMON_SHAPE_ATTRS + extra, where, kind)
        if count is not None and len(pos) != count:
            raise SourceError(f"{where}: {kind} takes {count} numbers, got {len(pos)}")
        return Shape(kind, pos, attrs, where)

    def use(self, words, env, group, where, depth):
        if len(words) < 2 or words[1] not in self.symbols:
            raise SourceError(f"{where}: use of an unknown symbol '{words[1] if len(words) > 1 else ''}'")
        params, body, _ = self.symbols[words[1]]
        pos, attrs = split_tokens(" ".join(words[2:]), where)
        if pos:
            raise SourceError(f"{where}: use takes name=value pairs only")
        inner = dict(self.globals)
        inner.update(params)
        g = Group(where)
        gattrs = {}
        for k, v in attrs.items():
            if k in GROUP_ATTRS:
                gattrs[k] = v
            elif k in params:
                inner[k] = v
            else:
                raise SourceError(f"{where}: symbol '{words[1]}' has no parameter '{k}'")
        apply_group_attrs(g, gattrs, where)
        self.build(body, inner, g, depth + 1)
        group.children.append(g)

    def repeat(self, text, body, env, group, where, depth):
        pos, attrs = split_tokens(text[len("repeat"):], where)
        if len(pos) != 1:
            raise SourceError(f"{where}: repeat takes a count")
        check_attrs(attrs, GROUP_ATTRS, where, "repeat")
        n = int(number(pos[0], where))
        step = group_transform(attrs, where)
        alpha_step = number(attrs["alpha"], where) if "alpha" in attrs else 1.0
        m = IDENTITY
        a = 1.0
        for k in range(n):
            g = Group(where)
            g.local = m
            g.alpha = a
            e = dict(env)
            e["i"] = k
            e["t"] = k / (n - 1) if n > 1 else 0
            self.build(body, e, g, depth + 1)
            group.children.append(g)
            m = compose(m, step)
            a *= alpha_step

    def scatter(self, text, body, env, group, where, depth):
        pos, attrs = split_tokens(text[len("scatter"):], where)
        if len(pos) != 1:
            raise SourceError(f"{where}: scatter takes a count")
        check_attrs(attrs, ("seed", "in", "spacing", "scale", "rotate", "alpha", "colors", "order"), where, "scatter")
        n = int(number(pos[0], where))
        rnd = Rand(number(attrs.get("seed", "1"), where))
        area = call_parts(attrs.get("in", ""))
        if area is None or area[0] not in ("rect", "ellipse", "circle", "ring", "arc", "line"):
            raise SourceError(f"{where}: scatter needs in=rect(cx,cy,w,h), ellipse(cx,cy,rx,ry), circle(cx,cy,r), "
                              "ring(cx,cy,r1,r2), arc(cx,cy,r1,r2,from,to) or line(x1,y1,x2,y2)")
        nums = [number(v, where) for v in split_args(area[1])]
        want = {"rect": 4, "ellipse": 4, "circle": 3, "ring": 4, "arc": 6, "line": 4}[area[0]]
        if len(nums) != want:
            raise SourceError(f"{where}: {area[0]}(...) takes {want} numbers")
        spacing = number(attrs["spacing"], where) if "spacing" in attrs else 0.0
        s_lo, s_hi = pair(attrs["scale"], where, "scale") if "scale" in attrs else (1.0, 1.0)
        r_lo, r_hi = pair(attrs["rotate"], where, "rotate") if "rotate" in attrs else (0.0, 0.0)
        a_lo, a_hi = pair(attrs["alpha"], where, "alpha") if "alpha" in attrs else (1.0, 1.0)
        colors = attrs["colors"].split("|") if "colors" in attrs else ["#ffffff"]
        for c in colors:
            color_value(c, where)

        def sample():
            kind = area[0]
            if kind == "rect":
                cx, cy, w, h = nums
                return cx + rnd.uniform(-w / 2, w / 2), cy + rnd.uniform(-h / 2, h / 2)
            if kind in ("ellipse", "circle"):
                cx, cy, rx = nums[0], nums[1], nums[2]
                ry = nums[3] if kind == "ellipse" else rx
                r = math.sqrt(rnd.next())
                a = rnd.uniform(0, 2 * math.pi)
                return cx + rx * r * math.cos(a), cy + ry * r * math.sin(a)
            if kind in ("ring", "arc"):
                cx, cy, r1, r2 = nums[:4]
                lo, hi = (math.radians(nums[4]), math.radians(nums[5])) if kind == "arc" else (0.0, 2 * math.pi)
                r = math.sqrt(rnd.uniform(r1 * r1, r2 * r2))
                a = rnd.uniform(lo, hi)
                return cx + r * math.cos(a), cy + r * math.sin(a)
            x1, y1, x2, y2 = nums
            t = rnd.next()
            return x1 + (x2 - x1) * t, y1 + (y2 - y1) * t

        points = []
        tries = 0
        while len(points) < n and tries < n * 60:
            tries += 1
            p = sample()
            if spacing > 0 and any((p[0] - q[0]) ** 2 + (p[1] - q[1]) ** 2 < spacing * spacing for q in points):
                continue
            points.append(p)
        copies = []
        for k, (x, y) in enumerate(points):
            sc = rnd.uniform(s_lo, s_hi)
            rot = rnd.uniform(r_lo, r_hi)
            al = rnd.uniform(a_lo, a_hi)
            col = colors[int(rnd.next() * len(colors)) % len(colors)]
            u, v = rnd.next(), rnd.next()
            copies.append((x, y, sc, rot, al, col, u, v, k))
        order = attrs.get("order", "none")
        if order == "y":
            copies.sort(key=lambda c: (c[1], c[8]))
        elif order != "none":
            raise SourceError(f"{where}: order is 'y' or 'none'")
        for x, y, sc, rot, al, col, u, v, k in copies:
            g = Group(where)
            g.local = compose(translate(x, y), compose(rotate_deg(rot), scale(sc, sc)))
            g.alpha = al
            e = dict(env)
            e.update({"i": k, "color": col, "u": round(u, 6), "v": round(v, 6), "x": round(x, 6), "y": round(y, 6)})
            self.build(body, e, g, depth + 1)
            group.children.append(g)

    def picture_tree(self, entry):
        path, w, h, attrs, body, where = entry
        wv = int(number(w, where))
        hv = int(number(h, where))
        if wv <= 0 or hv <= 0 or wv > 4096 or hv > 4096:
            raise SourceError(f"{where}: picture size {wv}x{hv} is out of range (1..4096)")
        root = Group(where, root=True)
        if "world" in attrs:
            parts = [number(v, where) for v in split_args(attrs["world"])]
            if len(parts) == 2:
                parts.append(100.0)  # the sprites' default pixels per unit
            if len(parts) != 3 or parts[2] <= 0:
                raise SourceError(f"{where}: world is cx,cy or cx,cy,pixels-per-unit")
            cx, cy, ppu = parts
            root.local = compose(translate(wv / 2, hv / 2), compose(scale(ppu, -ppu), translate(-cx, -cy)))
        self.build(body, dict(self.globals), root)
        bg = color_value(attrs["background"], where) if "background" in attrs else None
        return wv, hv, bg, root

    def picture_shrink(self, entry):
        """The picture's `shrink=N`: drawn at W x H, written at W/N x H/N, each written pixel
        the average of N x N drawn ones (1: written as drawn)."""
        _, w, h, attrs, _, where = entry
        if "shrink" not in attrs:
            return 1
        n = number(attrs["shrink"], where)
        wv, hv = int(number(w, where)), int(number(h, where))
        if n != int(n) or not 1 <= n <= 8 or wv % int(n) or hv % int(n):
            raise SourceError(f"{where}: shrink is a whole number from 1 to 8 that divides the size {wv}x{hv}")
        return int(n)


# =============================================================================================
# From the tree to draw operations in picture pixels
# =============================================================================================

class DrawOp:
    __slots__ = ("stroke", "geom", "width", "paint", "blur", "shadow", "erase", "bbox")

    def __init__(self, stroke, geom, width, paint):
        self.stroke = stroke  # False: geom are contours to fill; True: polylines to stroke
        self.geom = geom
        self.width = width
        self.paint = paint
        self.blur = 0.0
        self.shadow = None  # (dx, dy, blur, Paint) in pixels
        self.erase = False
        self.bbox = None

    def mask(self, clip, pad):
        if self.stroke:
            return stroke_mask(self.geom, self.width, clip, pad)
        return fill_mask(self.geom, clip, pad)

    def core_bbox(self):
        b = contours_bbox(self.geom)
        if b is None:
            return None
        if self.stroke:
            hw = self.width / 2 + 1
            b = (b[0] - hw, b[1] - hw, b[2] + hw, b[3] + hw)
        return b


class LayerOp:
    __slots__ = ("children", "alpha", "blur", "shadow", "clip", "erase", "bbox")

    def __init__(self, children):
        self.children = children
        self.alpha = 1.0
        self.blur = 0.0
        self.shadow = None
        self.clip = None  # contours in pixels
        self.erase = False
        self.bbox = None


def union_box(boxes):
    boxes = [b for b in boxes if b is not None]
    if not boxes:
        return None
    return (min(b[0] for b in boxes), min(b[1] for b in boxes), max(b[2] for b in boxes), max(b[3] for b in boxes))


def grow_box(b, d):
    return None if b is None else (b[0] - d, b[1] - d, b[2] + d, b[3] + d)


def with_shadow_box(b, shadow):
    if b is None or shadow is None:
        return b
    dx, dy, sb = shadow[0], shadow[1], shadow[2]
    return union_box([b, (b[0] + dx - sb, b[1] + dy - sb, b[2] + dx + sb, b[3] + dy + sb)])


def finish_bbox(op, core):
    op.bbox = with_shadow_box(grow_box(core, op.blur), op.shadow)


def parse_points(tokens, where):
    pts = []
    for t in tokens:
        parts = split_args(t)
        if len(parts) != 2:
            raise SourceError(f"{where}: '{t}' is not a point x,y")
        pts.append((number(parts[0], where), number(parts[1], where)))
    return pts


def parse_path(tokens, where, s):
    """SVG-like commands M L H V Q C Z (lower case: relative). Returns [(points, closed)]."""
    subs = []
    cur = []
    cmd = None
    x = y = 0.0
    start = (0.0, 0.0)
    i = 0

    def take_point():
        nonlocal i
        if i >= len(tokens):
            raise SourceError(f"{where}: path: '{cmd}' needs more points")
        p = parse_points([tokens[i]], where)[0]
        i += 1
        if cmd.islower():
            return (x + p[0], y + p[1])
        return p

    while i < len(tokens):
        t = tokens[i]
        if len(t) == 1 and t.isalpha():
            cmd = t
            i += 1
            if cmd in "Zz":
                if cur:
                    subs.append((cur, True))
                cur = []
                x, y = start
                continue
            continue
        if cmd is None:
            raise SourceError(f"{where}: path must start with M")
        c = cmd.upper()
        if c == "M":
            if cur:
                subs.append((cur, False))
            p = take_point()
            cur = [p]
            x, y = p
            start = p
            cmd = "l" if cmd == "m" else "L"
        elif c == "L":
            p = take_point()
            cur.append(p)
            x, y = p
        elif c in "HV":
            v = number(t, where)
            i += 1
            if c == "H":
                x = x + v if cmd.islower() else v
            else:
                y = y + v if cmd.islower() else v
            cur.append((x, y))
        elif c == "Q":
            p1 = take_point()
            p2 = take_point()
            p0 = (x, y)
            cur.extend(quad_pts(p0, p1, p2, curve_steps([p0, p1, p2], s)))
            x, y = p2
        elif c == "C":
            p1 = take_point()
            p2 = take_point()
            p3 = take_point()
            p0 = (x, y)
            cur.extend(cubic_pts(p0, p1, p2, p3, curve_steps([p0, p1, p2, p3], s)))
            x, y = p3
        else:
            raise SourceError(f"{where}: path: unknown command '{cmd}'")
    if cur:
        subs.append((cur, False))
    return subs


def shape_geometry(sh, m):
    """-> (fill contours or None, outline polylines, ring(delta) or None, anchor) in local units."""
    where = sh.where
    a = sh.attrs
    k = sh.kind
    f = 1 if det(m) > 0 else -1
    s = mscale(m)
    if k in ("poly", "line"):
        pts = parse_points(sh.pos, where)
        if len(pts) < (3 if k == "poly" else 2):
            raise SourceError(f"{where}: {k} needs at least {3 if k == 'poly' else 2} points")
        if k == "poly":
            pts = round_corners(pts, number(a.get("corner", "0"), where), s)
            return [pts], [pts + pts[:1]], None, None
        closed = a.get("closed", "0") not in ("0", "false", "no")
        return None, [pts + pts[:1] if closed else pts], None, None
    if k == "path":
        subs = parse_path(sh.pos, where, s)
        fills = [p for p, _ in subs if len(p) >= 3]
        outlines = [p + p[:1] if closed else p for p, closed in subs]
        return fills, outlines, None, None
    v = [number(t, where) for t in sh.pos]
    if k == "circle":
        cx, cy, r = v
        ring = lambda d: ellipse_pts(cx, cy, r + d, r + d, seg_count((r + d) * s)) if r + d > 0 else None
        c = ring(0)
        return [c], [c + c[:1]], ring, (cx, cy)
    if k == "ellipse":
        cx, cy, rx, ry = v
        ring = lambda d: (ellipse_pts(cx, cy, rx + d, ry + d, seg_count(max(rx, ry) * s))
                          if rx + d > 0 and ry + d > 0 else None)
        c = ring(0)
        return [c], [c + c[:1]], ring, (cx, cy)
    if k == "rect":
        cx, cy, w, h = v
        rs = [number(t, where) for t in a.get("r", "0").split(",")]
        if len(rs) == 1:
            rs = rs * 4
        if len(rs) != 4:
            raise SourceError(f"{where}: rect r= is one radius or four (tl,tr,br,bl)")

        def ring(d):
            if w + 2 * d <= 0 or h + 2 * d <= 0:
                return None
            return rrect_pts(cx, cy, w + 2 * d, h + 2 * d, [max(0.0, r + d) if r > 0 else 0.0 for r in rs], f, s)

        c = ring(0)
        return [c], [c + c[:1]], ring, (cx, cy)
    if k == "arc":
        cx, cy, rx, ry, a0, a1 = v
        n = max(2, int(seg_count(max(rx, ry) * s) * abs(a1 - a0) / 360))
        pts = [(cx + rx * math.cos(math.radians(a0 + (a1 - a0) * i / n)),
                cy - f * ry * math.sin(math.radians(a0 + (a1 - a0) * i / n))) for i in range(n + 1)]
        return None, [pts], None, (cx, cy)
    if k == "star":
        cx, cy, ro, ri = v
        pts = star_pts(cx, cy, ro, ri, int(number(a.get("points", "5"), where)), number(a.get("rot", "0"), where), f)
        pts = round_corners(pts, number(a.get("corner", "0"), where), s)
        return [pts], [pts + pts[:1]], None, (cx, cy)
    if k == "heart":
        cx, cy, size = v
        pts = heart_pts(cx, cy, size, f, seg_count(size * s / 2, 24))
        return [pts], [pts + pts[:1]], None, (cx, cy)
    if k == "sparkle":
        cx, cy, size = v
        pts = sparkle_pts(cx, cy, size, number(a.get("thin", "0.12"), where), f, s)
        return [pts], [pts + pts[:1]], None, (cx, cy)
    if k == "drop":
        cx, cy, size = v
        pts = drop_pts(cx, cy, size, f, s)
        return [pts], [pts + pts[:1]], None, (cx, cy)
    if k == "cloud":
        cx, cy, rx, ry = v
        pts = cloud_pts(cx, cy, rx, ry, int(number(a.get("bumps", "9"), where)), number(a.get("seed", "1"), where),
                        number(a.get("bulge", "0.4"), where), s)
        return [pts], [pts + pts[:1]], None, (cx, cy)
    if k == "blob":
        cx, cy, rx, ry = v
        pts = blob_pts(cx, cy, rx, ry, int(number(a.get("points", "8"), where)), number(a.get("amp", "0.15"), where),
                       number(a.get("seed", "1"), where), s)
        return [pts], [pts + pts[:1]], None, (cx, cy)
    if k == "rays":
        cx, cy, r, count = v
        count = int(count)
        spread = number(a.get("spread", "0.5"), where)
        start = number(a.get("start", "0"), where)
        pieces = []
        for i in range(count):
            a0 = math.radians(start - 90 + 360 * i / count)
            half = math.pi * spread / count
            pieces.append([(cx, cy), (cx + r * math.cos(a0 - half), cy + r * math.sin(a0 - half) * f),
                           (cx + r * math.cos(a0 + half), cy + r * math.sin(a0 + half) * f)])
        return pieces, [p + p[:1] for p in pieces], None, (cx, cy)
    if k == "gear":
        cx, cy, r, teeth = v
        pts = gear_pts(cx, cy, r, int(teeth), number(a.get("depth", "0.22"), where), f)
        pts = round_corners(pts, number(a.get("corner", "0"), where), s)
        return [pts], [pts + pts[:1]], None, (cx, cy)
    raise SourceError(f"{where}: unknown shape '{k}'")


def emit(node, m, ops):
    if isinstance(node, Group):
        emit_group(node, m, ops)
    else:
        emit_shape(node, m, ops)


def emit_group(g, m, ops):
    mg = compose(m, g.local)
    # An erasing child cuts only what its own group drew, so such a group gets a layer.
    cuts = any((isinstance(c, Shape) and c.attrs.get("mode") == "erase") or (isinstance(c, Group) and c.erase)
               for c in g.children)
    if not (g.alpha < 1 or g.blur > 0 or g.shadow or g.clips or g.erase or (cuts and not g.root)):
        for c in g.children:
            emit(c, mg, ops)
        return
    if g.alpha <= 0:
        return
    sub_ops = []
    for c in g.children:
        emit(c, mg, sub_ops)
    layer = LayerOp(sub_ops)
    s = mscale(mg)
    layer.alpha = g.alpha
    layer.blur = g.blur * s
    layer.erase = g.erase
    if g.shadow:
        dx, dy, sb, col = g.shadow
        layer.shadow = (dx * s, dy * s, sb * s, Paint("solid", solid=premul_int(col, g.alpha)))
    core = union_box([op.bbox for op in sub_ops])
    if g.clips:
        clip = []
        for cs in g.clips:
            ms = shape_matrix(cs, mg)
            fills = shape_geometry(cs, ms)[0]
            if not fills:
                raise SourceError(f"{cs.where}: a {cs.kind} cannot clip (it has no inside)")
            clip.extend(oriented(transform_points(ms, c)) for c in fills)
        layer.clip = clip
        cb = contours_bbox(clip)
        if core is not None and cb is not None:
            core = (max(core[0], cb[0]), max(core[1], cb[1]), min(core[2], cb[2]), min(core[3], cb[3]))
            if core[2] <= core[0] or core[3] <= core[1]:
                core = None
    finish_bbox(layer, core)
    if layer.bbox is not None:
        ops.append(layer)


def shape_matrix(sh, m):
    a = sh.attrs
    if "rotate" not in a and "scale" not in a:
        return m
    # turn and scale about the shape's centre (its first point for point lists)
    probe = shape_anchor(sh)
    rot = number(a["rotate"], sh.where) if "rotate" in a else 0.0
    sx, sy = pair(a["scale"], sh.where, "scale") if "scale" in a else (1.0, 1.0)
    local = compose(translate(*probe), compose(rotate_deg(rot), compose(scale(sx, sy), translate(-probe[0], -probe[1]))))
    return compose(m, local)


def shape_anchor(sh):
    if sh.kind in ("poly", "line"):
        pts = parse_points(sh.pos, sh.where)
        xs, ys = [p[0] for p in pts], [p[1] for p in pts]
        return ((min(xs) + max(xs)) / 2, (min(ys) + max(ys)) / 2)
    if sh.kind == "path":
        pts = [p for t in sh.pos if len(split_args(t)) == 2 for p in parse_points([t], sh.where)]
        if not pts:
            return (0.0, 0.0)
        xs, ys = [p[0] for p in pts], [p[1] for p in pts]
        return ((min(xs) + max(xs)) / 2, (min(ys) + max(ys)) / 2)
    return (number(sh.pos[0], sh.where), number(sh.pos[1], sh.where))


def emit_shape(sh, m, ops):
    a = sh.attrs
    where = sh.where
    fill = paint_value(a["fill"], where) if "fill" in a else None
    stroke = paint_value(a["stroke"], where) if "stroke" in a else None
    if sh.kind in ("line", "arc") and fill is not None:
        raise SourceError(f"{where}: a {sh.kind} has no inside to fill; give it stroke= and width=")
    if fill is None and stroke is None:
        if "fill" in a or "stroke" in a:
            return  # fill=none on purpose
        raise SourceError(f"{where}: {sh.kind} needs fill= or stroke=")
    alpha = number(a.get("alpha", "1"), where)
    if alpha <= 0:
        return
    ms = shape_matrix(sh, m)
    s = mscale(ms)
    fills, outlines, ring, _ = shape_geometry(sh, ms)
    local_box = contours_bbox((fills or []) + outlines)
    if local_box is None:
        return
    blur = number(a.get("blur", "0"), where) * s
    shadow = None
    if "shadow" in a:
        dx, dy, sb, col = shadow_value(a["shadow"], where)
        shadow = (dx * s, dy * s, sb * s, col)
    erase = a.get("mode", "normal") == "erase"
    if a.get("mode", "normal") not in ("normal", "erase"):
        raise SourceError(f"{where}: mode '{a['mode']}' is not normal or erase")
    both = fill is not None and stroke is not None
    layered = both and (alpha < 1 or blur > 0 or shadow is not None)
    inner_alpha = 1.0 if layered else alpha
    made = []
    if fill is not None:
        contours = [transform_points(ms, c) for c in fills]
        if sh.kind == "rays":
            contours = [oriented(c) for c in contours]
        made.append(DrawOp(False, contours, 0, resolve_paint(fill, ms, local_box, inner_alpha)))
    if stroke is not None and number(a.get("width", "1"), where) <= 0:
        stroke = None  # width=0 switches a symbol's outline off
        if fill is None:
            return
        both = False
        layered = False
        inner_alpha = alpha
    if stroke is not None:
        width = number(a.get("width", "1"), where)
        wpx = width * s
        paint = resolve_paint(stroke, ms, local_box, inner_alpha)
        dash = a.get("dash")
        if ring is not None and dash is None:
            outer = ring(width / 2)
            inner = ring(-width / 2)
            contours = [oriented(transform_points(ms, outer))]
            if inner:
                contours.append(oriented(transform_points(ms, inner), positive=False))
            made.append(DrawOp(False, contours, 0, paint))
        else:
            polys = [transform_points(ms, p) for p in outlines]
            if dash is not None:
                on, off = pair(dash, where, "dash")
                on *= s
                off *= s
                if off <= 0:
                    raise SourceError(f"{where}: dash gap must be above 0")
                polys = [d for p in polys for d in split_dashes(p, on, off)]
            made.append(DrawOp(True, polys, wpx, paint))
    if layered:
        layer = LayerOp(made)
        for op in made:
            finish_bbox(op, op.core_bbox())
        layer.alpha = alpha
        layer.blur = blur
        layer.erase = erase
        if shadow:
            layer.shadow = (shadow[0], shadow[1], shadow[2], Paint("solid", solid=premul_int(shadow[3], alpha)))
        finish_bbox(layer, union_box([op.bbox for op in made]))
        ops.append(layer)
        return
    for op in made:
        op.blur = blur
        op.erase = erase
        if shadow:
            op.shadow = (shadow[0], shadow[1], shadow[2], Paint("solid", solid=premul_int(shadow[3], alpha)))
        finish_bbox(op, op.core_bbox())
        if op.bbox is not None:
            ops.append(op)


# =============================================================================================
# Rendering
# =============================================================================================

def expand_clip(box, d):
    d = int(math.ceil(d))
    return (box[0] - d, box[1] - d, box[2] + d, box[3] + d)


def blurred(mask, radius):
    if mask is None or radius <= 0:
        return mask
    return Mask(mask.x, mask.y, mask.w, mask.h, blur_plane(mask.data, radius))


def draw_shadow(canvas, mask_fn, shadow):
    dx, dy, sb, paint = shadow
    reach = abs(dx) + abs(dy) + sb + 2
    m = mask_fn(expand_clip(canvas.box, reach), sb)
    if m is None:
        return
    canvas.draw_mask(shift_mask(blurred(m, sb), dx, dy), paint)


def render_ops(ops, canvas):
    for op in ops:
        if op.bbox is None:
            continue
        b = op.bbox
        if b[2] < canvas.x or b[3] < canvas.y or b[0] > canvas.x + canvas.w or b[1] > canvas.y + canvas.h:
            continue
        if isinstance(op, DrawOp):
            if op.shadow:
                draw_shadow(canvas, lambda clip, pad: op.mask(clip, pad + op.blur), op.shadow)
            mask = op.mask(expand_clip(canvas.box, op.blur), op.blur)
            canvas.draw_mask(blurred(mask, op.blur), op.paint, erase=op.erase)
        else:
            render_layer(op, canvas)


def render_layer(op, canvas):
    reach = op.blur
    if op.shadow:
        reach += abs(op.shadow[0]) + abs(op.shadow[1]) + op.shadow[2]
    core = union_box([c.bbox for c in op.children])
    box = int_box(core, op.blur + 1, expand_clip(canvas.box, reach + 2))
    if box is None:
        return
    layer = Canvas(box[0], box[1], box[2] - box[0], box[3] - box[1])
    render_ops(op.children, layer)
    if op.blur > 0:
        layer.blur(op.blur)
    clip = None
    if op.clip is not None:
        clip = fill_mask(op.clip, layer.box)
        if clip is None:
            return
    if op.shadow:
        dx, dy, sb, paint = op.shadow
        am = layer.alpha_mask()
        if clip is not None:
            am = mask_intersect(am, clip)
        pad = int(math.ceil(sb)) + 1
        am = grow_mask(am, pad, expand_clip(layer.box, pad))
        canvas.draw_mask(shift_mask(blurred(am, sb), dx, dy), paint)
    if op.erase:
        am = layer.alpha_mask()
        if clip is not None:
            am = mask_intersect(am, clip)
        canvas.draw_mask(am, Paint("solid", solid=(0, 0, 0, round(255 * op.alpha))), erase=True)
        return
    canvas.draw_canvas(layer, op.alpha, clip)


def render_picture(lib, entry):
    w, h, bg, root = lib.picture_tree(entry)
    canvas = Canvas(0, 0, w, h)
    if bg is not None:
        canvas.fill_solid_all(premul_int(bg, 1.0))
    ops = []
    emit_group(root, IDENTITY, ops)
    render_ops(ops, canvas)
    n = lib.picture_shrink(entry)
    if n > 1:
        canvas = canvas.shrunk(n)
    return canvas.w, canvas.h, encode_png(canvas.w, canvas.h, canvas.to_rgba())


# =============================================================================================
# Command line
# =============================================================================================

_LIB = None


def _work(index):
    entry = _LIB.pictures[index]
    try:
        w, h, png = render_picture(_LIB, entry)
        return index, w, h, png, None
    except SourceError as e:
        return index, 0, 0, None, str(e)
    except RecursionError:
        return index, 0, 0, None, f"{entry[5]}: too deeply nested"


def output_path(name):
    return os.path.join(IMAGES, *name.split("/")) + ".png"


def main(argv=None):
    global _LIB
    ap = argparse.ArgumentParser(description="Draws assets/images/ from tools/pictures/*.txt.")
    ap.add_argument("names", nargs="*", help="only pictures whose name (or last part) matches these patterns")
    ap.add_argument("--check", action="store_true", help="compare with the committed files, write nothing")
    ap.add_argument("--list", action="store_true", help="list the pictures the sources make, draw nothing")
    ap.add_argument("--jobs", type=int, default=min(8, os.cpu_count() or 1), help="pictures drawn at once")
    ap.add_argument("--sources", default=SOURCES, help="folder of the .txt sources (default tools/pictures)")
    ap.add_argument("--out", default=None, help="draw into this folder instead of assets/images (previews)")
    args = ap.parse_args(argv)
    global IMAGES
    if args.out:
        IMAGES = os.path.abspath(args.out)

    files = sorted(glob.glob(os.path.join(args.sources, "*.txt")))
    if not files:
        print(f"make_pictures: no sources in {os.path.relpath(args.sources, ROOT)}", file=sys.stderr)
        return 1
    lib = Library()
    try:
        lib.load(files)
    except SourceError as e:
        print(f"make_pictures: {e}", file=sys.stderr)
        return 1
    _LIB = lib

    def wanted(name):
        if not args.names:
            return True
        base = name.rsplit("/", 1)[-1]
        return any(fnmatch.fnmatchcase(name, p) or fnmatch.fnmatchcase(base, p) for p in args.names)

    indexes = [i for i, p in enumerate(lib.pictures) if wanted(p[0])]
    if args.names and not indexes:
        print(f"make_pictures: no picture matches {' '.join(args.names)}", file=sys.stderr)
        return 1
    if args.list:
        for i in indexes:
            p = lib.pictures[i]
            print(f"{p[0]:40s} {p[1]}x{p[2]}")
        return 0

    results = {}
    errors = []
    if args.jobs > 1 and len(indexes) > 1:
        ctx = multiprocessing.get_context("fork")
        with ctx.Pool(args.jobs) as pool:
            for r in pool.imap_unordered(_work, indexes):
                results[r[0]] = r
    else:
        for i in indexes:
            r = _work(i)
            results[r[0]] = r
    for i in indexes:
        if results[i][4]:
            errors.append(results[i][4])
    if errors:
        for e in errors:
            print(f"make_pictures: {e}", file=sys.stderr)
        return 1

    differing = []
    written = 0
    total = 0
    for i in indexes:
        _, w, h, png, _ = results[i]
        name = lib.pictures[i][0]
        path = output_path(name)
        rel = os.path.relpath(path, ROOT)
        total += len(png)
        old = None
        if os.path.exists(path):
            with open(path, "rb") as fh:
                old = fh.read()
        if old == png:
            continue
        if args.check:
            if old is None:
                differing.append(f"{rel}: missing (the sources make it)")
            else:
                why = "different bytes"
                if w * h <= 300_000:  # decoding in Python is slow; only small pictures are compared
                    dec = decode_png_pixels(old)
                    if dec is None:
                        why = "the committed file does not decode"
                    elif dec == (w, h, canvas_pixels(png)):
                        why = "same pixels, different compression (another zlib?)"
                differing.append(f"{rel}: {why}; regenerate with python3 tools/make_pictures.py {name}")
            continue
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as fh:
            fh.write(png)
        written += 1
        print(f"wrote {rel} ({w}x{h}, {len(png) // 1024} KB)")

    if not args.names:
        made = {os.path.normpath(output_path(p[0])) for p in lib.pictures}
        for path in sorted(glob.glob(os.path.join(IMAGES, "**", "*.png"), recursive=True)):
            if os.path.normpath(path) not in made:
                rel = os.path.relpath(path, ROOT)
                if args.check:
                    differing.append(f"{rel}: no source makes it")
                else:
                    print(f"note: {rel} is made by no source (delete it if it is stale)")

    if args.check:
        if differing:
            for d in differing:
                print(f"make_pictures --check: {d}", file=sys.stderr)
            return 1
        print(f"make_pictures --check: {len(indexes)} pictures match ({total // 1024} KB)")
        return 0
    print(f"{len(indexes)} pictures, {written} written, {total // 1024} KB in all")
    return 0


def canvas_pixels(png):
    dec = decode_png_pixels(png)
    return dec[2] if dec else None


if __name__ == "__main__":
    sys.exit(main())
