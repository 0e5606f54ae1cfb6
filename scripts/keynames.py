#!/usr/bin/python3
"""Says which of the keys given cannot be typed by `xdotool key`, before
anything is started. Each key is a name, or names joined by "+" for keys
held together (ctrl+a). xdotool takes its own names for the modifiers (alt,
ctrl, control, shift, super and meta, in any case), then looks a name up
with Xlib's XStringToKeysym, which reads Xlib's table of keysym names and
needs no display; a name that begins with a digit and is no keysym it takes
as a keycode. A name it does not know it skips with a warning, and still
exits 0: the key is never typed.
Usage: keynames.py KEY...: prints a line for each key that cannot be typed
and exits 1 if there is one, 0 when every key can be, 2 when Xlib
(libX11.so.6, which xdotool itself runs on) cannot be loaded.
"""
import ctypes
import sys

MODIFIERS = {"alt", "ctrl", "control", "shift", "super", "meta"}
# The keycodes an X server can have (the core protocol's range).
KEYCODES = range(8, 256)


def keysym_lookup():
    """XStringToKeysym, or None without Xlib."""
    try:
        xlib = ctypes.CDLL("libX11.so.6")
    except OSError:
        return None
    lookup = xlib.XStringToKeysym
    lookup.argtypes = [ctypes.c_char_p]
    lookup.restype = ctypes.c_ulong
    return lookup


def why_not(key, lookup):
    """None when xdotool types KEY, else why it does not."""
    names = key.split("+")
    shown = "" if len(names) == 1 else f" (in '{key}')"
    for name in names:
        if not name:
            return f"'{key}' has an empty key name: the names of keys held together are joined by one '+'"
        if name.lower() in MODIFIERS or lookup(name.encode()) != 0:
            continue
        # ASCII digits alone: xdotool reads a keycode with atoi, which
        # takes no other script's digits (nor "²", which int() refuses).
        if name.isascii() and name.isdigit() and int(name) in KEYCODES:
            continue
        return (f"xdotool has no key named '{name}'{shown}; its names are X's keysym names, such as a, A, "
                "space, plus, Return, Escape, Left, F1, ctrl+a")
    return None


def main(keys):
    lookup = keysym_lookup()
    if lookup is None:
        print("cannot look up the key names: there is no Xlib (libX11.so.6), which xdotool needs")
        return 2
    refused = [why for why in (why_not(key, lookup) for key in keys) if why]
    for why in refused:
        print(why)
    return 1 if refused else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
