#!/usr/bin/env python3
"""Builds the game's music tracks from text scores (tools/music/*.txt) as looping Ogg Vorbis.

A score names a few voices (an oscillator with an envelope and a filter, FM bells, noise
percussion, a kick) and what they play, bar by bar. The tool renders the loop in stereo at
32 kHz, lets every note and echo that rings past the end wrap round into the start (so the
track loops without a seam), normalises it and encodes it with Debian's oggenc (vorbis-tools)
under assets/. Python 3 standard library plus oggenc; the same score always gives the same bytes.

    python3 tools/make_music.py                # every track, write the files that changed
    python3 tools/make_music.py home           # only these tracks (name or path)
    python3 tools/make_music.py --check        # render and encode, compare, write nothing
    python3 tools/make_music.py --wav /tmp/m   # also keep the rendered WAVs there, for a listen

Score syntax ('#' after a space starts a comment):

    track tracks/home                  # output path under assets/, without ".ogg"
      tempo 96                         # beats per minute; a bar has 4 beats
      bars 16                          # length of the loop
      gain 0.7                         # peak level after normalising (default 0.7)
      echo 0.75,0.3,0.25               # ping-pong echo: delay in beats, feedback, wet level
      quality 2                        # oggenc -q (default 2)
      voice bell sine fm=3,1.2>0.2 adsr=0.004,0.5,0.1,0.3 vol=0.5 pan=0.3 lp=5000
      voice pad saw detune=9 lp=1400 adsr=0.35,0.2,0.8,0.5 vol=0.2
      voice hat noise hp=7000 adsr=0.001,0.03,0,0.01 vol=0.1
      voice kick kick vol=0.6
      play bell bar=1 "A4 C5 F5:2 | E5:1.5 D5:0.5 C5:2"   # notes (":beats", default 1), "-" rests,
                                                         # "C4+E4" together, "|" marks bars
      chords pad bar=1 octave=4 "F:4 Dm:4 Bb:4 C:4"       # triads and sevenths by name
      beat hat bar=1 bars=16 "x-x-x-x-x-x-x-X-"          # one bar of sixteenths per pass:
                                                         # x hit, X accent, - rest
      repeat=N after any play/chords/beat line's options plays it N times in a row.

Voice options: wave first (sine, triangle, saw, square, noise, kick), then adsr (attack, decay,
sustain level, release after the note's end), vol, pan (-1 left .. 1 right), lp / hp (one-pole
cut-off, Hz), fm (ratio, index; the index may fall "a>b" over the note), detune (cents: a second
oscillator), vib (rate Hz, depth cents), gate (share of the written length held, default 0.9).
"""

from __future__ import annotations

import argparse
import math
import os
import random
import re
import struct
import subprocess
import sys
import tempfile
import wave
from concurrent.futures import ProcessPoolExecutor

from make_sounds import statements

RATE = 32000
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SCORES = os.path.join(ROOT, "tools", "music")
ASSETS = os.path.join(ROOT, "assets")
SERIAL = 1723  # fixed Ogg stream serial: the same score gives the same bytes
WAVES = ("sine", "triangle", "saw", "square", "noise", "kick")
NOTE_STEPS = {"C": -9, "D": -7, "E": -5, "F": -4, "G": -2, "A": 0, "B": 2}
CHORDS = {"": (0, 4, 7), "m": (0, 3, 7), "7": (0, 4, 7, 10), "maj7": (0, 4, 7, 11), "m7": (0, 3, 7, 10),
          "sus2": (0, 2, 7), "sus4": (0, 5, 7), "add9": (0, 4, 7, 14)}


class ScoreError(Exception):
    pass


# --- Parsing ---------------------------------------------------------------------------------

class Voice:
    def __init__(self, name: str, wave_name: str, opts: dict[str, str], where: str):
        self.name, self.wave, self.where = name, wave_name, where
        self.adsr = floats(opts.get("adsr", "0.005,0.2,0.6,0.1"), 4, where, "adsr")
        self.vol = number(opts.get("vol", "0.5"), where, "vol")
        self.pan = max(-1.0, min(1.0, number(opts.get("pan", "0"), where, "pan")))
        self.lp = number(opts["lp"], where, "lp") if "lp" in opts else None
        self.hp = number(opts["hp"], where, "hp") if "hp" in opts else None
        self.detune = number(opts.get("detune", "0"), where, "detune")
        self.gate = number(opts.get("gate", "0.9"), where, "gate")
        vib = floats(opts.get("vib", "0,0"), 2, where, "vib")
        self.vib_rate, self.vib_depth = vib
        self.fm = None
        if "fm" in opts:
            parts = opts["fm"].split(",")
            if len(parts) != 2:
                raise ScoreError(f"{where}: fm={opts['fm']!r} is not 'ratio,index'")
            idx = parts[1].split(">")
            self.fm = (number(parts[0], where, "fm"), number(idx[0], where, "fm"), number(idx[-1], where, "fm"))
        unknown = set(opts) - {"adsr", "vol", "pan", "lp", "hp", "detune", "gate", "vib", "fm"}
        if unknown:
            raise ScoreError(f"{where}: unknown voice option '{sorted(unknown)[0]}'")


