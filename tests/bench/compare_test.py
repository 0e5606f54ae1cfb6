#!/usr/bin/python3
"""bench/compare's verdicts on made-up runs whose answers are known by hand.

Usage: compare_test.py BENCH_COMPARE
Every case's windows lie within 1 % of each other unless said otherwise, so
the noise is the 3 % floor; a case is faster or slower only when its ratio
clears that and every window of one run beats every window of the other.
"""
import csv
import os
import subprocess
import sys
import tempfile

COMPARE = sys.argv[1]
FAILURES = []

HEADER = ["program", "engine", "style", "block", "mode", "window", "frames", "seconds", "fps"]


def write_windows(path, ceiling, cases):
    with open(path, "w", newline="") as f:
        w = csv.writer(f)
        w.writerow(HEADER)
        for i, fps in enumerate(ceiling):
            w.writerow(["ceiling-before", "", "", "", "", i + 1, int(fps * 5), "5.000", "%.3f" % fps])
        for (engine, style), windows in cases.items():
            for i, fps in enumerate(windows):
                w.writerow(["demo", engine, style, "off", "immediate", i + 1, int(fps * 5), "5.000", "%.3f" % fps])


def run(old, new, out):
    p = subprocess.run([COMPARE, old, new, "--out", out], capture_output=True, text=True)
    return p.returncode, p.stdout + p.stderr


def verdicts(out):
    with open(os.path.join(out, "compare.csv")) as f:
        return {(r["engine"], r["style"]): (r["verdict"], float(r["ratio"])) for r in csv.DictReader(f)}


def check(what, expected, observed):
    if expected == observed:
        print("ok   %s" % what)
    else:
        FAILURES.append(what)
        print("FAIL %s: expected %r, observed %r" % (what, expected, observed))


with tempfile.TemporaryDirectory() as tmp:
    old, new, out = (os.path.join(tmp, n) for n in ("old.csv", "new.csv", "out"))
    steady = [1000.0, 1005.0]
    write_windows(old, steady, {
        ("V-6", "shaded"): [100.0, 101.0],
        ("V-6", "wireframe"): [100.0, 101.0],
        ("Inline-4", "shaded"): [100.0, 101.0],
        ("Inline-4", "wireframe"): [100.0, 140.0],
        ("Boxer-6", "shaded"): [100.0, 101.0],
    })
    write_windows(new, steady, {
        ("V-6", "shaded"): [150.0, 151.0],       # 1.5 times, no overlap
        ("V-6", "wireframe"): [50.0, 50.5],      # half, no overlap
        ("Inline-4", "shaded"): [100.5, 101.5],  # 1.005: inside the floor
        ("Inline-4", "wireframe"): [130.0, 131.0],  # 1.0875, but the old windows spread 33 %
        ("Boxer-6", "shaded"): [102.0, 140.0],   # median 1.2 times, yet one window overlaps the old ones
    })
    status, text = run(old, new, out)
    check("two steady runs compare (status)", 0, status)
    v = verdicts(out) if status == 0 else {}
    check("1.5 times with no overlap is faster", "faster", v.get(("V-6", "shaded"), ("?",))[0])
    check("its ratio is that of the medians, 150.5 / 100.5", 1.4975, round(v.get(("V-6", "shaded"), ("?", 0))[1], 4))
    check("half with no overlap is slower", "slower", v.get(("V-6", "wireframe"), ("?",))[0])
    check("0.5 % apart is within noise", "within noise", v.get(("Inline-4", "shaded"), ("?",))[0])
    check("a gain smaller than the case's own spread is within noise", "within noise",
          v.get(("Inline-4", "wireframe"), ("?",))[0])
    check("overlapping windows are within noise", "within noise", v.get(("Boxer-6", "shaded"), ("?",))[0])
    check("the summary counts them", True, "1 faster, 1 slower, 3 within noise" in text)

    # The machine's own speed doubled during the new run: its ceiling
    # windows spread by (2000 - 1000) / 1500 = 67 %, and the same 1.5 times
    # no longer counts as faster.
    write_windows(new, [1000.0, 2000.0], {("V-6", "shaded"): [150.0, 151.0]})
    status, text = run(old, new, out)
    check("a drifting ceiling (status)", 0, status)
    v = verdicts(out) if status == 0 else {}
    check("1.5 times under a ceiling that moved 67 % is within noise", "within noise",
          v.get(("V-6", "shaded"), ("?",))[0])
    check("cases of one run only are named", True, "In one run only:" in text)

    # Runs that cannot be compared are refused with a message, not a table.
    write_windows(new, steady, {("Boxer-6", "wireframe"): [10.0, 11.0]})
    write_windows(old, steady, {("V-6", "shaded"): [10.0, 11.0]})
    status, text = run(old, new, out)
    check("no case in common is an error", (True, True), (status != 0, "no case in common" in text))
    status, text = run(os.path.join(tmp, "absent.csv"), new, out)
    check("a missing run is an error", (True, True), (status != 0, "does not exist" in text))

