#!/usr/bin/env python3
"""Expands the compact level descriptions of tools/levels/levels.txt into the stage templates
assets/levels/Level_N.json.

A level is a character and a list of treatment parts. A part is one step (or a short run of
steps) with the zones it works on and the tool it needs. Most parts are lifted out of the four
hand-written templates (Level_1 .. Level_4), so what plays well there plays the same way here;
the others are built below from the zone and tool pictures under assets/images.

    python3 tools/make_levels.py           # write the templates that changed
    python3 tools/make_levels.py --check   # compare with the committed files, write nothing
    python3 tools/make_levels.py --list    # each level's parts
    python3 tools/make_levels.py --source FILE --check   # another description file

Standard library only; the same sources always give the same bytes.
"""
import copy
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_characters  # noqa: E402  (the characters' colours, for skin-coloured paints)

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
LEVELS = os.path.join(ROOT, "assets", "levels")
ADDRESSABLES = os.path.join(ROOT, "assets", "addressables.json")
SOURCE = os.path.join(ROOT, "tools", "levels", "levels.txt")
HAND_WRITTEN = ("Level_1", "Level_2", "Level_3", "Level_4")
TOOL_REST = [1.75, -3.75]


class SourceError(Exception):
    pass


# --- Pieces every template is built of --------------------------------------------------------

def step(name, treatment, kind, zones, tool=None, tip=None, action="", idle="", **extra):
    data = {
        "name": name, "makeupStep": treatment, "makeupStepType": kind, "makeupStepCopy": "NONE",
        "isHideFirst": True, "stepInfo": ["Zones/" + z for z in zones], "zoomIn": 1.0,
        "tool": ("Tools/%s#%s" % (tool, "DragDrop")) if tool else None,
        "origin": ("Tools/%s/Tip" % tool) if tool else None,
        "toolActionAnim": action, "toolIdleAnim": idle, "toolIntroAnim": "", "toolSetupAnim": "",
        "introAnimData": [], "finalAnimData": [], "passTimeFinal": False, "passTimeIntro": False,
        "timerGamePlay": None, "canSkip": False, "changeSlot": [], "changeSlotBefore": [],
        "multipleStep": False, "mainSubStep": False, "specialStep": False,
    }
    data.update(extra)
    return data


def node(name, pos, components=None, children=None, scale=None):
    n = {"name": name, "transform": {"position": [round(pos[0], 3), round(pos[1], 3)]}}
    if scale is not None:
        n["transform"]["scale"] = scale
    if components:
        n["components"] = components
    if children:
        n["children"] = children
    return n


def sprite(name, picture, order, scale=None, pos=(0, 0)):
    return node(name, pos, [{"type": "SpriteRenderer", "fields": {"sprite": picture, "sortingOrder": order}}],
                scale=scale)


def zone(name, pos, children=(), distance=0.4, ratio=0.0, hide_scratch=False, hide_first=True, anims=(),
         landing=False, hide_tool=False):
    target = node("Target", (0, 0), children=[node("Landing", (0, 0))] if landing else None)
    fields = {"distance": distance, "ratio": ratio, "soundType": 0, "hideScratch": hide_scratch,
              "hideFirst": hide_first, "hideToolBeforeNextStep": hide_tool,
              "makeupAnimation": [{"spine": s, "animation": a, "isLoop": False} for s, a in anims]}
    return node(name, pos, [{"type": "MakeupStepInfo", "fields": fields}], [target] + list(children))


def paint(name, pos, picture, mode, ratio, brush=20, order=6, scale=None, distance=0.5, hide_tool=False):
    mask = node("Paint", (0, 0), [{"type": "ScratchMask", "fields": {
        "picture": picture, "mode": mode, "brushRadius": brush, "sortingOrder": order}}], scale=scale)
    return zone(name, pos, [mask], distance=distance, ratio=ratio, hide_first=mode == "Restore", hide_tool=hide_tool)


def lashes(style):
    """A lash per eye: a drag zone whose picture (under a mask) shows once the tweezers put it on."""
    style = style or "doll"
    return [paint("Lash" + side, head(sx * 0.65, 2.14), "images/zones/lashes_%s_%s" % (style, side.lower()),
                  "Restore", 0.0, order=7, scale=1.4, distance=0.4, hide_tool=True)
            for side, sx in (("L", -1), ("R", 1))]


