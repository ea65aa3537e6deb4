#!/usr/bin/env python3
"""Reads every unit `make fuzz` compiles with clang, as the test build
compiles it with gcc, and reports what clang refuses.

`make fuzz` builds the tree with clang; `make test` builds it with gcc only.
Where the two compilers disagree (clang 14 captures no structured binding in
a lambda, for one) the fuzz build breaks unseen. Semantic analysis alone
(-fsyntax-only) finds every such refusal at a fraction of a build's cost; the
precompiled headers of the build are made once more for clang.

    clang-syntax.py <build folder> [jobs]

The units are those of compile_commands.json outside tests/ (the fuzz
targets' tests/fuzz excepted), where the fuzz build has them too. Exit 0 when
clang takes every unit, 1 with its errors otherwise, 2 when there is no
clang.
"""
import concurrent.futures
import json
import os
import shlex
import shutil
import subprocess
import sys
import time

CLANG = os.environ.get("VL_CLANG_CXX", "clang++")
# gcc's own options clang does not know, and those of the object output.
DROP = {"-Werror", "-Winvalid-pch", "-Wno-subobject-linkage", "-c"}


def source_dir(build):
    with open(os.path.join(build, "CMakeCache.txt"), encoding="utf-8") as cache:
        for line in cache:
            if line.startswith("CMAKE_HOME_DIRECTORY:"):
                return os.path.realpath(line.split("=", 1)[1].strip())
    raise SystemExit("clang-syntax: no CMAKE_HOME_DIRECTORY in the build's cache")


def fuzz_build_has(path, top, build):
    """Whether the fuzz build (no test suites) compiles this unit."""
    for root in (build, top):
        rel = os.path.relpath(path, root)
        if not rel.startswith(".."):
            parts = rel.split(os.sep)
            if parts[0] == "tests":
                return len(parts) > 1 and parts[1] == "fuzz" and "ReplayMain" not in rel
            if root == build and parts[0] == "CMakeFiles":
                return False  # the precompiled headers' own units
            return True
    return True


def clang_arguments(command):
    """The unit's gcc command as clang's flags: no output, no gcc options;
    the precompiled header's name apart (returned second)."""
    args = shlex.split(command)[1:]
    out, header, i = [], None, 0
    while i < len(args):
        a = args[i]
        if a == "-o":
            i += 2
            continue
        if a == "-include":
            header = args[i + 1]
            i += 2
            continue
        if a in DROP:
            i += 1
            continue
        out.append(a)
        i += 1
    return out, header


def run(argv, cwd):
    started = time.monotonic()
    done = subprocess.run(argv, cwd=cwd, capture_output=True, text=True)
    return done.returncode, done.stderr, time.monotonic() - started


def main():
    if len(sys.argv) < 2:
        raise SystemExit(__doc__)
    build = os.path.realpath(sys.argv[1])
    jobs = int(sys.argv[2]) if len(sys.argv) > 2 else os.cpu_count() or 1
    if shutil.which(CLANG) is None:
        print(f"clang-syntax: no {CLANG} (scripts/install-deps.sh installs it)", file=sys.stderr)
        return 2
    top = source_dir(build)
    with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as f:
        entries = json.load(f)
    work = os.path.join(build, "clang-syntax")
    os.makedirs(work, exist_ok=True)
    started = time.monotonic()

    # The precompiled headers, once each, from the commands that make gcc's:
    # the header is read from a copy, away from gcc's .gch beside it.
    pch = {}
    headers = []
    units = []
    for e in entries:
        args, header = clang_arguments(e["command"])
        if "c++-header" not in args and fuzz_build_has(os.path.realpath(e["file"]), top, build):
            units.append((args, header, e))
    wanted = {header for _, header, _ in units}
    for e in entries:
        args, header = clang_arguments(e["command"])
        if "c++-header" in args and header in wanted:
            name = os.path.basename(os.path.dirname(header))
            copy = os.path.join(work, name + ".hxx")
            shutil.copyfile(header, copy)
            flags = [a for a in args if a != e["file"] and a not in ("-x", "c++-header")]
            pch[header] = os.path.join(work, name + ".pch")
            headers.append(([CLANG] + flags + ["-w", "-x", "c++-header", copy, "-o", pch[header]], e["directory"]))
    failed = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        for (argv, cwd), (code, err, _) in zip(headers, pool.map(lambda h: run(*h), headers)):
            if code != 0:
                failed.append((argv[-3], err))

        def check(unit):
            args, header, e = unit
            argv = [CLANG] + args + ["-w", "-fsyntax-only"]
            if header:
                argv += ["-include-pch", pch[header]] if header in pch else ["-include", header]
            return run(argv, e["directory"])

        slowest = 0.0
        for (_, _, e), (code, err, seconds) in zip(units, pool.map(check, units)):
            slowest = max(slowest, seconds)
            if code != 0:
                failed.append((e["file"], err))
    for name, err in failed:
        print(f"clang-syntax: clang refuses {name}:\n{err}", file=sys.stderr)
    print(f"clang-syntax: {len(units)} units, {len(headers)} precompiled headers, {jobs} jobs, "
          f"{time.monotonic() - started:.1f} s (slowest unit {slowest:.1f} s), {len(failed)} refused")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
