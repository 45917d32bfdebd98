#!/usr/bin/env python3
"""Builds the game's sound clips from text recipes (tools/sounds/*.txt: recipes.txt for the
effects, voices.txt for the hint-and-drag levels' voice lines).

Every clip is a sum of layers (oscillators, noise, note sequences) shaped by envelopes,
pitch sweeps and filters, rendered as 16-bit mono and encoded as Ogg Vorbis under assets/ with
Debian's oggenc (vorbis-tools) at a fixed stream serial, so the same recipe always gives the same
bytes. Python 3 standard library plus oggenc:

    python3 tools/make_sounds.py                  # every clip of the recipe file
    python3 tools/make_sounds.py Button choc_mun  # only these clips
    python3 tools/make_sounds.py --list           # names, lengths and sizes, nothing written
    python3 tools/make_sounds.py --check          # compare with the committed clips, write nothing

Recipe syntax (one clip per block; '#' after a space starts a comment; quote paths with spaces):

    clip Sounds/GamePlay/choc_mun      # output path under assets/, without ".ogg"
      length 0.25                      # optional: cut or pad the clip to this many seconds
      gain 0.8                         # optional: peak level after normalising (default 0.8)
      loop                             # optional: crossfade the tail into the head (seamless)
      echo 0.09,0.35                   # optional: delay seconds, feedback
      tone sine at=0 dur=0.1 freq=900>300 sweep=exp adsr=0.002,0.03,0.4,0.05 vol=1
      noise at=0 dur=0.05 bp=2500,1.5 adsr=0.001,0,1,0.04 vol=0.4
      notes square at=0 step=0.08 seq="C5 E5 G5:2" gate=0.9 adsr=0.003,0.04,0.5,0.03

Layer options: at (start, s), dur (s), vol, freq (Hz, "a>b" sweeps), sweep (lin|exp),
adsr (attack, decay, sustain level, release; release ends at dur), curve (decay exponent),
vib (rate Hz, depth semitones), am (rate Hz, depth 0..1), amwave (sine|square|random),
fm (ratio, index; index may sweep "4>0"), duty (pulse width), lp / hp (cutoff Hz, may sweep),
bp (centre Hz, q; the centre may sweep), rep (count, every s), repgain (gain per repeat),
repshift (semitones per repeat), drive (soft clipping amount), seed (noise seed).
Waves: sine, square, triangle, saw, pulse. Notes: C4 ... B7 with # or b, ":beats", "-" rest.
"""

from __future__ import annotations

import argparse
import io
import math
import os
import random
import re
import shlex
import subprocess
import sys
import tempfile
import wave
import zlib
from array import array

RATE = 22050
QUALITY = 4    # oggenc -q: short clicks keep their edge and voices stay clean
SERIAL = 1723  # fixed Ogg stream serial: the same recipe gives the same bytes
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
RECIPES = os.path.join(ROOT, "tools", "sounds")
ASSETS = os.path.join(ROOT, "assets")


class RecipeError(Exception):
    pass


# --- Parsing ---------------------------------------------------------------------------------

class Layer:
    def __init__(self, kind: str, wave_name: str, opts: dict[str, str], where: str):
        self.kind = kind
        self.wave = wave_name
        self.opts = opts
        self.where = where

    def num(self, key: str, default: float) -> float:
        if key not in self.opts:
            return default
        try:
            return float(self.opts[key])
        except ValueError:
            raise RecipeError(f"{self.where}: {key}={self.opts[key]!r} is not a number")

    def pair(self, key: str, default: tuple[float, float] | None) -> tuple[float, float] | None:
        """'a>b' -> (a, b); 'a' -> (a, a)."""
        if key not in self.opts:
            return default
        text = self.opts[key].split(",")[0]
        parts = text.split(">")
        try:
            a = float(parts[0])
            b = float(parts[1]) if len(parts) > 1 else a
        except (ValueError, IndexError):
            raise RecipeError(f"{self.where}: {key}={self.opts[key]!r} is not 'a' or 'a>b'")
        return a, b

    def floats(self, key: str, default: list[float]) -> list[float]:
        if key not in self.opts:
            return list(default)
        try:
            values = [float(v) for v in self.opts[key].split(",")]
        except ValueError:
            raise RecipeError(f"{self.where}: {key}={self.opts[key]!r} is not a list of numbers")
        return values + list(default[len(values):])


