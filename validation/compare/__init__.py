"""The comparer of ./validate: each frame of validation/frames.cpp against
its reference picture, by the measures of MEASURES (measures.py), and what
the failing frames share (diagnosis.py). The modules: frames (reading the
frames and their fields), masks and precision (what the measures share),
placement, lines, text and parts (the measures by what they look at),
measures (the one table), diagnosis, report, junit and page (the output),
pool and cli (the run). Run as `python3 validation/compare COMMAND ...`.
"""
from .cli import main
from .diagnosis import NO_FEATURE, diagnose, diagnosis_features
from .frames import frame_files, read_expected
from .measures import BY_NAME, MEASURES, measure

__all__ = ["BY_NAME", "MEASURES", "NO_FEATURE", "diagnose", "diagnosis_features", "frame_files", "main", "measure",
           "read_expected"]
