#!/usr/bin/python3
"""The diagnosis (diagnosis.py): each wireframe fault named its own way,
failing frames named by what they share (from their fields, not their
names), parts drawn elsewhere told by their part maps; every group of
rows failing alone, and none exactly; and the departure tests' check of a
fault's words (diagnosis_names.py).
Usage: compare_test_diagnosis.py PATH/TO/validation
"""
import importlib.util
import os
import sys
import unittest

sys.path.insert(0, sys.argv.pop(1))  # the folder of the comparer's package
import compare  # noqa: E402
from compare.report import wrapped  # noqa: E402
from compare_fixtures import (  # noqa: E402
    ENGINES, GREY, RED, Run, STYLES, bands, fields_of, lines, outline, part_map, run_with_parts, scene)


class Diagnosis(unittest.TestCase):
    def test_each_wireframe_fault_is_named_its_own_way(self):
        # Two wireframe frames fail the same way, a shaded one holds.
        red, green = bands((250, RED, 100, 400)), bands((250, (GREY, GREY + 150, GREY), 100, 400))
        # Blue 16 levels up on a red 150 over the grey: atan(16/150) = 6.1 degrees.
        tinted = bands((250, (GREY + 150, GREY, GREY + 16), 100, 400))
        shaded = scene()
        faults = [
            ("diagonals", lines([250, 100]), lines([250]), "lines added",
             "line polygon mode: the outlines are not those of the polygons"),
            ("filled", outline(filled=True), outline(), "lines added", "the polygons are drawn filled"),
            ("rings", lines([250]), lines([250, 100]), "lines missing", "edges of the reference are not drawn"),
            ("colour", green, red, "line colour", "the parts' lines are drawn in other colours"),
            ("tint", tinted, red, "line colour", "the parts' lines are of a colour a few degrees off"),
        ]
        named = set()
        for name, frame, reference, measure, words in faults:
            with self.subTest(fault=name):
                run = Run({"v6-wireframe-20": (frame, reference), "inline4-wireframe-20": (frame, reference),
                           "v6-shaded-20": (shaded, shaded)})
                diagnosis = run.diagnosis()
                self.assertEqual(len(diagnosis), 1, run.text)
                self.assertTrue(diagnosis[0].startswith("- the 2 wireframe frames, and only they: "), run.text)
                self.assertIn(words, diagnosis[0])
                self.assertIn(f"(failed on {measure}", diagnosis[0])
                named.add(diagnosis[0].split(": ", 1)[1].split(" (failed")[0])
        self.assertEqual(len(named), len(faults), named)

    def test_failing_frames_are_named_by_what_they_share(self):
        reference = lines([250])
        shaded = scene()
        # Every lit frame too dark: lighting, found by its tone.
        cases = {
            "v6-wireframe-20": (reference, reference),
            "v6-shaded-20": (scene(tint=-20), shaded),
            "v6-reflection-20": (scene(tint=-20), shaded),
            "v6-shaded-box": (scene(tint=-20), shaded),
        }
        run = Run(cases)
        self.assertIn("- the 3 lit frames, and only they: lighting (failed on tone)", run.text)
        # The box's filled walls: the box frames that are not wireframe.
        cases["v6-shaded-box"] = (scene(tint=-20), shaded)
        cases["v6-shaded-20"] = cases["v6-reflection-20"] = (shaded, shaded)
        cases["v6-shaded-245"] = (shaded, shaded)
        run = Run(cases)
        self.assertIn("- the 1 frames with the box's filled walls, and only they: unlit colour (failed on tone)", run.text)
        # One frame alone shares nothing with no holding frame: no feature
        # is named, the frame is.
        run = Run({"v6-shaded-20": (scene(tint=-20), shaded), "v6-shaded-245": (shaded, shaded)})
        self.assertIn("- no single GL feature: these frames fail (on tone): v6-shaded-20 immediate", run.text)
        # Nor is one when a group fails in part: half the lit frames, and a
        # wireframe frame beside a whole group.
        cases = {"v6-shaded-20": (scene(tint=-20), shaded), "v6-shaded-245": (shaded, shaded),
                 "v6-reflection-20": (scene(tint=-20), shaded), "v6-reflection-245": (shaded, shaded),
                 "v6-wireframe-20": (reference, reference)}
        run = Run(cases)
        diagnosis = run.diagnosis()
        self.assertEqual(diagnosis, ["- no single GL feature: these frames fail (on tone); all of them among the "
                                     "lit frames (2 of the 4): v6-reflection-20 immediate, v6-shaded-20 immediate"],
                         run.text)
        cases["v6-reflection-245"] = (scene(tint=-20), shaded)
        cases["v6-wireframe-20"] = (lines([250, 100]), reference)
        run = Run(cases)
        diagnosis = run.diagnosis()
        self.assertEqual(len(diagnosis), 1, run.text)
        self.assertTrue(diagnosis[0].startswith("- no single GL feature: "), run.text)
        # The groups that fail whole are told as facts, and no feature of
        # theirs is named.
        self.assertIn("; among them the wireframe frames, the reflection-mapped frames: ", diagnosis[0])
        for feature in ("line polygon mode", "sphere-map", "lighting"):
            self.assertNotIn(feature, diagnosis[0])

    def test_parts_drawn_elsewhere_are_told_by_their_part_maps(self):
        # Two of the shaded frames fail, no group of the table: geometry only
        # when their part maps show the square moved, else nothing is named.
        shaded, moved = scene(), scene(square_x=340)
        here = part_map(shaded.shape, [("piston", slice(200, 300), slice(300, 400))])
        there = part_map(shaded.shape, [("piston", slice(200, 300), slice(340, 440))])
        for frame_map, words in ((there, "geometry or the view: the part maps of every failing frame differ"),
                                 (here, "no single GL feature")):
            run = run_with_parts([("v6-shaded-20", moved, shaded, frame_map),
                                  ("inline4-shaded-20", moved, shaded, frame_map), ("v6-shaded-245", shaded, shaded)], here)
            diagnosis = run.diagnosis()
            self.assertEqual(len(diagnosis), 1, run.text)
            self.assertIn(words, diagnosis[0])

    def test_the_frames_fields_not_their_names_say_what_they_share(self):
        # Named as nothing in particular, described as wireframe frames:
        # judged by their lines, and named as the wireframe frames.
        reference = lines([250])
        added = lines([250, 100])
        wire = {"style": "wireframe"}
        run = Run({"first": (added, reference), "second": (added, reference), "third": (scene(), scene())},
                  fields={"first": wire, "second": wire})
        self.assertEqual(run.lines("first"), ("FAILS", 0, 300))
        self.assertNotIn("lines added", run.figures("third"))
        self.assertIn("- the 2 wireframe frames, and only they: ", run.text)
        # And a name that reads as wireframe, described as shaded, is shaded.
        run = Run({"v6-wireframe-20": (scene(), scene())}, fields={"v6-wireframe-20": {"style": "shaded"}})
        self.assertEqual(run.row("v6-wireframe-20"), ("holds", 0, 0.0))


