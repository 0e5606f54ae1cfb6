#!/usr/bin/python3
"""bench/run's steering and its reading of glwatch's files, with no X: a
simulated demo takes the keys (or loses some) on a simulated clock, and
writes its frame line as glwatch would. The expected keys and verdicts are
worked out by hand from the demo's keys ('e' and 'm' step through three,
'b' and 'd' toggle); the information line's format and words are read
from democases, whose styles are checked against what glwatch sees. Also
bench/run's options, and the table of cases as democases prints it.
Usage: steering_test.py DEMOCASES"""
import json
import os
import subprocess
import sys
import tempfile
import types
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(TOP, "bench"))
sys.path.insert(0, os.path.join(TOP, "tools"))
import glwatch  # noqa: E402
import report  # noqa: E402
import steering  # noqa: E402


def load_run():
    # bench/run has no .py suffix, so it is compiled and run into a module of its own.
    path = os.path.join(TOP, "bench", "run")
    module = types.ModuleType("bench_run")
    module.__file__ = path
    with open(path, encoding="utf-8") as f:
        exec(compile(f.read(), path, "exec"), module.__dict__)
    return module


DEMOCASES = None
TABLE = None  # democases' JSON
STEER = None  # the steering of TABLE
ENGINES = ["V-6", "Inline-4", "Boxer-6"]
# What glwatch sees at a swap in each style, (lighting, texgen, lines):
# lit; unlit in lines; lit with the texture's coordinates generated.
GLWATCH_STATES = [(1, 0, 0), (0, 0, 1), (1, 1, 0)]


def info(engine, mode, fps=87):
    """The information line the demo draws, in the format and words democases gives."""
    return STEER.info_format % (engine, fps, STEER.mode_texts[mode])


def frame_line(events, engine, style, block, lists, fps=87):
    """The frame line glwatch writes for such a frame, padded as it pads it."""
    lighting, texgen, lines = GLWATCH_STATES[style]
    text = info(ENGINES[engine], "lists" if lists else "immediate", fps)
    line = f"{events} {lighting} {texgen} {lines} {2 if block else 0} {12 if lists else 0}|{text}"
    return line.ljust(191) + "\n"


class SimulatedDemo:
    """The demo's state and keys, on a clock of its own. A key typed is
    taken LAG seconds later, unless LOSE says it is lost (key, nth press)."""

    def __init__(self, lag=0.3, lose=lambda key, nth: False, unknown_until=0.0):
        self.t = 0.0
        self.engine, self.style, self.block, self.lists = 0, 0, False, False
        self.events = 0
        self.pending = []
        self.lag, self.lose = lag, lose
        self.presses = {}
        self.sent = []
        self.unknown_until = unknown_until  # no frame line before then

    def clock(self):
        return self.t

    def sleep(self, seconds):
        self.t += seconds
        while self.pending and self.pending[0][0] <= self.t:
            _, key = self.pending.pop(0)
            self.take(key)

    def take(self, key):
        self.events += 1
        if key == "e":
            self.engine = (self.engine + 1) % 3
        elif key == "m":
            self.style = (self.style + 1) % 3
        elif key == "b":
            self.block = not self.block
        elif key == "d":
            self.lists = not self.lists

    def send(self, keys):
        self.sent.append(list(keys))
        for key in keys:
            self.presses[key] = self.presses.get(key, 0) + 1
            if not self.lose(key, self.presses[key]):
                self.pending.append((self.t + self.lag, key))

    def look(self):
        if self.t < self.unknown_until:
            return steering.shown_of(None, STEER)
        line = frame_line(self.events, self.engine, self.style, self.block, self.lists)
        return steering.shown_of(glwatch.parse_frame(line), STEER)

    def demo(self):
        return steering.Demo(look=self.look, send=self.send, clock=self.clock, sleep=self.sleep)