def skeleton_tool(name, skeleton, tip, scale=1.0, skin=None, radius=0.75):
    fields = {"skeletonDataAsset": skeleton, "startingAnimation": "idle", "startingLoop": True}
    if skin:
        fields["initialSkinName"] = skin
    return node(name, TOOL_REST, [
        {"type": "DragDrop", "fields": {"autoBack": True, "flyAwayType": 4, "moveDistance": 12}},
        {"type": "CircleCollider2D", "fields": {"radius": radius, "offset": [0, 0.4]}},
        {"type": "SkeletonAnimation", "fields": fields},
        {"type": "SkeletonRenderer", "fields": {"sortingOrder": 20}}], [node("Tip", tip)], scale=scale)


def picture_tool(name, picture, tip, scale=1.0, radius=0.75):
    return node(name, TOOL_REST, [
        {"type": "DragDrop", "fields": {"autoBack": True, "flyAwayType": 4, "moveDistance": 12}},
        {"type": "CircleCollider2D", "fields": {"radius": radius, "offset": [0, 0]}},
        {"type": "SpriteRenderer", "fields": {"sprite": picture, "sortingOrder": 20}}],
        [node("Tip", (tip[0] * scale, tip[1] * scale))], scale=scale)


def slot(name, attachment):
    return {"slotChange": name, "slotAttachment": attachment}


GIRL = "Girl#SkeletonAnimation"
HAPPY = [{"spine": GIRL, "animation": "girl/happy", "isLoop": False}]
OUCH = ((GIRL, "girl/ouch"),)


def head(x, y):
    """A point of the girl's head-bone space (where the zone pictures are laid out) in level space."""
    return (1.4 * x, -2.07 + 1.4 * y)


# --- Parts ------------------------------------------------------------------------------------
# A part answers (steps, zones, tools, level fields) for a level; `arg` is the part's option
# from the source (a colour for an item choice, nothing for most).

class Part:
    def __init__(self, steps, zones=(), tools=(), fields=None):
        self.steps, self.zones, self.tools, self.fields = steps, list(zones), list(tools), fields or {}


def lifted(template, first, last=None, fields=()):
    """Steps first..last of a hand-written template, with the zones and tools they name."""
    def build(arg):
        with open(os.path.join(LEVELS, template + ".json"), encoding="utf-8") as f:
            doc = json.load(f)
        level = doc["components"][0]["fields"]
        steps = copy.deepcopy(level["stepDatas"][first:(last if last is not None else first) + 1])
        kids = {c["name"]: c for c in doc["children"]}
        zones_by = {z["name"]: z for z in kids["Zones"].get("children", [])}
        tools_by = {t["name"]: t for t in kids["Tools"].get("children", [])}
        zones, tools = [], []
        for s in steps:
            for ref in s["stepInfo"]:
                z = zones_by[ref.split("/")[1]]
                if z not in zones:
                    zones.append(copy.deepcopy(z))
            if s["tool"]:
                t = tools_by[s["tool"].split("/")[1].split("#")[0]]
                if all(t["name"] != o["name"] for o in tools):
                    tools.append(copy.deepcopy(t))
        return Part(steps, zones, tools, {k: copy.deepcopy(level[k]) for k in fields})
    return build


def choice(treatment, make_zones, tool, tip_anim, zoom=1.2):
    """An item choice: three variants of one step, the player picks one from the panel."""
    def build(arg):
        colours = arg.split(",")
        if len(colours) != 3:
            raise SourceError("%s choice takes three variants, got %r" % (treatment, arg))
        steps, zones = [], []
        for c in colours:
            zs = make_zones(c)
            zones += zs
            steps.append(step("%s %s" % (treatment.lower().replace("_", " "), c), treatment, "ERASE",
                              [z["name"] for z in zs], tool.__name__ if False else tool["name"],
                              action=tip_anim[0], idle=tip_anim[1], zoomIn=zoom, multipleStep=True,
                              finalAnimData=copy.deepcopy(HAPPY)))
        return Part(steps, zones, [copy.deepcopy(tool)])
    return build


