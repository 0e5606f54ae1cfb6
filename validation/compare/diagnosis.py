"""What the failing frames share and the GL feature it points at: the
groups of frames by their fields (DIAGNOSES), and the signs a failing
frame shows (no verdict rests on them)."""
import numpy as np

from .lines import colour_off, line_colour_cosines, line_differences
from .masks import flat_squares, mask_info_line
from .placement import misplaced_mask


PARTS_MOVED = 20  # misplaced pixels of a part map: the parts moved (a sign for the diagnosis)
# Signs the diagnosis reads in a wireframe frame that fails (no verdict
# rests on them). Polygons filled in line mode leave areas of one flat
# colour where the reference has lines over the background (8 of 10 of
# the lines added or more, against 1 in 10 for split polygons' diagonals);
# a current colour a little off turns the lines by a few degrees (5 to 6
# for a blue 0.1 high), another colour by many (15 to 30).
FILLED_SHARE = 0.5  # of the lines added lying in flat squares: faces filled
TINT_ANGLE = 10.0  # degrees: lines of another colour turned by less (the median) are a tint


def diagnostic_signs(pair, failed):
    """What a failing wireframe frame's differences look like, for the
    diagnosis: "filled" when a good share of the lines added lie in
    squares of one flat colour, "tint" when the lines of another colour
    are turned by less than TINT_ANGLE (their median); and of any failing
    frame, "moved" when its part map differs from the reference's in more
    than PARTS_MOVED misplaced pixels (outside the line's box): the parts
    themselves are drawn elsewhere or at other sizes."""
    signs = set()
    if pair.get("parts") is not None and pair["ref"].get("parts") is not None:
        drawn = mask_info_line(pair["parts"], pair["ref"]["parts"])
        if misplaced_mask(drawn, pair["ref"]["parts"]).sum() > PARTS_MOVED:
            signs.add("moved")
    if "lines added" in failed:
        added = line_differences(pair)[1]
        inside = flat_squares(pair["frame"]) & added
        if inside.sum() >= FILLED_SHARE * added.sum():
            signs.add("filled")
    if "line colour" in failed:
        _, _, best = line_colour_cosines(pair)
        off = best[colour_off(best)]
        if len(off) and np.median(off) > np.cos(np.radians(TINT_ANGLE)):
            signs.add("tint")
    return signs


# What the cases share, from their fields, and the GL feature a failure of
# exactly those frames points at. The first entries are the widest; a
# measure (or a sign of diagnostic_signs) named in the last column words
# the feature its own way, the first that half the failing frames show;
# failing frames whose part maps all show the parts moved are geometry,
# whatever group they make. Every frame failing shares no feature of its
# own: it points at the text when the line fails, at geometry when the
# parts moved, and at nothing in particular otherwise.
def case_features(fields):
    words = {fields["engine"], fields["style"], fields["mode"], "all"}
    if fields["block"]:
        words.add("block")
    if fields["box"]:
        words.add("box")
    if fields["style"] in ("shaded", "reflection"):
        words.add("lit")
    if fields["box"] and fields["style"] != "wireframe":
        words.add("walls")
    return words


NO_FEATURE = "no single GL feature"
EVERY_FRAME_MOVED = "geometry or the view: parts drawn at other places or sizes"
PARTS_MOVED_FEATURE = "geometry or the view: the part maps of every failing frame differ from the references'"
DIAGNOSES = [
    ("all", "every frame", NO_FEATURE, [
        ("text", "the information line: its glyphs are not those of the expected line "
                 "(glBitmap's image or raster position, or the text itself)"),
    ]),
    ("lit", "the lit frames", "lighting", []),
    ("wireframe", "the wireframe frames", "line polygon mode", [
        ("filled", "line polygon mode: the polygons are drawn filled "
                   "(areas of one colour where the reference has lines)"),
        ("lines added", "line polygon mode: the outlines are not those of the polygons "
                        "(lines where the reference has none: the diagonals of split polygons)"),
        ("lines missing", "line polygon mode: edges of the reference are not drawn "
                          "(fewer rings or sides, or lines left out)"),
        ("tint", "the unlit current colour (glColor): the parts' lines are of a colour a few degrees off"),
        ("line colour", "the unlit current colour (glColor): the parts' lines are drawn in other colours"),
    ]),
    ("reflection", "the reflection-mapped frames", "sphere-map texture generation or the texture image", []),
    ("shaded", "the shaded frames", "lighting without texture", []),
    ("block", "the block frames", "blending with culling", []),
    ("walls", "the frames with the box's filled walls", "unlit colour", []),
    ("box", "the box frames", "the box's unlit lines and walls", []),
    ("lists", "the display-list frames", "display lists", [
        ("text", "the information line of the display-list frames: it does not read as that mode's line"),
    ]),
    ("immediate", "the immediate-mode frames", "immediate mode (the lists draw right)", [
        ("text", "the information line of the immediate-mode frames: it does not read as that mode's line"),
    ]),
    ("v6", "the V-6 frames", "the V-6's parts", []),
    ("inline4", "the Inline-4 frames", "the Inline-4's parts", []),
    ("boxer6", "the Boxer-6 frames", "the Boxer-6's parts", []),
]


