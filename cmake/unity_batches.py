#!/usr/bin/env python3
"""Groups the source files of one target into the batches of a unity build.

usage: unity_batches.py SIZE FILE...
Prints one batch a line, its files joined by ';', at most SIZE files each.

The files of a batch share one translation unit, so two files that both
define a file-local name (in an anonymous namespace, a static, a macro of
their own) cannot share a batch. Each file goes into the first batch with
room that defines none of its names; the scan is a rough one, so it sees
more names than there are (which only splits batches), and a clash it
misses shows as a compile error of the batch: rename one of the two.

The names a file sees through the test headers it includes clash with the
other files' own names and with the same names from other headers, not with
the same header's names in a neighbour: a batch reads each header once.
"""
import os
import re
import sys

COMMENT_LINE = re.compile(r'//[^\n]*')
COMMENT_BLOCK = re.compile(r'/\*.*?\*/', re.S)
STRING = re.compile(r'"(?:\\.|[^"\\\n])*"')
CHAR = re.compile(r"'(?:\\.|[^'\\\n])*'")
INNER_BLOCK = re.compile(r'\{[^{}]*\}')
BLOCK = '\x01'
# Lines that declare nothing of their own.
# A class head with its bases (class CHeroTest : public CWorldTest {) or a
# forward declaration (class ITown;) names no variable, and a base list
# continued on its own line (: public CWorldTest) neither.
NOT_A_DEFINITION = (r'(?!\s*(?:(?:using\s+namespace|return|namespace|typedef|friend|TEST|TEST_F|TEST_P|INSTANTIATE_TEST_SUITE_P)\b'
                    r'|(?:template\s*<[^>]*>\s*)?(?:class|struct|union|enum)\b|[:,]))')
DEFINITIONS = [
    # types and aliases
    re.compile(r'^\s*(?:template\s*<[^>]*>\s*)?(?:class|struct|union|enum(?:\s+class)?)\s+(\w+)\s*(?:final\s*)?[:{\x01]', re.M),
    re.compile(r'^\s*using\s+(\w+)\s*=', re.M),
    # functions
    re.compile(r'^' + NOT_A_DEFINITION + r'\s*(?:template\s*<[^>]*>\s*)?(?:static\s+|inline\s+|constexpr\s+|const\s+)*'
               r'[\w:<>,\s*&]+?[\s*&](\w+)\s*\([^;{\x01]*\)[^;{\x01]*[{\x01]', re.M),
    # constants and variables
    re.compile(r'^\s*(?:static\s+|inline\s+|thread_local\s+)*(?:constexpr|const)\s+[\w:<>,\s*&]+?[\s*&](\w+)'
               r'\s*(?:\[[^\]]*\])?\s*[={\x01]', re.M),
    re.compile(r'^' + NOT_A_DEFINITION + r'\s*(?:static\s+|thread_local\s+)*[\w:<>,\s*&]+?[\s*&](\w+)\s*(?:\[[^\]]*\])?\s*[={;\x01]', re.M),
]
STATIC = re.compile(r'^\s*static\s+[\w:<>,\s*&]+?[\s*&](\w+)\s*[(\[={;\x01]', re.M)
USING = re.compile(r'^\s*using\s+(?!namespace\b)[\w:]*::(\w+)\s*;', re.M)
USING_TARGET = re.compile(r'^\s*using\s+(?!namespace\b)(?:::)?([\w:]*::(\w+))\s*;', re.M)
MACRO = re.compile(r'^\s*#\s*define\s+(\w+)', re.M)
# A macro called on a line of its own (DEFINE_REGISTRATION_UNIT(TextRecords))
# may define a file-local name made of its arguments. LINK_REGISTRATION_UNIT
# numbers its flag with __COUNTER__ and only declares the function it calls:
# any number of files may link the same unit in one batch.
REPEATABLE_MACROS = r'LINK_REGISTRATION_UNIT'
MACRO_CALL = re.compile(r'^\s*(?!(?:' + REPEATABLE_MACROS + r')\()([A-Z][A-Z0-9_]*\(\s*\w+\s*\))\s*;?\s*$', re.M)
NOT_NAMES = {'if', 'for', 'while', 'switch', 'return', 'main', 'TEST', 'TEST_F', 'TEST_P'}


def flatten(text):
    """The text with every brace block dropped (a BLOCK mark in its place):
    what is left is the text's own level."""
    while True:
        shorter = INNER_BLOCK.sub(BLOCK, text)
        if shorter == text:
            return text
        text = shorter


ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TEST_HEADER = re.compile(r'^\s*#\s*include\s+"([^"]*tests/[^"]*\.h|[^"/]*\.h)"', re.M)


def clean(text):
    text = COMMENT_BLOCK.sub('', COMMENT_LINE.sub('', text))
    return CHAR.sub("''", STRING.sub('""', text))


def header_names(path, seen):
    """What a test header (and the test headers it includes) declares at the
    level of its namespaces: a test file that brings them in with a using
    directive sees them unqualified, so a file-local name of the same
    spelling in a batch neighbour would be ambiguous."""
    if path in seen or not os.path.exists(path):
        return set()
    seen.add(path)
    with open(path, errors='replace') as f:
        raw = f.read()
    names = set()
    text = clean(raw)
    stack = []
    for match in re.finditer(r'namespace\s*(?:\w+(?:::)?)*\s*\{|\{|\}', text):
        token = match.group(0)
        if token == '}':
            if stack:
                kind, start = stack.pop()
                if kind == 'namespace':
                    region = flatten(text[start:match.start()])
                    for pattern in DEFINITIONS:
                        names.update(pattern.findall(region))
        else:
            stack.append(('block' if token == '{' else 'namespace', match.end()))
    # The headers it includes are the including file's too (their pairs
    # come back through included_test_names' own walk).
    return names


