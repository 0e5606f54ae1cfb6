#!/usr/bin/python3
"""Every C++ file and header names the standard headers it uses.

GCC's standard library pulls many headers in behind others (GoogleTest's
header brings <algorithm>, for one), so a file that forgets an include
builds here and breaks with the next GCC. libc++ can be told to pull in
nothing it does not need (_LIBCPP_REMOVE_TRANSITIVE_INCLUDES), so every
translation unit of the build's compile commands, and every header of the
tree on its own, is checked again with clang and libc++ in that mode. Only
the syntax is checked: nothing links, so GoogleTest's libstdc++ build does
not matter.

Usage: headers.py COMPILE_COMMANDS SOURCE_DIR
Exit status: 0 all clean, 1 a file fails, 77 no clang with a libc++ that can
drop its transitive includes (scripts/deps.sh test installs one).
"""
import concurrent.futures
import json
import os
import shlex
import shutil
import subprocess
import sys
import tempfile

SKIP = 77
CXX_SUFFIXES = (".cpp", ".cc", ".cxx")
HEADER_SUFFIXES = (".h", ".hpp")
STRICT = ["-stdlib=libc++", "-D_LIBCPP_REMOVE_TRANSITIVE_INCLUDES", "-fsyntax-only", "-Wno-everything"]
# Flags of a compile command that decide what a file sees; the rest
# (optimisation, warnings, outputs) do not change which names are declared.
KEPT_JOINED = ("-I", "-D", "-U", "-std=", "-isystem")
KEPT_SEPARATE = ("-I", "-D", "-U", "-isystem", "-include")

# A file that uses std::count with only <vector>: the compiler must refuse
# it, or it would let the very fault through that this guard is for.
PROBE_MISSING = "#include <vector>\nint f(const std::vector<int>& v) { return (int)std::count(v.begin(), v.end(), 1); }\n"
PROBE_FIXED = "#include <algorithm>\n" + PROBE_MISSING


def syntax_ok(compiler, flags, path, cwd=None):
    result = subprocess.run([compiler, *STRICT, *flags, path], cwd=cwd, capture_output=True, text=True)
    return result.returncode == 0, result.stderr


def find_compiler(work):
    names = [f"clang++-{v}" for v in range(30, 15, -1)] + ["clang++"]
    missing = os.path.join(work, "missing.cpp")
    fixed = os.path.join(work, "fixed.cpp")
    with open(missing, "w") as f:
        f.write(PROBE_MISSING)
    with open(fixed, "w") as f:
        f.write(PROBE_FIXED)
    tried = []
    for name in names:
        compiler = shutil.which(name)
        if compiler is None:
            continue
        tried.append(name)
        if syntax_ok(compiler, ["-std=c++17"], fixed)[0] and not syntax_ok(compiler, ["-std=c++17"], missing)[0]:
            return compiler, tried
    return None, tried


def kept_flags(command, directory):
    words = shlex.split(command)[1:]
    kept = []
    i = 0
    while i < len(words):
        word = words[i]
        if word in KEPT_SEPARATE and i + 1 < len(words):
            value = words[i + 1]
            if word in ("-I", "-isystem", "-include"):
                value = os.path.join(directory, value)
            kept += [word, value]
            i += 2
            continue
        for prefix in KEPT_JOINED:
            if word.startswith(prefix) and len(word) > len(prefix):
                value = word[len(prefix):]
                if prefix in ("-I", "-isystem"):
                    value = os.path.join(directory, value)
                kept.append(prefix + value)
                break
        i += 1
    return kept


def tree_headers(source):
    for root, dirs, files in os.walk(source):
        dirs[:] = [d for d in dirs if not d.startswith(".") and not d.startswith("build")]
        for name in files:
            if name.endswith(HEADER_SUFFIXES):
                yield os.path.join(root, name)


def main():
    if len(sys.argv) != 3:
        print("usage: headers.py COMPILE_COMMANDS SOURCE_DIR", file=sys.stderr)
        return 2
    commands_path, source = sys.argv[1], os.path.realpath(sys.argv[2])
    try:
        with open(commands_path) as f:
            commands = json.load(f)
    except (OSError, ValueError) as error:
        print(f"SKIP: no compile commands to check ({error}); configure with a Makefile or Ninja generator")
        return SKIP

    with tempfile.TemporaryDirectory() as work:
        compiler, tried = find_compiler(work)
    if compiler is None:
        why = f"tried {', '.join(tried)}" if tried else "no clang++ installed"
        print(f"SKIP: no clang++ whose libc++ drops its transitive includes ({why}); "
              "scripts/deps.sh test installs clang-16 and libc++-16-dev")
        return SKIP
    print(f"checking with {compiler} and libc++ without transitive includes")

    # Each translation unit once, with its own flags; each header on its own,
    # with the flags of a unit that includes it (whose include path is the
    # one the header is written for), else of a unit in its directory.
    # A header that only C files include (the preloads') is written for
    # their include path, so the C units lend their flags to headers too.
    jobs = {}
    lenders = {}
    for entry in commands:
        path = os.path.realpath(os.path.join(entry["directory"], entry["file"]))
        if not path.startswith(source + os.sep):
            continue
        command = entry.get("command") or shlex.join(entry["arguments"])
        lenders.setdefault(path, kept_flags(command, entry["directory"]))
        if path.endswith(CXX_SUFFIXES):
            jobs.setdefault(path, lenders[path])
    units = sorted(jobs)
    texts = {}
    for unit in lenders:
        with open(unit, errors="replace") as f:
            texts[unit] = f.read()
    lender_units = units + sorted(set(lenders) - set(jobs))
    headers = []
    for header in sorted(tree_headers(source)):
        directive = f'#include "{os.path.basename(header)}"'
        directory = os.path.dirname(header)
        flags = next((lenders[u] for u in lender_units if directive in texts[u]), None)
        if flags is None:
            flags = next((jobs[u] for u in units if os.path.dirname(u) == directory), None)
        if flags is None:
            print(f"{os.path.relpath(header, source)}: no compile command sees this header; not checked")
            continue
        headers.append(header)
        jobs[header] = ["-x", "c++"] + flags
    if not units:
        print("SKIP: the compile commands hold no C++ file of this tree")
        return SKIP

    failed = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=min(6, os.cpu_count() or 1)) as pool:
        results = pool.map(lambda p: (p, *syntax_ok(compiler, jobs[p], p, cwd=source)), units + headers)
        for path, ok, errors in results:
            if not ok:
                failed.append(path)
                print(f"--- {os.path.relpath(path, source)}")
                print("\n".join(line for line in errors.splitlines() if "error:" in line))
    checked = len(units) + len(headers)
    if failed:
        print(f"{len(failed)} of {checked} files do not compile against libc++ without its transitive includes"
              " (a standard header not included?):")
        for path in failed:
            print(f"  {os.path.relpath(path, source)}")
        return 1
    print(f"{len(units)} translation units and {len(headers)} headers name every standard header they use")
    return 0


if __name__ == "__main__":
    sys.exit(main())