def single(treatment, kind, make_zones, tool, anims=("", ""), zoom=1.0, **extra):
    def build(arg):
        zs = make_zones(arg)
        return Part([step(treatment.lower().replace("_", " "), treatment, kind, [z["name"] for z in zs],
                          tool["name"] if tool else None, action=anims[0], idle=anims[1], zoomIn=zoom,
                          **copy.deepcopy(extra))],
                    zs, [copy.deepcopy(tool)] if tool else [])
    return build


def cap(word):
    return word[:1].upper() + word[1:]


def lips(c):
    return [paint("Lips" + cap(c), (0, -0.98), "images/zones/lips_" + c, "Restore", 0.85, brush=12)]


def pair(prefix, picture, at, ratio=0.75, brush=14, order=6):
    def make(c):
        out = []
        for side, sx in (("L", -1), ("R", 1)):
            name = prefix + (cap(c) if c else "") + side
            pic = picture.format(side=side.lower(), c=c)
            out.append(paint(name, head(sx * at[0], at[1]), pic, "Restore", ratio, brush=brush, order=order,
                             scale=1.4))
        return out
    return make


BRUSH = skeleton_tool("ShadowBrush", "brush", (0, 0.9))
BLUSH_BRUSH = skeleton_tool("BlushBrush", "brush", (0, 0.9), skin="blush")
LIPSTICK = skeleton_tool("Lipstick", "lipstick", (0, 1.05))
SPRAY = skeleton_tool("MaskSpray", "spray_bottle", (-0.8, 2.56), scale=0.6, radius=1.2)
SPRAY_TAN = skeleton_tool("BaseSpray", "spray_bottle", (-0.8, 2.56), scale=0.6, skin="pink", radius=1.2)
SHOWER = skeleton_tool("WaterJet", "shower_head", (0, 0.7))
TWEEZERS = skeleton_tool("Tweezers", "tweezers", (0, 0.9))
PLIERS = skeleton_tool("BracePliers", "tweezers", (0, 0.9))
SYRINGE = skeleton_tool("NoseSyringe", "syringe", (0, 0.95))
SCISSORS = picture_tool("Scissors", "images/tools/scissors", (0, 0.88))
MASCARA = picture_tool("Mascara", "images/tools/mascara", (0, 0.73))
CONCEALER = picture_tool("ConcealerSponge", "images/tools/sponge", (0, 0))
COTTON = picture_tool("CottonPad", "images/tools/cotton_pad", (0, 0))
CREAM = picture_tool("CreamTube", "images/tools/cream_tube", (0, 0.91))
COMB = picture_tool("Comb", "images/tools/comb", (0, -0.32))
TOOTHBRUSH = picture_tool("Toothbrush", "images/tools/brush", (0, 1.02))
SHAMPOO = skeleton_tool("Shampoo", "spray_bottle", (-0.8, 2.56), scale=0.6, skin="pink", radius=1.2)

HAIR_SPOTS = [(-1.4, 2.2), (-0.7, 2.9), (0.0, 3.1), (0.7, 2.9), (1.4, 2.2), (-1.7, 1.2), (1.7, 1.2),
              (0.0, 2.5), (-1.0, 2.6), (1.0, 2.6)]
MOUTH_SPOTS = [(-0.35, -1.0), (0.0, -0.95), (0.35, -1.0)]


def spots(prefix, where, sprite_of=None, **kw):
    size = kw.pop("scale", 1.0)

    def make(arg):
        out = []
        for i, p in enumerate(where):
            kids = [sprite("Mark", sprite_of(i), 7, scale=size)] if sprite_of else []
            out.append(zone("%s%d" % (prefix, i), p, kids, **kw))
        return out
    return make


def lather(arg):
    """Shampoo lather on the hair: a puff shows where the bottle reaches, as the face foam does."""
    out = []
    for i, p in enumerate(HAIR_SPOTS[:8]):
        z = zone("Lather%d" % i, p, [node("Puff", (0, 0), [{"type": "ScratchMask", "fields": {
            "picture": "images/zones/foam_patch", "mode": "Restore", "brushRadius": 30, "sortingOrder": 6}}])],
                 distance=0.5, ratio=0.6, hide_scratch=True)
        z["components"].append({"type": "SlotFollower", "fields": {"skeleton": GIRL, "slot": "hair_front"}})
        out.append(z)
    return out


