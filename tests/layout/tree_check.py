"""The command line the tree's checks share: SOURCE_DIR [--as PATH=FILE ...],
each problem on a line of its own, exit status 1 when there was one."""
import sys


def run(usage, problems, summary):
    """problems(root, pretend) gives the lines to print; summary(count) the
    last one when there are any."""
    args = sys.argv[1:]
    if not args:
        sys.exit(usage)
    root = args[0]
    pretend = {}
    rest = args[1:]
    while rest:
        if rest[0] != '--as' or len(rest) < 2 or '=' not in rest[1]:
            sys.exit(usage)
        path, file = rest[1].split('=', 1)
        pretend[path] = file
        rest = rest[2:]
    found = problems(root, pretend)
    for problem in found:
        print(problem)
    if found:
        print(summary(len(found)))
        return 1
    return 0