class Event:
    """One sounding: a voice, a start in beats, a length in beats, a frequency and a level."""

    def __init__(self, voice: Voice, start: float, beats: float, freq: float, level: float):
        self.voice, self.start, self.beats, self.freq, self.level = voice, start, beats, freq, level


class Track:
    def __init__(self, path: str, where: str):
        self.path, self.where = path, where
        self.name = os.path.basename(path)
        self.tempo = 100.0
        self.bars = 8
        self.gain = 0.7
        self.echo: tuple[float, float, float] | None = None
        self.quality = 2
        self.voices: dict[str, Voice] = {}
        self.events: list[Event] = []

    def beats(self) -> float:
        return self.bars * 4.0

    def seconds_per_beat(self) -> float:
        return 60.0 / self.tempo


def number(text: str, where: str, what: str) -> float:
    try:
        return float(text)
    except ValueError:
        raise ScoreError(f"{where}: {what}={text!r} is not a number")


def floats(text: str, count: int, where: str, what: str) -> list[float]:
    values = [number(v, where, what) for v in text.split(",")]
    if len(values) != count:
        raise ScoreError(f"{where}: {what} takes {count} numbers, got {len(values)}")
    return values


def note_freq(token: str, where: str, shift_octaves: int = 0) -> float:
    m = re.fullmatch(r"([A-Ga-g])([#b]*)(-?\d)", token)
    if not m:
        raise ScoreError(f"{where}: bad note '{token}'")
    semis = NOTE_STEPS[m.group(1).upper()] + m.group(2).count("#") - m.group(2).count("b")
    semis += (int(m.group(3)) + shift_octaves - 4) * 12
    return 440.0 * 2.0 ** (semis / 12.0)


def chord_freqs(token: str, octave: int, where: str) -> list[float]:
    m = re.fullmatch(r"([A-G])([#b]?)(.*)", token)
    if not m or m.group(3) not in CHORDS:
        raise ScoreError(f"{where}: bad chord '{token}' (known kinds: {', '.join(k or 'major' for k in CHORDS)})")
    root = NOTE_STEPS[m.group(1)] + (1 if m.group(2) == "#" else -1 if m.group(2) == "b" else 0)
    root += (octave - 4) * 12
    # Keep chords in one band: roots above F# drop an octave, so changes move by small steps.
    if NOTE_STEPS[m.group(1)] > NOTE_STEPS["F"] + 1:
        root -= 12
    return [440.0 * 2.0 ** ((root + step) / 12.0) for step in CHORDS[m.group(3)]]


def split_length(token: str, where: str) -> tuple[str, float]:
    if ":" in token:
        body, beats = token.split(":", 1)
        return body, number(beats, where, "length")
    return token, 1.0


def parse_score(text: str, source: str) -> list[Track]:
    tracks: list[Track] = []
    current: Track | None = None
    for where, head, rest in statements(text, source, ScoreError):
        if head == "track":
            if len(rest) != 1:
                raise ScoreError(f"{where}: 'track' takes one output path")
            current = Track(rest[0], where)
            tracks.append(current)
            continue
        if current is None:
            raise ScoreError(f"{where}: '{head}' before the first 'track'")
        if head in ("tempo", "bars", "gain", "quality", "echo"):
            if len(rest) != 1:
                raise ScoreError(f"{where}: '{head}' takes one value")
            if head == "tempo":
                current.tempo = number(rest[0], where, head)
            elif head == "bars":
                current.bars = int(number(rest[0], where, head))
            elif head == "gain":
                current.gain = number(rest[0], where, head)
            elif head == "quality":
                current.quality = int(number(rest[0], where, head))
            else:
                d, fb, wet = floats(rest[0], 3, where, head)
                current.echo = (d, fb, wet)
        elif head == "voice":
            if len(rest) < 2:
                raise ScoreError(f"{where}: 'voice' needs a name and a wave")
            name, wave_name = rest[0], rest[1]
            if wave_name not in WAVES:
                raise ScoreError(f"{where}: unknown wave '{wave_name}'")
            current.voices[name] = Voice(name, wave_name, options(rest[2:], where), where)
        elif head in ("play", "chords", "beat"):
            parse_part(current, head, rest, where)
        else:
            raise ScoreError(f"{where}: unknown keyword '{head}'")
    for t in tracks:
        if not t.events:
            raise ScoreError(f"{t.where}: track '{t.path}' plays nothing")
    return tracks


