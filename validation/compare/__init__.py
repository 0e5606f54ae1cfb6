"""The comparer of ./validate: each frame of validation/frames.cpp against
its reference picture, by the measures of MEASURES (measures.py), and what
the failing frames share (diagnosis.py). The modules: frames (reading the
frames and their fields), masks and precision (what the measures share),
placement, lines, text and parts (the measures by what they look at),
measures (the one table), diagnosis, report, junit and page (the output),
pool and cli (the run). Run as `python3 validation/compare COMMAND ...`.
"""
import importlib

# Each name's module, imported when the name is first used: the command
# line's small commands (out-folder, frame-ids, wait-socket), which
# ./validate runs several times a run, then load neither numpy nor Pillow.
_MODULES = {"main": "cli", "NO_FEATURE": "diagnosis", "diagnose": "diagnosis", "diagnosis_features": "diagnosis",
            "frame_files": "frames", "read_expected": "frames", "BY_NAME": "measures", "MEASURES": "measures",
            "measure": "measures"}
__all__ = sorted(_MODULES)


def __getattr__(name):
    if name not in _MODULES:
        raise AttributeError(f"module {__name__!r} has no attribute {name!r}")
    return getattr(importlib.import_module("." + _MODULES[name], __name__), name)
