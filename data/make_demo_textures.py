#!/usr/bin/env python3
"""Makes the demo textures of the data folder with ImageMagick's convert,
one DDS file (or, for the compression word "tga", one TGA image such as
the wind map) per line of the texture list (see textures/textures.txt):

  make_demo_textures.py LIST OUT_DIR STAMP_FILE

Arguments go to convert as a list (no shell); the drawing primitives of
-draw are written with '_' for the space they need ("circle_32,32,32,8").
A file is written only when its bytes change, so later steps see no change
on a rebuild.
"""
import os
import subprocess
import sys
import tempfile

COMPRESSIONS = {"none", "dxt1", "dxt5", "tga"}


def parse(path):
    entries = []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            words = line.split()
            if not words or words[0].startswith("#"):
                continue
            if len(words) < 4 or words[1] not in COMPRESSIONS or words[2] not in ("all", "0"):
                sys.exit("%s:%d: expected <file> <none|dxt1|dxt5|tga> <all|0> <convert arguments...>" % (path, number))
            if words[1] == "tga" and words[2] != "0":
                sys.exit("%s:%d: a TGA image has no mip levels" % (path, number))
            name = words[0]
            if name.startswith(("/", "\\")) or ".." in name.replace("\\", "/").split("/"):
                sys.exit("%s:%d: %s is not a name inside the data folder" % (path, number, name))
            entries.append((name, words[1], words[2], words[3:]))
    return entries


def convert_arguments(arguments):
    result = []
    after_draw = False
    for word in arguments:
        result.append(word.replace("_", " ") if after_draw else word)
        after_draw = word == "-draw"
    return result


def make(name, compression, mips, arguments, out_dir):
    target = os.path.join(out_dir, name)
    os.makedirs(os.path.dirname(target), exist_ok=True)
    with tempfile.TemporaryDirectory() as scratch:
        if compression == "tga":
            made = os.path.join(scratch, "texture.tga")
            command = ["convert"] + convert_arguments(arguments)
        else:
            made = os.path.join(scratch, "texture.dds")
            command = ["convert"] + convert_arguments(arguments) + ["-define", "dds:compression=" + compression]
            if mips == "0":
                command += ["-define", "dds:mipmaps=0"]
        subprocess.run(command + [made], check=True)
        with open(made, "rb") as f:
            data = f.read()
    if os.path.exists(target):
        with open(target, "rb") as f:
            if f.read() == data:
                return
    with open(target, "wb") as f:
        f.write(data)


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    listing, out_dir, stamp = sys.argv[1:]
    entries = parse(listing)
    for name, compression, mips, arguments in entries:
        make(name, compression, mips, arguments, out_dir)
    with open(stamp, "w", encoding="utf-8") as f:
        f.write("\n".join(e[0] for e in entries) + "\n")


if __name__ == "__main__":
    main()
