#!/usr/bin/env python3
"""The grouping of a unity build's files on a small tree of test files: files
that include the same test header share a batch; a file that defines a name
of a header a neighbour sees, the same name from two headers, the same
file-local name in two files, or a full batch keep files apart. What only
looks like a file-local name does not: a class's base, a forward
declaration, a registration link (numbered apart), the same
using-declaration in two files, and names of an anonymous namespace inside a
file's own named namespace."""
import os
import subprocess
import sys
import tempfile

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "unity_batches.py")

SHARED = '#pragma once\nnamespace NOne\n{\nclass CShared\n{\n};\n} // namespace NOne\n'
OTHER = '#pragma once\nnamespace NTwo\n{\nclass CShared\n{\n};\n} // namespace NTwo\n'
WRAP = '#pragma once\n#include "shared.h"\nnamespace NOne\n{\ninline int Wrapped() { return 1; }\n} // namespace NOne\n'


def test_file(includes, local):
    text = ''.join('#include "%s"\n' % header for header in includes)
    return text + 'namespace\n{\nint %s()\n{\n\treturn 0;\n}\n} // namespace\n' % local


def raw_file(text):
    return '#include "shared.h"\n' + text


def batches(size, headers, files):
    with tempfile.TemporaryDirectory() as root:
        folder = os.path.join(root, "tests")
        os.makedirs(folder)
        paths = []
        for name, text in headers + files:
            path = os.path.join(folder, name)
            with open(path, "w") as out:
                out.write(text)
            if name.endswith(".cpp"):
                paths.append(path)
        result = subprocess.run([sys.executable, SCRIPT, str(size)] + paths, capture_output=True, text=True, check=True)
        return [sorted(os.path.basename(p) for p in line.split(';')) for line in result.stdout.splitlines()]


def main():
    headers = [("shared.h", SHARED), ("other.h", OTHER), ("wrap.h", WRAP)]
    cases = [
        ("the same header", 8,
         [("a.cpp", test_file(["shared.h"], "OnlyA")), ("b.cpp", test_file(["shared.h"], "OnlyB"))],
         [["a.cpp", "b.cpp"]]),
        ("the same header through another", 8,
         [("a.cpp", test_file(["shared.h"], "OnlyA")), ("e.cpp", test_file(["wrap.h"], "OnlyE"))],
         [["a.cpp", "e.cpp"]]),
        ("a header's name defined by a file", 8,
         [("a.cpp", test_file(["shared.h"], "OnlyA")), ("c.cpp", test_file([], "CShared"))],
         [["a.cpp"], ["c.cpp"]]),
        ("one name from two headers", 8,
         [("a.cpp", test_file(["shared.h"], "OnlyA")), ("d.cpp", test_file(["other.h"], "OnlyD"))],
         [["a.cpp"], ["d.cpp"]]),
        ("one file-local name in two files", 8,
         [("a.cpp", test_file(["shared.h"], "Same")), ("b.cpp", test_file(["shared.h"], "Same"))],
         [["a.cpp"], ["b.cpp"]]),
        ("a class's base and a forward declaration", 8,
         [("a.cpp", raw_file('namespace\n{\nclass CFixture : public NOne::CShared\n{\n};\nclass CLater;\n}\n')),
          ("b.cpp", raw_file('namespace\n{\nclass CLater;\n}\n'))],
         [["a.cpp", "b.cpp"]]),
        ("the same registration link", 8,
         [("a.cpp", raw_file('LINK_REGISTRATION_UNIT(Records)\n')), ("b.cpp", raw_file('LINK_REGISTRATION_UNIT(Records)\n'))],
         [["a.cpp", "b.cpp"]]),
        ("the same registration definition", 8,
         [("a.cpp", raw_file('DEFINE_REGISTRATION_UNIT(Records)\n')), ("b.cpp", raw_file('DEFINE_REGISTRATION_UNIT(Records)\n'))],
         [["a.cpp"], ["b.cpp"]]),
        ("the same using-declaration", 8,
         [("a.cpp", raw_file('using NNet::MakeAddress;\n')), ("b.cpp", raw_file('using NNet::MakeAddress;\n'))],
         [["a.cpp", "b.cpp"]]),
        ("one name by two using-declarations of different things", 8,
         [("a.cpp", raw_file('using NNet::MakeAddress;\n')), ("b.cpp", raw_file('using NWeb::MakeAddress;\n'))],
         [["a.cpp"], ["b.cpp"]]),
        ("a using-declaration and a file-local name", 8,
         [("a.cpp", raw_file('using NNet::MakeAddress;\n')), ("b.cpp", test_file(["shared.h"], "MakeAddress"))],
         [["a.cpp"], ["b.cpp"]]),
        ("one file-local name in two files' own namespaces", 8,
         [("a.cpp", raw_file('namespace NATest\n{\n' + test_file([], "Same") + '}\n')),
          ("b.cpp", raw_file('namespace NBTest\n{\n' + test_file([], "Same") + '}\n'))],
         [["a.cpp", "b.cpp"]]),
        ("one file-local name in one named namespace", 8,
         [("a.cpp", raw_file('namespace NTest\n{\n' + test_file([], "Same") + '}\n')),
          ("b.cpp", raw_file('namespace NTest\n{\n' + test_file([], "Same") + '}\n'))],
         [["a.cpp"], ["b.cpp"]]),
        ("one enumerator in two files' enums", 8,
         [("a.cpp", raw_file('namespace\n{\nenum EKey : int\n{\n\tKEY_TAB = 9,\n};\n}\n')),
          ("b.cpp", raw_file('namespace\n{\nenum EConsoleKey\n{\n\tKEY_UP,\n\tKEY_TAB\n};\n}\n'))],
         [["a.cpp"], ["b.cpp"]]),
        ("a full batch", 2,
         [("a.cpp", test_file([], "OnlyA")), ("b.cpp", test_file([], "OnlyB")), ("f.cpp", test_file([], "OnlyF"))],
         [["a.cpp", "b.cpp"], ["f.cpp"]]),
    ]
    faults = 0
    for name, size, files, expected in cases:
        got = batches(size, headers, files)
        if got != expected:
            print("FAILED: %s: %s, expected %s" % (name, got, expected))
            faults += 1
    print("%d cases, %d failed" % (len(cases), faults))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
