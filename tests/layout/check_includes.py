#!/usr/bin/env python3
"""Every #include of the tree stays in its own folder or names a public
header of another folder.

A folder is a top-level folder of the tree, or a suite under tests/. Its
public headers are those of its public/ folder, the one its CMake targets
export, and for the folders without one those FOLDERS lists; a test suite may also include the internal headers of the
folders it tests; the test harness, tests/harness, is public to every test
and benchmark.
docs/ARCHITECTURE.md states the same rule.

usage: check_includes.py SOURCE_DIR [--as PATH=FILE ...]
  --as reads FILE as though it stood at PATH in the tree (the check's own
  test gives it a bad include that way).
"""
import os
import re
import sys

import tree_check

# folder: (its public headers, the folders whose internal headers it may
# include). A header is named by its path inside its folder.
FOLDERS = {
    'protocol': (set(), []),
    'd2xx': (set(), []),
    'devicelib': ({'tq735usb.h'}, []),
    'result': ({'result.h'}, []),
    'application': ({'application.h', 'error_box.h', 'exception.h'}, []),
    'controls': ({'float_edit.h', 'float_edit_rules.h', 'float_to_str.h', 'format_settings.h', 'str_to_float.h',
                  'win32/float_edit.h', 'win32/utf8.h', 'win32/window_proc_errors.h'}, []),
    'board': ({'board_access.h', 'board_state.h', 'port_choice.h', 'formatting.h', 'thresholds.h',
               'value_parsing.h'}, []),
    'simulator': (set(), []),
    'telemetry': ({'mqtt_settings.h', 'poll_sink.h', 'poll_sinks.h'}, []),
    'tools': (set(), []),
    'testapp': ({'win32/control_ids.h'}, []),
    'monitor': (set(), []),
    'examples': (set(), []),
    'bench': (set(), ['devicelib', 'monitor']),
    'tests/board': (set(), ['board']),
    'tests/controls': (set(), ['controls']),
    'tests/d2xx': (set(), ['d2xx']),
    'tests/devicelib': (set(), ['devicelib']),
    'tests/e2e': (set(), []),
    'tests/fuzz': (set(), ['d2xx', 'simulator', 'tools']),
    # Its board file reaches into libftd2xx on purpose, to show the build refuses it.
    'tests/layout': (set(), ['d2xx']),
    'tests/monitor': (set(), ['monitor']),
    'tests/network': (set(), []),
    'tests/simulator': (set(), ['simulator']),
    'tests/telemetry': (set(), ['telemetry']),
    'tests/testapp': (set(), ['testapp']),
    'tests/tools': (set(), ['tools']),
    'tests/usb': (set(), []),
    'tests/windows': (set(), []),
    'tests/windows_e2e': (set(), ['d2xx']),
}
# The harness's scripted driver puts the device library's clock on its time.
FOLDERS['tests/harness'] = (set(), ['devicelib'])
TEST_SUPPORT = 'tests/harness'
# Headers the build writes: uic's ui_NAME.h belongs to the folder of
# NAME.ui; the version header is for everyone.
GENERATED_FOR_ALL = {'tq735_version.h'}

SOURCE_SUFFIXES = ('.c', '.cpp', '.h')
INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]')


def folder_of(path):
    parts = path.split('/')
    if parts[0] == 'tests' and len(parts) > 2:
        return 'tests/' + parts[1]
    return parts[0]


def is_test(folder):
    return folder.startswith('tests/') or folder == 'bench'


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


def may_include(includer, header):
    """Whether a file of the folder includer may include the header at this path."""
    owner = folder_of(header)
    if owner == includer:
        return True
    # What a test suite offers, it offers to the other tests only.
    if is_test(owner) and not is_test(includer):
        return False
    if owner == TEST_SUPPORT:
        return True
    # A library's public/ folder is all the build exports of it.
    inside = header[len(owner) + 1:]
    public, _ = FOLDERS.get(owner, (set(), []))
    if inside.startswith('public/') or inside in public:
        return True
    _, tested = FOLDERS.get(includer, (set(), []))
    return owner in tested


def candidates(name, including_file, files, ui_forms):
    """Where the header named in an include may be, nearest first."""
    beside = os.path.normpath(os.path.join(os.path.dirname(including_file), name)).replace(os.sep, '/')
    if beside in files:
        return [beside]
    form = re.fullmatch(r'ui_(\w+)\.h', os.path.basename(name))
    if form:
        # Written by uic beside nothing in the tree; named here as if it
        # stood beside its form.
        return [os.path.dirname(path) + '/ui_' + form.group(1) + '.h'
                for path in ui_forms if os.path.basename(path) == form.group(1) + '.ui']
    return sorted(path for path in files if path == name or path.endswith('/' + name))


def problems(root, pretend):
    files = set(sources(root)) | set(pretend)
    ui_forms = [path for path in files if path.endswith('.ui')]
    found = []
    for path in sorted(files):
        if not path.endswith(SOURCE_SUFFIXES):
            continue
        includer = folder_of(path)
        if includer not in FOLDERS and includer != TEST_SUPPORT:
            found.append(f'{path}: its folder {includer} is not in the table of {sys.argv[0]}')
            continue
        with open(pretend.get(path, os.path.join(root, path)), encoding='utf-8', errors='replace') as text:
            lines = text.read().splitlines()
        for number, line in enumerate(lines, 1):
            match = INCLUDE.match(line)
            if not match or match.group(1) in GENERATED_FOR_ALL:
                continue
            headers = candidates(match.group(1), path, files, ui_forms)
            # A name found in several folders passes when one of them offers it.
            if headers and not any(may_include(includer, header) for header in headers):
                owner = folder_of(headers[0])
                found.append(f'{path}:{number} includes {headers[0]}, which is not a public header of {owner}')
    return found



if __name__ == '__main__':
    sys.exit(tree_check.run(__doc__, problems,
                            lambda count: f'{count} includes cross a folder boundary; docs/ARCHITECTURE.md says what each folder may include'))