# The 25 cases the grabber draws, each in both modes: every engine in
# every style at two crank angles, the block, the box.
CASES = [f"{e}-{s}-{a}" for e in ENGINES for s in STYLES for a in (20, 245)] + [
    "v6-shaded-block", "inline4-shaded-block", "boxer6-shaded-block", "v6-wireframe-block", "v6-shaded-box",
    "inline4-wireframe-box", "boxer6-reflection-box-block"]
FRAMES = [(c, m) for m in ("immediate", "lists") for c in CASES]


def style(frame):
    return fields_of(*frame)["style"]


def has_walls(frame):
    return fields_of(*frame)["box"] and style(frame) != "wireframe"


# Each group of frames a GL feature alone reaches, counted by hand from
# the cases, and the words its diagnosis must give when exactly it fails.
GROUPS = [
    ("lit", lambda f: style(f) != "wireframe", 34, "the 34 lit frames, and only they: lighting"),
    ("wireframe", lambda f: style(f) == "wireframe", 16, "the 16 wireframe frames, and only they: line polygon mode"),
    ("reflection", lambda f: style(f) == "reflection", 14,
     "the 14 reflection-mapped frames, and only they: sphere-map texture generation or the texture image"),
    ("shaded", lambda f: style(f) == "shaded", 20, "the 20 shaded frames, and only they: lighting without texture"),
    ("block", lambda f: fields_of(*f)["block"], 10, "the 10 block frames, and only they: blending with culling"),
    ("walls", has_walls, 4, "the 4 frames with the box's filled walls, and only they: unlit colour"),
    ("box", lambda f: fields_of(*f)["box"], 6, "the 6 box frames, and only they: the box's unlit lines and walls"),
    ("lists", lambda f: f[1] == "lists", 25, "the 25 display-list frames, and only they: display lists"),
    ("immediate", lambda f: f[1] == "immediate", 25,
     "the 25 immediate-mode frames, and only they: immediate mode (the lists draw right)"),
    ("v6", lambda f: f[0].startswith("v6-"), 18, "the 18 V-6 frames, and only they: the V-6's parts"),
    ("inline4", lambda f: f[0].startswith("inline4-"), 16, "the 16 Inline-4 frames, and only they: the Inline-4's parts"),
    ("boxer6", lambda f: f[0].startswith("boxer6-"), 16, "the 16 Boxer-6 frames, and only they: the Boxer-6's parts"),
]
# Every feature a line may name, for the lines that must name none.
FEATURES = ["lighting", "line polygon mode", "sphere-map", "blending", "unlit colour", "unlit lines", "display lists",
            "immediate mode", "parts", "geometry", "information line", "glColor"]


