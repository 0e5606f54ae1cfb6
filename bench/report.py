#!/usr/bin/python3
"""Tables of the benchmark's measurements, as Markdown, CSV and a chart.

fps: from the windows that bench/run measured (windows.csv), the frame
rate of each case (median, min, max and spread of its windows, one a
round), as a fraction of the ceiling measured in the same run, and the
ratio of display lists to immediate mode per engine and style; with the
start-up times and the CPU use, and a warning where the figures of the
run cannot be compared with one another. Writes fps.md, fps.csv, fps.png
(gnuplot) and bench.md.

renderers: the fps.csv of one run per renderer (bench/run --renderer),
side by side: each case's median and fraction of that renderer's
ceiling. Writes renderers.md and renderers.png.

callgrind: from bench/callgrind.sh's dumps, the instructions of a frame
per group of object files (our code, the C library, GLU, GLUT, the X
libraries, the GL driver). Writes callgrind.md and callgrind.csv.
"""
import argparse
import csv
import datetime
import os
import re
import statistics
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cgobjects  # noqa: E402


# How far a run's figures may move before they are not to be compared:
# the ceiling before the cases against after them, and a case's rounds
# (max - min over the median), which may also spread by the two frames
# its fewest-frame window may gain or lose at its two ends.
CEILING_MOVE_LIMIT = 0.10
SPREAD_LIMIT = 0.10


def spread(values):
    """(max - min) / median."""
    return (max(values) - min(values)) / statistics.median(values)


def case_name(engine, style, block, mode):
    return f"{engine} {style_label(style, block)} ({'display lists' if mode == 'lists' else 'immediate'})"


def warnings(rows):
    """Lines that begin "Warning:" when the run's figures cannot be
    compared with one another, naming what moved and what to do; none when
    they can."""
    out = []
    before = [float(r["fps"]) for r in rows if r["program"] == "ceiling-before"]
    after = [float(r["fps"]) for r in rows if r["program"] == "ceiling-after"]
    if before and after:
        b, a = statistics.median(before), statistics.median(after)
        if abs(a - b) > CEILING_MOVE_LIMIT * b:
            out.append("Warning: the ceiling moved from %.1f FPS before the cases to %.1f after them (%+.0f %%, "
                       "more than a tenth): the machine's speed changed during the run, so its cases cannot be "
                       "compared with one another. Close other programs and run again." % (b, a, 100 * (a / b - 1)))
    spread_out = []
    windows = {}
    for r in rows:
        if r["program"] == "demo":
            windows.setdefault((r["engine"], r["style"], r["block"], r["mode"]), []).append(
                (float(r["fps"]), int(r["frames"])))
    for case, ws in windows.items():
        if len(ws) < 2:
            continue
        s, limit = spread([f for f, _ in ws]), SPREAD_LIMIT + 2 / min(n for _, n in ws)
        if s > limit:
            spread_out.append("%s %.0f %% (limit %.0f %%)" % (case_name(*case), 100 * s, 100 * limit))
    if spread_out:
        out.append("Warning: the rounds of %d case%s spread more than their limit: %s. Something else took the "
                   "CPUs during the run, so these cases cannot be compared. Close other programs and run again." % (
                       len(spread_out), "s" if len(spread_out) > 1 else "", "; ".join(spread_out)))
    return out


def fps_cases(rows):
    """(engine, style, block, mode) -> list of fps, in the order of the run."""
    cases = {}
    for r in rows:
        if r["program"] != "demo":
            continue
        key = (r["engine"], r["style"], r["block"], r["mode"])
        cases.setdefault(key, []).append(float(r["fps"]))
    return cases


def ratio_columns(cases):
    """(style, block) of the ratio table: the styles in the order the run
    met them, then those with the block. bench/run gives them from its
    table of cases instead, so that a run of a few cases has every column."""
    styles, pairs = [], []
    for (_, style, block, _) in cases:
        if style not in styles:
            styles.append(style)
        if (style, block) not in pairs:
            pairs.append((style, block))
    return sorted(pairs, key=lambda p: (p[1] == "on", styles.index(p[0])))


def style_label(style, block):
    return style + (" + block" if block == "on" else "")


