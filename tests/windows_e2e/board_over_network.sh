#!/usr/bin/env bash
# Usage: board_over_network.sh SCENARIO EMULATOR WINESERVER TQ735-SIM FOLDER SER2NET LINUX-CLIENT
# tq735.exe, TQ735usb.dll and our FTD2XX.DLL from FOLDER, run under wine
# against the Linux simulator served on 127.0.0.1 by a real ser2net, as
# rfc2217:// and as tcp://. SCENARIO:
#   commands    every command through both, each value read back as set
#   commands_paced  the same on a line paced as 38400 baud is
#   like_linux  tq735.exe and the Linux client LINUX-CLIENT through the
#               same network port of one simulated board: list, list --json
#               and read --json print the same, line endings aside
#   problems    a refused connection, a silent server, servers that refuse
#               BINARY or never end their negotiation, a frozen ser2net
#               and a port list past them: each fails within the open's
#               1 s, named with its reason
#   dropped     the connection dropped inside a reply under a watching
#               client, and ser2net killed under another: each ends with
#               an error within its bound, never with success
# Each prints its figures; the wine environment comes from the caller.
set -euo pipefail
scenario=$1 wine=$2 wineserver=$3 simulator=$4 folder=$5 ser2net=$6 linux_client=$7
work=$(mktemp -d)
children=()
cleanup() {
  for pid in "${children[@]}"; do kill -CONT "$pid" 2>/dev/null || true; kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
source "$(dirname "$0")/client_under_wine.sh"

"$wineserver" -p >/dev/null 2>&1 || true
"$wine" "$folder/tq735.exe" --version >/dev/null 2>&1 </dev/null || true

# free_port: a loopback port nobody listens on (bound, then let go).
free_port() {
  "$python" -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# start_board [OPTION...]: a simulator, its pty in $pty.
start_board() {
  "$simulator" "$@" >"$work/board.out" 2>"$work/board.err" &
  children+=($!)
  local tries=0
  until [ -s "$work/board.out" ]; do
    tries=$((tries + 1)); [ $tries -lt 100 ] || fail "the simulator printed no pty"
    sleep 0.05
  done
  pty=$(head -n 1 "$work/board.out")
}

# start_ser2net: $pty served as $rfc2217 and, on a connection of its own,
# as $raw_tcp; its process in $ser2net_pid.
start_ser2net() {
  rfc2217_port=$(free_port) raw_port=$(free_port)
  rfc2217=rfc2217://127.0.0.1:$rfc2217_port raw_tcp=tcp://127.0.0.1:$raw_port
  local accepter port
  : >"$work/ser2net.yaml"
  for accepter in "telnet(rfc2217),tcp,127.0.0.1,$rfc2217_port" "tcp,127.0.0.1,$raw_port"; do
    cat >>"$work/ser2net.yaml" <<EOF
connection: &port${accepter##*,}
  accepter: $accepter
  connector: serialdev,$pty,38400n81,local
  options:
    mdns: false
    chardelay: false
EOF
  done
  "$ser2net" -n -c "$work/ser2net.yaml" >"$work/ser2net.log" 2>&1 &
  children+=($!)
  ser2net_pid=$!
  for port in "$rfc2217_port" "$raw_port"; do
    local tries=0
    until "$python" -c 'import socket, sys; socket.create_connection(("127.0.0.1", int(sys.argv[1])), 1).close()' \
          "$port" 2>/dev/null; do
      tries=$((tries + 1)); [ $tries -lt 200 ] || fail "ser2net never listened on $port: $(cat "$work/ser2net.log")"
      sleep 0.05
    done
  done
}

errors() { tr -d '\r' <"$work/client.err"; }

# timed_failure LIMIT-MS EXPECTED ARGUMENT...: tq735.exe ARGUMENT... fails,
# its stderr says EXPECTED, within LIMIT-MS beyond a run that does nothing.
timed_failure() {
  local limit=$1 expected=$2; shift 2
  local start took
  start=$(now_ms); tq735 --version; local idle=$(($(now_ms) - start))
  start=$(now_ms); tq735 "$@"; took=$(($(now_ms) - start - idle))
  [ $status -ne 0 ] || fail "$*: succeeded: $output"
  errors | grep -qF -- "$expected" || fail "$*: said '$(errors)', not '$expected'"
  echo "$*: failed in $took ms (beyond a start of $idle ms): $(errors | tail -n 1)"
  [ "$took" -lt "$limit" ] || fail "$*: took $took ms, the bound is $limit ms"
}

case "$scenario" in
commands | commands_paced)
  info="TQ-735 served over the network $$"
  pace=()
  [ "$scenario" = commands ] || pace=(--baud-pace)
  start_board --info "$info" --ambient 31 --time-scale 0 "${pace[@]}"
  start_ser2net
  for port in "$rfc2217" "$raw_tcp"; do
    tq735 --port "$port" info
    [ $status -eq 0 ] && [ "$output" = "$info" ] || fail "$port info: exit $status, '$output': $(errors)"
    tq735 --port "$port" read --json
    [ $status -eq 0 ] || fail "$port read: exit $status: $(errors)"
    for sensor in th1 th2 th3 th4; do
      t=$(json_value "$output" temperatures.$sensor)
      [ "$t" -ge 29 ] && [ "$t" -le 33 ] || fail "$port: $sensor is $t with the ambient at 31"
    done
  done
  # A host name goes through the resolver's worker; localhost only where
  # the hosts file has it, so that nothing is asked beyond this machine.
  if grep -qw localhost /etc/hosts; then
    tq735 --port "rfc2217://localhost:$rfc2217_port" info
    [ $status -eq 0 ] && [ "$output" = "$info" ] || fail "through localhost: exit $status, '$output': $(errors)"
  fi
  # Each setting through one protocol, read back through the other.
  check_settings() {
    local set_on=$1 read_on=$2 fan=$3 alarm=$4 outs=$5 setting start
    for setting in "set-fan $fan" "set-alarm $alarm" "set-outs $outs"; do
      start=$(now_ms)
      # shellcheck disable=SC2086 # a command and its values
      tq735 --port "$set_on" $setting
      [ $status -eq 0 ] || fail "$set_on $setting: exit $status: $(errors)"
      echo "$set_on $setting: $(($(now_ms) - start)) ms"
    done
    tq735 --port "$read_on" read --json
    [ $status -eq 0 ] || fail "$read_on read back: exit $status: $(errors)"
    local got
    got=$(for key in fan.t_on fan.t_off alarm.t_on alarm.t_off outputs.value; do
            json_value "$output" $key; done | xargs)
    [ "$got" = "$fan $alarm $((outs))" ] || fail "set through $set_on '$fan $alarm $((outs))', $read_on reads '$got'"
    echo "set through $set_on, read through $read_on: $output"
  }
  check_settings "$rfc2217" "$raw_tcp" "61 47" "73 66" 0x45
  check_settings "$raw_tcp" "$rfc2217" "58 52" "70 61" 0x3a
  ;;
like_linux)
  start_board --info "TQ-735 seen from both systems" --ambient 33 --time-scale 0
  start_ser2net
  for port in "$rfc2217" "$raw_tcp"; do
    tq735 --port "$port" set-outs OUT2,ENABLE
    [ $status -eq 0 ] || fail "$port set-outs: exit $status: $(errors)"
    for command in "list --json" "list" "read --json"; do
      set +e
      # shellcheck disable=SC2086 # a command and its flag
      linux_output=$("$linux_client" --port "$port" $command 2>"$work/linux.err" </dev/null)
      linux_status=$?
      set -e
      [ $linux_status -eq 0 ] || fail "Linux $port $command: exit $linux_status: $(cat "$work/linux.err")"
      # shellcheck disable=SC2086
      tq735 --port "$port" $command
      [ $status -eq 0 ] || fail "tq735.exe --port $port $command: exit $status: $(errors)"
      [ "$output" = "$linux_output" ] ||
        fail "$port $command under wine:"$'\n'"$output"$'\n'"on Linux:"$'\n'"$linux_output"
      echo "$port $command, the same on both: $output"
    done
    # The same, and right: the board answered, its outputs as set.
    "$python" -c 'import json, sys; d = json.loads(sys.argv[1])
sys.exit(not (d["outputs"]["OUT2"] and d["outputs"]["ENABLE"] and not d["outputs"]["OUT1"]
              and d["info"] == "TQ-735 seen from both systems"))' "$output" ||
      fail "$port: the reading is not of the board as set: $output"
  done
  ;;
problems)
  refused=tcp://127.0.0.1:$(free_port)
  # A listener that takes connections in the kernel and never says a word.
  "$python" -c 'import socket, time
