#!/usr/bin/env python3
"""Builds the demo data folder from its sources, byte for byte the same on
every run: each folder paks/NAME becomes the archive NAME.pak, and every file
under loose/ is copied as a loose file.

  make_demo_data.py SOURCE_DIR OUT_DIR STAMP_FILE

Archive members are sorted by name, carry one fixed date-time and are stored
or deflated, whichever is smaller. Loose files get the same fixed time. The
stamp file lists what was written so a later run can remove what no longer
has a source.
"""
import os
import sys
import time
import zipfile
import zlib

FIXED_DATE = (2024, 1, 1, 12, 0, 0)
DOS_ATTR_ARCHIVE = 0x20


def files_under(folder):
    found = []
    for base, dirs, files in os.walk(folder):
        dirs.sort()
        for name in files:
            full = os.path.join(base, name)
            found.append(os.path.relpath(full, folder).replace(os.sep, "/"))
    return sorted(found)


def write_if_changed(path, data):
    if os.path.exists(path):
        with open(path, "rb") as f:
            if f.read() == data:
                return
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def build_pak(folder, out_path):
    tmp = out_path + ".tmp"
    os.makedirs(os.path.dirname(out_path), exist_ok=True)
    with zipfile.ZipFile(tmp, "w") as archive:
        for name in files_under(folder):
            with open(os.path.join(folder, name), "rb") as f:
                data = f.read()
            info = zipfile.ZipInfo(name, FIXED_DATE)
            info.create_system = 0
            info.external_attr = DOS_ATTR_ARCHIVE
            packed = zlib.compressobj(9, zlib.DEFLATED, -15)
            deflated_size = len(packed.compress(data) + packed.flush())
            info.compress_type = zipfile.ZIP_DEFLATED if deflated_size < len(data) else zipfile.ZIP_STORED
            archive.writestr(info, data, compresslevel=9)
    with open(tmp, "rb") as f:
        data = f.read()
    os.remove(tmp)
    write_if_changed(out_path, data)


def main(source, out, stamp):
    written = []
    paks = os.path.join(source, "paks")
    for name in sorted(os.listdir(paks)) if os.path.isdir(paks) else []:
        if os.path.isdir(os.path.join(paks, name)):
            build_pak(os.path.join(paks, name), os.path.join(out, name + ".pak"))
            written.append(name + ".pak")
    loose = os.path.join(source, "loose")
    moment = time.mktime(FIXED_DATE + (0, 0, -1))
    for name in files_under(loose) if os.path.isdir(loose) else []:
        with open(os.path.join(loose, name), "rb") as f:
            target = os.path.join(out, name)
            write_if_changed(target, f.read())
            os.utime(target, (moment, moment))
        written.append(name)
    # Remove what an earlier run wrote and that has no source any more.
    if os.path.exists(stamp):
        with open(stamp) as f:
            for old in f.read().split("\n"):
                if old and old not in written and os.path.isfile(os.path.join(out, old)):
                    os.remove(os.path.join(out, old))
    with open(stamp, "w") as f:
        f.write("\n".join(written) + "\n")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2], sys.argv[3])