def included_test_names(path, text, seen):
    """The names of the test headers a file includes, directly or through
    other test headers, as (name, header) pairs."""
    names = set()
    for header in TEST_HEADER.findall(text):
        for candidate in (os.path.join(ROOT, header), os.path.join(os.path.dirname(path), header)):
            if os.path.exists(candidate) and '/tests/' in candidate.replace(os.sep, '/'):
                candidate = os.path.normpath(candidate)
                if candidate in seen:
                    break
                names |= {(name, candidate) for name in header_names(candidate, seen)}
                break
    return names


def header_pairs(path, raw):
    """Every (name, header) pair of the test headers a file includes, the
    headers those include as well."""
    pairs = set()
    seen = set()
    pending = [(path, raw)]
    while pending:
        file, text = pending.pop()
        found = included_test_names(file, text, seen)
        pairs |= found
        for header in {header for _, header in found}:
            with open(header, errors='replace') as f:
                pending.append((header, f.read()))
    return pairs


UNSCOPED_ENUM = re.compile(r'\benum\s+(?!class\b|struct\b)(?:\w+\s*)?(?::\s*[\w:]+\s*)?$')


def enumerators(text):
    """The enumerators of the unscoped enums at the text's own level: names
    of the namespace around them, whatever the enum's own name."""
    names = set()
    depth = 0
    for match in re.finditer(r'[{}]', text):
        if match.group(0) == '{':
            if depth == 0 and UNSCOPED_ENUM.search(text[max(0, match.start() - 200):match.start()]):
                end = text.find('}', match.end())
                for item in text[match.end():end].split(','):
                    word = re.match(r'\s*(\w+)', item)
                    if word:
                        names.add(word.group(1))
            depth += 1
        else:
            depth -= 1
    return names


def local_names(raw):
    """The file's own file-local names."""
    names = set(MACRO.findall(raw))
    text = clean(raw)
    # Every name an anonymous namespace defines at its own level, and the
    # statics at the level of every namespace. An anonymous namespace inside
    # a named one (a file's own NFooTest) defines its names there: they
    # clash only with the same names in the same named namespace.
    stack = []
    for match in re.finditer(r'namespace\s*((?:\w+(?:::)?)*)\s*\{|\{|\}', text):
        token = match.group(0)
        if token == '}':
            if stack:
                kind, start, name = stack.pop()
                region = flatten(text[start:match.start()])
                found = set()
                if kind == 'anonymous':
                    for pattern in DEFINITIONS:
                        found.update(pattern.findall(region))
                if kind != 'block':
                    found.update(enumerators(text[start:match.start()]))
                    found.update(STATIC.findall(region))
                    found.update(MACRO_CALL.findall(region))
                    found.update(USING.findall(region))
                outer = '::'.join(n for k, _, n in stack if k == 'named')
                if kind == 'anonymous' and outer:
                    found = {outer + '::' + n for n in found - NOT_NAMES}
                names.update(found)
        elif token == '{':
            stack.append(('block', match.end(), ''))
        else:
            stack.append(('named' if match.group(1) else 'anonymous', match.end(), match.group(1)))
    names.update(enumerators(text))
    names.update(STATIC.findall(flatten(text)))
    names.update(MACRO_CALL.findall(flatten(text)))
    names.update(USING.findall(flatten(text)))
    return names - NOT_NAMES


def using_targets(raw):
    """What the file's using-declarations bring in, in any namespace: name ->
    the qualified name it stands for."""
    return {name: target for target, name in USING_TARGET.findall(clean(raw))}


def clashes(batch, names, headers):
    """Whether a file with its own names (name -> what a using-declaration
    of it stands for, or None for the file's own definition) and its headers'
    names (name -> the headers that define it) clashes with a batch's. Two
    using-declarations of the same entity may share a batch: a namespace may
    declare it again."""
    for name, target in names.items():
        if name in batch['names'] and (target is None or batch['names'][name] != {target}):
            return True
    if batch['names'].keys() & headers.keys() or names.keys() & batch['headers'].keys():
        return True
    # One name from different headers (two namespaces brought in by using
    # directives make it ambiguous).
    return any(batch['headers'][name] != owners for name, owners in headers.items() if name in batch['headers'])


def main():
    size = int(sys.argv[1])
    batches = []
    for path in sys.argv[2:]:
        with open(path, errors='replace') as f:
            raw = f.read()
        pairs = header_pairs(path, raw)
        headers = {}
        for name, header in pairs:
            headers.setdefault(name, set()).add(header)
        usings = using_targets(raw)
        # A using-declaration of a name its test headers declare
        # (using NScriptTest::CScriptState;) names the header's own entity,
        # which a neighbour may declare again: not a name of the file's own.
        names = {name: usings.get(name) for name in local_names(raw)
                 if not (name in usings and name in headers)}
        for batch in batches:
            if len(batch['files']) < size and not clashes(batch, names, headers):
                break
        else:
            batch = {'files': [], 'names': {}, 'headers': {}}
            batches.append(batch)
        batch['files'].append(path)
        for name, target in names.items():
            batch['names'].setdefault(name, set()).add(target)
        for name, owners in headers.items():
            batch['headers'].setdefault(name, set()).update(owners)
    for batch in batches:
        print(';'.join(batch['files']))


if __name__ == '__main__':
    main()
