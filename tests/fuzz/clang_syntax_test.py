#!/usr/bin/env python3
"""scripts/clang-syntax.py on small build folders of its own: a unit clang
refuses fails the check, a sound one passes, and a build folder without what
the check reads (compile commands, moc/uic/rcc outputs, generated headers)
fails it with exit 3 and a message naming what is missing and what to do,
not with a traceback, a pass or clang's "file not found" as if it were a
refusal."""
import json
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "clang-syntax.py")

SOUND = "int Twice(int n) { return 2 * n; }\n"
# clang 14 takes no structured binding into a lambda's captures.
REFUSED = "struct P { int a, b; };\nint F(P p) { auto [x, y] = p; return [x] { return x; }(); }\n"


class Tree:
    """A source folder and a configured build folder beside it."""

    def __init__(self, root):
        self.src = os.path.join(root, "src")
        self.build = os.path.join(root, "build")
        os.makedirs(self.src)
        os.makedirs(self.build)
        with open(os.path.join(self.build, "CMakeCache.txt"), "w") as f:
            f.write(f"CMAKE_HOME_DIRECTORY:INTERNAL={self.src}\n")
        self.entries = []

    def write(self, path, text):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(text)
        return path

    def unit(self, path, *includes):
        flags = " ".join("-I" + i for i in includes)
        self.entries.append({"directory": self.build, "file": path,
                             "command": f"/usr/bin/c++ -std=c++20 {flags} -o unit.o -c {path}"})

    def commands(self):
        self.write(os.path.join(self.build, "compile_commands.json"), json.dumps(self.entries))

    def ninja_makes(self, *outputs):
        lines = ["rule CUSTOM_COMMAND", "  command = true"]
        lines += [f"build {o}: CUSTOM_COMMAND" for o in outputs]
        self.write(os.path.join(self.build, "build.ninja"), "\n".join(lines) + "\n")


def sound_unit(t):
    t.unit(t.write(os.path.join(t.src, "twice.cpp"), SOUND))
    t.commands()


def refused_unit(t):
    t.unit(t.write(os.path.join(t.src, "grid.cpp"), REFUSED))
    t.commands()


def no_compile_commands(t):
    t.write(os.path.join(t.src, "twice.cpp"), SOUND)


def generated_unit_not_made(t):
    t.unit(os.path.join(t.build, "app_autogen", "mocs_compilation.cpp"))
    t.commands()


def uic_not_run(t):
    autogen = os.path.join(t.build, "dlg_autogen")
    t.unit(t.write(os.path.join(t.src, "dialog.cpp"), '#include "ui_dialog.h"\n'), os.path.join(autogen, "include"))
    t.commands()


def ui_header_not_made(t):
    # moc and uic ran for the target, yet its form header is not there.
    autogen = os.path.join(t.build, "dlg_autogen")
    t.write(os.path.join(autogen, "timestamp"), "")
    os.makedirs(os.path.join(autogen, "include"))
    t.unit(t.write(os.path.join(t.src, "dialog.cpp"), '#include "ui_dialog.h"\n'), os.path.join(autogen, "include"))
    t.commands()


def proxy_not_made(t):
    t.ninja_makes("dbus/orderproxy.h", "dbus/orderproxy.cpp")
    t.unit(t.write(os.path.join(t.src, "client.cpp"), '#include "orderproxy.h"\n'), os.path.join(t.build, "dbus"))
    t.commands()


# (case, tree, exit code, texts the output holds)
CASES = [
    ("sound unit", sound_unit, 0, ["1 units", "0 refused"]),
    ("refused unit", refused_unit, 1, ["clang refuses", "grid.cpp", "1 refused"]),
    ("no compile commands", no_compile_commands, 3, ["compile_commands.json is missing", "CMAKE_EXPORT_COMPILE_COMMANDS"]),
    ("generated unit not made", generated_unit_not_made, 3, ["mocs_compilation.cpp", "Build the whole tree first"]),
    ("moc/uic not run", uic_not_run, 3, ["dlg_autogen (moc/uic have not run)", "Build the whole tree first"]),
    ("form header not made", ui_header_not_made, 3, ["ui_dialog.h", "Build the whole tree first"]),
    ("D-Bus proxy not made", proxy_not_made, 3, ["orderproxy.h", "orderproxy.cpp", "Build the whole tree first"]),
]


class ClangSyntax(unittest.TestCase):
    def test_outcomes(self):
        for name, make, code, texts in CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as root:
                t = Tree(root)
                make(t)
                done = subprocess.run([sys.executable, SCRIPT, t.build, "2"], capture_output=True, text=True)
                out = done.stdout + done.stderr
                self.assertEqual(done.returncode, code, out)
                for text in texts:
                    self.assertIn(text, out)
                self.assertNotIn("Traceback", out)
                if code == 3:
                    self.assertNotIn("clang refuses", out)


if __name__ == "__main__":
    unittest.main()
