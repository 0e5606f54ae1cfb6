#!/usr/bin/python3
"""The comparer's verdicts on whole runs of made-up pictures: what
conforming GLs differ in (an edge a pixel over, lone pixels) holds; a part
moved or recoloured fails and leaves its three pictures; frames that never
read back are not a pass; a folder of someone else's is not written in;
the bookkeeping of expected failures; a frame without its fields is
refused; the wait for a server's socket.
Usage: compare_test_run.py PATH/TO/validation
"""
import contextlib
import io
import json
import os
import sys
import tempfile
import time
import unittest

import numpy as np
from PIL import Image

sys.path.insert(0, sys.argv.pop(1))  # the folder of the comparer's package
import compare  # noqa: E402
from compare_fixtures import Run, grey, scene, write_cases  # noqa: E402


class Verdicts(unittest.TestCase):
    def test_what_conforming_gls_differ_in_holds(self):
        reference = scene()
        lone = scene()
        lone[10:490:7, 10:790:9] = 255  # white pixels, none next to another
        cases = {
            "same": (scene(), reference),
            "edge-a-pixel-over": (scene(square_x=301), reference),
            "lone-pixels": (lone, reference),
            "tint-of-5": (scene(tint=5), reference),
        }
        run = Run(cases)
        self.assertEqual(run.status, 0, run.text)
        self.assertEqual(run.row("same"), ("holds", 0, 0.0))
        self.assertEqual(run.row("edge-a-pixel-over")[1], 0)
        self.assertEqual(run.row("lone-pixels")[1], 0)
        # A window inside the square sees the whole tint.
        self.assertAlmostEqual(run.row("tint-of-5")[2], 5.0, places=3)

    def test_moved_or_recoloured_parts_fail(self):
        reference = scene()
        flipped = scene()
        flipped[200:300, 300:400] = flipped[200:300, 300:400][::-1]
        flipped[200:250, 300:400] = (120, 120, 200)  # the square's upper half another colour
        cases = {
            # Moved 3 pixels: two strips of 98 rows or more, 2 pixels wide at least.
            "moved-3": (scene(square_x=303), reference),
            "tint-of-12": (scene(tint=12), reference),
            "half-recoloured": (flipped, reference),
            "smaller": (scene(size=94), reference),
        }
        run = Run(cases)
        self.assertEqual(run.status, 1, run.text)
        verdict, misplaced, _ = run.row("moved-3")
        self.assertEqual(verdict, "FAILS")
        self.assertGreaterEqual(misplaced, 2 * 2 * 98)
        verdict, misplaced, tone = run.row("tint-of-12")
        self.assertEqual((verdict, misplaced), ("FAILS", 0))  # 12 levels is within the colour reach
        self.assertAlmostEqual(tone, 12.0, places=3)
        self.assertEqual(run.row("half-recoloured")[0], "FAILS")
        self.assertEqual(run.row("smaller")[0], "FAILS")

    def test_failing_case_leaves_its_three_pictures(self):
        with tempfile.TemporaryDirectory() as keep:
            reference = scene()
            argv_out = os.path.join(keep, "out")
            frames = os.path.join(keep, "frames")
            refs = os.path.join(keep, "refs")
            write_cases(frames, refs, {"moved": (scene(square_x=320), reference)})
            with contextlib.redirect_stdout(io.StringIO()):
                status = compare.main(["compare", "compare", frames, refs, "--out", argv_out, "--jobs", "1"])
            self.assertEqual(status, 1)
            self.assertEqual(sorted(os.listdir(argv_out)), [
                ".validate-output", "index.html", "moved.immediate.difference.png", "moved.immediate.frame.png",
                "moved.immediate.reference.png", "table.txt"])
            with Image.open(os.path.join(argv_out, "moved.immediate.frame.png")) as saved:
                self.assertTrue((np.asarray(saved) == scene(square_x=320)).all())

    def test_a_folder_of_someone_else_s_is_refused_untouched(self):
        # Its table.txt would be replaced and its index.html removed; a
        # folder the comparer took (its marker) is its own the next time.
        with tempfile.TemporaryDirectory() as keep:
            frames, refs, site, out = (os.path.join(keep, d) for d in ("frames", "refs", "site", "out"))
            write_cases(frames, refs, {"same": (scene(), scene())})
            os.makedirs(site)
            for name in ("index.html", "table.txt"):
                with open(os.path.join(site, name), "w") as f:
                    f.write("the site's own\n")
            said = io.StringIO()
            with contextlib.redirect_stdout(io.StringIO()), contextlib.redirect_stderr(said):
                status = compare.main(["compare", "compare", frames, refs, "--out", site, "--jobs", "1"])
            self.assertEqual(status, 2)
            self.assertIn(f"{site} holds files that validate did not write (index.html, table.txt)", said.getvalue())
            self.assertEqual(sorted(os.listdir(site)), ["index.html", "table.txt"])
            for name in ("index.html", "table.txt"):
                with open(os.path.join(site, name)) as f:
                    self.assertEqual(f.read(), "the site's own\n")
            for _ in range(2):
                with contextlib.redirect_stdout(io.StringIO()):
                    self.assertEqual(compare.main(["compare", "compare", frames, refs, "--out", out, "--jobs", "1"]), 0)
            self.assertEqual(sorted(os.listdir(out)), [".validate-output", "table.txt"])

    def test_frames_that_never_read_back_are_not_a_pass(self):
        # Unreadable here only from zink's or the display's GL in a window;
        # from a GL that always reads back, or off-screen, nothing was drawn.
        small = grey(64, 48)
        black = np.zeros_like(small)
        for args, status in [((), 77), (("--renderer", "zink"), 77), (("--renderer", "zink", "--headless"), 1),
                             (("--headless",), 1), (("--renderer", "llvmpipe"), 1), (("--renderer", "softpipe"), 1),
                             (("--renderer", "virgl"), 1), (("--renderer", "virgl-gles"), 1)]:
            with self.subTest(args=args):
                run = Run({"a": (black, small), "b": (black, small)}, args=args)
                self.assertEqual(run.status, status, run.text)
                self.assertIn("read back black", run.text)
                self.assertEqual(run.figures("a")["verdict"], "black")
        # One frame drawn is not a black run.
        self.assertEqual(Run({"a": (black, small), "b": (small, small)}).status, 1)

    def test_expected_failures_must_match_exactly(self):
        cases = {"good": (scene(), scene()), "bad": (scene(square_x=340), scene())}
        self.assertEqual(Run(cases, expected="bad immediate  # known\n").status, 0)
        # A case expected to fail that holds means the list is out of date.
        self.assertEqual(Run(cases, expected="bad immediate\ngood immediate\n").status, 1)
        # A failure the list does not name is a failure.
        self.assertEqual(Run(cases, expected="# nothing known\n").status, 1)

    def test_a_frame_without_its_fields_is_refused_by_name(self):
        # The fields are what the frame is: none, unreadable, or lacking
        # one, and the comparer stops, naming the frame and what is wrong.
        for written, says in [(None, "cannot be read"), ("{not json", "cannot be read"),
                              ('{"case": "a", "mode": "immediate", "engine": "v6", "block": false, "box": false}',
                               "lacks style")]:
            with self.subTest(says=says), tempfile.TemporaryDirectory() as root:
                frames, refs = os.path.join(root, "frames"), os.path.join(root, "refs")
                os.makedirs(frames)
                os.makedirs(refs)
                Image.fromarray(grey(64, 48)).save(os.path.join(frames, "a.immediate.ppm"))
                Image.fromarray(grey(64, 48)).save(os.path.join(refs, "a.png"))
                with open(os.path.join(frames, "frames.txt"), "w") as f:
                    f.write("frame a immediate\n")
                if written is not None:
                    with open(os.path.join(frames, "a.immediate.json"), "w") as f:
                        f.write(written)
                with self.assertRaises(SystemExit) as stopped:
                    compare.main(["compare", "compare", frames, refs, "--jobs", "1"])
                self.assertIn(says, str(stopped.exception.code))
                self.assertIn("a", str(stopped.exception.code))