class Clip:
    def __init__(self, path: str, where: str):
        self.path = path
        self.name = os.path.basename(path)
        self.where = where
        self.length: float | None = None
        self.gain = 0.8
        self.loop = False
        self.echo: tuple[float, float] | None = None
        self.layers: list[Layer] = []


def statements(text: str, source: str, error: type[Exception] = RecipeError):
    """(where, keyword, words) for every line that says something; '#' after a space starts a
    comment, blank lines are skipped, words may be quoted. Shared with make_music.py."""
    for number, raw in enumerate(text.splitlines(), 1):
        where = f"{source}:{number}"
        line = re.split(r"(?:^|\s)#", raw, maxsplit=1)[0].strip()
        if not line:
            continue
        try:
            words = shlex.split(line)
        except ValueError as e:
            raise error(f"{where}: {e}")
        yield where, words[0], words[1:]


def parse_recipes(text: str, source: str) -> list[Clip]:
    clips: list[Clip] = []
    current: Clip | None = None
    for where, head, rest in statements(text, source):
        if head == "clip":
            if len(rest) != 1:
                raise RecipeError(f"{where}: 'clip' takes one output path")
            current = Clip(rest[0], where)
            clips.append(current)
            continue
        if current is None:
            raise RecipeError(f"{where}: '{head}' before the first 'clip'")
        try:
            if head == "length":
                current.length = float(rest[0])
                continue
            if head == "gain":
                current.gain = float(rest[0])
                continue
            if head == "echo":
                d, fb = (float(v) for v in rest[0].split(","))
                current.echo = (d, fb)
                continue
        except (ValueError, IndexError):
            raise RecipeError(f"{where}: bad value for '{head}': {' '.join(rest)!r}")
        if head == "loop":
            current.loop = True
        elif head in ("tone", "noise", "notes"):
            wave_name = ""
            if head != "noise":
                if not rest or "=" in rest[0]:
                    raise RecipeError(f"{where}: '{head}' needs a wave name first")
                wave_name, rest = rest[0], rest[1:]
                if wave_name not in WAVES:
                    raise RecipeError(f"{where}: unknown wave '{wave_name}'")
            opts = {}
            for word in rest:
                if "=" not in word:
                    raise RecipeError(f"{where}: expected key=value, got '{word}'")
                k, v = word.split("=", 1)
                opts[k] = v
            current.layers.append(Layer(head, wave_name, opts, where))
        else:
            raise RecipeError(f"{where}: unknown keyword '{head}'")
    names = set()
    for clip in clips:
        if clip.path in names:
            raise RecipeError(f"{clip.where}: clip '{clip.path}' is defined twice")
        names.add(clip.path)
        if not clip.layers:
            raise RecipeError(f"{clip.where}: clip '{clip.path}' has no layers")
    return clips


# --- Synthesis -------------------------------------------------------------------------------

def _sine(p: float, _duty: float) -> float:
    return math.sin(p)


def _square(p: float, _duty: float) -> float:
    return 1.0 if (p % math.tau) < math.pi else -1.0


def _pulse(p: float, duty: float) -> float:
    return 1.0 if (p % math.tau) < math.tau * duty else -1.0


def _triangle(p: float, _duty: float) -> float:
    x = (p / math.tau) % 1.0
    return 4.0 * x - 1.0 if x < 0.5 else 3.0 - 4.0 * x


def _saw(p: float, _duty: float) -> float:
    return 2.0 * ((p / math.tau) % 1.0) - 1.0


WAVES = {"sine": _sine, "square": _square, "pulse": _pulse, "triangle": _triangle, "saw": _saw}

NOTE_STEPS = {"C": -9, "D": -7, "E": -5, "F": -4, "G": -2, "A": 0, "B": 2}


def note_freq(token: str, where: str) -> float:
    letter = token[0].upper()
    if letter not in NOTE_STEPS:
        raise RecipeError(f"{where}: bad note '{token}'")
    rest = token[1:]
    shift = 0
    while rest and rest[0] in "#b":
        shift += 1 if rest[0] == "#" else -1
        rest = rest[1:]
    try:
        octave = int(rest)
    except ValueError:
        raise RecipeError(f"{where}: bad note '{token}'")
    semis = NOTE_STEPS[letter] + shift + (octave - 4) * 12
    return 440.0 * 2.0 ** (semis / 12.0)


def envelope(t: float, dur: float, adsr: list[float], curve: float) -> float:
    a, d, s, r = adsr
    if t < 0 or t >= dur:
        return 0.0
    if a > 0 and t < a:
        level = t / a
    elif d > 0 and t < a + d:
        u = (t - a) / d
        level = s + (1.0 - s) * (1.0 - u) ** curve
    else:
        level = s
    release_start = dur - r
    if r > 0 and t > release_start:
        u = (t - release_start) / r
        level *= (1.0 - u) ** curve
    return level