def green_mask(arg):
    return [paint("GreenMask", head(0, 1.55), "images/zones/green_mask", "Restore", 0.7, brush=30, order=5, scale=1.4)]


def mask_off(arg):
    """Level_2's mud wash, with the spray mask as what the sponge wipes away."""
    part = lifted("Level_2", 0)(arg)
    zs = green_mask(arg)
    part.steps[0].update(name="mask off", stepInfo=["Zones/" + z["name"] for z in zs], changeSlotBefore=[])
    return Part(part.steps, zs, part.tools, part.fields)


def hair_rinse(arg):
    """The face rinse of Level_1 with the shampoo's lather as what it washes away."""
    part = lifted("Level_1", 1)(arg)
    zs = lather(arg)
    part.steps[0]["stepInfo"] = ["Zones/" + z["name"] for z in zs]
    part.steps[0]["name"] = "hair rinse"
    return Part(part.steps, zs, part.tools, part.fields)


PARTS = {
    # lifted from the hand-written templates
    "foam": lifted("Level_1", 0), "shower": lifted("Level_1", 1), "pimples": lifted("Level_1", 2),
    "cucumber": lifted("Level_1", 3), "lipstick": lifted("Level_1", 4, 5),
    "mud": lifted("Level_2", 0), "lice": lifted("Level_2", 1), "maggots": lifted("Level_2", 2),
    "shave": lifted("Level_2", 3), "botox": lifted("Level_2", 4), "lipo": lifted("Level_2", 5),
    "lenses": lifted("Level_3", 0), "foundation": lifted("Level_3", 1, 2), "brows": lifted("Level_3", 3),
    "facepaint": lifted("Level_3", 4), "blush": lifted("Level_3", 5),
    "clinic": lifted("Level_4", 0, 6, fields=("hasSpecialStep", "setupForSpecial")),
    # four botox shots, a main-sub-step run: the level keeps the first two when the player took
    # the optional step and the last two when it was skipped
    "botox_run": lifted("Level_4", 3, 6),
    # item choices: three variants each
    "lip_choice": choice("LIPSTICK", lips, LIPSTICK, ("lipstick/action", "lipstick/idle"), zoom=1.25),
    "shadow_choice": choice("EYE_SHADOW", pair("Shadow", "images/zones/eyeshadow_{side}_{c}", (0.65, 2.1)),
                            BRUSH, ("brush/action", "brush/idle")),
    "blush_choice": choice("BLUSH", pair("Blush", "images/zones/blush_{side}_{c}", (0.98, 1.08), brush=18),
                           BLUSH_BRUSH, ("brush/action", "brush/idle"), zoom=1.0),
    # treatments the hand-written templates do not show
    "eye_shadow": single("EYE_SHADOW", "ERASE", lambda a: pair("Shadow", "images/zones/eyeshadow_{side}_{c}",
                                                                (0.65, 2.1))(a or "pink"),
                         BRUSH, ("brush/action", "brush/idle"), zoom=1.2),
    "mascara": single("MASCARA", "ERASE", pair("Mascara", "images/zones/mascara_{side}", (0.65, 2.14), ratio=0.7,
                                               brush=10), MASCARA, zoom=1.2),
    "concealer": single("CONCEALER", "ERASE", pair("Conceal", "images/zones/concealer_{side}", (0.65, 1.45)),
                        CONCEALER, zoom=1.15),
    "spray_mask": single("SPRAY_MASK", "ERASE", green_mask, SPRAY, ("spray_bottle/action", "spray_bottle/idle")),
    # the spray mask washed off with the sponge, before makeup goes on the face
    "mask_off": mask_off,
    "spray_foundation": single("SPRAY_FOUNDATION", "ERASE", lambda a: [paint("SprayBase", head(0, 1.6),
                               "images/zones/foundation", "Restore", 0.7, brush=30, order=4, scale=1.4)],
                               SPRAY_TAN, ("spray_bottle/action", "spray_bottle/idle")),
    "makeup_removal": single("MAKEUP_REMOVAL", "RESTORE", lambda a: [paint("Smudge", head(0, 1.05),
                             "images/zones/makeup_smudge", "Erase", 0.8, brush=26, order=7, scale=1.4)],
                             COTTON, changeSlotBefore=[slot("mouth", "mouth_sad")], changeSlot=[slot("mouth", "mouth_smile")]),
    "scissor": single("SCISSOR", "ERASE", lambda a: [zone("Moustache", (0, -0.5), [
                          sprite("Hair", "images/zones/moustache", 5, scale=1.4),
                          node("Paint", (0, 0), [{"type": "ScratchMask", "fields": {
                              "picture": "levels/pictures/skin_patch", "mode": "Restore", "brushRadius": 22,
                              "sortingOrder": 6}}], scale=[1.0, 0.6])], distance=0.5, ratio=0.8)],
                      SCISSORS, zoom=1.2),
    "shampoo": single("SHAMPPOO", "DRAG", lather, SHAMPOO, ("spray_bottle/action", "spray_bottle/idle")),
    # after the shampoo: the shower washes the lather off the hair where the water runs
    "hair_rinse": hair_rinse,
    "comb": single("COMB", "DRAG", spots("Tangle", HAIR_SPOTS[:5], lambda i: "images/zones/hair_frizz",
                                        hide_scratch=True, hide_first=False, distance=0.5, scale=0.5), COMB),
    "lip_skin": single("LIP_SKIN", "DRAG", spots("Flake", MOUTH_SPOTS, lambda i: "images/zones/lip_flakes",
                                                hide_scratch=True, hide_first=False, distance=0.35, landing=True,
                                                scale=0.45), TWEEZERS, ("tweezers/action", "tweezers/idle"),
                       zoom=1.25),
    "medicine": single("APPLY_MEDICINE", "DRAG", spots("Wound", [(-1.2, -0.9), (1.25, 0.95)],
                                                      lambda i: "images/zones/wound", hide_scratch=True,
                                                      hide_first=False, distance=0.4, anims=OUCH), CREAM),
    "brush_teeth": single("BRUSH_TEETH", "DRAG", spots("Tooth", MOUTH_SPOTS), TOOTHBRUSH, zoom=1.25,
                          changeSlotBefore=[slot("mouth", "mouth_smile")]),
    "water_toothpick": single("WATER_TOOTHPICK", "DRAG", spots("Gap", MOUTH_SPOTS), SHOWER,
                              ("shower_head/action", "shower_head/idle"), zoom=1.25),
    "brace": single("BRACE", "DRAG", spots("Brace", MOUTH_SPOTS[::2]), PLIERS, ("tweezers/action", "tweezers/idle"),
                    zoom=1.25, finalAnimData=copy.deepcopy(HAPPY)),
    "nose": single("NOSE", "DRAG", lambda a: [zone("Nose", head(0, 1.36), [sprite("Bump", "images/zones/nose_big", 4,
                                                                                  scale=1.4)],
                                                   distance=0.4, landing=True, anims=OUCH)],
                   SYRINGE, ("syringe/action", "syringe/idle"), zoom=1.15, finalAnimData=copy.deepcopy(HAPPY)),
    "eyelashes": single("EYESLASHES", "DRAG", lashes, picture_tool("LashTweezers", "images/tools/tweezers", (0, -0.92)),
                        zoom=1.2),
}


