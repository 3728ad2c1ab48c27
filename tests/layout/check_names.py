#!/usr/bin/env python3
"""The tree's own sources follow one convention for names and headers:
snake_case file names (tests NAME_test.cpp, forms NAME.ui), headers
guarded by #ifndef/#define rather than #pragma once, and in the windows'
folders and their suites no type of our own at global scope, where only the
names of the environment the windows were written for stay.
docs/ARCHITECTURE.md states the rule.

usage: check_names.py SOURCE_DIR [--as PATH=FILE ...]
  --as reads FILE as though it stood at PATH in the tree (the check's own
  test gives it a badly named header that way).
"""
import os
import re
import sys

import tree_check

FOLDERS = ('application', 'bench', 'board', 'controls', 'd2xx', 'devicelib', 'examples', 'monitor',
           'protocol', 'result', 'simulator', 'telemetry', 'testapp', 'tests', 'tools')
CHECKED_SUFFIXES = ('.c', '.cpp', '.h', '.ui')
SNAKE_CASE = re.compile(r'[a-z0-9_]+\.(c|cpp|h|ui)')
DIRECTIVE = re.compile(r'^\s*#\s*(\w+)\s*(\S*)')

# The folders of the windows and their suites, where a type of our own at
# global scope could meet the environment's names.
NAMESPACED_FOLDERS = ('application/', 'controls/', 'monitor/', 'testapp/', 'tests/controls/',
                      'tests/monitor/', 'tests/testapp/')
# The environment's names, which stay at global scope (docs/ARCHITECTURE.md).
ENVIRONMENT_NAMES = frozenset((
    'TForm1', 'TApplication', 'Exception', 'EAbort', 'EConvertError', 'EOverflow', 'TFloatEdit',
    'TFloatFormat', 'FormatSettings', 'TNotifyEvent', 'TValidateValueEvent', 'TErrorEvent',
    'TKeyEvent', 'TFloatEditRules', 'TFloatEditBox', 'TFloatEditEvents', 'TFloatEditProperties',
    'TFloatEditQtRules', 'TFloatEditWin32Rules'))
NAMESPACE_OPENS = re.compile(r'^\s*(inline\s+)?namespace\b[^;]*\{')
NAMESPACE_CLOSES = re.compile(r'^\s*\}\s*//\s*namespace')
# A type defined (not only declared) at the start of a line, or an alias.
TYPE_DEFINED = re.compile(r'^(?:template\s*<.*>\s*)?(?:class|struct|union|enum(?:\s+class)?)\s+(\w+)\b(?!\s*;)'
                          r'|^using\s+(\w+)\s*=')


def sources(root):
    """The checked files by their path from the root; build trees left out."""
    files = []
    for folder in FOLDERS:
        for top, dirs, names in os.walk(os.path.join(root, folder)):
            dirs[:] = sorted(d for d in dirs if not d.startswith('.') and
                             not os.path.exists(os.path.join(top, d, 'CMakeCache.txt')))
            files += [os.path.relpath(os.path.join(top, name), root).replace(os.sep, '/')
                      for name in names if name.endswith(CHECKED_SUFFIXES)]
    return files


def guard_problem(lines):
    """What is wrong with a header's guard, or None."""
    directives = [DIRECTIVE.match(line) for line in lines]
    directives = [(d.group(1), d.group(2)) for d in directives if d]
    if any(name == 'pragma' and value == 'once' for name, value in directives):
        return 'uses #pragma once instead of an include guard'
    if len(directives) < 2 or directives[0][0] != 'ifndef' or directives[1] != ('define', directives[0][1]):
        return 'does not begin with an include guard (#ifndef NAME, #define NAME)'
    if directives[-1][0] != 'endif':
        return 'does not end its include guard with #endif'
    return None


def global_types(lines):
    """(line number, name) of each type defined outside every namespace."""
    depth = 0
    for number, line in enumerate(lines, 1):
        if NAMESPACE_OPENS.match(line):
            depth += 1
        elif NAMESPACE_CLOSES.match(line):
            depth -= 1
        elif depth == 0:
            defined = TYPE_DEFINED.match(line)
            if defined:
                yield number, defined.group(1) or defined.group(2)


def problems(root, pretend):
    found = []
    for path in sorted(set(sources(root)) | set(pretend)):
        if not SNAKE_CASE.fullmatch(os.path.basename(path)):
            found.append(f'{path}: the file name is not snake_case')
        if not path.endswith(('.h', '.cpp')):
            continue
        with open(pretend.get(path, os.path.join(root, path)), encoding='utf-8', errors='replace') as text:
            lines = text.read().splitlines()
        problem = guard_problem(lines) if path.endswith('.h') else None
        if problem:
            found.append(f'{path}: {problem}')
        if path.startswith(NAMESPACED_FOLDERS):
            found += [f'{path}:{number}: {name} is a type of our own at global scope'
                      for number, name in global_types(lines) if name not in ENVIRONMENT_NAMES]
    return found



if __name__ == '__main__':
    sys.exit(tree_check.run(__doc__, problems,
                            lambda count: f'{count} problems; docs/ARCHITECTURE.md says how files are named, headers guarded and types placed'))
