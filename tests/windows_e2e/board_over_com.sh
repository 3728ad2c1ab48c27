#!/usr/bin/env bash
# Usage: board_over_com.sh SCENARIO EMULATOR WINESERVER TQ735-SIM FOLDER [SCREENSHOT|LINUX-CLIENT]
# tq735.exe, TQ735usb.dll and our FTD2XX.DLL from FOLDER, run under wine
# against the Linux simulator, reached through COM ports that are links in
# the prefix's dosdevices to the simulator's pseudo-terminal. SCENARIO:
#   values     every command, each value read back as the board holds it
#   discovery  the board found past a missing port and a foreign device
#   killed     a paced simulator killed under a watching client: it fails
#              within the bound instead of hanging
#   campaign   commands against a board that strikes its replies with
#              faults: every success must be true
#   like_linux tq735.exe --port COM7 and the Linux client LINUX-CLIENT on
#              the same simulated board: list and read --json print the
#              same JSON (the port's name aside); with no port named list
#              says how to name one; a port list with nothing behind a port
#              names it and why
#   window     TQ735Test.exe clicked: Open Device and Read show the board's
#              values (the screen then goes to SCREENSHOT, and maximised to
#              SCREENSHOT-maximised), a ticked OUT3 and Write reach the board
# Each prints its figures; the wine environment comes from the caller.
set -euo pipefail
scenario=$1 wine=$2 wineserver=$3 simulator=$4 folder=$5 screenshot=${6:-} linux_client=${6:-}
work=$(mktemp -d)
simulators=()
cleanup() {
  for pid in "${simulators[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -f "${links[@]}"
  rm -rf "$work"
}
links=()
trap cleanup EXIT
source "$(dirname "$0")/client_under_wine.sh"

# One wine session for all the runs, so that each starts in a blink; it
# fails where a session is running already, which serves as well.
"$wineserver" -p >/dev/null 2>&1 || true

# start_board NAME COM [OPTION...]: a simulator whose pty COM (comN) leads to.
start_board() {
  local name=$1 com=$2; shift 2
  "$simulator" "$@" >"$work/$name.out" 2>"$work/$name.err" &
  simulators+=($!)
  eval "${name}_pid=$!"
  local tries=0
  until [ -s "$work/$name.out" ]; do
    tries=$((tries + 1)); [ $tries -lt 100 ] || fail "$name: simulator printed no pty"
    sleep 0.05
  done
  link_port "$com" "$(head -n 1 "$work/$name.out")"
}
link_port() {
  local link=$WINEPREFIX/dosdevices/$(tr '[:upper:]' '[:lower:]' <<<"$1")
  ln -sfn "$2" "$link"
  links+=("$link")
}


case "$scenario" in
values)
  info="TQ-735 under wine $$"
  start_board board COM11 --info "$info" --ambient 31 --time-scale 0
  export D2XX_PORTS=COM11
  tq735 info
  [ $status -eq 0 ] && [ "$output" = "$info" ] || fail "info: exit $status, '$output'"
  # The temperatures the simulator holds, as it reports them itself.
  tq735 read --json
  [ $status -eq 0 ] || fail "read: exit $status: $(cat "$work/client.err")"
  for sensor in th1 th2 th3 th4; do
    t=$(json_value "$output" temperatures.$sensor)
    [ "$t" -ge 29 ] && [ "$t" -le 33 ] || fail "$sensor is $t with the ambient at 31"
  done
  # Each setting, then everything read back at once.
  settings=("set-fan 61 47" "set-alarm 73 66" "set-outs 0x45")
  for setting in "${settings[@]}"; do
    start=$(now_ms)
    tq735 $setting
    [ $status -eq 0 ] || fail "$setting: exit $status: $(cat "$work/client.err")"
    echo "$setting: $(($(now_ms) - start)) ms"
  done
  start=$(now_ms)
  tq735 read --json
  echo "read: $(($(now_ms) - start)) ms: $output"
  [ $status -eq 0 ] || fail "read back: exit $status"
  expected="61 47 73 66 69 True False True False False False True"
  got=$(for key in fan.t_on fan.t_off alarm.t_on alarm.t_off outputs.value outputs.OUT1 outputs.OUT2 \
                   outputs.OUT3 outputs.OUT4 outputs.OUT5 outputs.OUT6 outputs.ENABLE; do
          json_value "$output" $key; done | xargs)
  [ "$got" = "$expected" ] || fail "read back '$got', set '$expected'"
  [ "$(json_value "$output" info)" = "$info" ] || fail "read's info text"
  ;;
discovery)
  # COM21 leads nowhere, COM22 to a device that answers every byte with a
  # line of its own, COM23 to the board.
  link_port COM21 "$work/no-such-tty"
  "$python" -c '
import os, pty, select, sys
master, slave = pty.openpty()
print(os.ttyname(slave), flush=True)
while True:
    select.select([master], [], [])
    asked = os.read(master, 256)
    if asked:
        print(asked.hex(), file=sys.stderr, flush=True)
        os.write(master, b"OK\r\n")