class FrameLines(unittest.TestCase):
    def test_what_a_frame_shows(self):
        # line -> engine, style, block, mode
        cases = [
            (frame_line(3, 0, 0, False, False), ("V-6", "shaded", "off", "immediate")),
            (frame_line(3, 1, 1, False, True), ("Inline-4", "wireframe", "off", "lists")),
            (frame_line(3, 2, 2, True, False), ("Boxer-6", "reflection", "on", "immediate")),
            # the mode named must be the one drawn
            ("4 1 0 0 0 0|" + info("V-6", "lists") + "\n", ("V-6", "shaded", "off", "?")),
            ("4 1 0 0 0 9|" + info("V-6", "immediate") + "\n", ("V-6", "shaded", "off", "?")),
            # lit and in lines is no style; an engine the demo has not
            ("4 1 0 1 0 0|" + info("V-8", "immediate") + "\n", ("?", "?", "off", "immediate")),
            # words for a mode the demo has not; a line in another layout
            ("4 1 0 0 0 0|" + STEER.info_format % ("V-6", 87, "Vertex Arrays") + "\n",
             ("V-6", "shaded", "off", "?")),
            ("4 1 0 0 0 0|V-6 87 FPS " + STEER.mode_texts["immediate"] + "\n", ("?", "shaded", "off", "?")),
            # the information line hidden: engine and mode cannot be told
            ("4 0 0 1 0 0|\n", ("?", "wireframe", "off", "?")),
        ]
        for line, want in cases:
            with self.subTest(line=line.strip()):
                shown = steering.shown_of(glwatch.parse_frame(line), STEER)
                self.assertEqual(want, tuple(shown)[:4])
                self.assertEqual(4 if not line.startswith("3") else 3, shown.events)

    def test_lines_that_do_not_parse(self):
        for line in [None, "", "3 1 0 0 0 0 V-6", "3 1 0 0|V-6", "3 x 0 0 0 0|V-6", "3 1 0 0 0 0 7|V-6"]:
            with self.subTest(line=line):
                self.assertIsNone(glwatch.parse_frame(line))
        self.assertEqual(("?", "?", "off", "?"), tuple(steering.shown_of(None, STEER))[:4])

    def test_live_line_and_report(self):
        self.assertEqual(glwatch.Live(120, 7, 6, 800, 500), glwatch.parse_live("120 7 6 800 500" + " " * 60 + "\n"))
        for line in [None, "", "120 7 6 800", "120 7 6 800 500 1", "a b c d e"]:
            with self.subTest(line=line):
                self.assertIsNone(glwatch.parse_live(line))
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "report")
            with open(path, "w") as f:
                f.write("swaps 31\nfirst_swap_ns 1766300000123456789\nlists_live 0\nnot a figure\n")
            self.assertEqual({"swaps": 31, "first_swap_ns": 1766300000123456789, "lists_live": 0},
                             glwatch.read_report(path))
            self.assertIsNone(glwatch.read_frame(os.path.join(d, "none yet")))
            with open(path, "w") as f:
                f.write(frame_line(9, 1, 2, True, True))
            self.assertEqual(glwatch.Frame(9, 1, 1, 0, 2, 12, info("Inline-4", "lists")),
                             glwatch.read_frame(path))


def shown(engine, style, block, mode, events=0):
    return steering.Shown(engine, style, block, mode, events)


class KeysBetween(unittest.TestCase):
    def test_keys(self):
        start = shown("V-6", "shaded", "off", "immediate")
        cases = [
            (start, ("V-6", "shaded", "off", "immediate"), []),
            (start, ("Inline-4", "shaded", "off", "immediate"), ["e"]),
            (start, ("Boxer-6", "shaded", "off", "immediate"), ["e", "e"]),
            (shown("Boxer-6", "shaded", "off", "immediate"), ("V-6", "shaded", "off", "immediate"), ["e"]),
            (shown("V-6", "wireframe", "off", "immediate"), ("V-6", "shaded", "off", "immediate"), ["m", "m"]),
            (shown("V-6", "reflection", "on", "lists"), ("V-6", "shaded", "off", "immediate"), ["m", "b", "d"]),
            (start, ("Inline-4", "reflection", "on", "lists"), ["e", "m", "m", "b", "d"]),
        ]
        for frm, to, keys in cases:
            with self.subTest(frm=frm.label(), to=to):
                self.assertEqual(keys, steering.keys_between(frm, to, STEER))

    def test_from_what_is_not_known(self):
        to = ("V-6", "shaded", "off", "immediate")
        for frm in [shown("?", "shaded", "off", "immediate"), shown("V-6", "?", "off", "immediate"),
                    shown("V-6", "shaded", "?", "immediate"), shown("V-6", "shaded", "off", "?")]:
            with self.subTest(frm=frm.label()):
                self.assertIsNone(steering.keys_between(frm, to, STEER))