class KeptRows(unittest.TestCase):
    """--cache: a frame that held is not measured again when every byte it
    is measured from is the same, and is measured again when any is not."""

    def runs(self, cache, cases, times=1):
        return [Run(cases, args=("--cache", cache)) for _ in range(times)]

    @staticmethod
    def kept(cache):
        return sorted(name for name in os.listdir(cache) if name.endswith(".json"))

    def test_rows_that_held_come_back_to_the_bit_and_failures_are_measured_again(self):
        cases = {"same": (scene(), scene()), "tint-of-3": (scene(tint=3), scene()),
                 "moved": (scene(square_x=320), scene())}
        plain = Run(cases)
        with tempfile.TemporaryDirectory() as cache:
            first, second = self.runs(cache, cases, 2)
            # The holding rows alone are kept, and give the very same run.
            self.assertEqual(len(self.kept(cache)), 2)
            for run in (first, second):
                self.assertEqual((run.status, run.junit, run.table), (plain.status, plain.junit, plain.table))
            # What comes back is the kept row, not a new measuring: a kept
            # figure changed by hand shows.
            for name in self.kept(cache):
                path = os.path.join(cache, name)
                with open(path) as f:
                    row = json.load(f)
                if row["figures"]["tone"] > 0:
                    row["figures"]["tone"] = 7.5
                    with open(path, "w") as f:
                        json.dump(row, f)
            self.assertEqual(self.runs(cache, cases)[0].row("tint-of-3"), ("holds", 0, 7.5))
            # A reference a pixel off, a frame a pixel off: measured again.
            touched = scene()
            touched[0, 0] = (9, 9, 9)
            frame = scene(tint=3)
            frame[-1, -1] = (1, 2, 3)
            for changed in ((scene(tint=3), touched), (frame, scene())):
                run = self.runs(cache, dict(cases, **{"tint-of-3": changed}))[0]
                self.assertAlmostEqual(run.row("tint-of-3")[2], 3.0, places=3)

    def test_a_kept_row_unreadable_or_of_other_values_is_measured_again(self):
        cases = {"tint-of-3": (scene(tint=3), scene())}
        plain = Run(cases)
        for written in ("{not json", '["a list"]', '{"figures": {"tone": "7.5"}}', '{"figures": {"tone": null}}'):
            with self.subTest(written=written), tempfile.TemporaryDirectory() as cache:
                self.runs(cache, cases)
                (name,) = self.kept(cache)
                with open(os.path.join(cache, name), "w") as f:
                    f.write(written)
                run = self.runs(cache, cases)[0]
                self.assertEqual((run.status, run.junit, run.table), (plain.status, plain.junit, plain.table))


class WaitSocket(unittest.TestCase):
    def test_waits_for_a_listening_server_and_not_for_one_that_ended(self):
        import socket
        import subprocess
        with tempfile.TemporaryDirectory() as root:
            path = os.path.join(root, "server.socket")
            server = subprocess.Popen([sys.executable, "-c", "import time; time.sleep(60)"])
            try:
                with socket.socket(socket.AF_UNIX) as listening:
                    listening.bind(path)
                    listening.listen(1)
                    self.assertEqual(compare.main(["compare", "wait-socket", path, str(server.pid)]), 0)
                # Nothing listens any more: the time runs out.
                self.assertEqual(compare.main(["compare", "wait-socket", path, str(server.pid),
                                               "--seconds", "0.2"]), 1)
            finally:
                server.kill()
                server.wait()
            # The server ended: no waiting for the time to run out.
            started = time.monotonic()
            self.assertEqual(compare.main(["compare", "wait-socket", path, str(server.pid), "--seconds", "30"]), 1)
            self.assertLess(time.monotonic() - started, 20)


if __name__ == "__main__":
    unittest.main()