# Each threshold a step inside and a step outside its edge. A run of one
# case: the noise is the largest of the case's two spreads, their median,
# the ceilings' spreads and the floor.
def one_case(old_windows, new_windows, old_ceiling=(1000.0, 1000.0), new_ceiling=(1000.0, 1000.0), more=None):
    cases_old = {("V-6", "shaded"): old_windows}
    cases_new = {("V-6", "shaded"): new_windows}
    for key, (o, n) in (more or {}).items():
        cases_old[key], cases_new[key] = o, n
    with tempfile.TemporaryDirectory() as tmp:
        old, new, out = (os.path.join(tmp, n) for n in ("old.csv", "new.csv", "out"))
        write_windows(old, list(old_ceiling), cases_old)
        write_windows(new, list(new_ceiling), cases_new)
        status, text = run(old, new, out)
        return verdicts(out).get(("V-6", "shaded"), ("?",))[0] if status == 0 else text


# The floor, 3 %: windows with no spread at all, 1.031 and 0.970 clear it,
# 1.029 and 0.972 do not (1 / 1.03 = 0.97087).
check("floor: 1.031 is faster", "faster", one_case([100.0, 100.0], [103.1, 103.1]))
check("floor: 1.029 is within noise", "within noise", one_case([100.0, 100.0], [102.9, 102.9]))
check("floor: 0.970 is slower", "slower", one_case([100.0, 100.0], [97.0, 97.0]))
check("floor: 0.972 is within noise", "within noise", one_case([100.0, 100.0], [97.2, 97.2]))
# The case's own spread: old windows 100 and 110 spread 10 / 105 = 9.52 %,
# so 1 + noise is 1.0952: 116.25 / 105 = 1.107 clears it, 114.25 / 105 =
# 1.088 does not (both beat every old window).
check("own spread: 1.107 over a 9.5 % spread is faster", "faster", one_case([100.0, 110.0], [116.0, 116.5]))
check("own spread: 1.088 over a 9.5 % spread is within noise", "within noise",
      one_case([100.0, 110.0], [114.0, 114.5]))
# The pooled spread: two other cases spread 5 % in both runs, so the median
# of the six spreads is 5 %: a steady case gaining 6 % is faster, 4 % not.
spread_5 = {("Inline-4", "shaded"): ([97.5, 102.5], [97.5, 102.5]),
            ("Boxer-6", "shaded"): ([97.5, 102.5], [97.5, 102.5])}
check("pooled spread: 1.06 over a pooled 5 % is faster", "faster",
      one_case([100.0, 100.0], [106.0, 106.0], more=spread_5))
check("pooled spread: 1.04 over a pooled 5 % is within noise", "within noise",
      one_case([100.0, 100.0], [104.0, 104.0], more=spread_5))
# The ceiling's spread: old ceiling windows 1000 and 1050 spread
# 50 / 1025 = 4.9 %: 1.06 is faster, 1.04 is not.
check("ceiling spread: 1.06 over a 4.9 % drift is faster", "faster",
      one_case([100.0, 100.0], [106.0, 106.0], old_ceiling=(1000.0, 1050.0)))
check("ceiling spread: 1.04 over a 4.9 % drift is within noise", "within noise",
      one_case([100.0, 100.0], [104.0, 104.0], old_ceiling=(1000.0, 1050.0)))
# Every window must beat every other: new windows 101.5, 130, 131 against
# old 100 and 101 are faster (ratio 130 / 100.5 = 1.29, noise 22.7 %); with
# the slowest new window at 101.0, equal to the fastest old one, not.
check("overlap: the slowest new window above the fastest old one is faster", "faster",
      one_case([100.0, 101.0], [101.5, 130.0, 131.0]))
check("overlap: the slowest new window equal to the fastest old one is within noise", "within noise",
      one_case([100.0, 101.0], [101.0, 130.0, 131.0]))
check("overlap: the fastest new window equal to the slowest old one is within noise", "within noise",
      one_case([130.0, 131.0, 101.0], [100.0, 101.0]))
check("overlap: the fastest new window below the slowest old one is slower", "slower",
      one_case([130.0, 131.0, 101.5], [100.0, 101.0]))

print("%d check(s) failed" % len(FAILURES) if FAILURES else "all checks passed")
sys.exit(1 if FAILURES else 0)
