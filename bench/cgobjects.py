#!/usr/bin/python3
"""Self cost (instructions) per object file in callgrind dumps.

Reads callgrind output files and adds up each function's own cost under
the object file it lives in; the cost lines that follow a calls= line are
the callee's inclusive cost and are skipped, so every instruction counts
once; they are added up apart, per caller and callee object, so that
what one object spends inside another (our code in libm, say) is known.
Prints one JSON object per dump: its name (the dump's trigger), its
total, the cost of each object file and the calls between objects.
Usage: cgobjects.py DUMP...
"""
import json
import re
import sys

COMPRESSED = re.compile(r"^\((\d+)\)(?:\s+(.*))?$")


def expand(table, value):
    """Resolves callgrind's name compression: "(id) name" defines, "(id)" refers."""
    m = COMPRESSED.match(value)
    if not m:
        return value
    ident, name = m.group(1), m.group(2)
    if name is not None:
        table[ident] = name
        return name
    return table.get(ident, "?")


def objects_of(path):
    objects = {}
    names = {}
    calls = {}
    obj = "?"
    callee = None
    trigger = ""
    skip_next_cost = False
    summary = None
    with open(path, errors="replace") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line:
                continue
            head = line[0]
            if head.isdigit() or head in "+-*":
                fields = line.split()
                cost = int(fields[1]) if len(fields) >= 2 else 0
                if skip_next_cost:
                    skip_next_cost = False
                    target = callee if callee is not None else obj
                    if target != obj:
                        pair = calls.setdefault(obj, {})
                        pair[target] = pair.get(target, 0) + cost
                    callee = None
                    continue
                objects[obj] = objects.get(obj, 0) + cost
                continue
            key, _, value = line.partition("=")
            if key == "ob":
                obj = expand(names, value)
            elif key == "cob":
                callee = expand(names, value)
            elif key == "calls":
                skip_next_cost = True
            elif line.startswith("desc: Trigger:"):
                trigger = line.split(":", 2)[2].strip()
            elif line.startswith("summary:") or line.startswith("totals:"):
                summary = int(line.split()[1])
    total = sum(objects.values())
    return {"dump": path, "trigger": trigger, "total": total, "summary": summary, "objects": objects,
            "calls": calls}


def main(argv):
    for path in argv[1:]:
        print(json.dumps(objects_of(path)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
