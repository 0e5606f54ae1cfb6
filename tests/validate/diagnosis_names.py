#!/usr/bin/python3
"""Whether the diagnosis lines of ./validate name the feature a fault's
words say, and no other: the feature each line names must be one the
comparer can name, and the narrowest of those holding the words (of one of
the alternatives, separated by "/"), so that "lighting" refuses "lighting
without texture" and every other group's feature.
Usage: diagnosis_names.py PATH/TO/validation WORDS LINES
prints the feature named, or the line and why it is refused (status 1).
LINES is ./validate's output from the diagnosis on: each line of the
diagnosis starts with "- ", and the report continues a long one on lines
indented by two spaces.
"""
import sys


def load(path):
    """The comparer's package, from the folder that holds it."""
    sys.path.insert(0, path)
    import compare
    return compare


def diagnosis_lines(text):
    """Each line of the diagnosis whole, its continuation lines joined to
    it (the report breaks lines between words, at one space)."""
    lines = []
    for line in text.splitlines():
        if line.startswith("- "):
            lines.append(line)
        elif line.startswith("  ") and not line.startswith("   ") and lines:
            lines[-1] += " " + line[2:]
        elif lines:
            break
    return lines


def named_feature(compare, line):
    """The feature a diagnosis line names: what follows the frames it
    counts, up to the measures that failed."""
    text = line[2:]
    if text.startswith(compare.NO_FEATURE + ":"):
        return compare.NO_FEATURE
    return text.partition(": ")[2].partition(" (failed on ")[0]


def right_features(compare, words):
    """The features a line may name for these words."""
    features = compare.diagnosis_features()
    right = []
    for alternative in (w.strip() for w in words.split("/")):
        holding = [f for f in features if alternative and alternative in f]
        right += [f for f in holding if not any(g != f and g in f for g in holding)]
    return right


def refusal(compare, words, text):
    """None when every diagnosis line of text names a right feature, else
    why not."""
    lines = diagnosis_lines(text)
    if not lines:
        return "(no diagnosis)"
    right = right_features(compare, words)
    for line in lines:
        named = named_feature(compare, line)
        if named not in right:
            return f"{line}\n  names \"{named}\", not " + (" or ".join(f'"{r}"' for r in right) or
                                                         "a feature the comparer names")
    return None


def main(argv):
    compare = load(argv[1])
    why = refusal(compare, argv[2], argv[3])
    if why is not None:
        print(why)
        return 1
    print(" / ".join(dict.fromkeys(named_feature(compare, line) for line in diagnosis_lines(argv[3]))))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
