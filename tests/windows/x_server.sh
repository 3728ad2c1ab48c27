#!/usr/bin/env bash
# Usage: x_server.sh start|stop DISPLAY_NUMBER PID_FILE
# Starts a virtual X server on :DISPLAY_NUMBER for wine to draw on, unless
# the one started before is still there, and stops it again.
set -euo pipefail
action=$1 display=$2 pid_file=$3
socket=/tmp/.X11-unix/X$display

ours_running() { [ -f "$pid_file" ] && kill -0 "$(cat "$pid_file")" 2>/dev/null; }

case "$action" in
  start)
    if ours_running; then exit 0; fi
    if [ -e "$socket" ] || [ -e "/tmp/.X$display-lock" ]; then
      echo "display :$display is taken by another X server" >&2
      exit 1
    fi
    Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    echo $! >"$pid_file"
    for _ in $(seq 100); do
      [ -e "$socket" ] && exit 0
      kill -0 "$(cat "$pid_file")" 2>/dev/null || break
      sleep 0.1
    done
    echo "Xvfb :$display did not start" >&2
    exit 1
    ;;
  stop)
    if ours_running; then
      kill "$(cat "$pid_file")"
    fi
    rm -f "$pid_file"
    ;;
esac