def options(words: list[str], where: str) -> dict[str, str]:
    opts = {}
    for word in words:
        if "=" not in word:
            raise ScoreError(f"{where}: expected key=value, got '{word}'")
        k, v = word.split("=", 1)
        opts[k] = v
    return opts


def parse_part(track: Track, head: str, words: list[str], where: str) -> None:
    if len(words) < 2:
        raise ScoreError(f"{where}: '{head}' needs a voice and a quoted part")
    voice = track.voices.get(words[0])
    if voice is None:
        raise ScoreError(f"{where}: unknown voice '{words[0]}'")
    opts = options(words[1:-1], where)
    body = words[-1]
    bar = number(opts.pop("bar", "1"), where, "bar")
    repeat = int(number(opts.pop("repeat", "1"), where, "repeat"))
    octave = int(number(opts.pop("octave", "4" if head == "chords" else "0"), where, "octave"))
    bars = int(number(opts.pop("bars", "1"), where, "bars"))
    level = number(opts.pop("level", "1"), where, "level")
    if opts:
        raise ScoreError(f"{where}: unknown option '{sorted(opts)[0]}'")
    t = (bar - 1) * 4.0
    for _ in range(max(1, repeat)):
        if head == "beat":
            steps = [c for c in body if c in "xX-."]
            if not steps:
                raise ScoreError(f"{where}: empty beat pattern")
            step = 4.0 / len(steps)
            for _ in range(max(1, bars)):
                for c in steps:
                    if c in "xX":
                        track.events.append(Event(voice, t, step, 55.0, level * (1.0 if c == "X" else 0.7)))
                    t += step
            continue
        for token in body.split():
            if token == "|":
                continue
            name, beats = split_length(token, where)
            if name != "-":
                if head == "chords":
                    freqs = chord_freqs(name, octave, where)
                else:
                    freqs = [note_freq(n, where, octave) for n in name.split("+")]
                for f in freqs:
                    track.events.append(Event(voice, t, beats, f, level))
            t += beats
    if t > track.beats() + 1e-9:
        raise ScoreError(f"{where}: the part runs to beat {t:g}, past the loop's {track.beats():g} beats")


# --- Synthesis -------------------------------------------------------------------------------

def render_note(voice: Voice, freq: float, hold: float, level: float, seed: int) -> list[float]:
    """A mono note: `hold` seconds of sustain then the release, shaped by the voice."""
    a, d, s, r = voice.adsr
    n = int((hold + r) * RATE) + 1
    out = [0.0] * n
    rng = random.Random(seed)
    tau = math.tau
    ph = ph2 = mod = 0.0
    inc = tau * freq / RATE
    inc2 = inc * 2.0 ** (voice.detune / 1200.0)
    fm = voice.fm
    lp_a = 1.0 - math.exp(-tau * voice.lp / RATE) if voice.lp else None
    hp_a = math.exp(-tau * voice.hp / RATE) if voice.hp else None
    lp_y = hp_y = hp_x = 0.0
    wave_name = voice.wave
    vib = voice.vib_depth / 1200.0
    for i in range(n):
        t = i / RATE
        # Envelope: attack, decay to the sustain level while held, then the release.
        if t < a:
            env = t / a
        elif t < a + d:
            env = 1.0 - (1.0 - s) * (t - a) / d
        else:
            env = s
        if t > hold:
            env *= max(0.0, 1.0 - (t - hold) / r) if r > 0 else 0.0
        if env <= 0.0 and t > hold:
            break
        step = inc if not vib else inc * 2.0 ** (vib * math.sin(tau * voice.vib_rate * t))
        if wave_name == "sine":
            if fm:
                index = fm[1] + (fm[2] - fm[1]) * min(1.0, t / max(hold + r, 1e-6))
                x = math.sin(ph + index * math.sin(mod))
                mod += step * fm[0]
            else:
                x = math.sin(ph)
        elif wave_name == "triangle":
            u = (ph / tau) % 1.0
            x = 4.0 * u - 1.0 if u < 0.5 else 3.0 - 4.0 * u
        elif wave_name == "saw":
            x = 2.0 * ((ph / tau) % 1.0) - 1.0
            if voice.detune:
                x = 0.5 * (x + 2.0 * ((ph2 / tau) % 1.0) - 1.0)
                ph2 += inc2
        elif wave_name == "square":
            x = 1.0 if (ph % tau) < math.pi else -1.0
        elif wave_name == "noise":
            x = rng.uniform(-1.0, 1.0)
        else:  # kick: a sine falling from 150 Hz to 45 Hz
            f = 45.0 + 105.0 * math.exp(-t * 28.0)
            step = tau * f / RATE
            x = math.sin(ph)
        ph += step
        if lp_a is not None:
            lp_y += lp_a * (x - lp_y)
            x = lp_y
        if hp_a is not None:
            hp_y = hp_a * (hp_y + x - hp_x)
            hp_x = x
            x = hp_y
        out[i] = x * env * level
    return out


