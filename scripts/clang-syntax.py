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
targets' tests/fuzz excepted), where the fuzz build has them too. They
include what the build generates (moc, uic and rcc outputs, D-Bus adaptors and
proxies): run it on a built tree. Exit 0 when clang takes every unit, 1 with
its errors otherwise, 2 when there is no clang, 3 when the build folder lacks
what the check reads (compile_commands.json, generated files), with what to do.
"""
import concurrent.futures
import json
import os
import re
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


# Names of what Qt's generators make, wherever they are included from.
GENERATED_NAME = re.compile(r"^(ui_.*\.h|moc_.*\.cpp|.*\.moc|qrc_.*\.cpp|mocs_compilation.*\.cpp)$")
NOT_FOUND = re.compile(r"fatal error: '([^']+)' file not found")


class NotBuilt(Exception):
    """The build folder lacks what the check reads; the text says what to do."""


def generated_outputs(build):
    """The sources and headers the build's own commands make (rcc, D-Bus
    adaptors and proxies, version header), by Ninja's list; none for another
    generator."""
    if not os.path.exists(os.path.join(build, "build.ninja")) or shutil.which("ninja") is None:
        return set()
    done = subprocess.run(["ninja", "-C", build, "-t", "targets", "all"], capture_output=True, text=True)
    outputs = set()
    for line in done.stdout.splitlines():
        name, _, rule = line.rpartition(": ")
        if rule == "CUSTOM_COMMAND" and re.search(r"\.(h|hpp|hxx|cpp|cxx|cc|moc)$", name):
            outputs.add(os.path.realpath(os.path.join(build, name)))
    return outputs


def missing_generated(build, top, units):
    """What the units read that the build makes and has not made yet."""
    missing = set()
    autogen = set()
    for args, _, e in units:
        source = os.path.join(e["directory"], e["file"])
        if not os.path.exists(source):
            missing.add(os.path.realpath(source))
        for a in args:
            # moc and uic write a target's headers and its timestamp last.
            if a.startswith("-I") and a.rstrip("/").endswith("_autogen/include"):
                autogen.add(os.path.dirname(os.path.realpath(a[2:].rstrip("/"))))
    for folder in autogen:
        if not os.path.exists(os.path.join(folder, "timestamp")):
            missing.add(folder + " (moc/uic have not run)")
    for path in generated_outputs(build):
        if fuzz_build_has(path, top, build) and not os.path.exists(path):
            missing.add(path)
    return sorted(missing)


def not_built_message(build, missing):
    shown = "\n".join("  " + m for m in missing[:20])
    more = f"\n  ... and {len(missing) - 20} more" if len(missing) > 20 else ""
    return (f"clang-syntax: {len(missing)} generated file(s) the units need are missing from {build}:\n"
            f"{shown}{more}\n"
            f"Build the whole tree first (cmake --build {build}, as `make test` does), then run the check again.")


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
    try:
        return check_build(build, jobs)
    except NotBuilt as e:
        print(e, file=sys.stderr)
        return 3


def check_build(build, jobs):
    if not os.path.exists(os.path.join(build, "CMakeCache.txt")):
        raise NotBuilt(f"clang-syntax: {build} is not a configured build folder: "
                       f"configure and build it first (cmake -S <source> -B {build} && cmake --build {build}).")
    top = source_dir(build)
    commands = os.path.join(build, "compile_commands.json")
    if not os.path.exists(commands):
        raise NotBuilt(f"clang-syntax: {commands} is missing: configure the build again with "
                       f"CMAKE_EXPORT_COMPILE_COMMANDS=ON (cmake -S {top} -B {build}; the top CMakeLists sets it) "
                       f"and build it, then run the check again.")
    with open(commands, encoding="utf-8") as f:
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
    missing = missing_generated(build, top, units)
    missing += sorted({h for _, h, _ in units if h and not os.path.exists(h)})
    if missing:
        raise NotBuilt(not_built_message(build, missing))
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
    # A generated header that is not there is no refusal of clang's: the
    # build has not made it (a target built on its own, say).
    absent = sorted({name for _, err in failed for name in NOT_FOUND.findall(err)
                     if GENERATED_NAME.match(os.path.basename(name))})
    if absent:
        raise NotBuilt(not_built_message(build, absent))
    for name, err in failed:
        print(f"clang-syntax: clang refuses {name}:\n{err}", file=sys.stderr)
    print(f"clang-syntax: {len(units)} units, {len(headers)} precompiled headers, {jobs} jobs, "
          f"{time.monotonic() - started:.1f} s (slowest unit {slowest:.1f} s), {len(failed)} refused")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
