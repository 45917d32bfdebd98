#!/usr/bin/env python3
"""Expands the hint-and-drag level descriptions of tools/levels/drag_levels.txt into the stage
templates assets/levels/Level_N.json whose root carries a `Level`.

A hint-and-drag level is a character and a row of items on trays at the bottom of the screen
(or resting on the face); each step is won by dragging an item to a spot of the face (or far
from it, or by touching it) once the items it waits for are placed. What the character wears
afterwards is a slot change of its skeleton, so it follows the face as it moves.

    python3 tools/make_drag_levels.py           # write the templates that changed
    python3 tools/make_drag_levels.py --check   # compare with the committed files, write nothing
    python3 tools/make_drag_levels.py --list    # each level's items and the clips it plays
    python3 tools/make_drag_levels.py --source FILE --check   # another description file

tools/make_levels.py lists these stages in assets/addressables.json beside its own.
Standard library only; the same sources always give the same bytes.
"""
import json
import os
import shlex
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_characters  # noqa: E402  (the characters, and writing what changed)
from make_levels import head, node, render  # noqa: E402  (placed and written as the makeover levels)

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
LEVELS = os.path.join(ROOT, "assets", "levels")
SOURCE = os.path.join(ROOT, "tools", "levels", "drag_levels.txt")

# Spots of the face in the girl's head-bone space (where her slots' attachments sit); the
# character stands as in the makeover levels, so head(x, y) places them.
SPOTS = {
    "nose": (0.0, 1.4), "eyes": (0.0, 1.8), "crown": (0.0, 3.6), "forehead": (-0.45, 2.66),
    "ear_l": (-1.6, 1.0), "ear_r": (1.6, 1.0), "cheek_l": (-0.98, 1.0), "cheek_r": (0.98, 1.08),
    "chin": (0.62, 0.4), "collar": (0.0, -0.8), "face": (0.0, 1.6),
}
TRAY_Y = -5.35       # the row of trays, under the face and above the banner
TRAY_STEP = 1.3      # from one tray to the next
TRAY_RADIUS = 0.55   # what a finger can take an item by
ANIMS = ("idle", "intro", "happy", "sad", "ouch")  # the characters' animations
NEAR, FAR = 0.9, 3.0


class SourceError(Exception):
    pass


# --- The source -------------------------------------------------------------------------------

def read_source(path=SOURCE):
    shown = path if os.path.isabs(path) and not path.startswith(ROOT) else os.path.relpath(path, ROOT)
    levels, level = [], None
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            text = line.split("#", 1)[0].rstrip()
            if not text.strip():
                continue
            where = "%s:%d" % (shown, number)
            head_, _, story = text.partition("|")
            try:
                words = shlex.split(head_)
            except ValueError as e:
                raise SourceError("%s: %s" % (where, e))
            if words[0] == "level":
                if len(words) < 3:
                    raise SourceError("%s: a level line is: level NAME CHARACTER [skin=SKIN] | story" % where)
                opts = options(words[3:], where, ("skin",))
                level = {"name": words[1], "character": words[2], "skin": opts.get("skin", ""),
                         "story": story.strip(), "items": [], "before": [], "loops": [], "where": where}
                levels.append(level)
            elif level is None:
                raise SourceError("%s: %r before the first level line" % (where, words[0]))
            elif words[0] == "item":
                level["items"].append(read_item(words[1:], where))
            elif words[0] in ("before", "loops"):
                level[words[0]] = [("" if w == "-" else w) for w in words[1:]]
                for w in level[words[0]]:
                    if w and w not in ANIMS:
                        raise SourceError("%s: %s names no animation %r (%s)" % (where, words[0], w, ", ".join(ANIMS)))
            else:
                raise SourceError("%s: unknown line %r (level, item, before or loops)" % (where, words[0]))
    for lv in levels:
        check_level(lv)
    return levels


def options(words, where, allowed):
    out = {}
    for w in words:
        key, eq, value = w.partition("=")
        if key not in allowed:
            raise SourceError("%s: unknown option %r (%s)" % (where, w, ", ".join(allowed)))
        out[key] = value if eq else True
    return out


