#!/bin/sh
# Runs one scenario of the hostile peers inside `unshare -mn`: a network
# namespace of its own (lo up, nothing else reaches out) and a mount
# namespace in which the scenario's hosts and resolv.conf replace the
# system's. Then runs the client once and prints, last,
#   EXIT <status> MS <milliseconds the client took>
# Usage: in_namespace.sh SCENARIO TQ735 SCRATCH_DIR
set -eu
scenario=$1 tq735=$2 dir=$3
python=/usr/bin/python3

ip link set lo up
printf '127.0.0.1 localhost\n' >"$dir/hosts"

# A TCP port on 127.0.0.1 whose connections the kernel takes and nothing
# answers: a raw TCP port with no board behind it.
listen_silently() {
    "$python" -c '
import socket, sys, time
s = socket.socket()
s.bind(("127.0.0.1", 0))
s.listen(8)
print(s.getsockname()[1], flush=True)
time.sleep(60)' >"$dir/port" &
    while [ ! -s "$dir/port" ]; do sleep 0.02; done
    cat "$dir/port"
}

# An interface whose only address is 2001:db8::1, and a neighbour
# 2001:db8::7 that never answers: frames to it reach the veth peer, which
# drops them.
silent_ipv6_neighbour() {
    ip link add tq0 type veth peer name tq1
    ip link set tq0 up
    ip link set tq1 up
    ip addr add 2001:db8::1/64 dev tq0 nodad
    ip -6 neigh add 2001:db8::7 lladdr 02:00:00:00:00:07 dev tq0 nud permanent
}

case $scenario in
silent-resolver)
    # A resolver on 127.0.0.1:53 that takes every query and answers none.
    "$python" -c '
import socket, time
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.bind(("127.0.0.1", 53))
print("ready", flush=True)
time.sleep(60)' >"$dir/resolver" &
    while [ ! -s "$dir/resolver" ]; do sleep 0.02; done
    printf 'nameserver 127.0.0.1\noptions timeout:5 attempts:2\n' >"$dir/resolv.conf"
    mount --bind "$dir/resolv.conf" /etc/resolv.conf
    set -- --port rfc2217://board.example:2000 read
    ;;
silent-ipv6-first)
    silent_ipv6_neighbour
    ip addr add 10.77.0.1/24 dev tq0
    printf '2001:db8::7 board.test\n127.0.0.1 board.test\n' >>"$dir/hosts"
    set -- --port "tcp://board.test:$(listen_silently)" list --json
    ;;
ipv6-only-numeric)
    silent_ipv6_neighbour
    set -- --port "tcp://127.0.0.1:$(listen_silently)" list --json
    ;;
*)
    echo "unknown scenario $scenario" >&2
    exit 2
    ;;
esac
mount --bind "$dir/hosts" /etc/hosts

started=$(date +%s%N)
status=0
"$tq735" "$@" || status=$?
ended=$(date +%s%N)
echo "EXIT $status MS $(((ended - started) / 1000000))"
kill $(jobs -p) 2>/dev/null || true