def write_chart(out, cases, ceiling):
    data = os.path.join(out, "fps-chart.dat")
    rows = []
    for (engine, style, block, mode), values in cases.items():
        if mode != "immediate":
            continue
        lists = cases.get((engine, style, block, "lists"), [0.0])
        rows.append((f"{engine} {style_label(style, block)}", values, lists))
    with open(data, "w") as f:
        for label, imm, lst in rows:
            f.write('"%s" %.3f %.3f %.3f %.3f %.3f %.3f\n' % (
                label, statistics.median(imm), min(imm), max(imm),
                statistics.median(lst), min(lst), max(lst)))
    script = f"""
set terminal pngcairo size 1200,600 noenhanced font ",10"
set output "{os.path.join(out, 'fps.png')}"
set title "Frames per second per case (median, bars min to max); the ceiling is {ceiling:.0f} FPS"
set style data histograms
set style histogram errorbars gap 2 lw 1
set style fill solid 0.8 border -1
set ylabel "FPS"
set yrange [0:*]
set xtics rotate by -35 scale 0
set key top right
set grid ytics
plot "{data}" using 2:3:4:xtic(1) title "immediate mode", "" using 5:6:7 title "display lists"
"""
    try:
        subprocess.run(["gnuplot"], input=script, text=True, check=True)
    except (OSError, subprocess.CalledProcessError) as e:
        print(f"no chart: gnuplot failed ({e})", file=sys.stderr)
        return False
    finally:
        os.remove(data)
    return True


