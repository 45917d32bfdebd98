#!/usr/bin/env python3
"""Draws the makeover characters other than the girl as skeletons derived from
assets/skeletons/girl.json: the same bones, slots, attachments and animations (so every
treatment's zones, pictures and slot changes fit each of them), with their own skin, hair,
eyes, face shape and clothes.

    python3 tools/make_characters.py          # write the skeletons that changed
    python3 tools/make_characters.py --check  # compare with the committed files, write nothing

Standard library only; the same table always gives the same bytes.
"""
import copy
import json
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SKELETONS = os.path.join(ROOT, "assets", "skeletons")

# The girl's colours each character replaces (skin, its outline and shade; hair and its outline;
# brows; iris; shirt and its outline; the bow).
GIRL = {"skin": "#f7d3b8", "skin_line": "#c98f6b", "neck": "#eab894", "hair": "#6b4228", "hair_line": "#4a2c1a",
        "brow": "#5a3825", "iris": "#5b3a26", "shirt": "#7fb8e6", "shirt_line": "#4d86b3", "cheek": "#f59a9a"}

CHARACTERS = {
    "boy": {
        "about": "A boy with short black hair and warm brown skin; no bow.",
        "colours": {"skin": "#c68a5e", "skin_line": "#8d5a3a", "neck": "#b27a50", "hair": "#1f1a17",
                    "hair_line": "#0d0a08", "brow": "#1f1a17", "iris": "#3b2416", "shirt": "#8bc34a",
                    "shirt_line": "#5a8a2a", "cheek": "#d9826e"},
        "hair_back": {"y": 2.2, "width": 3.5, "height": 3.2, "radius": 1.6},
        "face": {"width": 3.3, "height": 3.55}, "eyes": 0.9, "bow": False,
    },
    "lena": {
        "about": "Lena: long blonde hair, fair skin, large blue-grey eyes.",
        "colours": {"skin": "#fde3d2", "skin_line": "#d9a48a", "neck": "#f2cdb6", "hair": "#e8c15a",
                    "hair_line": "#b08a2e", "brow": "#a8803a", "iris": "#5f7d95", "shirt": "#f48fb1",
                    "shirt_line": "#c2185b", "cheek": "#f7a1a8"},
        "hair_back": {"y": 1.0, "width": 4.3, "height": 5.4, "radius": 2.0},
        "face": {"width": 3.1, "height": 3.75}, "eyes": 1.1, "bow": True,
    },
    "amara": {
        "about": "Amara: a round cloud of dark curls, deep brown skin, a round face.",
        "colours": {"skin": "#8d5a3b", "skin_line": "#5c3722", "neck": "#7d4d31", "hair": "#2b1b14",
                    "hair_line": "#140c08", "brow": "#1e120c", "iris": "#2a170d", "shirt": "#ffb74d",
                    "shirt_line": "#c77c12", "cheek": "#b5625a"},
        "hair_back": {"y": 2.0, "width": 4.8, "height": 4.6, "radius": 2.3},
        "face": {"width": 3.35, "height": 3.5}, "eyes": 1.0, "bow": False,
    },
    "kenji": {
        "about": "Kenji: straight black hair, light olive skin, narrow eyes, a long face.",
        "colours": {"skin": "#f1cfa4", "skin_line": "#bf9468", "neck": "#e2bb8e", "hair": "#111318",
                    "hair_line": "#000000", "brow": "#111318", "iris": "#2a1d14", "shirt": "#5c6bc0",
                    "shirt_line": "#394796", "cheek": "#eaa58c"},
        "hair_back": {"y": 1.9, "width": 3.7, "height": 3.7, "radius": 1.7},
        "face": {"width": 3.05, "height": 3.8}, "eyes": 0.8, "bow": False,
    },
}


def recolour(value, table):
    if isinstance(value, dict):
        return {k: recolour(v, table) for k, v in value.items()}
    if isinstance(value, list):
        return [recolour(v, table) for v in value]
    if isinstance(value, str) and value.lower() in table:
        return table[value.lower()]
    return value


def derive(girl, name, look):
    doc = copy.deepcopy(girl)
    table = {GIRL[k].lower(): v for k, v in look["colours"].items()}
    doc["skins"] = recolour(doc["skins"], table)
    doc["_about"] = look["about"] + " Made by tools/make_characters.py from girl.json (same bones and slots)."
    skin = doc["skins"]["default"]
    skin["hair_back"]["hair_back"].update(look["hair_back"])
    skin["face"]["face"].update(look["face"])
    for side in ("eye_l", "eye_r"):
        for att in skin[side].values():
            if att.get("type") == "ellipse":
                att["height"] = round(att["height"] * look["eyes"], 3)
    for side in ("pupil_l", "pupil_r"):
        for att in skin[side].values():
            att["height"] = round(att["height"] * look["eyes"], 3)
    if not look["bow"]:
        doc["slots"] = [s for s in doc["slots"] if s["name"] != "bow"]
        skin.pop("bow", None)
        for anim in doc["animations"].values():
            for key in ("slots", "attachments"):
                if isinstance(anim.get(key), dict):
                    anim[key].pop("bow", None)
    text = json.dumps(doc, indent=2, ensure_ascii=False) + "\n"
    return text.replace('"girl/', '"%s/' % name)


def source_argument(argv, default, tool):
    """The description file of a generator's command line: `--source FILE` (the tests give a
    broken one), else `default`; None, with the reason printed, when FILE is missing."""
    if "--source" not in argv:
        return default
    at = argv.index("--source")
    if at + 1 >= len(argv):
        print("%s: --source needs a file" % tool, file=sys.stderr)
        return None
    return argv[at + 1]


def sync(files, check, tool, source):
    """Writes each changed file of {path: text} (through a temporary file), or with `check`
    only names the ones that differ; exit status 1 when any differs."""
    bad = 0
    for path, text in files.items():
        old = open(path, encoding="utf-8").read() if os.path.exists(path) else None
        if old == text:
            continue
        if check:
            print("%s: %s differs from what %s gives (run tools/%s.py)" %
                  (tool, os.path.relpath(path, ROOT), source, tool), file=sys.stderr)
            bad += 1
        else:
            with open(path + ".tmp", "w", encoding="utf-8") as f:
                f.write(text)
            os.replace(path + ".tmp", path)
            print("wrote %s" % os.path.relpath(path, ROOT))
    return 1 if bad else 0


def main(argv):
    check = "--check" in argv
    with open(os.path.join(SKELETONS, "girl.json"), encoding="utf-8") as f:
        girl = json.load(f)
    out = {os.path.join(SKELETONS, name + ".json"): derive(girl, name, look) for name, look in CHARACTERS.items()}
    return sync(out, check, "make_characters", "girl.json and the table")

if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