# --- The source -------------------------------------------------------------------------------

def read_source(path=SOURCE):
    levels = []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            text = line.split("#", 1)[0].strip()
            if not text:
                continue
            where = "%s:%d" % (path if os.path.isabs(path) and not path.startswith(ROOT) else
                               os.path.relpath(path, ROOT), number)
            head_, _, story = text.partition("|")
            words = head_.split()
            if len(words) < 3:
                raise SourceError("%s: a level line is NAME CHARACTER PART... | story" % where)
            name, character, parts = words[0], words[1], words[2:]
            optional = [p for p in parts if p.partition("=")[0].endswith("?")]
            if len(optional) > 1:
                raise SourceError("%s: %s has %d optional parts; a level offers one" % (where, name, len(optional)))
            if optional and parts[0] in optional:
                raise SourceError("%s: %s: the first part cannot be optional (it is never offered)" % (where, name))
            for p in parts:
                key = p.partition("=")[0].rstrip("?")
                if key not in PARTS:
                    raise SourceError("%s: %s names no treatment part %r" % (where, name, p))
                if p in optional and "=" in p and key.endswith("_choice"):
                    raise SourceError("%s: %s: an item choice cannot be the optional step" % (where, name))
            levels.append({"name": name, "character": character, "parts": parts, "story": story.strip(),
                           "where": where})
    return levels


