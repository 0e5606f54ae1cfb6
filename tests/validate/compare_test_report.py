#!/usr/bin/python3
"""The report (report.py, junit.py): each kind of JUnit case, the table
of every measure (in table.txt, and printed with --table), and the lines
a user reads: one per failing frame with each failing measure's figure
and limit, within 100 columns however many fail.
Usage: compare_test_report.py PATH/TO/validation
"""
import sys
import unittest
import xml.etree.ElementTree as ET

import numpy as np

sys.path.insert(0, sys.argv.pop(1))  # the folder of the comparer's package
from compare_fixtures import SMALL, Run, lines, part_map, scene, with_parts  # noqa: E402


class JUnit(unittest.TestCase):
    def test_each_kind_of_case(self):
        # A pass, a failure, a failure the GL is known for (skipped, with its
        # reason), a known failure that holds (a failure: the list is out of
        # date), and a frame with no reference (an error: it cannot be judged).
        cases = {"good": (scene(), scene()), "bad": (scene(square_x=340), scene()),
                 "known": (scene(square_x=340), scene()), "healed": (scene(), scene()),
                 "odd<&>name": (scene(), scene()), "orphan": (scene(), None)}
        expected = "known immediate  # a <known> & listed fault\nhealed immediate  # fixed since\n"
        run = Run(cases, expected=expected)
        self.assertEqual(run.status, 1)
        suite = ET.fromstring(run.junit)
        self.assertEqual((suite.get("name"), suite.get("tests"), suite.get("failures"), suite.get("skipped"),
                          suite.get("errors")), ("validate.made-up", "6", "2", "1", "1"))
        tests = {t.get("name"): t for t in suite.iter("testcase")}
        self.assertEqual(sorted(tests), ["bad immediate", "good immediate", "healed immediate", "known immediate",
                                         "odd<&>name immediate", "orphan immediate"])

        def kinds(name):
            return sorted(child.tag for child in tests[name] if child.tag != "properties")
        self.assertEqual(kinds("good immediate"), ["system-out"])
        self.assertIn("misplaced 0 px (limit 100), tone 0.0 levels (limit 8.0)",
                      tests["good immediate"].find("system-out").text)
        self.assertEqual(kinds("odd<&>name immediate"), ["system-out"])
        self.assertEqual(kinds("bad immediate"), ["failure"])
        self.assertIn("(limit 100)", tests["bad immediate"].find("failure").get("message"))
        self.assertEqual(kinds("known immediate"), ["skipped"])
        self.assertIn("a <known> & listed fault", tests["known immediate"].find("skipped").get("message"))
        self.assertEqual(kinds("healed immediate"), ["failure"])
        self.assertIn("but holds", tests["healed immediate"].find("failure").get("message"))
        self.assertEqual(kinds("orphan immediate"), ["error"])
        self.assertIn("no reference", tests["orphan immediate"].find("error").get("message"))
        self.assertEqual(run.figures("orphan")["verdict"], "no reference")
        self.assertIn("expected to fail but holds: healed immediate", run.text)

    def test_the_table_is_the_measures(self):
        # Every measure's column, unit, limit and frames are printed; a
        # frame the measure does not judge shows "-".
        run = Run({"v6-shaded-20": (scene(), scene()), "v6-wireframe-20": (lines([250]), lines([250]))},
                  args=("--table",))
        head = run.text.splitlines()[:3]
        for name, unit, limit, frames in [("misplaced", "px", "100", "filled"), ("tone", "levels", "8.0", "filled"),
                                          ("lines missing", "px", "20", "wireframe"),
                                          ("lines added", "px", "20", "wireframe"),
                                          ("line colour", "px", "250", "wireframe")]:
            self.assertIn(f"{name} {unit}", head[0])
            self.assertIn(f"(limit {limit})", head[1])
            self.assertIn(f"{frames} frames", head[2])
        shaded = run.text.splitlines()[3].split()
        self.assertEqual(shaded[:5] + shaded[-3:], ["v6-shaded-20", "immediate", "holds", "0", "0.0", "-", "-", "-"])
        # The same table goes to table.txt, and only --table prints it.
        self.assertEqual(run.text.splitlines()[:5], run.table.splitlines())
        quiet = Run({"v6-shaded-20": (scene(), scene())})
        self.assertEqual(quiet.text.splitlines()[0], "1 of 1 frames hold.")
        self.assertEqual([line.split() for line in quiet.table.splitlines()[:3]],
                         [line.split() for line in run.table.splitlines()[:3]])


class Lines(unittest.TestCase):
    def test_a_line_per_failing_frame_within_100_columns(self):
        # A frame with a long name fails on four measures: its square 20
        # pixels over and 40 levels redder (misplaced, tone, part colour)
        # and its three glyph pixels dark (text); a second frame holds.
        name = "boxer6-reflection-box-block-made-long-for-its-name"
        reference = scene()
        frame = scene(square_x=320, tint=40)
        square = part_map(SMALL[::-1], [("crankshaft", slice(200, 300), slice(300, 400))])
        moved = part_map(SMALL[::-1], [("crankshaft", slice(200, 300), slice(320, 420))])
        mask = np.zeros(SMALL[::-1], dtype=np.uint8)
        mask[SMALL[1] - 9, 10:13] = 255
        fields, files = with_parts(name, "immediate", moved, square, text_mask=f"{name}.immediate.text.pgm")
        files[("frames", f"{name}.immediate.text.pgm")] = mask
        run = Run({name: (frame, reference), "v6-shaded-20": (reference, reference)}, fields={name: fields},
                  files=files)
        self.assertEqual(run.status, 1, run.text)
        wide = [line for line in run.text.splitlines() if len(line) > 100]
        self.assertEqual(wide, [], run.text)
        listed = run.text.split("1 of 2 frames hold.")[0].splitlines()
        self.assertTrue(listed[0].startswith(f"{name}  immediate  "), run.text)
        self.assertTrue(all(line.startswith("    ") for line in listed[1:]), run.text)
        self.assertGreater(len(listed), 1, "four measures fit no line of 100 columns")
        said = " ".join(line.strip() for line in listed)
        figures = run.figures(name)
        for measure, unit, limit in [("misplaced", "px", "100"), ("tone", "levels", "8.0"), ("text", "px", "0"),
                                     ("part colour", "levels", "6.0")]:
            self.assertIn(f"{measure} {figures[measure]} {unit} (limit {limit})", said)
        self.assertNotIn("v6-shaded-20", said)
        # The table stays whole in its file.
        self.assertIn("v6-shaded-20", run.table)
        self.assertTrue(any(len(line) > 100 for line in run.table.splitlines()))


if __name__ == "__main__":
    unittest.main()