def render_track(track: Track) -> tuple[list[float], list[float]]:
    spb = track.seconds_per_beat()
    length = int(round(track.beats() * spb * RATE))
    left = [0.0] * length
    right = [0.0] * length
    cache: dict[tuple, list[float]] = {}
    for ev in sorted(track.events, key=lambda e: (e.start, e.voice.name, e.freq)):
        v = ev.voice
        hold = ev.beats * spb * (v.gate if v.wave not in ("noise", "kick") else 1.0)
        if v.wave in ("noise", "kick"):
            hold = min(hold, v.adsr[0] + v.adsr[1])
        key = (v.name, round(ev.freq, 3), round(hold, 5), ev.level)
        note = cache.get(key)
        if note is None:
            note = render_note(v, ev.freq, hold, ev.level, hash_seed(track.path, v.name, ev.freq))
            cache[key] = note
        gl = v.vol * math.cos((v.pan + 1.0) * math.pi / 4.0)
        gr = v.vol * math.sin((v.pan + 1.0) * math.pi / 4.0)
        start = int(round(ev.start * spb * RATE))
        for i, x in enumerate(note):
            j = (start + i) % length  # notes ringing past the end sound at the start: a seamless loop
            left[j] += x * gl
            right[j] += x * gr
    if track.echo:
        left, right = ping_pong(left, right, int(round(track.echo[0] * spb * RATE)), track.echo[1], track.echo[2])
    peak = max(max(abs(x) for x in left), max(abs(x) for x in right))
    if peak <= 0:
        raise ScoreError(f"{track.where}: track '{track.path}' is silent")
    scale = track.gain / peak
    return [x * scale for x in left], [x * scale for x in right]


def hash_seed(*parts: object) -> int:
    h = 2166136261
    for ch in "|".join(str(p) for p in parts).encode():
        h = ((h ^ ch) * 16777619) & 0xFFFFFFFF
    return h


def ping_pong(left: list[float], right: list[float], delay: int, feedback: float, wet: float):
    """An echo that bounces left, right, left ..., run over the loop twice so its tail wraps round."""
    n = len(left)
    delay = max(1, min(delay, n - 1))
    mono = [0.5 * (l + r) for l, r in zip(left, right)]
    line_l = [0.0] * n  # what the left side hears `delay` later
    line_r = [0.0] * n
    out_l, out_r = left[:], right[:]
    soft_l = soft_r = 0.0
    for lap in range(2):
        for i in range(n):
            j = (i - delay) % n
            # A gentle low-pass on the repeats, so they sit behind the dry sound.
            soft_l += 0.45 * (line_l[j] - soft_l)
            soft_r += 0.45 * (line_r[j] - soft_r)
            line_l[i] = mono[i] + soft_r * feedback
            line_r[i] = soft_l * feedback
            if lap == 1:
                out_l[i] += wet * soft_l
                out_r[i] += wet * soft_r
    return out_l, out_r


# --- Output ----------------------------------------------------------------------------------

def write_wav(path: str, left: list[float], right: list[float]) -> None:
    frames = bytearray()
    for l, r in zip(left, right):
        frames += struct.pack("<hh", max(-32767, min(32767, int(round(l * 32767)))),
                              max(-32767, min(32767, int(round(r * 32767)))))
    with wave.open(path, "wb") as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(bytes(frames))


