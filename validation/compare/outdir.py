"""Whose folder the output folder is. validate removes the pictures and
lists of its kinds from its output folder before a run, and the comparer
replaces table.txt and index.html there: in a folder of someone else's
that would take their files with it. So a folder is written only when it
is validate's own: new, empty, or holding the marker file that validate
leaves in each folder it takes (MARKER). Two more are its own by their
place: the default folder (build/validate-NAME), and, from before the
marker, a folder named validate-* or validate.* directly in a CMake build
tree (beside its CMakeCache.txt), where the test suite's runs write."""
import os
import re

MARKER = ".validate-output"
MARKER_TEXT = ("./validate writes into this folder: the next run removes the pictures and lists of an earlier\n"
               "run here (*.png, *.ppm, *.pgm, *.json, frames.txt, table.txt, index.html) and writes its own.\n")


def refusal(path, default=False):
    """None when PATH may be validate's output folder, else why not (a
    sentence naming the folder and what to do instead)."""
    if default or not os.path.lexists(path):
        return None
    if not os.path.isdir(path):
        return f"{path} is not a folder: give --out a new or empty folder"
    if os.path.isfile(os.path.join(path, MARKER)):
        return None
    try:
        names = sorted(os.listdir(path))
    except OSError as e:
        return f"cannot read the folder {path}: {e.strerror}"
    if not names:
        return None
    parent = os.path.dirname(os.path.abspath(path))
    if re.match(r"validate[-.]", os.path.basename(os.path.abspath(path))) and \
            os.path.isfile(os.path.join(parent, "CMakeCache.txt")):
        return None
    shown = ", ".join(names[:3]) + (f" and {len(names) - 3} more" if len(names) > 3 else "")
    return (f"{path} holds files that validate did not write ({shown}), which a run would replace or "
            "remove: give --out a new or empty folder, or one an earlier ./validate made")


def claim(path, default=False):
    """Makes PATH validate's output folder (made if new, the marker left in
    it): (0, None) once it is, else (2, why) for a folder refused, in which
    nothing is written, or (1, why) when it cannot be made."""
    why = refusal(path, default)
    if why:
        return 2, why
    try:
        os.makedirs(path, exist_ok=True)
        marker = os.path.join(path, MARKER)
        if not os.path.isfile(marker):
            with open(marker, "w") as f:
                f.write(MARKER_TEXT)
    except OSError as e:
        return 1, f"cannot make {path} the output folder: {e.strerror}"
    return 0, None