class Biquad:
    """RBJ cookbook filter; coefficients recomputed as the cutoff moves."""

    def __init__(self, kind: str, q: float):
        self.kind = kind
        self.q = q
        self.x1 = self.x2 = self.y1 = self.y2 = 0.0
        self.b0 = self.b1 = self.b2 = self.a1 = self.a2 = 0.0

    def tune(self, freq: float) -> None:
        freq = min(max(freq, 10.0), RATE * 0.45)
        w = math.tau * freq / RATE
        cw, sw = math.cos(w), math.sin(w)
        alpha = sw / (2.0 * self.q)
        if self.kind == "lp":
            b0, b1, b2 = (1 - cw) / 2, 1 - cw, (1 - cw) / 2
        elif self.kind == "hp":
            b0, b1, b2 = (1 + cw) / 2, -(1 + cw), (1 + cw) / 2
        else:  # band pass, 0 dB peak
            b0, b1, b2 = alpha, 0.0, -alpha
        a0, a1, a2 = 1 + alpha, -2 * cw, 1 - alpha
        self.b0, self.b1, self.b2 = b0 / a0, b1 / a0, b2 / a0
        self.a1, self.a2 = a1 / a0, a2 / a0

    def run(self, x: float) -> float:
        y = self.b0 * x + self.b1 * self.x1 + self.b2 * self.x2 - self.a1 * self.y1 - self.a2 * self.y2
        self.x2, self.x1 = self.x1, x
        self.y2, self.y1 = self.y1, y
        return y


def sweep_value(a: float, b: float, u: float, mode: str) -> float:
    if mode == "exp" and a > 0 and b > 0:
        return a * (b / a) ** u
    return a + (b - a) * u


def render_voice(layer: Layer, clip: Clip, freq: tuple[float, float], dur: float,
                 rng: random.Random) -> list[float]:
    """One sounding of a layer (a tone, a noise burst or one note), starting at 0."""
    n = max(0, int(round(dur * RATE)))
    out = [0.0] * n
    mode = layer.opts.get("sweep", "exp" if layer.kind != "noise" else "lin")
    adsr = layer.floats("adsr", [0.004, 0.0, 1.0, 0.02])
    curve = layer.num("curve", 1.0)
    vib_rate, vib_depth = layer.floats("vib", [0.0, 0.0])
    am_rate, am_depth = layer.floats("am", [0.0, 0.0])
    am_wave = layer.opts.get("amwave", "sine")
    fm_ratio = 0.0
    fm_index = (1.0, 1.0)
    if "fm" in layer.opts:
        parts = layer.opts["fm"].split(",")
        try:
            fm_ratio = float(parts[0])
            if len(parts) > 1:
                idx = parts[1].split(">")
                fm_index = (float(idx[0]), float(idx[-1]))
        except ValueError:
            raise RecipeError(f"{layer.where}: fm={layer.opts['fm']!r} is not 'ratio,index'")
    duty = layer.num("duty", 0.25)
    drive = layer.num("drive", 0.0)
    fn = WAVES.get(layer.wave, _sine)

    filters = []
    for key in ("hp", "lp", "bp"):
        if key in layer.opts:
            span = layer.pair(key, None)
            q = 0.707
            if key == "bp":
                parts = layer.opts["bp"].split(",")
                try:
                    q = float(parts[1]) if len(parts) > 1 else 1.0
                except ValueError:
                    raise RecipeError(f"{layer.where}: bp={layer.opts['bp']!r} is not 'centre,q'")
            filters.append((Biquad(key, q), span))
    for f, span in filters:
        f.tune(span[0])

    phase = 0.0
    mod_phase = 0.0
    am_level = 1.0
    am_hold = 0
    brown = 0.0
    for i in range(n):
        t = i / RATE
        u = t / dur if dur > 0 else 0.0
        if layer.kind == "noise":
            colour = layer.opts.get("colour", "white")
            x = rng.uniform(-1.0, 1.0)
            if colour == "brown":
                brown = max(-1.0, min(1.0, brown * 0.985 + x * 0.12))
                x = brown * 3.0
        else:
            f = sweep_value(freq[0], freq[1], u, mode)
            if vib_depth:
                f *= 2.0 ** (vib_depth * math.sin(math.tau * vib_rate * t) / 12.0)
            if fm_ratio:
                index = sweep_value(fm_index[0], fm_index[1], u, "lin")
                x = math.sin(phase + index * math.sin(mod_phase))
                mod_phase += math.tau * f * fm_ratio / RATE
            else:
                x = fn(phase, duty)
            phase += math.tau * f / RATE
        if filters and i % 16 == 0:
            for flt, span in filters:
                if span[0] != span[1]:
                    flt.tune(sweep_value(span[0], span[1], u, layer.opts.get("fsweep", "exp")))
        for flt, _ in filters:
            x = flt.run(x)
        if drive:
            x = math.tanh(x * (1.0 + drive)) / math.tanh(1.0 + drive)
        if am_depth:
            if am_wave == "random":
                if am_hold <= 0:
                    am_level = rng.random()
                    am_hold = max(1, int(RATE / max(am_rate, 0.1)))
                am_hold -= 1
                m = am_level
            elif am_wave == "square":
                m = 1.0 if math.sin(math.tau * am_rate * t) > 0 else 0.0
            else:
                m = 0.5 + 0.5 * math.sin(math.tau * am_rate * t)
            x *= 1.0 - am_depth * (1.0 - m)
        out[i] = x * envelope(t, dur, adsr, curve)
    return out