def expand(level):
    steps, zones, tools, fields = [], [], [], {}
    for p in level["parts"]:
        key, _, arg = p.partition("=")
        part = PARTS[key.rstrip("?")](arg)
        if key.endswith("?"):  # the optional step: offered to unlock or skip
            if any(s["mainSubStep"] for s in part.steps):
                raise SourceError("%s: %s: a main-sub-step run cannot be the optional step" % (level["where"], level["name"]))
            for s in part.steps:
                s["specialStep"] = True
            fields["hasSpecialStep"] = True
        steps += part.steps
        fields.update(part.fields)
        for kind, have, new in (("zone", zones, part.zones), ("tool", tools, part.tools)):
            for n in new:
                same = [o for o in have if o["name"] == n["name"]]
                if same and same[0] != n:
                    raise SourceError("%s: %s: two parts bring different %ss named %s" %
                                      (level["where"], level["name"], kind, n["name"]))
                if not same:
                    have.append(n)
    skeleton = level["character"]
    if skeleton != "girl" and skeleton not in make_characters.CHARACTERS:
        raise SourceError("%s: %s: no character %r (girl or one of tools/make_characters.py)" %
                          (level["where"], level["name"], skeleton))
    tint = skin_tint(skeleton)
    for z in zones:
        follow_face(z)
        for mask in walk_components(z, "ScratchMask"):
            if tint and mask["fields"].get("picture") in SKIN_PICTURES:
                mask["fields"]["color"] = tint
        for sprite in walk_components(z, "SpriteRenderer"):
            if tint and sprite["fields"].get("sprite") in SKIN_PICTURES:
                sprite["fields"]["color"] = tint
    doc_text = json.dumps(steps)
    doc_text = doc_text.replace('"girl/', '"%s/' % skeleton) if skeleton != "girl" else doc_text
    steps = json.loads(doc_text)
    if skeleton != "girl":
        zones = json.loads(json.dumps(zones).replace('"girl/', '"%s/' % skeleton))
    root_fields = {"zoomFinish": 0.9, "hasSpecialStep": False, "character": GIRL,
                   "finishAnim": skeleton + "/happy", "fadeWin": "Fade#SpriteRenderer", "setupForSpecial": []}
    root_fields.update(fields)
    root_fields["stepDatas"] = steps
    return {
        "name": level["name"], "transform": {"position": [0, 0]},
        "components": [{"type": "LevelMakeUp", "fields": root_fields}],
        "children": [
            node("Girl", (0, -3.5), [
                {"type": "SkeletonAnimation", "fields": {"skeletonDataAsset": skeleton, "startingAnimation": "idle",
                                                         "startingLoop": True}},
                {"type": "SkeletonRenderer", "fields": {"sortingOrder": 0}}], scale=1.4),
            node("Zones", (0, 0), children=zones),
            node("Fx", (0, 0)),
            node("Tools", (0, 0), children=tools),
        ] + ([hand_written_node("Level_1", "Timer")] if "Timer#TimerGamePlay" in json.dumps(steps) else []) + [
            node("Fade", (0, 0), [{"type": "SpriteRenderer", "fields": {
                "sprite": "levels/pictures/white", "sortingOrder": 100, "color": [0, 0, 0, 0]}}], scale=400),
        ],
        "comment": "Generated by tools/make_levels.py from %s; edit that and run the script. %s" % (
            level["where"].split(":")[0], level["story"]),
    }


# Where a zone's pictures go in the character's draw order (SlotFollower): right after this slot,
# moving with its bone. Skin layers lie under the brows, eyes, nose and mouth; what goes on the
# lids under the eyes; lashes over the eyes; lip paint over the mouth; bugs over the fringe.
FACE_SLOTS = (
    ("mask", ("foundation", "concealer", "green_mask", "skin_patch", "makeup_smudge", "stubble", "mud", "wound",
              "wrinkles", "maggot", "double_chin", "sheet_mask", "dark_circles", "foam_patch")),
    # pimples over the foam puffs, which an optional popping step may come between foam and rinse
    ("cheek_r", ("blush", "pimple")),
    ("pimple_3", ("eyeshadow", "face_paint")),
    ("shine_r", ("mascara", "lashes")),
    ("brow_r", ("cucumber",)),
    ("nose", ("nose_big", "moustache")),
    ("lipstick", ("lips_", "lipstick", "lip_gloss", "lip_flakes")),
    ("hair_front", ("louse", "hair_frizz", "lice", "nit")),
)


