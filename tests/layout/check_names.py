#!/usr/bin/env python3
"""The tree's own sources follow one convention for names and headers:
snake_case file names (tests NAME_test.cpp, forms NAME.ui), and headers
guarded by #ifndef/#define rather than #pragma once. docs/ARCHITECTURE.md
states the rule.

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


def problems(root, pretend):
    found = []
    for path in sorted(set(sources(root)) | set(pretend)):
        if not SNAKE_CASE.fullmatch(os.path.basename(path)):
            found.append(f'{path}: the file name is not snake_case')
        if path.endswith('.h'):
            with open(pretend.get(path, os.path.join(root, path)), encoding='utf-8', errors='replace') as text:
                problem = guard_problem(text.read().splitlines())
            if problem:
                found.append(f'{path}: {problem}')
    return found



if __name__ == '__main__':
    sys.exit(tree_check.run(__doc__, problems,
                            lambda count: f'{count} problems; docs/ARCHITECTURE.md says how files are named and headers guarded'))
