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
import re
import subprocess
import sys

TYPE_DEFINITION = re.compile(
    r'\b(?:class|struct|union|enum(?:\s+class|\s+struct)?)\s+(\w+)\s*(?:final\s*)?(?::[^;{()]*)?\{')
FUNCTION_NAME = re.compile(r'^(?:[\w:<>,\s*&]*\s)?([A-Za-z_]\w*)\s*(?:<.*>)?\(')


# The files of a unity batch share its object: each object is read once.
@functools.lru_cache(maxsize=None)
def global_symbols(nm, obj):
    out = subprocess.run([nm, '-C', '--defined-only', '-g', obj], capture_output=True, text=True)
    if out.returncode != 0:
        sys.exit('%s: %s' % (obj, out.stderr.strip()))
    symbols = []
    for line in out.stdout.splitlines():
        parts = line.split(' ', 2)
        if len(parts) == 3:
            symbols.append(parts[2])
    return tuple(symbols)


def unqualified_mentions(symbol, name):
    """Whether symbol names `name` at namespace scope (not inside another name)."""
    for match in re.finditer(r'(?<![\w])' + re.escape(name) + r'(?![\w])', symbol):
        before = symbol[:match.start()]
        # A destructor, N::C::~C(), is as qualified as its class.
        if not before.endswith('::') and not before.endswith('::~'):
            return True
    return False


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

    problems = []
    for program, files in sorted(programs.items()):
        if len(files) < 2:
            continue
        defined = {}
        symbols = {}
        for source, obj in files:
            with open(source, errors='replace') as f:
                defined[source] = set(TYPE_DEFINITION.findall(f.read()))
            symbols[source] = [sym for o in obj.split('^') for sym in global_symbols(args.nm, o)]
        # Types: a name two files define, with external-linkage symbols in both.
        by_name = collections.defaultdict(list)
        for source, names in defined.items():
            for name in names:
                by_name[name].append(source)
        for name, sources in sorted(by_name.items()):
            if len(sources) < 2:
                continue
            exported = [s for s in sources if any(unqualified_mentions(sym, name) for sym in symbols[s])]
            if len(exported) >= 2:
                problems.append('%s: %s are both defined with external linkage in %s'
                                % (program, name, ', '.join(exported)))
        # Inline or template functions at global scope defined in two files.
        owners = collections.defaultdict(set)
        for source, syms in symbols.items():
            for sym in syms:
                match = FUNCTION_NAME.match(sym)
                if match and '::' not in sym.split('(')[0]:
                    owners[match.group(1)].add(source)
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