def read_item(words, where):
    if len(words) < 4:
        raise SourceError("%s: an item line is: item NAME PICTURE SCALE SPOT [option ...]" % where)
    name, picture, scale, spot = words[:4]
    try:
        scale = float(scale)
    except ValueError:
        raise SourceError("%s: %s: scale %r is not a number" % (where, name, scale))
    opts = options(words[4:], where, ("after", "react", "wear", "kind", "distance", "at", "decoy"))
    kind = opts.get("kind", "near")
    if kind not in ("near", "far", "touch"):
        raise SourceError("%s: %s: kind %r is not near, far or touch" % (where, name, kind))
    if (spot == "-") != (kind == "touch"):
        raise SourceError("%s: %s: a touched item names no spot (-), the others name one" % (where, name))
    for s in (None if spot == "-" else spot, opts.get("at")):
        if s and s not in SPOTS:
            raise SourceError("%s: %s: no spot %r (%s)" % (where, name, s, ", ".join(sorted(SPOTS))))
    wear = []
    for change in filter(None, str(opts.get("wear", "")).split(",")):
        slot, colon, attachment = change.partition(":")
        if not colon:
            raise SourceError("%s: %s: wear %r is not SLOT:ATTACHMENT" % (where, name, change))
        wear.append({"slotChange": slot, "slotAttachment": attachment})
    react = opts.get("react", "")
    if react and react not in ANIMS:
        raise SourceError("%s: %s: react names no animation %r" % (where, name, react))
    return {"name": name, "picture": picture, "scale": scale, "spot": spot, "kind": kind,
            "distance": float(opts.get("distance", FAR if kind == "far" else NEAR)),
            "after": list(filter(None, str(opts.get("after", "")).split(","))), "react": react, "wear": wear,
            "at": opts.get("at"), "decoy": bool(opts.get("decoy")), "where": where}


def check_level(lv):
    if lv["character"] != "girl" and lv["character"] not in make_characters.CHARACTERS:
        raise SourceError("%s: %s: no character %r" % (lv["where"], lv["name"], lv["character"]))
    names = [it["name"] for it in lv["items"]]
    if len(names) < 3:
        raise SourceError("%s: %s: a hint-and-drag level has at least three items" % (lv["where"], lv["name"]))
    for it in lv["items"]:
        if names.count(it["name"]) > 1:
            raise SourceError("%s: %s: two items named %s" % (it["where"], lv["name"], it["name"]))
        for a in it["after"]:
            if a not in names or a == it["name"]:
                raise SourceError("%s: %s: after=%s names no other item of the level" % (it["where"], it["name"], a))
    # The items must be placeable in some order: a cycle of `after` would leave the level unwinnable.
    placed, left = set(), [it for it in lv["items"] if not it["decoy"]]
    while left:
        ready = [it for it in left if all(a in placed for a in it["after"])]
        if not ready:
            raise SourceError("%s: %s: the items %s wait for each other" % (
                lv["where"], lv["name"], ", ".join(it["name"] for it in left)))
        for it in ready:
            placed.add(it["name"])
        left = [it for it in left if it not in ready]
    counted = len([it for it in lv["items"] if not it["decoy"]])
    for key in ("before", "loops"):
        if len(lv[key]) > counted:
            raise SourceError("%s: %s: %s lists %d animations for %d items" % (
                lv["where"], lv["name"], key, len(lv[key]), counted))


# --- Expansion --------------------------------------------------------------------------------

def clips(lv):
    """The voice clips the level plays: intro, one per item, the extra and loop lines by win
    order, and the final."""
    n = lv["name"].split("_", 1)[1]
    out = ["lv%s_intro" % n] + ["lv%s_%d" % (n, i + 1) for i in range(len(lv["items"]))]
    out += ["lv%s_%d_b" % (n, i + 1) for i, a in enumerate(lv["before"]) if a]
    out += ["lv%s_%d_l" % (n, i + 1) for i, a in enumerate(lv["loops"]) if a]
    return out + ["lv%s" % n]


