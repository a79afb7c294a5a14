#!/usr/bin/env python3
"""Finds names that two test files of one test program both define with
external linkage.

A folder's test files link into one program. A class, struct or inline
function that two of them define under the same name outside an anonymous
namespace breaks the one-definition rule: the linker keeps one copy of each
inline member or template instance (std::vector<SCase>::push_back, a
fixture's constructor) for both files, and a test then runs the other file's
code on its own data without a word. Duplicate plain functions and variables
already fail the link; this catches the silent rest.

usage: check_test_programs.py MANIFEST [--nm NM]
MANIFEST lines: program|source|objects (joined by '^')
Exits 1, naming program, files and the name, when it finds one.
"""
import argparse
import collections
import functools
import os
import re
import shutil
import struct
import subprocess
import sys

TYPE_DEFINITION = re.compile(
    r'\b(?:class|struct|union|enum(?:\s+class|\s+struct)?)\s+(\w+)\s*(?:final\s*)?(?::[^;{()]*)?\{')
FUNCTION_NAME = re.compile(r'^(?:[\w:<>,\s*&]*\s)?([A-Za-z_]\w*)\s*(?:<.*>)?\(')


def elf_defined_globals(path):
    """The raw names of the global and weak symbols an ELF64 little-endian
    object defines, read from its symbol table; None for any other file.
    Reading the table here took a fifth of the processor time of running nm
    on each object, and the sanitizer build's objects are most of a gigabyte."""
    with open(path, 'rb') as f:
        data = f.read()
    if data[:4] != b'\x7fELF' or data[4] != 2 or data[5] != 1:
        return None
    shoff, = struct.unpack_from('<Q', data, 0x28)
    shentsize, shnum = struct.unpack_from('<HH', data, 0x3A)
    sections = [struct.unpack_from('<IIQQQQIIQQ', data, shoff + i * shentsize) for i in range(shnum)]
    names = []
    for _, kind, _, _, offset, size, link, _, _, _ in sections:
        if kind != 2:  # SHT_SYMTAB
            continue
        strings = sections[link][4]
        for name, info, _, section, _, _ in struct.iter_unpack('<IBBHQQ', data[offset:offset + size]):
            # Defined (not in section 0), bound global, weak or unique.
            if section == 0 or info >> 4 not in (1, 2, 10):
                continue
            begin = strings + name
            names.append(data[begin:data.index(b'\0', begin)].decode(errors='replace'))
    return names


# Each object's symbols, read once: the files of a unity batch share its object.
SYMBOLS = {}


def demangler(nm):
    """The demangler that goes with nm (llvm-cxxfilt-14 with llvm-nm-14,
    c++filt with nm): the two spell some names differently."""
    folder, name = os.path.split(nm)
    if 'llvm-nm' in name:
        name = name.replace('llvm-nm', 'llvm-cxxfilt')
    elif name.endswith('nm'):
        name = name[:-2] + 'c++filt'
    else:
        return None
    return shutil.which(os.path.join(folder, name)) if folder else shutil.which(name)


def read_symbols(nm, objects):
    """Fills SYMBOLS with the demangled names of the symbols each object
    defines with external linkage (as `nm -C --defined-only -g` lists them):
    the ELF objects read directly and demangled by one run of nm's
    demangler, the others by nm."""
    cxxfilt = demangler(nm)
    raw = {}
    for obj in objects:
        if obj in SYMBOLS or obj in raw:
            continue
        names = elf_defined_globals(obj) if cxxfilt and os.path.isfile(obj) else None
        if names is None:
            SYMBOLS[obj] = nm_symbols(nm, obj)
        else:
            raw[obj] = names
    flat = [name for names in raw.values() for name in names]
    if not flat:
        return
    out = subprocess.run([cxxfilt], input='\n'.join(flat) + '\n', capture_output=True, text=True)
    demangled = out.stdout.splitlines()
    if out.returncode != 0 or len(demangled) != len(flat):
        sys.exit('%s failed: %s' % (cxxfilt, out.stderr.strip()))
    at = 0
    for obj, names in raw.items():
        SYMBOLS[obj] = tuple(demangled[at:at + len(names)])
        at += len(names)


