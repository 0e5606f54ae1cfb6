"""The report in the terminal and the whole table: one line per failing
case, wrapped to fit 100 columns; the table of every measure and frame,
written to a file in the output directory; and the difference image."""
import textwrap

import numpy as np
from PIL import Image

from .measures import BY_NAME, MEASURES, figure_text, limit_text
from .placement import TONE_WINDOW


WIDTH = 100  # columns: every line of the report fits a terminal this wide


def difference_image(frame, reference, marks):
    """The channel differences four times as bright, the pixels each
    measure found (misplaced, lines added, lines of another colour) in
    magenta, lines missing in cyan, the window of the largest tone
    difference framed in yellow."""
    image = np.clip(np.abs(frame - reference) * 4, 0, 255).astype(np.uint8)
    k = 2 * TONE_WINDOW - 1
    # Cyan last: a line missing is never also a line added or recoloured.
    for name, mark in sorted(marks.items(), key=lambda item: BY_NAME[item[0]]["mark"] == "cyan"):
        how = BY_NAME[name]["mark"]
        if how == "window":
            x, y = mark
            image[y, x:x + k] = image[y + k - 1, x:x + k] = (255, 255, 0)
            image[y:y + k, x] = image[y:y + k, x + k - 1] = (255, 255, 0)
        else:
            image[mark] = (255, 0, 255) if how == "magenta" else (0, 255, 255)
    return Image.fromarray(image)


def table_lines(rows, expected):
    """The whole table: a column per measure (its unit, limit and the
    frames it judges in the heads), a row per frame, "-" where a measure
    does not judge the frame."""
    width = max(len(r["case"]) for r in rows)
    heads = [f"{m['name']} {m['unit']}" for m in MEASURES]
    limits = [f"(limit {limit_text(m)})" for m in MEASURES]
    columns = [max(len(h), len(l)) for h, l in zip(heads, limits)]
    lead = f"{'':<{width}}  {'':<9}  {'':<12}"
    lines = [f"{'case':<{width}}  {'mode':<9}  {'verdict':<12}" +
             "".join(f"  {h:>{c}}" for h, c in zip(heads, columns)),
             lead + "".join(f"  {l:>{c}}" for l, c in zip(limits, columns)),
             lead + "".join(f"  {(m['frames'] + ' frames'):>{c}}" for m, c in zip(MEASURES, columns))]
    for r in rows:
        figures = ""
        if r["figures"] is not None:
            figures = "".join(f"  {figure_text(m, r['figures'][m['name']]) if m['name'] in r['figures'] else '-':>{c}}"
                              for m, c in zip(MEASURES, columns))
        note = ""
        if r["verdict"] != "holds" and (r["case"], r["mode"]) in expected:
            note = "  expected: " + expected[(r["case"], r["mode"])]
        lines.append(f"{r['case']:<{width}}  {r['mode']:<9}  {r['verdict']:<12}{figures}{note}")
    return lines


def wrapped(text, indent):
    """The text in lines of WIDTH columns at most, broken between words,
    the lines after the first indented (a word is never split: the
    diagnosis's readers join the lines again)."""
    return textwrap.wrap(text, WIDTH, subsequent_indent=indent, break_long_words=False, break_on_hyphens=False)


def failing_measures(row):
    """Each measure over its limit, with its figure and limit; or the
    verdict of a frame that could not be judged."""
    if row["figures"] is None:
        return [row["verdict"]]
    return [f"{name} {figure_text(BY_NAME[name], row['figures'][name])} {BY_NAME[name]['unit']} "
            f"(limit {limit_text(BY_NAME[name])})" for name in row["failed"]]


def failing_lines(rows, expected):
    """One line per failing frame, its case and mode, then each measure it
    fails on, the list continued under the first measure when it does not
    fit (a measure is not split unless it fits no line); a failure the GL
    is known for says so."""
    failing = [r for r in rows if r["verdict"] != "holds"]
    if not failing:
        return []
    width = max(len(r["case"]) for r in failing)
    lines = []
    for r in failing:
        lead = f"{r['case']:<{width}}  {r['mode']:<9}  "
        indent = " " * len(lead) if len(lead) <= WIDTH // 2 else "    "
        items = failing_measures(r)
        if (r["case"], r["mode"]) in expected:
            items[-1] += "; expected on this GL"  # the table gives the reason
        line = lead + items[0]
        held = []
        for item in items[1:]:
            if len(line) + 2 + len(item) <= WIDTH:
                line += ", " + item
            else:
                held.append(line + ",")
                line = indent + item
        held.append(line)
        for line in held:
            lines += wrapped(line, indent) if len(line) > WIDTH else [line]
    return lines


def where(words, path):
    """words and a path on one line, or the path on a line of its own
    when the two do not fit."""
    if len(words) + 1 + len(path) <= WIDTH:
        return [f"{words} {path}"]
    return [words, f"  {path}"]
