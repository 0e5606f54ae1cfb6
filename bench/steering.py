"""Steering the running demo from case to case with the keys a user presses.

A case is "ENGINE STYLE block BLOCK MODE", for instance "V-6 shaded block
off immediate", the engine as the information line names it. What the demo
shows is read from glwatch's frame line (see tools/glwatch.py): the style
from the GL state at the swap, the block from its pass, the engine and mode
from the information line, the mode also from the lists called; "?" for
what cannot be told. Nothing here needs a display: the demo is reached
through the functions drive_to is given.
"""
import functools
import re
import time
from typing import NamedTuple, Optional

UNKNOWN = "?"


class Shown(NamedTuple):
    engine: str
    style: str
    block: str
    mode: str
    events: int  # the input events the demo had taken by that frame

    def label(self):
        return case_label(self.engine, self.style, self.block, self.mode)

    def known(self):
        return UNKNOWN not in (self.engine, self.style, self.block, self.mode)


def case_label(engine, style, block, mode):
    return f"{engine} {style} block {block} {mode}"


class Steering(NamedTuple):
    """The names of the cases table (democases), in the order the demo's keys step through them."""
    engines: list  # as the information line names them
    styles: list
    modes: list  # immediate mode first, as the demo starts
    mode_texts: dict  # mode -> the information line's words for it
    info_format: str  # the information line's printf format: engine, rate, mode's words
    style_states: dict  # (lighting, texgen, lines), as glwatch sees them at a swap -> style


def steering_of(table):
    """From democases' JSON."""
    info = table["info_line"]
    # What each style turns on shows in glwatch's fields: lighting; the
    # texture's generation, which only reflection mapping turns on; lines.
    states = {(int(s["lit"]), int(s["reflection_mapped"]), int(s["wireframe"])): s["style"]
              for s in table["style_states"]}
    return Steering(engines=[e["name"] for e in table["engines"]], styles=list(table["styles"]),
                    modes=list(table["modes"]), mode_texts={m: info[m] for m in table["modes"]},
                    info_format=info["format"], style_states=states)


@functools.lru_cache(maxsize=None)
def info_line_pattern(info_format):
    """The information line's format as a regular expression, a group for each of its fields."""
    pieces = re.split(r"(%s|%d)", info_format)
    return re.compile("".join({"%s": "(.+?)", "%d": "([0-9]+)"}.get(p, re.escape(p)) for p in pieces))


def shown_of(frame, steer: Steering) -> Shown:
    """What a frame line (glwatch.Frame, or None when there is none yet) shows."""
    if frame is None:
        # No block pass seen is the block off, as for any frame.
        return Shown(UNKNOWN, UNKNOWN, "off", UNKNOWN, 0)
    style = steer.style_states.get((frame.lighting, frame.texgen, frame.lines), UNKNOWN)
    block = "on" if frame.depth_offs > 0 else "off"
    # The engine's name, the rate and the mode's words; the mode named must be the one drawn.
    line = info_line_pattern(steer.info_format).fullmatch(frame.text)
    name, _, words = line.groups() if line else (UNKNOWN, 0, UNKNOWN)
    engine = name if name in steer.engines else UNKNOWN
    immediate, lists = steer.modes
    mode = UNKNOWN
    if words == steer.mode_texts[lists] and frame.call_lists > 0:
        mode = lists
    elif words == steer.mode_texts[immediate] and frame.call_lists == 0:
        mode = immediate
    return Shown(engine, style, block, mode, frame.events_at_swap)


def keys_between(shown: Shown, want, steer: Steering) -> Optional[list]:
    """The keys that take the demo from what it shows to the case WANT
    (engine, style, block, mode): 'e' and 'm' step through three, 'b' and
    'd' toggle. None when what it shows is not known in full."""
    if not shown.known():
        return None
    engine, style, block, mode = want
    keys = []
    ne = len(steer.engines)
    keys += ["e"] * ((steer.engines.index(engine) - steer.engines.index(shown.engine)) % ne)
    ns = len(steer.styles)
    keys += ["m"] * ((steer.styles.index(style) - steer.styles.index(shown.style)) % ns)
    if shown.block != block:
        keys.append("b")
    if shown.mode != mode:
        keys.append("d")
    return keys


def poll_until(seconds, condition, clock=time.monotonic, sleep=time.sleep, every=0.05):
    """Tries CONDITION until it holds, for at most SECONDS; its last result."""
    deadline = clock() + seconds
    while True:
        if condition():
            return True
        if clock() >= deadline:
            break
        sleep(every)
    return bool(condition())


class Demo(NamedTuple):
    """How drive_to reaches the demo: look() is what it shows now (a
    Shown), send(keys) types the keys, and the clock and sleep the waits."""
    look: object
    send: object
    clock: object = time.monotonic
    sleep: object = time.sleep


def drive_to(want, demo: Demo, steer: Steering, log):
    """Drives the demo to the case WANT (engine, style, block, mode) with
    the keys from what it shows, and waits for a frame after them that
    shows it; once more from what it then shows, if need be. Returns
    (confirmed, drove, shown): whether the last frame showed WANT, whether
    any key was typed, and what it showed. LOG takes the reasons."""
    target = case_label(*want)
    drove = False
    shown = demo.look()
    for _ in range(2):
        # A frame of the next few seconds may tell what this one does not.
        def known():
            nonlocal shown
            shown = demo.look()
            return shown.known()
        poll_until(5, known, demo.clock, demo.sleep)
        if shown.label() == target:
            return True, drove, shown
        keys = keys_between(shown, want, steer)
        if keys is None:
            log(f"  the demo shows '{shown.label()}', which is not a case to go on from")
            continue
        before = shown.events
        drove = True
        demo.send(keys)

        # A lost key never comes, and the frame after the wait shows what
        # the keys that came did. The wait is long for a loaded machine: a
        # key taken after it would be typed again and undo the retry.
        def taken():
            nonlocal shown
            shown = demo.look()
            return shown.events >= before + len(keys)
        if not poll_until(20, taken, demo.clock, demo.sleep):
            log(f"  the demo took {shown.events - before} of the {len(keys)} keys '{' '.join(keys)}' "
                "in 20 seconds")
        shown = demo.look()
        if shown.label() == target:
            return True, drove, shown
        log(f"  after the keys '{' '.join(keys)}' the demo shows '{shown.label()}', not '{target}'")
    return False, drove, shown
