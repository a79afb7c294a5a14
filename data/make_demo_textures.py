#!/usr/bin/env python3
"""Makes the demo textures of the data folder with ImageMagick's convert,
one DDS file (or, for the compression word "tga", one TGA image such as
the wind map) per line of the texture list (see textures/textures.txt):

  make_demo_textures.py LIST OUT_DIR STAMP_FILE

Arguments go to convert as a list (no shell); the drawing primitives of
-draw are written with '_' for the space they need ("circle_32,32,32,8").

The mip word is "all" (every level, made by ImageMagick), "0" (one level)
or "plain" (every level, each texel the plain mean of the 2 x 2 above it):
ImageMagick weighs colour by alpha when it shrinks, so a texture meant to
be added to the frame (alpha 0 throughout) would keep its colour in its
first level only. "plain" needs the compression "none".
A file is written only when its bytes change, so later steps see no change
on a rebuild.
"""
import os
import struct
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
            if len(words) < 4 or words[1] not in COMPRESSIONS or words[2] not in ("all", "0", "plain"):
                sys.exit("%s:%d: expected <file> <none|dxt1|dxt5|tga> <all|0|plain> <convert arguments...>" % (path, number))
            if words[2] == "plain" and words[1] != "none":
                sys.exit("%s:%d: plain levels need the compression none" % (path, number))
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


def plain_levels(data):
    """The uncompressed 32-bit DDS bytes with every level after the first
    made again as the plain mean of the level above (rounded, per channel)."""
    height, width, _, _, count = struct.unpack_from("<5I", data, 12)
    if struct.unpack_from("<I", data, 88)[0] != 32:
        sys.exit("plain levels need 32-bit texels")
    levels = [bytearray(data[128:128 + width * height * 4])]
    w, h = width, height
    for _ in range(1, max(count, 1)):
        nw, nh = max(w // 2, 1), max(h // 2, 1)
        sx, sy = (2 if w > 1 else 1), (2 if h > 1 else 1)
        above, level = levels[-1], bytearray(nw * nh * 4)
        n = sx * sy
        for y in range(nh):
            for x in range(nw):
                for c in range(4):
                    total = 0
                    for dy in range(sy):
                        for dx in range(sx):
                            total += above[((y * sy + dy) * w + x * sx + dx) * 4 + c]
                    level[(y * nw + x) * 4 + c] = (total + n // 2) // n
        levels.append(level)
        w, h = nw, nh
    return data[:128] + b"".join(bytes(level) for level in levels)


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
    if mips == "plain":
        data = plain_levels(data)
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