def fps_report(args):
    with open(args.windows_csv) as f:
        rows = list(csv.DictReader(f))
    ceiling_values = [float(r["fps"]) for r in rows if r["program"].startswith("ceiling")]
    ceiling = statistics.median(ceiling_values)
    before = [float(r["fps"]) for r in rows if r["program"] == "ceiling-before"]
    after = [float(r["fps"]) for r in rows if r["program"] == "ceiling-after"]
    cases = fps_cases(rows)

    table = ["| engine | style | mode | FPS median | min | max | spread | of ceiling |",
             "|---|---|---|---:|---:|---:|---:|---:|"]
    lines_csv = [["engine", "style", "block", "mode", "windows", "fps_median", "fps_min", "fps_max", "of_ceiling",
                  "spread"]]
    lines_csv.append(["ceiling", "", "", "", len(ceiling_values), "%.1f" % ceiling,
                      "%.1f" % min(ceiling_values), "%.1f" % max(ceiling_values), "1.000",
                      "%.3f" % spread(ceiling_values)])
    for (engine, style, block, mode), values in cases.items():
        med = statistics.median(values)
        table.append("| %s | %s | %s | %.1f | %.1f | %.1f | %.0f %% | %.3f |" % (
            engine, style_label(style, block), "display lists" if mode == "lists" else "immediate",
            med, min(values), max(values), 100 * spread(values), med / ceiling))
        lines_csv.append([engine, style, block, mode, len(values), "%.1f" % med, "%.1f" % min(values),
                          "%.1f" % max(values), "%.3f" % (med / ceiling), "%.3f" % spread(values)])
    table.append("| (ceiling: clear and swap only) | | | %.1f | %.1f | %.1f | %.0f %% | 1.000 |" % (
        ceiling, min(ceiling_values), max(ceiling_values), 100 * spread(ceiling_values)))
    drift = ""
    if before and after:
        drift = "The ceiling was %.1f FPS before the demo's cases and %.1f after them (medians)." % (
            statistics.median(before), statistics.median(after))

    engines = []
    for (engine, _, _, _) in cases:
        if engine not in engines:
            engines.append(engine)
    columns = getattr(args, "columns", None) or ratio_columns(cases)
    ratio = ["| engine | " + " | ".join(style_label(s, b) for s, b in columns) + " |",
             "|---|" + "---:|" * len(columns)]
    for engine in engines:
        cells = []
        for style, block in columns:
            imm = cases.get((engine, style, block, "immediate"))
            lst = cases.get((engine, style, block, "lists"))
            cells.append("%.2f" % (statistics.median(lst) / statistics.median(imm)) if imm and lst else "")
        ratio.append(f"| {engine} | " + " | ".join(cells) + " |")

    os.makedirs(args.out, exist_ok=True)
    with open(os.path.join(args.out, "fps.csv"), "w", newline="") as f:
        csv.writer(f).writerows(lines_csv)
    with open(os.path.join(args.out, "fps.md"), "w") as f:
        f.write("\n".join(table) + "\n")
    chart = write_chart(args.out, cases, ceiling)

    # Each run: "first swap/texture asked for/texture loaded", ms from exec.
    runs = [[float(x) for x in v.split("/")] for v in args.startup_ms.split()] if args.startup_ms else []
    startups = [r[0] for r in runs]
    when = datetime.datetime.now().strftime("%Y-%m-%d %H:%M")
    head = [
        f"Machine: {args.machine}.",
        f"Renderer: {args.renderer} ({args.version}), on {args.server}.",
        f"Window {args.size}; {args.rounds} round{'s' if args.rounds != '1' else ''}, every case one window of "
        f"{args.window} second{'s' if args.window != '1' else ''} a round, the rounds in the opposite order every other one; each case's median, "
        f"min, max and spread (max - min over the median) are over its rounds; LP_NUM_THREADS=1; measured {when}.",
    ]
    warned = warnings(rows)
    report = ["# Frame rates of the engine demo", "", *head, ""]
    if warned:
        report += [*warned, ""]
    report += ["## Frames per second", "", *table, "", drift, "",
              "## Display lists over immediate mode (ratio of the medians)", "", *ratio, ""]
    if startups:
        window = statistics.median(r[1] for r in runs)
        texture = statistics.median(r[2] - r[1] for r in runs)
        rest = statistics.median(r[0] - r[2] for r in runs)
        report += ["## Start-up", "",
                   "From just before exec to the return of the first buffer swap (glwatch), "
                   "mipmaps of the reflection image included: median %.1f ms, min %.1f, max %.1f over %d runs "
                   "(%s)." % (statistics.median(startups), min(startups), max(startups), len(startups),
                              ", ".join("%.1f" % v for v in startups)),
                   "Medians of its parts: %.1f ms to a window with a GL context (loading the driver), %.1f ms "
                   "for the reflection texture (reading the image, building the mipmaps), %.1f ms for the rest "
                   "(GL state, the window's first expose, the first frame)." % (window, texture, rest), ""]
    if args.idle:
        report += ["## CPU use", "",
                   f"The demo's process (all threads) uses {args.busy} % of one core while it animates and "
                   f"{args.idle} % with the animation stopped ('a'), over {args.cpu_spans} seconds.", ""]
    if chart:
        report += ["Chart: fps.png.", ""]
    with open(os.path.join(args.out, "bench.md"), "w") as f:
        f.write("\n".join(report))
    print("\n".join(report))
    print(f"Wrote {args.out}/bench.md, fps.md, fps.csv" + (", fps.png" if chart else "") + ", windows.csv")
    # Again last, where they are seen.
    if warned:
        print("\n".join(warned))
    return 0