def follow_face(z, character=GIRL):
    """Makes a zone part of the character's look (see FACE_SLOTS); zones with nothing to show
    and drawing zones (their guide and check stay where they are) are left alone."""
    if any(c["type"] == "SlotFollower" for c in z.get("components", [])):
        return
    shown = []
    for kind in ("ScratchMask", "SpriteRenderer", "SkeletonAnimation", "DrawCondition"):
        for c in walk_components(z, kind):
            if kind == "DrawCondition":
                return
            f = c["fields"]
            shown.append((f.get("picture") or f.get("sprite") or f.get("skeletonDataAsset") or "").split("/")[-1])
    for slot_name, names in FACE_SLOTS:
        if any(p.startswith(n) for p in shown for n in names):
            z.setdefault("components", []).append(
                {"type": "SlotFollower", "fields": {"skeleton": character, "slot": slot_name}})
            return


def hand_written_node(template, name):
    with open(os.path.join(LEVELS, template + ".json"), encoding="utf-8") as f:
        return next(c for c in json.load(f)["children"] if c["name"] == name)


# Skin-coloured paints and shapes (a shaved patch, foundation, a double chin) are drawn in the
# girl's skin; on another character they are tinted so that they match that character's skin.
SKIN_PICTURES = ("levels/pictures/skin_patch", "levels/pictures/foundation", "levels/pictures/double_chin",
                 "images/zones/foundation",
                 "images/zones/concealer_l", "images/zones/concealer_r")


def skin_tint(character):
    if character == "girl":
        return None
    own = make_characters.CHARACTERS[character]["colours"]["skin"]
    base = make_characters.GIRL["skin"]
    channel = lambda c, i: int(c[1 + 2 * i:3 + 2 * i], 16)
    return "#" + "".join("%02x" % min(255, round(255 * channel(own, i) / channel(base, i))) for i in range(3))


def walk_components(n, kind):
    for c in n.get("components", []):
        if c["type"] == kind:
            yield c
    for child in n.get("children", []):
        yield from walk_components(child, kind)


def render(doc):
    return json.dumps(doc, indent=1, ensure_ascii=False) + "\n"


def main(argv):
    check = "--check" in argv
    source = make_characters.source_argument(argv, SOURCE, "make_levels")
    if source is None:
        return 2
    try:
        levels = read_source(source)
        out = {lv["name"]: render(expand(lv)) for lv in levels}
    except SourceError as e:
        print("make_levels: %s" % e, file=sys.stderr)
        return 1
    if "--list" in argv:
        for lv in levels:
            print("%-9s %-6s %s" % (lv["name"], lv["character"], " ".join(lv["parts"])))
        return 0
    stages = [lv["name"] for lv in levels]
    import make_drag_levels  # here: it builds on this script's pieces
    try:  # the hint-and-drag levels have a generator of their own; the catalogue lists them too
        drag = make_drag_levels.stage_names()
    except make_drag_levels.SourceError as e:
        print("make_levels: %s" % e, file=sys.stderr)
        return 1
    for lv in levels:
        if lv["name"] in drag:
            print("make_levels: %s: %s is a hint-and-drag level (tools/levels/drag_levels.txt)" %
                  (lv["where"], lv["name"]), file=sys.stderr)
            return 1
    everything = HAND_WRITTEN + tuple(n for n in stages + drag if n not in HAND_WRITTEN)
    catalogue = {n: "levels/" + n for n in sorted(everything, key=lambda n: int(n.split("_")[1]))}
    out = {os.path.join(LEVELS, n + ".json"): t for n, t in out.items()}
    out[ADDRESSABLES] = json.dumps(catalogue, indent=1) + "\n"
    return make_characters.sync(out, check, "make_levels", source)

if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
