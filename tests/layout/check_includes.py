#!/usr/bin/env python3
"""Every #include of the tree names its header by a name the build's include
folders stand behind.

Which headers a file may include from another folder the build enforces:
a library exports its public/ folder alone, and its other headers reach
only the suites that ask for them (cmake/Internals.cmake). What the build
cannot see is an include that finds its header without an include folder,
and this check refuses those:

- a quoted include that climbs out of its folder by a relative path
  ("../devicelib/ftdio.h"), which the compiler resolves beside the file;
- an include by a path from the root of the tree ("devicelib/ftdio.h"),
  which any target with the root among its include folders would pass;
- an include that names a public/ folder ("public/tq735usb.h"): a public
  header is included by its bare name, from its own folder too, so that
  the header can move between a folder and its public/ alone;
- a CMake file that gives its targets another folder's include folder by
  its path, other than that folder's public/ one: a suite asks for a
  folder's insides with tq735_test_internals, which the folder answers.

A folder is a top-level folder of the tree, or a suite under tests/; its
subfolders (controls/win32, testapp/rules) are part of it.
docs/ARCHITECTURE.md states the rule.

usage: check_includes.py SOURCE_DIR [--as PATH=FILE ...]
  --as reads FILE as though it stood at PATH in the tree (the check's own
  test gives it bad includes that way).
"""
import os
import re
import sys

import tree_check

SOURCE_SUFFIXES = ('.c', '.cpp', '.h')
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
INCLUDE_DIRECTORIES = re.compile(r'\btarget_include_directories\s*\(([^)]*)\)')
SOURCE_PATH = re.compile(r'\$\{(CMAKE_SOURCE_DIR|PROJECT_SOURCE_DIR|CMAKE_CURRENT_SOURCE_DIR)\}((?:/[\w.]+)*)')


def folder_of(path):
    parts = path.split('/')
    if parts[0] == 'tests' and len(parts) > 2:
        return 'tests/' + parts[1]
    return parts[0]


def sources(root):
    """The tree's files by their path from the root; build trees left out."""
    files = []
    for top, dirs, names in os.walk(root):
        dirs[:] = sorted(d for d in dirs if not d.startswith('.') and
                         not (top == root and d == 'build') and
                         not os.path.exists(os.path.join(top, d, 'CMakeCache.txt')))
        for name in names:
            files.append(os.path.relpath(os.path.join(top, name), root).replace(os.sep, '/'))
    return files


def problem(path, quoted, name, files, top_folders):
    """What is wrong with the include of name in the file at path, or None;
    quoted for an include in quotes, which the compiler looks for beside
    the file first."""
    if 'public' in name.split('/'):
        return f'includes {name} by its public/ folder; a public header is included by its bare name'
    beside = os.path.normpath(os.path.join(os.path.dirname(path), name)).replace(os.sep, '/')
    if quoted and beside in files and folder_of(beside) != folder_of(path):
        return f'includes {beside} by a path relative to itself, past the include folders of the build'
    if name.split('/')[0] in top_folders and name in files:
        return f'includes {name} by its path from the root, past the include folders of the build'
    return None


def include_folder_problems(path, text):
    """The include folders of other folders that the CMake file at path
    names by their paths."""
    found = []
    for call in INCLUDE_DIRECTORIES.finditer(text):
        number = text.count('\n', 0, call.start()) + 1
        for named in SOURCE_PATH.finditer(call.group(1)):
            base = '' if named.group(1) != 'CMAKE_CURRENT_SOURCE_DIR' else os.path.dirname(path)
            folder = os.path.normpath(base + named.group(2)).lstrip('/').replace(os.sep, '/')
            if folder in ('', '.') or folder.startswith('..'):
                continue
            if folder_of(folder + '/') != folder_of(path) and os.path.basename(folder) != 'public':
                found.append(f'{path}:{number} gives its targets {folder}/, the insides of another folder')
    return found


def problems(root, pretend):
    files = set(sources(root)) | set(pretend)
    top_folders = {path.split('/')[0] for path in files if '/' in path}
    found = []
    for path in sorted(files):
        cmake = os.path.basename(path) == 'CMakeLists.txt' or path.endswith('.cmake')
        if not path.endswith(SOURCE_SUFFIXES) and not cmake:
            continue
        with open(pretend.get(path, os.path.join(root, path)), encoding='utf-8', errors='replace') as text:
            content = text.read()
        if cmake:
            found += include_folder_problems(path, content)
            continue
        for number, line in enumerate(content.splitlines(), 1):
            match = INCLUDE.match(line)
            if match:
                wrong = problem(path, match.group(1) == '"', match.group(2), files, top_folders)
                if wrong:
                    found.append(f'{path}:{number} {wrong}')
    return found


if __name__ == '__main__':
    sys.exit(tree_check.run(__doc__, problems,
                            lambda count: f'{count} includes pass the build by; docs/ARCHITECTURE.md says how a header is included'))