s = socket.socket(); s.bind(("127.0.0.1", 0)); s.listen(8); print(s.getsockname()[1], flush=True)
time.sleep(600)' >"$work/silent.port" &
  children+=($!)
  until [ -s "$work/silent.port" ]; do sleep 0.05; done
  silent=127.0.0.1:$(cat "$work/silent.port")
  timed_failure 1000 "$refused: connection refused" --port "$refused" info
  timed_failure 1800 "rfc2217://$silent: the server did not answer" --port "rfc2217://$silent" info
  # Raw TCP has nothing to negotiate: it opens, and the board's requests
  # meet silence until their time-outs.
  timed_failure 15000 "tcp://$silent: opened, but no TQ-735 answered" --port "tcp://$silent" info
  # Telnet servers that refuse BINARY, or whose negotiation never ends.
  for hostile in "refuse 0 0:the server refuses binary transmission (Telnet BINARY) both ways" \
                 "refuse 1 0:the server refuses binary transmission (Telnet BINARY) from it" \
                 "endless 1 1:the server's negotiation did not end"; do
    # shellcheck disable=SC2086 # a mode and two flags
    "$python" -c '
import socket, sys, time
IAC, WILL, WONT, DO, DONT, SB = 255, 251, 252, 253, 254, 250
BINARY, COM_PORT = 0, 44
mode, binary_to_it, binary_from_it = sys.argv[1], sys.argv[2] == "1", sys.argv[3] == "1"
listener = socket.socket(); listener.bind(("127.0.0.1", 0)); listener.listen(8)
print(listener.getsockname()[1], flush=True)
while True:
    client, _ = listener.accept()
    client.settimeout(0.05)
    if mode == "endless":
        client.sendall(bytes([IAC, SB, COM_PORT, 107]))
    until = time.monotonic() + 5
    while time.monotonic() < until:
        try:
            heard = client.recv(256)
            if not heard:
                break
        except socket.timeout:
            heard = b""
        except OSError:
            break
        answer = bytearray()
        # Inside a subnegotiation that never ends: no answer, only more of it.
        for i in range(len(heard) - 2 if mode == "refuse" else 0):
            if heard[i] == IAC and heard[i + 1] in (WILL, DO):
                will, option = heard[i + 1] == WILL, heard[i + 2]
                agree = option != BINARY or (binary_to_it if will else binary_from_it)
                if option == COM_PORT and not will:
                    agree = False
                answer += bytes([IAC, (DO if agree else DONT) if will else (WILL if agree else WONT), option])
        try:
            client.sendall(bytes(answer) + (bytes(256) if mode == "endless" else b""))
        except OSError:
            break
    client.close()