class DriveTo(unittest.TestCase):
    def drive(self, sim, want):
        said = []
        confirmed, drove, last = steering.drive_to(want, sim.demo(), STEER, said.append)
        return confirmed, drove, last, said

    def test_cases(self):
        reflection = ("V-6", "reflection", "off", "immediate")
        # name, demo, case, confirmed, drove, keys sent per attempt
        cases = [
            ("already there", SimulatedDemo(), ("V-6", "shaded", "off", "immediate"), True, False, []),
            ("one hop", SimulatedDemo(), ("Inline-4", "shaded", "on", "lists"), True, True, [["e", "b", "d"]]),
            ("keys taken slowly, within the wait", SimulatedDemo(lag=15.0), reflection, True, True, [["m", "m"]]),
            ("the first m lost: driven again from what it shows",
             SimulatedDemo(lose=lambda k, n: k == "m" and n == 1), reflection, True, True, [["m", "m"], ["m"]]),
            ("every b lost", SimulatedDemo(lose=lambda k, n: k == "b"), ("V-6", "shaded", "on", "immediate"),
             False, True, [["b"], ["b"]]),
            ("nothing known for the first seconds", SimulatedDemo(unknown_until=3.0), reflection, True, True,
             [["m", "m"]]),
            ("nothing known ever", SimulatedDemo(unknown_until=1e9), reflection, False, False, []),
        ]
        for name, sim, want, confirmed, drove, sent in cases:
            with self.subTest(name):
                got, got_drove, last, said = self.drive(sim, want)
                self.assertEqual(confirmed, got, said)
                self.assertEqual(drove, got_drove)
                self.assertEqual(sent, sim.sent)
                # what it says it shows is what the demo was in
                if sim.t >= sim.unknown_until:
                    self.assertEqual((ENGINES[sim.engine], STEER.styles[sim.style], "on" if sim.block else "off",
                                      "lists" if sim.lists else "immediate"), tuple(last)[:4])
                # never more than the two waits of twenty seconds and two of five
                self.assertLess(sim.t, 51.0)

    def test_lost_key_is_named(self):
        sim = SimulatedDemo(lose=lambda k, n: k == "b")
        _, _, _, said = self.drive(sim, ("V-6", "shaded", "on", "immediate"))
        self.assertIn("  the demo took 0 of the 1 keys 'b' in 20 seconds", said)
        self.assertIn("  after the keys 'b' the demo shows 'V-6 shaded block off immediate', not "
                      "'V-6 shaded block on immediate'", said)


class PollUntil(unittest.TestCase):
    def test_deadline(self):
        t = [0.0]

        def sleep(s):
            t[0] += s
        self.assertTrue(steering.poll_until(5, lambda: t[0] >= 2.0, lambda: t[0], sleep))
        self.assertLess(t[0], 2.2)
        t[0] = 0.0
        looks = []
        self.assertFalse(steering.poll_until(5, lambda: looks.append(t[0]) and False, lambda: t[0], sleep))
        self.assertGreaterEqual(t[0], 5.0)
        self.assertLess(t[0], 5.2)