def renderers_report(args):
    runs = []
    for d in args.dirs:
        with open(os.path.join(d, "fps.csv")) as f:
            rows = list(csv.DictReader(f))
        gl = os.path.basename(os.path.normpath(d))
        with open(os.path.join(d, "bench.md")) as f:
            for line in f:
                if line.startswith("Renderer: "):
                    gl = line[len("Renderer: "):].strip().rstrip(".")
        runs.append((os.path.basename(os.path.normpath(d)), gl, rows))
    keys = [(r["engine"], r["style"], r["block"], r["mode"]) for r in runs[0][2]]
    head = "| engine | style | mode | " + " | ".join(f"{n} FPS | {n} of ceiling" for n, _, _ in runs)
    rule = "|---|---|---|" + "---:|---:|" * len(runs)
    if len(runs) > 1:
        head += " | " + " | ".join(f"{n} / {runs[0][0]}" for n, _, _ in runs[1:])
        rule += "---:|" * (len(runs) - 1)
    table = [head + " |", rule]
    chart_rows = []
    for key in keys:
        engine, style, block, mode = key
        cells, medians = [], []
        for _, _, rows in runs:
            row = next((r for r in rows if (r["engine"], r["style"], r["block"], r["mode"]) == key), None)
            if row is None:
                cells += ["", ""]
                medians.append(None)
                continue
            cells += ["%s (%s to %s)" % (row["fps_median"], row["fps_min"], row["fps_max"]), row["of_ceiling"]]
            medians.append(float(row["fps_median"]))
        ratios = ["%.3f" % (m / medians[0]) if m and medians[0] else "" for m in medians[1:]]
        label = "ceiling (clear and swap)" if engine == "ceiling" else engine
        shown_style = "" if engine == "ceiling" else style_label(style, block)
        shown_mode = "" if engine == "ceiling" else ("display lists" if mode == "lists" else "immediate")
        table.append(f"| {label} | {shown_style} | {shown_mode} | " + " | ".join(cells + ratios) + " |")
        if engine != "ceiling":
            chart_rows.append((f"{engine} {style_label(style, block)} {'lists' if mode == 'lists' else 'imm.'}",
                               medians))
    text = ["# Frame rates per renderer", "",
            *[f"- {n}: {gl}; details in {n}/bench.md" for n, gl, _ in runs], "",
            "Median FPS of each case (min to max of its windows, one a round) and the fraction of the "
            "renderer's own ceiling, measured one renderer after the other in one run.", "", *table, ""]
    data = os.path.join(args.out, "renderers-chart.dat")
    with open(data, "w") as f:
        for label, medians in chart_rows:
            f.write('"%s" %s\n' % (label, " ".join("%.3f" % (m or 0.0) for m in medians)))
    plots = ", ".join(f'"{data}" using {i + 2}' + (":xtic(1)" if i == 0 else "") + f' title "{n}"'
                      for i, (n, _, _) in enumerate(runs))
    script = f"""
set terminal pngcairo size 1400,600 noenhanced font ",10"
set output "{os.path.join(args.out, 'renderers.png')}"
set title "Frames per second per case and renderer (medians)"
set style data histograms
set style histogram clustered gap 2
set style fill solid 0.8 border -1
set ylabel "FPS"
set yrange [0:*]
set xtics rotate by -40 scale 0
set rmargin 12
set bmargin 11
set key top right
set grid ytics
plot {plots}
"""
    try:
        subprocess.run(["gnuplot"], input=script, text=True, check=True)
        text += ["Chart: renderers.png.", ""]
    except (OSError, subprocess.CalledProcessError) as e:
        print(f"no chart: gnuplot failed ({e})", file=sys.stderr)
    finally:
        os.remove(data)
    with open(os.path.join(args.out, "renderers.md"), "w") as f:
        f.write("\n".join(text))
    print("\n".join(text))
    print(f"Wrote {args.out}/renderers.md")
    return 0


GROUPS = [
    ("C library", re.compile(r"/(libc|libm|ld-linux[^/]*|libstdc\+\+|libgcc_s)\.so")),
    ("GLU", re.compile(r"/libGLU\.so")),
    ("GLUT", re.compile(r"/libglut\.so")),
    ("X libraries", re.compile(r"/lib(X[^/]*|xcb[^/]*|xshmfence|bsd|md)\.so")),
    ("GL driver", re.compile(r"(/dri/|/libgallium|/libLLVM|/libGL|/libglapi|/libOpenGL|/libdrm|/libexpat|/libz|"
                             r"/libzstd|/libelf|/libffi|/libtinfo|/libsensors|/libedit|/libxml2|^\?\?\?$)")),
]
OWN_CALLS = re.compile(r"/(libc|libm)\.so")


def group_of(obj, ours):
    if obj == ours:
        return "our code"
    for name, pattern in GROUPS:
        if pattern.search(obj):
            return name
    return "other"


