#!/usr/bin/env bash
# Checks the project's own C and C++ code against its layout (.clang-format)
# and its names (.clang-tidy):
#   scripts/check-style.sh BUILD...
# Each BUILD is a built tree configured with CMAKE_EXPORT_COMPILE_COMMANDS;
# its compile_commands.json says which sources it compiles, so a Windows
# build is what checks the Windows-only sources.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
folders=(application bench board controls d2xx devicelib examples monitor protocol result simulator telemetry testapp tests tools)

mapfile -t sources < <(find "${folders[@]}" -name '*.c' -o -name '*.cpp' -o -name '*.h' | sort)
clang-format --dry-run --Werror "${sources[@]}"

header_filter="^$root/($(IFS='|'; echo "${folders[*]}"))/"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
status=0
for build in "$@"; do
  if [ ! -f "$build/compile_commands.json" ]; then
    echo "check-style: $build/compile_commands.json is missing; configure with -DCMAKE_EXPORT_COMPILE_COMMANDS=ON" >&2
    exit 2
  fi
  db=$scratch/$(basename "$build")
  mkdir -p "$db"
  # Our sources only. clang reads neither a resource script nor GCC's switch
  # for inline dllexport; the compiler's warnings are the build's business.
# A file built to show that the build refuses it is checked as it builds.
  /usr/bin/python3 - "$build/compile_commands.json" "$db" "$root" <<'PY'
import json, sys
build_db, out, root = sys.argv[1:]
entries = [e for e in json.load(open(build_db))
           if e['file'].startswith(root + '/') and '/build/' not in e['file']
           and not e['file'].endswith('.rc') and '-DTQ735_MUST_NOT_BUILD' not in e['command']]
for e in entries:
    e['command'] = e['command'].replace('-fno-keep-inline-dllexport', '')
json.dump(entries, open(out + '/compile_commands.json', 'w'))
with open(out + '/compiler', 'w') as f:
    f.write(entries[0]['command'].split()[0] if entries else '')
with open(out + '/files', 'w') as f:
    f.write('\n'.join(sorted({e['file'] for e in entries})) + '\n')
PY
  extra=(--extra-arg=-Wno-everything)
  compiler=$(cat "$db/compiler")
  case $compiler in
    *mingw32*)
      # clang does not find the C++ library of a Debian -posix mingw GCC.
      while read -r dir; do extra+=("--extra-arg=-isystem$dir"); done < <(
        "$compiler" -E -x c++ - -v </dev/null 2>&1 |
          sed -n '/#include <...> search starts here/,/End of search list/p' | grep '/c++' | sed 's/^ *//')
      ;;
  esac
  xargs -a "$db/files" -P "$(nproc)" -n 1 \
    clang-tidy -p "$db" --quiet "--header-filter=$header_filter" "${extra[@]}" 2>/dev/null || status=1
done
[ $status -eq 0 ] || echo "check-style: names that do not follow .clang-tidy, above" >&2
exit $status