' >"$work/foreign.out" 2>"$work/foreign.err" &
  simulators+=($!)
  until [ -s "$work/foreign.out" ]; do sleep 0.05; done
  link_port COM22 "$(head -n 1 "$work/foreign.out")"
  start_board board COM23 --info "TQ-735 behind two other ports"
  export D2XX_PORTS="COM21;COM22;COM23"
  start=$(now_ms)
  tq735 info
  echo "found past a missing port and a foreign device in $(($(now_ms) - start)) ms"
  [ $status -eq 0 ] && [ "$output" = "TQ-735 behind two other ports" ] ||
    fail "info: exit $status, '$output': $(cat "$work/client.err")"
  [ -s "$work/foreign.err" ] || fail "the client never asked the foreign device"
  # Without the board the client says so.
  export D2XX_PORTS="COM21;COM22"
  tq735 info
  [ $status -ne 0 ] || fail "found a board where there is none: '$output'"
  ;;
killed)
  start_board board COM31 --baud-pace
  export D2XX_PORTS=COM31
  start_watch
  kill -KILL "$board_pid"
  killed=$(now_ms)
  # A request waits at most its reply's time-out, the one after it the
  # failed one's second besides: the client is gone well within 5 s.
  watch_ends_after "the board"
  echo "watch ended $(($(now_ms) - killed)) ms after the board was killed, exit $code: $(tr -d '\r' <"$work/watch.err")"
  [ $code -ne 0 ] || fail "watch ended with success after losing the board"
  ;;
campaign)
  # Faults strike one reply in four; the commands are drawn from a seeded
  # generator, and every success is checked against what the board may
  # hold: the value of its last successful setting or of any setting after
  # that which failed (the board may have carried it out).
  start_board board COM41 --time-scale 0 --seed 735 --silent 0.05 --bad-crc 0.05 --drop-byte 0.05 \
    --noise 0.05 --extra-frame 0.05 --busy 0.05
  export D2XX_PORTS=COM41
  commands=${TQ735_WINDOWS_CAMPAIGN_COMMANDS:-40}
  RANDOM=735
  fan="50 45"; fan_may=("$fan"); alarm="55 50"; alarm_may=("$alarm"); outs=0; outs_may=(0)
  successes=0 failures=0 false_successes=0
  may_hold() { local v=$1; shift; for m in "$@"; do [ "$m" = "$v" ] && return 0; done; return 1; }
  started=$(now_ms)
  for ((i = 0; i < commands; i++)); do
    case $((RANDOM % 4)) in
    0) on=$((40 + RANDOM % 40)); off=$((on - RANDOM % 10)); tq735 set-fan $on $off
       if [ $status -eq 0 ]; then fan_may=("$on $off"); else fan_may+=("$on $off"); fi ;;
    1) on=$((40 + RANDOM % 40)); off=$((on - RANDOM % 10)); tq735 set-alarm $on $off
       if [ $status -eq 0 ]; then alarm_may=("$on $off"); else alarm_may+=("$on $off"); fi ;;
    2) value=$((RANDOM % 128)); tq735 set-outs $value
       if [ $status -eq 0 ]; then outs_may=("$value"); else outs_may+=("$value"); fi ;;
    3) tq735 read --json
       if [ $status -eq 0 ]; then
         got_fan="$(json_value "$output" fan.t_on) $(json_value "$output" fan.t_off)"
         got_alarm="$(json_value "$output" alarm.t_on) $(json_value "$output" alarm.t_off)"
         got_outs=$(json_value "$output" outputs.value)
         if may_hold "$got_fan" "${fan_may[@]}" && may_hold "$got_alarm" "${alarm_may[@]}" &&
            may_hold "$got_outs" "${outs_may[@]}"; then
           fan_may=("$got_fan"); alarm_may=("$got_alarm"); outs_may=("$got_outs")
         else
           false_successes=$((false_successes + 1))
           echo "false success: read $output" >&2
         fi
       fi ;;
    esac
    if [ $status -eq 0 ]; then successes=$((successes + 1)); else failures=$((failures + 1)); fi
  done
  echo "$commands commands in $(($(now_ms) - started)) ms: $successes succeeded, $failures failed," \
       "$false_successes false successes"
  [ $false_successes -eq 0 ] || fail "$false_successes false successes"
  [ $successes -gt 0 ] || fail "no command succeeded"
  [ $failures -gt 0 ] || fail "no fault struck: the campaign tried nothing"
  ;;