def expand(lv):
    items = lv["items"]
    on_trays = [it for it in items if not it["at"]]
    first = -TRAY_STEP * (len(on_trays) - 1) / 2
    homes = {it["name"]: (first + TRAY_STEP * i, TRAY_Y) for i, it in enumerate(on_trays)}
    homes.update({it["name"]: head(*SPOTS[it["at"]]) for it in items if it["at"]})
    index = {it["name"]: i for i, it in enumerate(items)}

    group, targets, steps = [], [], []
    for i, it in enumerate(items):
        sprite = {"type": "SpriteRenderer", "fields": {"sprite": "images/" + it["picture"], "sortingOrder": 20}}
        item = node(it["name"], (0, 0), [
            {"type": "DragDrop", "fields": {"autoBack": True, "flyAwayType": 0, "moveDistance": 12}},
            {"type": "CircleCollider2D", "fields": {"radius": round(TRAY_RADIUS / it["scale"], 3)}},
            sprite], scale=it["scale"])
        if it["at"]:
            # Resting on the face: no tray under it.
            group.append(node("Rest%d" % (i + 1), homes[it["name"]], children=[item]))
        else:
            group.append(node("Tray%d" % (i + 1), homes[it["name"]], [
                {"type": "SpriteRenderer", "fields": {"sprite": "images/props/tray", "sortingOrder": 18}}],
                [item]))
        # A touched item is its own target: the hint's hand points at it and stays.
        spot = homes[it["name"]] if it["kind"] == "touch" else head(*SPOTS[it["spot"]])
        targets.append(node("%sSpot" % it["name"], spot))
        steps.append({
            "item": "Items/%s/%s" % (group[-1]["name"], it["name"]), "index": i,
            "target": "Targets/%sSpot" % it["name"], "distance": it["distance"],
            "interactType": it["kind"].upper(), "isTrue": not it["decoy"],
            "animName": it["react"], "animLoop": "",
            "listSlotChange": it["wear"], "listIndexDependent": [index[a] for a in it["after"]],
        })
    fields = {
        "itemGroup": "Items", "stepDatas": steps, "anim": "Girl#SkeletonAnimation",
        "introAnim": "intro", "finalAnim": "happy", "loopfinalAnim": "idle", "offsetTime": 0.5,
        "isOrderAnim": False, "isOrderAnimLoop": True, "isBeforeIdleAnim": any(lv["before"]),
        "isSkipLastIdle": False, "isChangeSlotInAction": False,
        "orderAnim": [], "orderLoop": lv["loops"], "beforeIdleAnim": lv["before"], "firstTapLevelIndex": 34,
    }
    character = {"skeletonDataAsset": lv["character"], "startingAnimation": "idle", "startingLoop": True}
    if lv["skin"]:
        character["initialSkinName"] = lv["skin"]
    return {
        "name": lv["name"], "transform": {"position": [0, 0]},
        "components": [{"type": "Level", "fields": fields}],
        "children": [
            node("Girl", (0, -3.5), [{"type": "SkeletonAnimation", "fields": character},
                                     {"type": "SkeletonRenderer", "fields": {"sortingOrder": 0}}], scale=1.4),
            node("Targets", (0, 0), children=targets),
            node("Items", (0, 0), children=group),
        ],
        "comment": "Generated by tools/make_drag_levels.py from %s; edit that and run the script. %s" % (
            lv["where"].split(":")[0], lv["story"]),
    }


def stage_names(path=SOURCE):
    """The stages this generator writes (make_levels.py lists them in the addressable catalogue)."""
    return [lv["name"] for lv in read_source(path)]


def main(argv):
    check = "--check" in argv
    source = make_characters.source_argument(argv, SOURCE, "make_drag_levels")
    if source is None:
        return 2
    try:
        levels = read_source(source)
        out = {os.path.join(LEVELS, lv["name"] + ".json"): render(expand(lv)) for lv in levels}
    except SourceError as e:
        print("make_drag_levels: %s" % e, file=sys.stderr)
        return 1
    if "--list" in argv:
        for lv in levels:
            print("%-9s %-6s %s" % (lv["name"], lv["character"], " ".join(it["name"] for it in lv["items"])))
            print("          clips: %s" % " ".join(clips(lv)))
        return 0
    return make_characters.sync(out, check, "make_drag_levels", source)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