def mix_into(buf: list[float], piece: list[float], start: float, gain: float) -> None:
    offset = int(round(start * RATE))
    need = offset + len(piece)
    if need > len(buf):
        buf.extend([0.0] * (need - len(buf)))
    for i, v in enumerate(piece):
        buf[offset + i] += v * gain


def render_layer(buf: list[float], layer: Layer, clip: Clip, rng: random.Random) -> None:
    at = layer.num("at", 0.0)
    vol = layer.num("vol", 1.0)
    count, every = layer.floats("rep", [1.0, 0.0])
    rep_gain = layer.num("repgain", 1.0)
    rep_shift = layer.num("repshift", 0.0)
    for k in range(max(1, int(count))):
        scale = 2.0 ** (rep_shift * k / 12.0)
        gain = vol * rep_gain ** k
        start = at + k * every
        if layer.kind == "notes":
            step = layer.num("step", 0.1)
            gate = layer.num("gate", 0.9)
            seq = layer.opts.get("seq", "")
            if not seq:
                raise RecipeError(f"{layer.where}: 'notes' needs seq=\"...\"")
            t = start
            for token in seq.split():
                beats = 1.0
                if ":" in token:
                    token, b = token.split(":", 1)
                    beats = float(b)
                if token != "-":
                    f = note_freq(token, layer.where) * scale
                    glide = layer.num("glide", 0.0)
                    voice = render_voice(layer, clip, (f, f * 2.0 ** (glide / 12.0)),
                                         step * beats * gate, rng)
                    mix_into(buf, voice, t, gain)
                t += step * beats
        else:
            dur = layer.num("dur", 0.1)
            f = layer.pair("freq", (440.0, 440.0))
            voice = render_voice(layer, clip, (f[0] * scale, f[1] * scale), dur, rng)
            mix_into(buf, voice, start, gain)


