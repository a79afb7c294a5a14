#!/usr/bin/env python3
"""The layering check on a small tree: a library may include its own headers
and those of what it links, directly or through a dependency; an include of a
library above it, or of a sibling it does not link, fails with a line naming
the file, the header and both libraries. Subfolders that are libraries of
their own and tests are judged apart."""
import os
import subprocess
import sys
import tempfile

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "check_layering.py")

MANIFEST = """base;base;
low;world/low;base
high;world/high;low
side;side;base
"""


def write(root, path, text):
    full = os.path.join(root, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "w") as out:
        out.write(text)


def run(files):
    with tempfile.TemporaryDirectory() as root:
        write(root, "manifest.txt", MANIFEST)
        for path, text in files.items():
            write(root, path, text)
        stamp = os.path.join(root, "ok")
        result = subprocess.run([sys.executable, CHECK, os.path.join(root, "manifest.txt"), root, stamp],
                                capture_output=True, text=True)
        return result.returncode, result.stderr, os.path.exists(stamp)


def main():
    faults = 0

    def expect(name, condition):
        nonlocal faults
        if not condition:
            print(f"FAILED: {name}")
            faults += 1

    code, err, stamped = run({
        "base/a.h": "",
        "world/low/l.h": '#include "base/a.h"\n',
        "world/high/h.cpp": '#include "world/low/l.h"\n#include "base/a.h"\n#include <vector>\n',
        "world/high/tests/t.cpp": '#include "side/s.h"\n',
        "side/s.cpp": '#include "base/a.h"\n',
    })
    expect("a clean tree passes and leaves its stamp", code == 0 and stamped and err == "")

    code, err, stamped = run({
        "world/low/l.cpp": '#include "world/high/h.h"\n',
        "world/high/h.h": "",
    })
    expect("an include of a higher library fails", code == 1 and not stamped)
    expect("the line names file, header and libraries",
           'world/low/l.cpp: includes "world/high/h.h" of high, which low does not link' in err)

    code, err, _ = run({"world/high/h.cpp": '  #  include "side/s.h"\n', "side/s.h": ""})
    expect("a sibling that is not linked fails, however the include is spaced", code == 1 and "of side" in err)

    code, err, _ = run({"world/low/inner/x.h": '#include "world/high/h.h"\n'})
    expect("a plain subfolder belongs to the library above it", code == 1 and "world/low/inner/x.h" in err)

    print("check_layering: %d fault(s)" % faults)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
