# What the packaging tests share, sourced: a scratch folder ($work) that goes
# with the run, fail, and a simulated board on a link in that folder that
# goes with the run too.
work=$(mktemp -d)
sim=""
cleanup() {
  [ -n "$sim" ] && kill "$sim" 2>/dev/null && wait "$sim" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# start_board SIM [OPTION...]: runs the simulator SIM on the link $work/board,
# which board then names, and waits up to 5 s for the link.
start_board() {
  board=$work/board
  "$@" --link "$board" >/dev/null &
  sim=$!
  for _ in $(seq 50); do [ -e "$board" ] && break; sleep 0.1; done
  [ -e "$board" ] || fail "$1 did not start"
}