class Options(unittest.TestCase):
    def test_options(self):
        run = load_run()
        with tempfile.TemporaryDirectory() as d:
            good = [
                ([], dict(rounds=3, window=5.0, startups=5, renderers=[], cases=None, sweep_only=False)),
                (["--rounds", "1", "--cases", "4", "--sweep-only"], dict(rounds=1, cases=4, sweep_only=True)),
                (["--window", "0.5"], dict(window=0.5)),
                (["--window", "60"], dict(window=60.0)),
                (["--renderer", "zink", "--renderer", "softpipe"], dict(renderers=["zink", "softpipe"])),
                (["--built", d, "--out", os.path.join(d, "out")], dict(built=d, out=os.path.join(d, "out"))),
                (["--startups", "3", "-h"], dict(startups=3, help=True)),
                (["--sweep-only", "--pace", "20"], dict(sweep_only=True, pace=20)),
                ([], dict(pace=None)),
            ]
            for argv, want in good:
                with self.subTest(argv=argv):
                    o = vars(run.parse_options(argv))
                    self.assertEqual(want, {k: o[k] for k in want})
            bad = [
                (["--rounds"], "--rounds needs a value"),
                (["--windows", "2"], "unknown option --windows"),
                (["--window"], "--window needs a value"),
                (["--window", "0.4"], "--window takes seconds from 0.5 to 60, not '0.4'"),
                (["--window", "61"], "--window takes seconds from 0.5 to 60, not '61'"),
                (["--window", "nan"], "--window takes seconds from 0.5 to 60, not 'nan'"),
                (["--window", "five"], "--window takes seconds from 0.5 to 60, not 'five'"),
                (["--out"], "--out needs a value"),
                (["--built"], "--built needs a value"),
                (["--renderer"], "--renderer needs a value"),
                (["--cases", "--sweep-only"], "--cases takes a whole number"),
                (["--rounds", "0"], "--rounds takes a whole number"),
                (["--startups", "two"], "--startups takes a whole number"),
                (["--renderer", "radeonsi"], "--renderer takes llvmpipe, softpipe or zink"),
                (["--built", os.path.join(d, "none")], "--built: no directory"),
                (["--frobnicate"], "unknown option --frobnicate"),
                (["--pace", "20"], "--pace holds every rate of the table below the GL's: it goes only with "
                                   "--sweep-only"),
                (["--sweep-only", "--pace", "0"], "--pace takes a whole number of at least 1, not '0'"),
                (["--sweep-only", "--pace", "1001"], "--pace takes a whole number of frames a second from 1 to "
                                                     "1000, not '1001'"),
            ]
            for argv, message in bad:
                with self.subTest(argv=argv):
                    with self.assertRaises(run.UsageError) as e:
                        run.parse_options(argv)
                    self.assertIn(message, str(e.exception))

    def test_help_comes_from_the_program(self):
        done = subprocess.run([sys.executable, os.path.join(TOP, "bench", "run"), "--help"], stdout=subprocess.PIPE,
                              text=True)
        self.assertEqual(0, done.returncode)
        for option in ["--rounds N", "--window S", "--startups N", "--renderer NAME", "--cases N", "--sweep-only", "--pace N",
                       "--built DIR", "--out DIR"]:
            self.assertIn(option, done.stdout)
        done = subprocess.run([sys.executable, os.path.join(TOP, "bench", "run"), "--rounds"],
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.assertEqual(2, done.returncode)
        self.assertIn("--rounds needs a value", done.stderr)

    def test_an_inherited_pace_is_refused(self):
        # Refused before anything is built or started: with nothing to
        # build from, a run that went on would fail otherwise.
        with tempfile.TemporaryDirectory() as d:
            for pace in ["20", "0", ""]:
                with self.subTest(pace=pace):
                    done = subprocess.run([sys.executable, os.path.join(TOP, "bench", "run"), "--built", d],
                                          env=dict(os.environ, GLWATCH_PACE=pace), stdout=subprocess.PIPE,
                                          stderr=subprocess.PIPE, text=True)
                    self.assertEqual(2, done.returncode)
                    self.assertEqual("", done.stdout)
                    self.assertEqual(f"bench/run: GLWATCH_PACE is set in its environment (GLWATCH_PACE={pace}), "
                                     "which would hold the demo to a pace and its rates below the GL's: unset it "
                                     "and run again\n", done.stderr)
                    self.assertEqual([], os.listdir(d))


class CaseTable(unittest.TestCase):
    def setUp(self):
        self.table = TABLE

    def test_the_styles(self):
        self.assertEqual(["shaded", "wireframe", "reflection"], self.table["styles"])
        # as glwatch sees each style, and no two alike
        self.assertEqual(dict(zip(GLWATCH_STATES, self.table["styles"])), STEER.style_states)
        self.assertEqual(ENGINES, STEER.engines)
        self.assertEqual(["immediate", "lists"], STEER.modes)

    def test_the_sweep(self):
        sweep = [(c["engine"], c["style"], c["block"], c["mode"]) for c in self.table["sweep"]]
        # every engine and mode in the shaded, shaded with the block, wireframe and reflection cases
        want = [(e, s, b, m) for e in ENGINES for m in ["immediate", "lists"]
                for s, b in [("shaded", "off"), ("shaded", "on"), ("wireframe", "off"), ("reflection", "off")]]
        self.assertEqual(want, sweep)
        # one to three keys between cases, as the sweep's order promises
        frm = shown("V-6", "shaded", "off", "immediate")
        for case in sweep:
            keys = steering.keys_between(frm, case, steering.steering_of(self.table))
            self.assertLessEqual(len(keys), 3, case)
            frm = shown(*case)
        self.assertEqual([("shaded", "off"), ("wireframe", "off"), ("reflection", "off"), ("shaded", "on")],
                         load_run().ratio_columns(self.table))

    def test_the_frames(self):
        frames = self.table["frames"]
        self.assertEqual(50, len(frames))
        self.assertEqual(50, len({(f["case"], f["mode"]) for f in frames}))
        for f in frames:
            with self.subTest(case=f["case"], mode=f["mode"]):
                # a frame's name starts with its engine and style, and names the block and the box it shows
                words = f["case"].split("-")
                self.assertEqual([f["engine"], f["style"]], words[:2])
                self.assertEqual(f["block"], "block" in words)
                self.assertEqual(f["box"], "box" in words)
                self.assertEqual((800, 500, "initial", True), (f["width"], f["height"], f["view"], f["info"]))


class ReportColumns(unittest.TestCase):
    def test_from_the_order_of_the_run(self):
        cases = {("V-6", "shaded", "off", "immediate"): [1.0], ("V-6", "shaded", "on", "immediate"): [1.0],
                 ("V-6", "wireframe", "off", "immediate"): [1.0], ("V-6", "reflection", "off", "lists"): [1.0]}
        self.assertEqual([("shaded", "off"), ("wireframe", "off"), ("reflection", "off"), ("shaded", "on")],
                         report.ratio_columns(cases))


def windows_rows(lines):
    """windows.csv rows of "PROGRAM CASE FRAMES FPS" lines, CASE as engine/style/block/mode or -."""
    rows = []
    for line in lines:
        program, case, frames, fps = line.split()
        engine, style, block, mode = case.split("/") if case != "-" else ("", "", "", "")
        rows.append(dict(program=program, engine=engine, style=style, block=block, mode=mode, frames=frames,
                         fps=fps))
    return rows


class Warnings(unittest.TestCase):
    """The report's warnings on made-up windows: the ceiling may move by a
    tenth, a case's rounds spread (max - min over the median) by a tenth
    plus two frames of its fewest-frame window."""
    CEILING = ["ceiling-before - 1000 2000", "ceiling-before - 1000 2000", "ceiling-after - 1000 %s",
               "ceiling-after - 1000 %s"]

    def test_a_quiet_run_has_none(self):
        # 2000 to 1800 and 2200: a tenth exactly, either way.
        for after in ["1800", "2200", "2000"]:
            rows = windows_rows([line % after if "%" in line else line for line in self.CEILING]
                                + ["demo V-6/shaded/off/immediate 100 100", "demo V-6/shaded/off/immediate 100 112"])
            self.assertEqual([], report.warnings(rows), after)

    def test_the_ceiling_moved(self):
        rows = windows_rows([line % "1780" if "%" in line else line for line in self.CEILING])
        self.assertEqual(["Warning: the ceiling moved from 2000.0 FPS before the cases to 1780.0 after them (-11 %, "
                          "more than a tenth): the machine's speed changed during the run, so its cases cannot be "
                          "compared with one another. Close other programs and run again."], report.warnings(rows))
        rows = windows_rows([line % "2300" if "%" in line else line for line in self.CEILING])
        self.assertIn("(+15 %, more than a tenth)", report.warnings(rows)[0])

    def test_rounds_that_spread(self):
        rows = windows_rows([
            # 100 frames: a limit of 12 %; 90, 100, 113 spread 23 %
            "demo V-6/shaded/off/immediate 100 100", "demo V-6/shaded/off/immediate 90 90",
            "demo V-6/shaded/off/immediate 113 113",
            # 40 frames: a limit of 15 %; 40 and 45 spread 11.8 %
            "demo V-6/wireframe/off/lists 40 40", "demo V-6/wireframe/off/lists 45 45",
            # 50 frames: a limit of 14 %; 50 and 60 spread 18 %
            "demo Boxer-6/shaded/on/immediate 50 50", "demo Boxer-6/shaded/on/immediate 60 60",
            # one round: no spread
            "demo Inline-4/reflection/off/lists 10 10"])
        self.assertEqual(["Warning: the rounds of 2 cases spread more than their limit: V-6 shaded (immediate) 23 % "
                          "(limit 12 %); Boxer-6 shaded + block (immediate) 18 % (limit 14 %). Something else took "
                          "the CPUs during the run, so these cases cannot be compared. Close other programs and run "
                          "again."], report.warnings(rows))


if __name__ == "__main__":
    if len(sys.argv) > 1:
        DEMOCASES = sys.argv.pop(1)
    if DEMOCASES is None or not os.access(DEMOCASES, os.X_OK):
        print("steering_test: no democases to read the demo's names and words from", file=sys.stderr)
        sys.exit(77)
    TABLE = json.loads(subprocess.run([DEMOCASES], stdout=subprocess.PIPE, check=True).stdout)
    STEER = steering.steering_of(TABLE)
    unittest.main()
