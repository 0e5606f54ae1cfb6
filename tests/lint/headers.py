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

Two things keep it cheap without checking less. A header that a unit of
its own directory includes first, with nothing before it, is compiled on
its own as the head of that unit, so it is not compiled again. And files
that begin with the same standard or library header, seen with the same
flags, share that header precompiled: a precompiled header stands for its
text included first, so each file sees just what it saw before (it was
GoogleTest's header, parsed again for every test file, that cost most).

Usage: headers.py COMPILE_COMMANDS SOURCE_DIR
Exit status: 0 all clean, 1 a file fails, 77 no clang with a libc++ that can
drop its transitive includes (scripts/deps.sh test installs one).
"""
import concurrent.futures
import json
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

SKIP = 77
CXX_SUFFIXES = (".cpp", ".cc", ".cxx")
HEADER_SUFFIXES = (".h", ".hpp")
MODE = ["-stdlib=libc++", "-D_LIBCPP_REMOVE_TRANSITIVE_INCLUDES", "-Wno-everything"]
STRICT = MODE + ["-fsyntax-only"]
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


# What may come before a file's first #include without changing what that
# include sees: comments, blank lines and an include guard (an #ifndef
# and the #define of the same name, or #pragma once). Any other #define
# there might change what the include declares.
COMMENTS = re.compile(r"/\*.*?\*/|//[^\n]*", re.S)
DIRECTIVE = re.compile(r'#\s*(\w+)\s*(.*?)\s*$')


def leading_include(text):
    """The first #include of a file as written ("<name>" or the quoted
    name), when nothing but comments, blank lines and an include guard
    come before it; None otherwise."""
    guard = None
    for line in COMMENTS.sub(" ", text).splitlines():
        line = line.strip()
        if not line:
            continue
        match = DIRECTIVE.match(line)
        if not match:
            return None
        name, rest = match.groups()
        if name == "include" and guard in (None, "") and re.fullmatch(r'<[^>]+>|"[^"]+"', rest):
            return rest
        if name == "ifndef" and guard is None and re.fullmatch(r"\w+", rest):
            guard = rest
        elif name == "define" and rest == guard:
            guard = ""
        elif name == "pragma" and rest == "once":
            pass
        else:
            return None
    return None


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


def beginning(path, text, depth=8):
    """The first header a file brings in: its leading include, or when
    that is a header of its own directory (found there first), what that
    header begins with, its include guard aside."""
    first = leading_include(text)
    if not first or first.startswith("<") or depth == 0:
        return first
    header = os.path.join(os.path.dirname(path), first[1:-1])
    try:
        with open(header, errors="replace") as f:
            inner = beginning(header, f.read(), depth - 1)
    except OSError:
        return first
    return inner if inner and inner.startswith("<") else first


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
        return check(commands, source, work)


def check(commands, source, work):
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
    # A header that a unit of its own directory includes first is compiled
    # on its own at that unit's head, with that unit's flags.
    heads = {}
    for unit in units:
        first = leading_include(texts[unit])
        if first and first.startswith('"'):
            heads.setdefault(os.path.normpath(os.path.join(os.path.dirname(unit), first[1:-1])), unit)
    headers = []
    headed = {}
    for header in sorted(tree_headers(source)):
        if header in heads:
            headed[heads[header]] = header
            continue
        directive = f'#include "{os.path.basename(header)}"'
        directory = os.path.dirname(header)
        flags = next((lenders[u] for u in lender_units if directive in texts[u]), None)
        if flags is None:
            flags = next((jobs[u] for u in units if os.path.dirname(u) == directory), None)
        if flags is None:
            print(f"{os.path.relpath(header, source)}: no compile command sees this header; not checked")
            continue
        headers.append(header)
        with open(header, errors="replace") as f:
            texts[header] = f.read()
        jobs[header] = ["-x", "c++"] + flags
    if not units:
        print("SKIP: the compile commands hold no C++ file of this tree")
        return SKIP

    # Files that begin with the same <header> and see it with the same
    # flags (a header's "-x c++" aside) share it precompiled.
    groups = {}
    for path in units + headers:
        first = beginning(path, texts[path])
        if first and first.startswith("<"):
            flags = jobs[path][2:] if path in headers else jobs[path]
            groups.setdefault((first, tuple(flags)), []).append(path)
    shared = [(key, members) for key, members in groups.items() if len(members) > 1]

    def precompile(number, first, flags):
        wrapper = os.path.join(work, f"head{number}.h")
        with open(wrapper, "w") as f:
            f.write(f"#include {first}\n")
        pch = wrapper + ".pch"
        built = subprocess.run([compiler, *MODE, *flags, "-x", "c++-header", wrapper, "-o", pch],
                               cwd=source, capture_output=True).returncode == 0
        return pch if built else None

    failed = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=min(6, os.cpu_count() or 1)) as pool:
        # A head that does not build is left out: its files then compile it
        # themselves and show its errors.
        built = pool.map(lambda n: precompile(n, shared[n][0][0], shared[n][0][1]), range(len(shared)))
        for (_, members), pch in zip(shared, built):
            if pch is not None:
                for path in members:
                    jobs[path] = ["-include-pch", pch] + jobs[path]
        results = pool.map(lambda p: (p, *syntax_ok(compiler, jobs[p], p, cwd=source)), units + headers)
        for path, ok, errors in results:
            if not ok:
                failed.append(path)
                also = f" (with {os.path.relpath(headed[path], source)} at its head)" if path in headed else ""
                print(f"--- {os.path.relpath(path, source)}{also}")
                print("\n".join(line for line in errors.splitlines() if "error:" in line))
    checked = len(units) + len(headers) + len(headed)
    if failed:
        print(f"{len(failed)} of {checked} files do not compile against libc++ without its transitive includes"
              " (a standard header not included?):")
        for path in failed:
            also = f" (or {os.path.relpath(headed[path], source)} at its head)" if path in headed else ""
            print(f"  {os.path.relpath(path, source)}{also}")
        return 1
    print(f"{len(units)} translation units and {len(headers) + len(headed)} headers ({len(headed)} at the head of"
          f" a unit) name every standard header they use; {sum(len(m) for _, m in shared)} files shared"
          f" {len(shared)} precompiled heads")
    return 0


if __name__ == "__main__":
    sys.exit(main())