' ${hostile%%:*} >"$work/hostile.port" &
    children+=($!)
    until [ -s "$work/hostile.port" ]; do sleep 0.05; done
    hostile_url=rfc2217://127.0.0.1:$(cat "$work/hostile.port")
    timed_failure 1800 "$hostile_url: ${hostile#*:}" --port "$hostile_url" info
    kill "${children[-1]}"
    rm "$work/hostile.port"
  done
  start_board --info "TQ-735 behind a frozen ser2net"
  start_ser2net
  kill -STOP "$ser2net_pid"
  timed_failure 1800 "$rfc2217: the server did not answer" --port "$rfc2217" read
  kill -CONT "$ser2net_pid"
  # A list past a refusal and a silent server finds the board, each tried once.
  export D2XX_PORTS="$refused;rfc2217://$silent;$rfc2217"
  start=$(now_ms)
  tq735 info
  [ $status -eq 0 ] && [ "$output" = "TQ-735 behind a frozen ser2net" ] ||
    fail "past a refused and a silent port: exit $status, '$output': $(errors)"
  echo "found past a refused and a silent port in $(($(now_ms) - start)) ms"
  # Without the board every port is named with its reason.
  export D2XX_PORTS="$refused;rfc2217://$silent"
  tq735 info
  [ $status -ne 0 ] || fail "found a board where there is none: '$output'"
  expected="tq735: no TQ-735 board found on the ports named
