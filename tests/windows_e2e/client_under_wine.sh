# What the scenarios of the client under wine share, sourced once wine,
# folder (where tq735.exe is) and work (a scratch folder) are set.
fail() { echo "FAIL: $*" >&2; exit 1; }
now_ms() { date +%s%3N; }
python=/usr/bin/python3

# tq735 ARGUMENT...: the client under wine, its exit status in $status.
tq735() {
  set +e
  output=$("$wine" "$folder/tq735.exe" "$@" 2>"$work/client.err" </dev/null)
  status=$?
  set -e
  output=${output//$'\r'/}
}
json_value() { "$python" -c 'import json,sys; d=json.loads(sys.argv[1])
for k in sys.argv[2].split("."): d=d[k]
print(json.dumps(d) if isinstance(d, (dict, list)) else d)' "$1" "$2"; }

# start_watch [OPTION...]: tq735.exe OPTION... watch --json --interval 0.1 in
# the background, its process in $client, once it has printed three polls.
start_watch() {
  "$wine" "$folder/tq735.exe" "$@" watch --json --interval 0.1 >"$work/watch.out" 2>"$work/watch.err" \
    </dev/null &
  client=$!
  local tries=0
  until [ "$(wc -l <"$work/watch.out")" -ge 3 ]; do
    tries=$((tries + 1)); [ $tries -lt 300 ] || fail "watch printed no polls: $(cat "$work/watch.err")"
    sleep 0.05
  done
}

# watch_ends_after LOST: the watch of $client, whose LOST was killed at
# $killed, must end within 5 s of it; its exit code in $code.
watch_ends_after() {
  while kill -0 "$client" 2>/dev/null; do
    [ $(($(now_ms) - killed)) -lt 5000 ] || { kill "$client"; fail "watch still running 5 s after $1 went"; }
    sleep 0.02
  done
  set +e; wait "$client"; code=$?; set -e
}