def rows_of(failing, measures=("tone",), signs=None):
    """The comparer's rows of the 50 frames, those of failing failing on
    measures (a wireframe frame on its own measures: lines added if not
    said), with signs ({frame: set}) of their own."""
    rows = []
    for frame in FRAMES:
        fails = frame in failing
        judged = list(measures)
        if style(frame) == "wireframe" and fails and "tone" in judged:
            judged = ["lines added"]
        rows.append({"case": frame[0], "mode": frame[1], "fields": fields_of(*frame), "figures": {},
                     "verdict": "FAILS" if fails else "holds", "failed": judged if fails else [],
                     "signs": set((signs or {}).get(frame, set())) if fails else set()})
    return rows


def frames_where(test):
    return {f for f in FRAMES if test(f)}


class DiagnosisOfRows(unittest.TestCase):
    def diagnosis(self, rows):
        lines = compare.diagnose(rows)
        self.assertEqual(len(lines), 1, lines)
        return lines[0]

    def test_each_group_failing_alone_is_named(self):
        for key, test, count, words in GROUPS:
            with self.subTest(group=key):
                failing = frames_where(test)
                self.assertEqual(len(failing), count)
                line = self.diagnosis(rows_of(failing))
                self.assertTrue(line.startswith(f"- {words}"), line)

    def test_no_group_failing_exactly_names_no_feature(self):
        walls_case = {("v6-shaded-box", "immediate"), ("v6-shaded-box", "lists")}
        lit = frames_where(lambda f: style(f) != "wireframe")
        v6_shaded = {f for f in lit if f[0].startswith("v6-shaded-") and f[0] != "v6-shaded-block"}
        lists = frames_where(lambda f: f[1] == "lists")
        cases = [
            # One case of the walls' two, in both modes: half of that group.
            ("one case of the walls", walls_case, "the shaded frames (2 of the 20), the frames with the box's "
                                                  "filled walls (2 of the 4), the V-6 frames (2 of the 18)"),
            # A weaker highlight: the V-6's shaded frames of the lit ones.
            ("a part of the lit frames", v6_shaded, "the shaded frames (6 of the 20), the V-6 frames (6 of the 18)"),
            ("the lit frames but one", lit - {("boxer6-shaded-20", "lists")}, "the lit frames (33 of the 34)"),
            ("the lit frames and one more", lit | {("v6-wireframe-20", "immediate")}, None),
            ("spread over the groups", {("v6-wireframe-20", "lists"), ("inline4-reflection-245", "immediate"),
                                        ("boxer6-shaded-block", "lists")}, None),
            ("the display-list frames but one", lists - {("inline4-wireframe-box", "lists")},
             "the display-list frames (24 of the 25)"),
        ]
        for name, failing, within in cases:
            with self.subTest(case=name):
                line = self.diagnosis(rows_of(failing))
                self.assertTrue(line.startswith("- no single GL feature: these frames fail (on "), line)
                named = line.split(": ", 2)[1]
                for feature in FEATURES:
                    self.assertNotIn(feature, named)
                for case, mode in failing:
                    self.assertIn(f"{case} {mode}", line)
                if within:
                    self.assertIn(f"; all of them among {within}: ", line)
                else:
                    self.assertNotIn("all of them among", line)

    def test_signs_word_the_feature(self):
        wire = frames_where(lambda f: style(f) == "wireframe")
        half = set(sorted(wire)[:8])
        lit = frames_where(lambda f: style(f) != "wireframe")
        most = set(FRAMES) - {("v6-wireframe-block", "immediate"), ("v6-wireframe-block", "lists")}
        cases = [
            # Faces filled: half the frames show it, or fewer.
            ("filled in half", wire, ("lines added", "line colour"), {f: {"filled"} for f in half},
             "- the 16 wireframe frames, and only they: line polygon mode: the polygons are drawn filled"),
            ("filled in fewer", wire, ("lines added",), {f: {"filled"} for f in sorted(half)[:7]},
             "- the 16 wireframe frames, and only they: line polygon mode: the outlines are not those"),
            ("lines missing", wire, ("lines missing",), {},
             "- the 16 wireframe frames, and only they: line polygon mode: edges of the reference are not drawn"),
            ("tint", wire, ("line colour",), {f: {"tint"} for f in wire},
             "- the 16 wireframe frames, and only they: the unlit current colour (glColor): the parts' lines are "
             "of a colour a few degrees off"),
            ("another colour", wire, ("line colour",), {},
             "- the 16 wireframe frames, and only they: the unlit current colour (glColor): the parts' lines are "
             "drawn in other colours"),
            # Parts moved in every failing frame: geometry, a group or none.
            ("moved, every frame", set(FRAMES), ("tone",), {f: {"moved"} for f in FRAMES},
             "- every frame: geometry or the view: parts drawn at other places or sizes"),
            ("moved, the lit frames", lit, ("tone",), {f: {"moved"} for f in lit},
             "- the 34 lit frames, and only they: geometry or the view: the part maps of every failing frame"),
            ("moved, no group", most, ("tone",), {f: {"moved"} for f in most},
             "- 48 of the 50 frames: geometry or the view: the part maps of every failing frame differ"),
            ("moved, but one", most, ("tone",), {f: {"moved"} for f in sorted(most)[1:]},
             "- no single GL feature: "),
            ("every frame, moved in one", set(FRAMES), ("tone",), {FRAMES[0]: {"moved"}},
             "- every frame: no single GL feature (failed on "),
            ("moved in half the lit frames", lit, ("tone",), {f: {"moved"} for f in sorted(lit)[:17]},
             "- the 34 lit frames, and only they: lighting (failed on "),
        ]
        for name, failing, measures, signs, words in cases:
            with self.subTest(case=name):
                line = self.diagnosis(rows_of(failing, measures, signs))
                self.assertTrue(line.startswith(words), line)

    def test_the_text_is_named_where_its_frames_fail_on_it(self):
        everything = set(FRAMES)
        lists = frames_where(lambda f: f[1] == "lists")
        cases = [
            ("every frame's line", everything, ("text",), {},
             "- every frame: the information line: its glyphs are not those of the expected line"),
            # The lines of the immediate wireframe frames are judged with
            # the text in them.
            ("and the lines about it", everything, ("text", "lines added"), {},
             "- every frame: the information line: its glyphs are not those of the expected line"),
            ("the display-list frames' line", lists, ("text",), {},
             "- the 25 display-list frames, and only they: the information line of the display-list frames"),
        ]
        for name, failing, measures, signs, words in cases:
            with self.subTest(case=name):
                line = self.diagnosis(rows_of(failing, measures, signs))
                self.assertTrue(line.startswith(words), line)
        # One frame's text beside every part moved says nothing of the text.
        rows = rows_of(everything, ("tone",), {f: {"moved"} for f in FRAMES})
        for row in rows[:1]:
            row["failed"] = ["text"]
        line = self.diagnosis(rows)
        self.assertTrue(line.startswith("- every frame: geometry or the view: parts drawn at other places"), line)

    def test_nothing_failing_is_no_diagnosis(self):
        self.assertEqual(compare.diagnose(rows_of(set())), [])