tq735:   $refused: connection refused
tq735:   rfc2217://$silent: the server did not answer"
  [ "$(errors)" = "$expected" ] || fail "with no board the client said: $(errors)"
  ;;
dropped)
  start_board --info "TQ-735 relayed"
  # Relays one client to the board's pty and, after 1500 bytes of the
  # board's, drops the connection halfway through what it passes on.
  "$python" -c '
import os, select, socket, sys
listener = socket.socket(); listener.bind(("127.0.0.1", 0)); listener.listen(1)
print(listener.getsockname()[1], flush=True)
client, _ = listener.accept()
line = os.open(sys.argv[1], os.O_RDWR | os.O_NOCTTY)
passed, cut = 0, 1500
while passed < cut:
    ready, _, _ = select.select([client, line], [], [], 5)
    if not ready:
        break
    if client in ready:
        asked = client.recv(256)
        if not asked:
            break
        os.write(line, asked)
    if line in ready:
        said = os.read(line, 256)
        keep = len(said) if passed + len(said) < cut else max(1, len(said) // 2)
        client.sendall(said[:keep])
        passed = passed + keep if keep == len(said) else cut
print("dropped after", passed, file=sys.stderr, flush=True)
' "$pty" >"$work/relay.port" 2>"$work/relay.err" &
  children+=($!)
  until [ -s "$work/relay.port" ]; do sleep 0.05; done
  "$wine" "$folder/tq735.exe" --port "tcp://127.0.0.1:$(cat "$work/relay.port")" watch --format csv \
    --interval 0.02 >"$work/watch.out" 2>"$work/watch.err" </dev/null &
  client=$!
  start=$(now_ms)
  while kill -0 "$client" 2>/dev/null; do
    [ $(($(now_ms) - start)) -lt 30000 ] || { kill "$client"; fail "watch still running 30 s on: $(cat "$work/relay.err")"; }
    sleep 0.05
  done
  set +e; wait "$client"; code=$?; set -e
  rows=$(tr -d '\r' <"$work/watch.out")
  echo "dropped inside a reply: watch ended with exit $code after $(($(wc -l <<<"$rows") - 1)) readings:" \
       "$(tr -d '\r' <"$work/watch.err")"
  [ $code -eq 1 ] || fail "watch ended with exit $code after the drop"
  grep -q '^tq735: ' "$work/watch.err" || fail "watch said nothing of the drop"
  [ "$(wc -l <<<"$rows")" -ge 2 ] || fail "no reading before the drop: $rows"
  # Every reading printed is whole: no part of the broken reply is taken.
  tail -n +2 <<<"$rows" | awk -F, 'NF != 13 { bad = 1; print "broken row: " $0 } END { exit bad }' >&2 ||
    fail "watch printed a broken reading"
  # ser2net killed under a watching client through RFC 2217.
  start_ser2net
  start_watch --port "$rfc2217"
  kill -KILL "$ser2net_pid"
  killed=$(now_ms)
  watch_ends_after ser2net
  wait "$ser2net_pid" 2>/dev/null || true
  echo "watch ended $(($(now_ms) - killed)) ms after ser2net was killed, exit $code: $(tr -d '\r' <"$work/watch.err")"
  [ $code -ne 0 ] || fail "watch ended with success after losing ser2net"
  ;;
*) fail "unknown scenario $scenario" ;;
esac
echo "$scenario: ok"
