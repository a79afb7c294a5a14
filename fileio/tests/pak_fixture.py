#!/usr/bin/env python3
"""Makes and damages .pak (zip) archives for the data storage tests.

  pak_fixture.py make OUT JSON    archive from a JSON description (below)
  pak_fixture.py touch PATH Y M D h m s    last-write time as that local time
  pak_fixture.py flip OUT NAME     flips a byte in the middle of a member's data
  pak_fixture.py oversize OUT NAME makes a member's sizes run past the archive end
  pak_fixture.py extract PAK NAME OUT  writes a member's bytes as zipfile reads them
  pak_fixture.py crc PATH          prints the file's CRC-32 as 8 hex digits

Several commands may be given in one run, separated by "--".

JSON: {"comment": "text", "members": [{"name": "A/b.txt", "text": "...",
"random": n, "method": "stored"|"deflated", "date": [y, m, d, h, mi, s],
"folder": true}]}. "random" makes n pseudo-random bytes (fixed seed).
"""
import json
import os
import random
import struct
import sys
import time
import zipfile
import zlib

DEFAULT_DATE = [2004, 3, 15, 12, 30, 10]


def member_bytes(member):
    if "random" in member:
        rng = random.Random(len(member["name"]))
        return bytes(rng.randrange(256) for _ in range(member["random"]))
    return member.get("text", "").encode("utf-8")


def make(out, description):
    desc = json.loads(description)
    with zipfile.ZipFile(out, "w") as archive:
        for member in desc["members"]:
            info = zipfile.ZipInfo(member["name"], tuple(member.get("date", DEFAULT_DATE)))
            if member.get("folder"):
                info.external_attr = 0x10
                archive.writestr(info, b"")
                continue
            stored = member.get("method", "deflated") == "stored"
            info.compress_type = zipfile.ZIP_STORED if stored else zipfile.ZIP_DEFLATED
            info.external_attr = 0x20
            archive.writestr(info, member_bytes(member))
        if "comment" in desc:
            archive.comment = desc["comment"].encode("utf-8")


def data_range(path, name):
    with zipfile.ZipFile(path) as archive:
        info = archive.getinfo(name)
    with open(path, "rb") as f:
        f.seek(info.header_offset + 26)
        name_len, extra_len = struct.unpack("<HH", f.read(4))
    start = info.header_offset + 30 + name_len + extra_len
    return info, start


def flip(path, name):
    info, start = data_range(path, name)
    with open(path, "r+b") as f:
        f.seek(start + info.compress_size // 2)
        byte = f.read(1)[0]
        f.seek(start + info.compress_size // 2)
        f.write(bytes([byte ^ 0x55]))


def oversize(path, name):
    info, _ = data_range(path, name)
    huge = os.path.getsize(path) + 1000
    with open(path, "r+b") as f:
        data = bytearray(f.read())
    # Sizes in the local header (offset 18) and in the directory record (offset 20).
    struct.pack_into("<II", data, info.header_offset + 18, huge, huge)
    encoded = name.encode("utf-8")
    pos = data.find(b"PK\x01\x02")
    while pos >= 0:
        name_len = struct.unpack_from("<H", data, pos + 28)[0]
        if data[pos + 46:pos + 46 + name_len] == encoded:
            struct.pack_into("<II", data, pos + 20, huge, huge)
        pos = data.find(b"PK\x01\x02", pos + 4)
    with open(path, "wb") as f:
        f.write(data)


def touch(path, fields):
    moment = time.mktime(tuple(int(v) for v in fields) + (0, 0, -1))
    os.utime(path, (moment, moment))


def run(argv):
    command = argv[1]
    if command == "make":
        make(argv[2], argv[3])
    elif command == "touch":
        touch(argv[2], argv[3:9])
    elif command == "flip":
        flip(argv[2], argv[3])
    elif command == "oversize":
        oversize(argv[2], argv[3])
    elif command == "extract":
        with zipfile.ZipFile(argv[2]) as archive, open(argv[4], "wb") as f:
            f.write(archive.read(argv[3]))
    elif command == "crc":
        with open(argv[2], "rb") as f:
            print("%08x" % (zlib.crc32(f.read()) & 0xFFFFFFFF))
    else:
        sys.exit("unknown command " + command)


def main(argv):
    command = [argv[0]]
    for arg in argv[1:] + ["--"]:
        if arg == "--":
            if len(command) > 1:
                run(command)
            command = [argv[0]]
        else:
            command.append(arg)


if __name__ == "__main__":
    main(sys.argv)