like_linux)
  start_board board COM7 --info "TQ-735 seen from both systems" --ambient 33 --time-scale 0
  pty=$(head -n 1 "$work/board.out")
  # linux ARGUMENT...: the Linux client on the pty itself.
  linux() {
    set +e
    linux_output=$("$linux_client" --port "$pty" "$@" 2>"$work/linux.err" </dev/null)
    linux_status=$?
    set -e
  }
  tq735 --port COM7 set-outs OUT2,ENABLE
  [ $status -eq 0 ] || fail "set-outs: exit $status: $(cat "$work/client.err")"
  for command in "list --json" "read --json" "list"; do
    # shellcheck disable=SC2086 # a command and its flag
    linux $command
    [ $linux_status -eq 0 ] || fail "Linux $command: exit $linux_status: $(cat "$work/linux.err")"
    # shellcheck disable=SC2086
    tq735 --port COM7 $command
    [ $status -eq 0 ] || fail "tq735.exe --port COM7 $command: exit $status: $(cat "$work/client.err")"
    expected=${linux_output//"$pty"/COM7}
    [ "$output" = "$expected" ] ||
      fail "$command under wine:"$'\n'"$output"$'\n'"on Linux:"$'\n'"$linux_output"
    echo "$command, the same on both: $output"
    [ "$command" != "list --json" ] || listed=$output
  done
  # The same, and right: the one port, and the board answered on it.
  "$python" -c 'import json, sys; d = json.loads(sys.argv[1])
sys.exit(not (len(d) == 1 and d[0]["path"] == "COM7" and d[0]["tq735"] is True))' "$listed" ||
    fail "the listing is not of a board on COM7: $listed"
  # With no port named there is nothing to try, and the client says how
  # to name one; a name that is none is refused with the forms there are.
  unset D2XX_PORTS
  tq735 list
  errors=$(tr -d '\r' <"$work/client.err")
  [ $status -eq 0 ] || fail "list with no port named: exit $status"
  [ "$output" = "no devices to try" ] || fail "list with no port named printed '$output'"
  [ "$errors" = "tq735: to try COM ports, use --port COMn or set D2XX_PORTS=PORT[;PORT...]" ] ||
    fail "list with no port named said: $errors"
  tq735 --port " COM7" info
  errors=$(tr -d '\r' <"$work/client.err")
  [ $status -ne 0 ] || fail "info through ' COM7' succeeded"
  [ "$errors" = "tq735: --port: a port is a COM port name such as COM7, rfc2217://HOST:PORT or tcp://HOST:PORT" ] ||
    fail "--port ' COM7' said: $errors"
  # Nothing behind COM8: the client names the port and why, and fails.
  link_port COM8 "$work/no-such-tty"
  export D2XX_PORTS="COM8"
  tq735 info
  errors=$(tr -d '\r' <"$work/client.err")
  [ $status -ne 0 ] || fail "info succeeded with nothing behind COM8"
  [ "$errors" = $'tq735: no TQ-735 board found on the ports named\ntq735:   COM8: does not exist' ] ||
    fail "with nothing behind COM8 the client said: $errors"
  echo "nothing behind COM8: $errors"
  ;;
window)
  start_board board COM51 --ambient 28 --time-scale 0
  export D2XX_PORTS=COM51
  for setting in "set-fan 63 49" "set-alarm 71 64" "set-outs 0x41"; do
    tq735 $setting
    [ $status -eq 0 ] || fail "$setting: exit $status"
  done
  tq735 read --json
  [ $status -eq 0 ] || fail "read: exit $status"
  board=$(for key in temperatures.th1 temperatures.th2 temperatures.th3 temperatures.th4 fan.t_on fan.t_off \
                     alarm.t_on alarm.t_off outputs.value; do json_value "$output" $key; done | xargs)
  echo "the board holds: $board"
  shot_done=$work/shot-done
  # shellcheck disable=SC2086 # the board's values are one argument each
  "$wine" "$folder/window_clicks.exe" "Z:${shot_done//\//\\}" $board >"$work/clicks.out" 2>&1 </dev/null &
  clicks=$!
  tries=0
  until grep -q '^shown' "$work/clicks.out"; do
    kill -0 "$clicks" 2>/dev/null || break
    tries=$((tries + 1)); [ $tries -lt 1200 ] || break
    sleep 0.05
  done
  if [ -n "$screenshot" ] && grep -q '^shown' "$work/clicks.out"; then
    import -window root -trim +repage "$screenshot" && echo "screenshot: $screenshot"
  fi
  touch "$shot_done"
  # Then maximised, beside it.
  tries=0
  until grep -q '^maximised' "$work/clicks.out"; do
    kill -0 "$clicks" 2>/dev/null || break
    tries=$((tries + 1)); [ $tries -lt 600 ] || break
    sleep 0.05
  done
  if [ -n "$screenshot" ] && grep -q '^maximised' "$work/clicks.out"; then
    import -window root -trim +repage "${screenshot%.png}-maximised.png" &&
      echo "screenshot: ${screenshot%.png}-maximised.png"
  fi
  touch "$shot_done-maximised"
  set +e; wait "$clicks"; code=$?; set -e
  tr -d '\r' <"$work/clicks.out"
  [ $code -eq 0 ] || fail "the clicks: exit $code"
  tq735 read --json
  [ $status -eq 0 ] || fail "read after the window: exit $status"
  written="$(json_value "$output" outputs.value) $(json_value "$output" fan.t_on) $(json_value "$output" fan.t_off)"
  [ "$written" = "$((0x41 ^ 0x04)) 63 49" ] || fail "after Write the board holds '$written'"
  echo "after Write the board holds outputs, fan: $written"
  ;;
*) fail "unknown scenario $scenario" ;;
esac
echo "$scenario: ok"
