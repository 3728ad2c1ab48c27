#!/usr/bin/env python3
"""No test suite, no benchmark and no part of the harness links a target of
another suite: what they share lives in tests/harness. A suite that runs
another's cases compiles their files (tq735_add_suite's CASES_FROM).

usage: check_suite_links.py TARGET_LINKS [MORE_LINKS ...]
  TARGET_LINKS is the list the build writes (tests/target_links.txt): a
  target a line, as FOLDER<tab>TARGET<tab>LINKED,... MORE_LINKS are read as
  though they were part of it (the check's own test adds a bad link that way).
"""
import re
import sys

HARNESS = 'tests/harness'
GENERATOR = re.compile(r'^\$<(?:LINK_ONLY|BUILD_INTERFACE):(.*)>$')


def owner_of(folder):
    """The suite, the harness or the benchmarks that a folder belongs to."""
    parts = folder.split('/')
    if parts[0] == 'tests' and len(parts) > 1:
        return 'tests/' + parts[1]
    return parts[0]


def read(paths):
    targets = []
    for path in paths:
        with open(path, encoding='utf-8') as lines:
            for line in lines:
                fields = line.rstrip('\n').split('\t')
                if len(fields) == 3:
                    folder, target, links = fields
                    linked = [GENERATOR.sub(r'\1', link) for link in links.split(',') if link]
                    targets.append((owner_of(folder), target, linked))
    return targets


def problems(targets):
    owners = {target: owner for owner, target, _ in targets}
    found = []
    for owner, target, linked in targets:
        for link in linked:
            other = owners.get(link)
            if other is None or other == owner or other == HARNESS or other == 'tests':
                continue
            if other.startswith('tests/') or other == 'bench':
                found.append(f'{owner}: {target} links {link}, a target of {other}')
    return found


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    found = problems(read(sys.argv[1:]))
    for problem in found:
        print(problem)
    if found:
        print(f'{len(found)} links across suites: share it through {HARNESS}')
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
