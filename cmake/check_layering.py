#!/usr/bin/env python3
"""Fails when a library's code includes a header of a library it does not link.

The manifest lists every engine library as "name;folder;dep1,dep2,..." (one per
line, written at configure time). A header belongs to the library whose folder
is the longest prefix of its path; a library may include headers of itself and
of the libraries it links, directly or through them. Tests, tools and
executables are not checked: they link what they need.
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def main(manifest_path, source_root, stamp):
    libraries = {}
    for line in open(manifest_path, encoding="utf-8"):
        line = line.strip()
        if not line:
            continue
        name, folder, deps = (line.split(";") + ["", ""])[:3]
        libraries[name] = (folder, [d for d in deps.split(",") if d])
    folders = {folder: name for name, (folder, _) in libraries.items()}

    def owner(path):
        parts = os.path.dirname(path).split("/")
        for n in range(len(parts), 0, -1):
            name = folders.get("/".join(parts[:n]))
            if name:
                return name
        return None

    reach = {}

    def reachable(name):
        if name not in reach:
            reach[name] = {name}
            for dep in libraries.get(name, ("", []))[1]:
                if dep in libraries:
                    reach[name] |= reachable(dep)
        return reach[name]

    faults = []
    for name, (folder, _) in sorted(libraries.items()):
        base = os.path.join(source_root, folder)
        for dirpath, dirnames, filenames in os.walk(base):
            rel = os.path.relpath(dirpath, source_root).replace(os.sep, "/")
            # Subfolders that are libraries of their own, and tests, are not this library's code.
            dirnames[:] = [d for d in dirnames if d != "tests" and f"{rel}/{d}" not in folders]
            for filename in sorted(filenames):
                if not filename.endswith((".h", ".cpp")):
                    continue
                path = os.path.join(dirpath, filename)
                text = open(path, encoding="utf-8", errors="replace").read()
                for header in INCLUDE.findall(text):
                    target = owner(header)
                    if target is not None and target not in reachable(name):
                        faults.append(f"{rel}/{filename}: includes \"{header}\" of {target}, "
                                      f"which {name} does not link")
    for fault in faults:
        print(f"layering: {fault}", file=sys.stderr)
    if faults:
        return 1
    with open(stamp, "w") as out:
        out.write("ok\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:4]))