def render_clip(clip: Clip) -> list[float]:
    rng = random.Random(zlib.crc32(clip.path.encode()))
    buf: list[float] = []
    for layer in clip.layers:
        if "seed" in layer.opts:
            rng = random.Random(int(layer.num("seed", 0)))
        render_layer(buf, layer, clip, rng)
    if clip.echo:
        delay, feedback = clip.echo
        d = max(1, int(delay * RATE))
        tail = int(d * math.log(0.01) / math.log(max(feedback, 0.01)))
        buf.extend([0.0] * tail)
        for i in range(d, len(buf)):
            buf[i] += buf[i - d] * feedback
    if clip.length is not None:
        n = int(round(clip.length * RATE))
        buf = (buf + [0.0] * n)[:n]
    if clip.loop:
        # Fold the last 40 ms over the first 40 ms so the clip wraps without a click.
        xf = min(int(0.04 * RATE), len(buf) // 4)
        tail = buf[len(buf) - xf:]
        buf = buf[:len(buf) - xf]
        for i in range(xf):
            w = i / xf
            buf[i] = buf[i] * w + tail[i] * (1.0 - w)
    peak = max((abs(v) for v in buf), default=0.0)
    if peak <= 0.0:
        raise RecipeError(f"{clip.where}: clip '{clip.path}' is silent")
    scale = clip.gain / peak
    buf = [v * scale for v in buf]
    if not clip.loop:
        edge = min(int(0.003 * RATE), len(buf) // 2)
        for i in range(edge):
            w = i / edge
            buf[i] *= w
            buf[-1 - i] *= w
    return buf


def wav_bytes(samples: list[float]) -> bytes:
    """The clip as the bytes of a 16-bit mono WAV file."""
    frames = array("h", [max(-32767, min(32767, round(v * 32767))) for v in samples])
    if sys.byteorder == "big":
        frames.byteswap()  # WAV samples are little-endian
    frames = frames.tobytes()
    out = io.BytesIO()
    with wave.open(out, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(frames)
    return out.getvalue()


def ogg_bytes(clip: Clip, samples: list[float]) -> bytes:
    """The clip as the bytes of an Ogg Vorbis file (oggenc over the WAV)."""
    with tempfile.TemporaryDirectory() as tmp:
        wav = os.path.join(tmp, "clip.wav")
        ogg = os.path.join(tmp, "clip.ogg")
        with open(wav, "wb") as f:
            f.write(wav_bytes(samples))
        try:
            run = subprocess.run(["oggenc", "-Q", "-q", str(QUALITY), "-s", str(SERIAL), "-o", ogg, wav],
                                 capture_output=True, text=True)
        except FileNotFoundError:
            raise RecipeError("oggenc is not installed (Debian package vorbis-tools)")
        if run.returncode != 0:
            raise RecipeError(f"{clip.where}: oggenc failed on {clip.path}: {run.stderr.strip()}")
        with open(ogg, "rb") as f:
            return f.read()


def write_clip(path: str, data: bytes) -> None:
    os.makedirs(os.path.dirname(path), exist_ok=True)
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, path)
    # A WAV left from before the clips were Ogg would load as a second clip of the same name.
    old = path[:-len(".ogg")] + ".wav"
    if os.path.exists(old):
        os.remove(old)


def main(argv: list[str]) -> int:
    ap = argparse.ArgumentParser(description="Generate the game's sound clips from recipes.")
    ap.add_argument("names", nargs="*", help="only these clips (name or path under assets/)")
    ap.add_argument("--recipes", help="one recipe file (default: every .txt of tools/sounds)")
    ap.add_argument("--out", default=ASSETS, help="assets folder to write into")
    ap.add_argument("--list", action="store_true", help="render and report, write nothing")
    ap.add_argument("--check", action="store_true",
                    help="render and compare with the clips under --out, write nothing; exit 1 on a difference")
    args = ap.parse_args(argv)
    try:
        files = [args.recipes] if args.recipes else sorted(
            os.path.join(RECIPES, n) for n in os.listdir(RECIPES) if n.endswith(".txt"))
        clips = []
        for path in files:
            with open(path, encoding="utf-8") as f:
                clips += parse_recipes(f.read(), os.path.relpath(path, ROOT))
        seen = {}
        for clip in clips:
            if clip.path in seen:
                raise RecipeError(f"{clip.where}: clip '{clip.path}' is defined twice (also {seen[clip.path]})")
            seen[clip.path] = clip.where
        wanted = set(args.names)
        chosen = [c for c in clips if not wanted or c.name in wanted or c.path in wanted]
        unknown = wanted - {c.name for c in chosen} - {c.path for c in chosen}
        if unknown:
            raise RecipeError("no recipe for: " + ", ".join(sorted(unknown)))
        total, differ = 0, 0
        for clip in chosen:
            samples = render_clip(clip)
            data = ogg_bytes(clip, samples)
            total += len(data)
            path = os.path.join(args.out, clip.path + ".ogg")
            if args.check:
                old = open(path, "rb").read() if os.path.exists(path) else None
                if old != data:
                    print(f"make_sounds: {clip.path}.ogg differs from what {clip.where} gives "
                          "(run tools/make_sounds.py)", file=sys.stderr)
                    differ += 1
                if os.path.exists(path[:-len(".ogg")] + ".wav"):
                    print(f"make_sounds: {clip.path}.wav is left from before the clips were Ogg "
                          "(run tools/make_sounds.py, or delete it)", file=sys.stderr)
                    differ += 1
                continue
            print(f"{clip.path + '.ogg':52s} {len(samples) / RATE:5.2f} s {len(data) // 1024:4d} KiB")
            if not args.list:
                write_clip(path, data)
        if args.check:
            return 1 if differ else 0
        print(f"{len(chosen)} clips, {total // 1024} KiB")
    except (RecipeError, OSError, ValueError) as e:
        print(f"make_sounds: {e}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
