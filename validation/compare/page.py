"""index.html of a failing run: each failing case's reference, frame and
difference image side by side, with its failing measures and the
diagnosis. Its links are relative, so the output directory can be moved
or served as a CI job's artifacts as it stands."""
import html
import os

from .measures import BY_NAME, figure_text, limit_text


STYLE = """
body { font-family: sans-serif; margin: 1em 2em; color: #111; background: #fff; }
h1 { font-size: 1.4em; } h2 { font-size: 1.15em; margin-top: 1.6em; }
.pictures { display: flex; gap: 12px; }
figure { flex: 1; margin: 0; min-width: 0; }
figure img { display: block; width: 100%; height: auto; border: 1px solid #999; }
figcaption { font-size: 0.9em; margin-top: 0.2em; }
table { border-collapse: collapse; margin: 0.4em 0; }
th, td { text-align: left; padding: 1px 12px 1px 0; }
.expected { color: #666; }
nav a { white-space: nowrap; margin-right: 0.6em; }
"""

# The difference image's marks, as measures.MEASURES names them.
MARKS = {"magenta": "magenta pixels", "cyan": "cyan pixels", "window": "the window framed in yellow"}


def legend():
    """Which mark shows which measure, from the table of measures."""
    by_mark = {}
    for name, m in BY_NAME.items():
        by_mark.setdefault(m["mark"], []).append(name)
    return "; ".join(f"{MARKS[mark]}: {', '.join(names)}" for mark, names in by_mark.items())


def gl_line(frames):
    """The GL the frames were drawn on, as the grabber's listing names it."""
    said = {}
    try:
        with open(os.path.join(frames, "frames.txt")) as f:
            for line in f:
                key, _, value = line.partition(": ")
                if key in ("renderer", "version") and key not in said:
                    said[key] = value.strip()
    except OSError:
        pass
    return ", ".join(said[k] for k in ("renderer", "version") if k in said)


def case_section(row, expected):
    case, mode = row["case"], row["mode"]
    e = html.escape
    parts = [f'<section id="{e(case)}.{e(mode)}">', f"<h2>{e(case)} {e(mode)}</h2>"]
    if (case, mode) in expected:
        parts.append(f'<p class="expected">Expected on this GL: {e(expected[(case, mode)])}</p>')
    if row["figures"] is None:
        parts.append(f"<p>{e(row['verdict'])}</p></section>")
        return "\n".join(parts)
    parts.append("<table><tr><th>measure</th><th>figure</th><th>limit</th><th>frames</th></tr>")
    for name in row["failed"]:
        m = BY_NAME[name]
        parts.append(f"<tr><td>{e(name)}</td><td>{e(figure_text(m, row['figures'][name]))} {e(m['unit'])}</td>"
                     f"<td>{e(limit_text(m))}</td><td>{e(m['frames'])}</td></tr>")
    parts.append("</table>")
    parts.append('<div class="pictures">')
    for kind in ("reference", "frame", "difference"):
        src = html.escape(f"{case}.{mode}.{kind}.png", quote=True)
        parts.append(f'<figure><a href="{src}"><img src="{src}" alt="{e(kind)} of {e(case)} {e(mode)}"></a>'
                     f"<figcaption>{kind}</figcaption></figure>")
    parts.append("</div></section>")
    return "\n".join(parts)


def write_page(path, rows, expected, diagnosis, frames):
    """index.html at path: the diagnosis first, then every failing case."""
    e = html.escape
    failing = [r for r in rows if r["verdict"] != "holds"]
    gl = gl_line(frames)
    title = f"{len(failing)} of {len(rows)} frames fail" + (f" on {gl}" if gl else "")
    body = [f"<h1>{e(title)}</h1>"]
    if diagnosis:
        body.append("<p>What the failing frames share, and the GL feature it points at:</p><ul>")
        body += [f"<li>{e(line[2:])}</li>" for line in diagnosis]
        body.append("</ul>")
    body.append("<p>Each case: the reference (llvmpipe), this GL's frame as it was judged (the "
                "display-list frames with the reference's information line) and the difference, "
                f"four times as bright, with what each measure found: {e(legend())}.</p>")
    body.append("<nav>" + " ".join(f'<a href="#{e(r["case"])}.{e(r["mode"])}">{e(r["case"])} {e(r["mode"])}</a>'
                                   for r in failing) + "</nav>")
    body += [case_section(r, expected) for r in failing]
    with open(path, "w", encoding="utf-8") as f:
        f.write(f'<!DOCTYPE html>\n<html lang="en">\n<head>\n<meta charset="utf-8">\n<title>validate: {e(title)}'
                f"</title>\n<style>{STYLE}</style>\n</head>\n<body>\n" + "\n".join(body) + "\n</body>\n</html>\n")
