#!/usr/bin/env python3
"""Writes kept inputs that claim huge sizes: copies of a target's seeds in
which a field that looks like a count or a size (a little-endian int32
between 1 and 1,000,000 at an aligned offset near the start) says 2^31 - 1
or 2^30 instead. A reader must refuse them with a message, never
allocate for them (the fuzzing stage runs every kept input under a 2 GB
limit) and never read past the data.

    claim_huge_sizes.py TARGET...     rewrite seeds/TARGET/huge_claim_*
"""
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
CLAIMS = (0x7FFFFFFF, 0x40000000)
FIELDS_PER_SEED = 3
SEEDS_PER_TARGET = 2
SCAN_BYTES = 96


def size_like_offsets(data):
    found = []
    for at in range(0, min(len(data), SCAN_BYTES) - 3, 4):
        value = struct.unpack_from('<i', data, at)[0]
        if 1 <= value <= 1000000:
            found.append(at)
        if len(found) == FIELDS_PER_SEED:
            break
    return found


def write_claims(target):
    folder = os.path.join(HERE, 'seeds', target)
    for name in os.listdir(folder):
        if name.startswith('huge_claim_'):
            os.remove(os.path.join(folder, name))
    seeds = sorted(n for n in os.listdir(folder) if not n.startswith('huge_claim_'))[:SEEDS_PER_TARGET]
    written = 0
    for seed in seeds:
        data = open(os.path.join(folder, seed), 'rb').read()
        stem = os.path.splitext(seed)[0]
        for at in size_like_offsets(data):
            for claim in CLAIMS:
                patched = bytearray(data)
                struct.pack_into('<i', patched, at, claim)
                out = 'huge_claim_%s_at%d_%x' % (stem, at, claim)
                open(os.path.join(folder, out), 'wb').write(bytes(patched))
                written += 1
    print('%s: %d inputs' % (target, written))


if __name__ == '__main__':
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    for name in sys.argv[1:]:
        write_claims(name)