def encode(track: Track, keep_wav: str | None) -> tuple[Track, bytes, float]:
    left, right = render_track(track)
    with tempfile.TemporaryDirectory() as tmp:
        wav = os.path.join(tmp, track.name + ".wav")
        ogg = os.path.join(tmp, track.name + ".ogg")
        write_wav(wav, left, right)
        if keep_wav:
            os.makedirs(keep_wav, exist_ok=True)
            with open(wav, "rb") as src, open(os.path.join(keep_wav, track.name + ".wav"), "wb") as dst:
                dst.write(src.read())
        run = subprocess.run(["oggenc", "-Q", "-q", str(track.quality), "-s", str(SERIAL), "-o", ogg, wav],
                             capture_output=True, text=True)
        if run.returncode != 0:
            raise ScoreError(f"oggenc failed on {track.path}: {run.stderr.strip()}")
        with open(ogg, "rb") as f:
            data = f.read()
    return track, data, len(left) / RATE


def load_scores(folder: str) -> list[Track]:
    tracks: list[Track] = []
    if not os.path.isdir(folder):
        raise ScoreError(f"no score folder {folder}")
    for name in sorted(os.listdir(folder)):
        if name.endswith(".txt"):
            path = os.path.join(folder, name)
            with open(path, encoding="utf-8") as f:
                tracks += parse_score(f.read(), os.path.relpath(path, ROOT) if path.startswith(ROOT) else name)
    seen = set()
    for t in tracks:
        if t.path in seen:
            raise ScoreError(f"{t.where}: track '{t.path}' is defined twice")
        seen.add(t.path)
    return tracks


def main(argv: list[str]) -> int:
    ap = argparse.ArgumentParser(description="Generate the game's music tracks from text scores.")
    ap.add_argument("names", nargs="*", help="only these tracks (name or path under assets/)")
    ap.add_argument("--scores", default=SCORES, help="folder of score files")
    ap.add_argument("--out", default=ASSETS, help="assets folder to write into")
    ap.add_argument("--check", action="store_true", help="compare with the files on disk, write nothing")
    ap.add_argument("--wav", help="also write the rendered WAVs into this folder")
    ap.add_argument("--jobs", type=int, default=0, help="tracks rendered at once (default: one per track)")
    args = ap.parse_args(argv)
    try:
        tracks = load_scores(args.scores)
        wanted = set(args.names)
        chosen = [t for t in tracks if not wanted or t.name in wanted or t.path in wanted]
        unknown = wanted - {t.name for t in chosen} - {t.path for t in chosen}
        if unknown:
            raise ScoreError("no score for: " + ", ".join(sorted(unknown)))
        jobs = args.jobs or max(1, len(chosen))
        if jobs > 1 and len(chosen) > 1:
            with ProcessPoolExecutor(max_workers=jobs) as pool:
                results = list(pool.map(encode, chosen, [args.wav] * len(chosen)))
        else:
            results = [encode(t, args.wav) for t in chosen]
        stale = []
        for track, data, seconds in results:
            target = os.path.join(args.out, track.path + ".ogg")
            same = os.path.exists(target) and open(target, "rb").read() == data
            print(f"{track.path + '.ogg':32s} {seconds:6.2f} s {len(data) // 1024:5d} KiB"
                  f"{'' if same else ('  differs' if args.check else '  written')}")
            if same:
                continue
            if args.check:
                stale.append(f"{track.path}.ogg: differs from what its score makes" if os.path.exists(target)
                             else f"{track.path}.ogg: missing")
            else:
                os.makedirs(os.path.dirname(target), exist_ok=True)
                with open(target + ".tmp", "wb") as f:
                    f.write(data)
                os.replace(target + ".tmp", target)
        if args.check and not wanted:
            made = {t.path + ".ogg" for t in tracks}
            for folder in sorted({os.path.dirname(t.path) for t in tracks}):
                full = os.path.join(args.out, folder)
                for name in sorted(os.listdir(full)) if os.path.isdir(full) else []:
                    rel = f"{folder}/{name}"
                    if name.endswith(".ogg") and rel not in made:
                        stale.append(f"{rel}: no score makes it")
        if stale:
            for s in stale:
                print(f"make_music: {s}", file=sys.stderr)
            return 1
    except (ScoreError, OSError) as e:
        print(f"make_music: {e}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