def nm_symbols(nm, obj):
    out = subprocess.run([nm, '-C', '--defined-only', '-g', obj], capture_output=True, text=True)
    if out.returncode != 0:
        sys.exit('%s: %s' % (obj, out.stderr.strip()))
    symbols = []
    for line in out.stdout.splitlines():
        parts = line.split(' ', 2)
        if len(parts) == 3:
            symbols.append(parts[2])
    return tuple(symbols)


def global_symbols(nm, obj):
    if obj not in SYMBOLS:
        read_symbols(nm, [obj])
    return SYMBOLS[obj]


IDENTIFIER = re.compile(r'\w+')


@functools.lru_cache(maxsize=None)
def unqualified_names(nm, obj):
    """Every name an object's symbols mention at namespace scope (not inside
    another name): a destructor, N::C::~C(), is as qualified as its class.
    One pass over each object's symbols; a search of every symbol for every
    name two files define took minutes on a sanitizer build."""
    names = set()
    for symbol in global_symbols(nm, obj):
        for match in IDENTIFIER.finditer(symbol):
            start = match.start()
            if symbol[max(0, start - 2):start] != '::' and symbol[max(0, start - 3):start] != '::~':
                names.add(match.group(0))
    return frozenset(names)


@functools.lru_cache(maxsize=None)
def global_functions(nm, obj):
    """The names of the functions an object defines at global scope."""
    names = set()
    for symbol in global_symbols(nm, obj):
        match = FUNCTION_NAME.match(symbol)
        if match and '::' not in symbol.split('(')[0]:
            names.add(match.group(1))
    return frozenset(names)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('manifest')
    parser.add_argument('--nm', default='nm')
    args = parser.parse_args()

    programs = collections.defaultdict(list)
    with open(args.manifest) as f:
        for line in f:
            line = line.strip()
            if line:
                program, source, obj = line.split('|')
                programs[program].append((source, obj))
    read_symbols(args.nm, [o for files in programs.values() for _, obj in files for o in obj.split('^')])

    problems = []
    for program, files in sorted(programs.items()):
        if len(files) < 2:
            continue
        defined = {}
        objects = {}
        for source, obj in files:
            with open(source, errors='replace') as f:
                defined[source] = set(TYPE_DEFINITION.findall(f.read()))
            objects[source] = obj.split('^')
        # Types: a name two files define, with external-linkage symbols in both.
        by_name = collections.defaultdict(list)
        for source, names in defined.items():
            for name in names:
                by_name[name].append(source)
        for name, sources in sorted(by_name.items()):
            if len(sources) < 2:
                continue
            exported = [s for s in sources if any(name in unqualified_names(args.nm, o) for o in objects[s])]
            if len(exported) >= 2:
                problems.append('%s: %s are both defined with external linkage in %s'
                                % (program, name, ', '.join(exported)))
        # Inline or template functions at global scope defined in two files.
        owners = collections.defaultdict(set)
        for source, objs in objects.items():
            for o in objs:
                for name in global_functions(args.nm, o):
                    owners[name].add(source)
        for name, sources in sorted(owners.items()):
            if len(sources) < 2:
                continue
            writers = []
            for source in sources:
                with open(source, errors='replace') as f:
                    if re.search(r'(?m)^[ \t]*(?:[\w:<>,*&]+[ \t]+)+[*&]*' + re.escape(name)
                                 + r'\s*(?:<[^;{]*>)?\([^;]*\)[^;{]*\{', f.read()):
                        writers.append(source)
            if len(writers) >= 2:
                problems.append('%s: function %s is defined with external linkage in %s'
                                % (program, name, ', '.join(sorted(writers))))
    for problem in problems:
        print(problem)
    if problems:
        print('Put each test file\'s own helpers in an anonymous namespace.')
        return 1
    print('%d test programs, no name defined by two of their files' % len(programs))
    return 0


if __name__ == '__main__':
    sys.exit(main())