def callgrind_report(args):
    ours = os.path.realpath(args.ours)
    table = ["| case | instructions per frame | our code | with its libc and libm calls | C library | "
             "GLU | GLUT | X libraries | GL driver | other |",
             "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|"]
    rows = [["case", "instructions_per_frame", "our_code", "our_code_with_libc_libm", "c_library", "glu",
             "glut", "x_libraries", "gl_driver", "other"]]
    worst = {"immediate": 0.0, "lists": 0.0}
    def dump_number(path):
        tail = path.rsplit(".", 1)[-1]
        return int(tail) if tail.isdigit() else 0

    for dump in sorted(args.dumps, key=dump_number):  # in the order they were dumped
        d = cgobjects.objects_of(dump)
        if not d["trigger"] or d["total"] == 0:
            continue
        name = d["trigger"].replace("Client Request:", "").strip()
        total = d["total"]
        groups = {}
        own_obj = None
        for obj, cost in d["objects"].items():
            real = os.path.realpath(obj) if obj.startswith("/") else obj
            if real == ours:
                own_obj = obj
            g = group_of(real, ours)
            groups[g] = groups.get(g, 0) + cost
        own_calls = sum(c for callee, c in d["calls"].get(own_obj, {}).items() if OWN_CALLS.search(callee))
        own = groups.get("our code", 0)
        share = lambda g: 100.0 * groups.get(g, 0) / total  # noqa: E731
        with_calls = 100.0 * (own + own_calls) / total
        mode = name.rsplit("/", 1)[-1]
        worst[mode] = max(worst.get(mode, 0.0), with_calls)
        table.append("| %s | %.2f M | %.3f %% | %.3f %% | %.2f %% | %.2f %% | %.2f %% | %.2f %% | %.2f %% | %.2f %% |" % (
            name, total / args.frames / 1e6, share("our code"), with_calls, share("C library"), share("GLU"),
            share("GLUT"), share("X libraries"), share("GL driver"), share("other")))
        rows.append([name, "%d" % (total / args.frames), "%.4f" % share("our code"), "%.4f" % with_calls,
                     "%.4f" % share("C library"), "%.4f" % share("GLU"), "%.4f" % share("GLUT"),
                     "%.4f" % share("X libraries"), "%.4f" % share("GL driver"), "%.4f" % share("other")])
    os.makedirs(args.out, exist_ok=True)
    with open(os.path.join(args.out, "callgrind.csv"), "w", newline="") as f:
        csv.writer(f).writerows(rows)
    text = ["# Instructions per frame by object file (callgrind)", "",
            f"Over {args.frames} frames per case after three unmeasured ones, drawn by bench/framedriver "
            "(the demo's StartUp and DisplayHandler, no main loop), software rasterizer on one thread. "
            "\"Our code\" is the executable's own object (the demo's libraries are static); "
            "\"with its libc and libm calls\" adds what its calls into the C and maths libraries cost. "
            "The C library column is every caller's. The GL driver includes its generated code (???).", "",
            *table, "",
            "Targets: under 10 %% in immediate mode and under 2 %% with display lists; the largest share of our "
            "code with its libc and libm calls is %.3f %% in immediate mode and %.3f %% with lists." % (
                worst.get("immediate", 0.0), worst.get("lists", 0.0)), ""]
    with open(os.path.join(args.out, "callgrind.md"), "w") as f:
        f.write("\n".join(text))
    print("\n".join(text))
    return 0


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = parser.add_subparsers(dest="command", required=True)
    p = sub.add_parser("fps")
    p.add_argument("--windows-csv", required=True)
    p.add_argument("--out", required=True)
    p.add_argument("--renderer", default="unknown")
    p.add_argument("--version", default="")
    p.add_argument("--machine", default="")
    p.add_argument("--server", default="")
    p.add_argument("--size", default="800x500")
    p.add_argument("--rounds", default="")
    p.add_argument("--window", default="")
    p.add_argument("--startup-ms", default="")
    p.add_argument("--busy", default="")
    p.add_argument("--idle", default="")
    p.add_argument("--cpu-spans", default="5 and 10")
    p.set_defaults(run=fps_report)
    r = sub.add_parser("renderers")
    r.add_argument("--out", required=True)
    r.add_argument("dirs", nargs="+")
    r.set_defaults(run=renderers_report)
    c = sub.add_parser("callgrind")
    c.add_argument("--ours", required=True)
    c.add_argument("--frames", type=int, required=True)
    c.add_argument("--out", required=True)
    c.add_argument("dumps", nargs="+")
    c.set_defaults(run=callgrind_report)
    args = parser.parse_args(argv[1:])
    return args.run(args)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