names_found = importlib.util.spec_from_file_location(
    "diagnosis_names", os.path.join(os.path.dirname(os.path.abspath(__file__)), "diagnosis_names.py"))
diagnosis_names = importlib.util.module_from_spec(names_found)
names_found.loader.exec_module(diagnosis_names)


class FaultWords(unittest.TestCase):
    """The departure tests' check of a fault's diagnosis: the words of its
    cause, and no other group's feature."""

    def test_a_diagnosis_names_the_words_feature_and_no_other(self):
        lit = "- the 34 lit frames, and only they: lighting (failed on part colour, tone)"
        shaded = "- the 20 shaded frames, and only they: lighting without texture (failed on tone)"
        walls = "- the 4 frames with the box's filled walls, and only they: unlit colour (failed on tone)"
        box = "- the 6 box frames, and only they: the box's unlit lines and walls (failed on box lines, tone)"
        none = ("- no single GL feature: these frames fail (on tone); all of them among the lit frames (6 of the "
                "34): v6-shaded-20 immediate")
        every = "- every frame: no single GL feature (failed on tone)"
        moved = ("- 48 of the 50 frames: geometry or the view: the part maps of every failing frame differ from "
                 "the references' (failed on misplaced, tone); these hold: v6-wireframe-block immediate")
        all_moved = "- every frame: geometry or the view: parts drawn at other places or sizes (failed on tone)"
        filled = ("- the 16 wireframe frames, and only they: line polygon mode: the polygons are drawn filled (areas "
                  "of one colour where the reference has lines) (failed on line colour, lines added)")
        diagonals = ("- the 16 wireframe frames, and only they: line polygon mode: the outlines are not those of "
                     "the polygons (lines where the reference has none: the diagonals of split polygons) (failed "
                     "on lines added)")
        text = ("- every frame: the information line: its glyphs are not those of the expected line (glBitmap's "
                "image or raster position, or the text itself) (failed on text)")
        cases = [
            ("lighting", lit, True),
            ("lighting", shaded, False),
            ("lighting", walls, False),
            ("lighting", none, False),
            ("lighting/no single GL feature", none, True),
            ("lighting/no single GL feature", every, True),
            ("lighting/no single GL feature", box, False),
            ("unlit colour", walls, True),
            ("unlit colour", box, False),
            ("the box's unlit lines and walls", walls, False),
            ("geometry or the view", moved, True),
            ("geometry or the view", all_moved, True),
            ("geometry or the view", every, False),
            ("geometry or the view", text, False),
            ("the polygons are drawn filled", filled, True),
            ("the polygons are drawn filled", diagonals, False),
            ("the outlines are not those of the polygons", diagonals, True),
            ("the information line: its glyphs are not those of the expected line", text, True),
            ("the information line: its glyphs are not those of the expected line", all_moved, False),
            ("no single GL feature", "", False),
            ("a feature no group has", lit, False),
        ]
        for words, line, right in cases:
            with self.subTest(words=words, line=line[:60]):
                why = diagnosis_names.refusal(compare, words, f"some table\n{line}\n")
                self.assertEqual(why is None, right, why)
                # As ./validate prints it: wrapped to 100 columns, with the
                # lines that follow the diagnosis after it.
                printed = "\n".join(wrapped(line, "  ")) if line else ""
                self.assertEqual(diagnosis_names.refusal(compare, words, f"x lists  tone 9.0 levels (limit 8.0)\n"
                                                         f"{printed}\nThe whole table: out/table.txt\n"), why)


if __name__ == "__main__":
    unittest.main()
