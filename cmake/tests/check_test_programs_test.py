#!/usr/bin/env python3
"""The test programs' name check on objects of its own: two test files of one
program that both define a class and an inline function under the same name
outside an anonymous namespace are named; the same names in anonymous
namespaces, or in two programs, pass. Run with the compiler and nm the build
uses: check_test_programs_test.py CXX NM."""
import os
import subprocess
import sys
import tempfile

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "check_test_programs.py")

SHARED = """#include <vector>
struct SCase { int a; SCase(int x) : a(x) {} };
inline int Helper(int x) { return x + %d; }
int Use%s() { std::vector<SCase> v; v.push_back(SCase(1)); return v[0].a + Helper(2); }
"""
HIDDEN = """#include <vector>
namespace
{
struct SCase { int a; SCase(int x) : a(x) {} };
int Helper(int x) { return x + %d; }
} // namespace
int Use%s() { std::vector<SCase> v; v.push_back(SCase(1)); return v[0].a + Helper(2); }
"""


def run(cxx, nm, root, files, programs):
    lines = []
    for name, text in files.items():
        source = os.path.join(root, name + ".cpp")
        with open(source, "w") as out:
            out.write(text)
        obj = os.path.join(root, name + ".o")
        subprocess.run([cxx, "-c", "-O0", source, "-o", obj], check=True)
        lines.append("%s|%s|%s" % (programs[name], source, obj))
    manifest = os.path.join(root, "manifest.txt")
    with open(manifest, "w") as out:
        out.write("\n".join(lines) + "\n")
    return subprocess.run([sys.executable, CHECK, manifest, "--nm", nm], capture_output=True, text=True)


def main():
    cxx, nm = sys.argv[1], sys.argv[2]
    faults = 0
    cases = [
        ("one program, shared names", SHARED, {"a": "p", "b": "p"}, True),
        ("one program, anonymous namespaces", HIDDEN, {"a": "p", "b": "p"}, False),
        ("two programs", SHARED, {"a": "p", "b": "q"}, False),
    ]
    for name, template, programs, fails in cases:
        with tempfile.TemporaryDirectory() as root:
            files = {"a": template % (1, "A"), "b": template % (2, "B")}
            result = run(cxx, nm, root, files, programs)
        named = "SCase are both defined" in result.stdout and "function Helper is defined" in result.stdout
        if (result.returncode != 0) != fails or named != fails:
            print("FAILED: %s: exit %d\n%s%s" % (name, result.returncode, result.stdout, result.stderr))
            faults += 1
    print("%d cases, %d failed" % (len(cases), faults))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