def diagnosis_features():
    """Every feature a diagnosis line can name, the words of each group's
    measures and signs among them."""
    named = [NO_FEATURE, EVERY_FRAME_MOVED, PARTS_MOVED_FEATURE]
    for _, _, feature, worded in DIAGNOSES:
        named += [feature] + [words for _, words in worded]
    return list(dict.fromkeys(named))


def diagnose(rows):
    """The line naming what the failing frames share: the group of the
    table that fails exactly (the widest first), or, when no group does,
    that no single feature is shared, with the frames by name."""
    measured = [r for r in rows if r["figures"] is not None]
    cases = [(r["case"], r["mode"]) for r in measured]
    features = {(r["case"], r["mode"]): case_features(r["fields"]) for r in measured}
    failing = {(r["case"], r["mode"]): r for r in rows if r["verdict"] != "holds"}
    if not failing:
        return []
    members = {key: {c for c in cases if key in features[c]} for key, *_ in DIAGNOSES}

    def failed_on(frames):
        measures = sorted({m for c in frames for m in failing[c]["failed"]})
        return ", ".join(measures) if measures else "no figures"

    def line(key, frames, only):
        _, what, feature, worded = next(d for d in DIAGNOSES if d[0] == key)
        # A measure or a sign names the feature when half the frames fail
        # on it or show it: one frame's text beside a whole picture moved
        # says nothing of the text.
        shown = [m for c in frames for m in failing[c]["failed"]] + [s for c in frames for s in failing[c]["signs"]]
        for name, words in worded:
            if 2 * shown.count(name) >= len(frames):
                feature = words
                break
        else:
            # Parts drawn elsewhere in every frame are geometry, whatever
            # else the frames share: the part maps take no light, texture
            # or blending.
            if frames and all("moved" in failing[c]["signs"] for c in frames):
                feature = EVERY_FRAME_MOVED if key == "all" else PARTS_MOVED_FEATURE
        count = len(members[key])
        if key == "all":
            head = "every frame" if len(frames) == count else f"{len(frames)} of the {count} frames"
        elif only:
            head = f"the {len(frames)} {what[4:]}, and only they"
        elif len(frames) == count:
            head = f"all {count} of {what}"
        else:
            head = f"{len(frames)} of the {count} {what[4:]}"
        return f"- {head}: {feature} (failed on {failed_on(frames)})"

    failed = set(failing)
    for key, *_ in DIAGNOSES:
        if members[key] and members[key] == failed:
            return [line(key, failed, key != "all")]
    # A feature is named only when the failing frames all have it and the
    # holding ones none: a group that fails in part, or beside others,
    # points at nothing in particular. What every failing frame shows is
    # evidence all the same: parts drawn elsewhere, by their part maps.
    if all("moved" in failing[c]["signs"] for c in failed):
        held = sorted(set(cases) - failed)
        return [f"- {len(failed)} of the {len(cases)} frames: {PARTS_MOVED_FEATURE} "
                f"(failed on {failed_on(failed)})" +
                ("; these hold: " + ", ".join(f"{c} {m}" for c, m in held) if held else "")]
    # The facts, with no feature named: the groups that fail whole, and
    # the smallest groups that hold every failing frame and more.
    whole = [what for key, what, *_ in DIAGNOSES if key != "all" and members[key] and members[key] < failed]
    among = f"; among them {', '.join(whole)}" if whole else ""
    around = [key for key, *_ in DIAGNOSES if failed < members[key] < set(cases)]
    around = [key for key in around if not any(members[other] < members[key] for other in around)]
    within = ", ".join(f"{what} ({len(failed)} of the {len(members[key])})"
                       for key, what, *_ in DIAGNOSES if key in around)
    within = f"; all of them among {within}" if within else ""
    return [f"- {NO_FEATURE}: these frames fail (on {failed_on(failed)})"
            f"{among}{within}: " + ", ".join(f"{c} {m}" for c, m in sorted(failed))]
