#!/usr/bin/env bash
# Starts the local test gateway with its demo market on a free loopback port
# and the terminal with a demo profile of its own, both under one work
# folder (never the user's profile). Slot 00 points at the gateway, logs in
# as "demo" and connects at start, its SECURITIES window saved open; the
# connect dialog asks for the password.
# Ending the terminal, or Ctrl+C, stops the gateway.
#
#   scripts/run-demo.sh <build folder> [work folder]
#
# The work folder (default: <build folder>/../demo) keeps the profile, the
# data folder with the client log, the gateway's log and the process ids
# ("pids": one "<role> <pid>" line each).
set -u

build=${1:?usage: run-demo.sh <build folder> [work folder]}
build=$(cd "$build" && pwd) || exit 1
work=${2:-$build/../demo}
mkdir -p "$work" && work=$(cd "$work" && pwd) || exit 1

gateway_bin=${VL_GATEWAY_BIN:-$build/tools/gateway/vormlink-gateway}
terminal_bin=${VL_TERMINAL_BIN:-$build/vormlink}
for bin in "$gateway_bin" "$terminal_bin"; do
    if [ ! -x "$bin" ]; then
        echo "run-demo: $bin is missing; build it first" >&2
        exit 1
    fi
done

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ "${QT_QPA_PLATFORM:-}" != offscreen ]; then
    echo "run-demo: there is no display (neither DISPLAY nor WAYLAND_DISPLAY is set)." >&2
    echo "run-demo: start it from a desktop session, or under xvfb-run." >&2
    exit 2
fi

user=demo
password=demo
config="$work/config"
data="$work/data"
profile="$config/Brenvik Software/vormlink 2.0/Vormlink.ini"
mkdir -p "$data" "$(dirname "$profile")"
rm -f "$work/pids" "$work/gateway.out"

gateway_pid=
terminal_pid=
cleanup() {
    trap - EXIT INT TERM
    if [ -n "$terminal_pid" ] && kill -0 "$terminal_pid" 2>/dev/null; then
        kill "$terminal_pid" 2>/dev/null
        wait "$terminal_pid" 2>/dev/null
    fi
    if [ -n "$gateway_pid" ] && kill -0 "$gateway_pid" 2>/dev/null; then
        kill "$gateway_pid" 2>/dev/null
        wait "$gateway_pid" 2>/dev/null
    fi
    echo "run-demo: gateway stopped."
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

"$gateway_bin" --port 0 --log "$work/gateway.log" >"$work/gateway.out" 2>&1 &
gateway_pid=$!
echo "gateway $gateway_pid" >>"$work/pids"

port=
for _ in $(seq 1 100); do
    port=$(sed -n 's/^vormlink-gateway listening on [0-9.]*:\([0-9][0-9]*\).*/\1/p' "$work/gateway.out" 2>/dev/null)
    [ -n "$port" ] && break
    if ! kill -0 "$gateway_pid" 2>/dev/null; then
        break
    fi
    sleep 0.1
done
if [ -z "$port" ]; then
    echo "run-demo: the gateway did not start:" >&2
    cat "$work/gateway.out" >&2
    exit 1
fi

# The demo profile: written afresh each run, so slot 00 follows the port.
cat >"$profile" <<INI
[Initialization]
00\\SlotCaption=Demo
00\\RemoteServer=127.0.0.1
00\\RemotePort=$port
00\\Login=$user
00\\ShowConnectBox=1

[Documents]
00\\SECURITIES\\IsVisible=1
00\\SECURITIES\\Visible=1
00\\SECURITIES\\Closed=0
INI

echo "Demo gateway on 127.0.0.1:$port (log: $work/gateway.log)."
echo "Slot 00 connects at start as '$user': type the password '$password' into the connect dialog."

XDG_CONFIG_HOME="$config" VORMLINK_DATA_DIR="$data" "$terminal_bin" &
terminal_pid=$!
echo "terminal $terminal_pid" >>"$work/pids"
wait "$terminal_pid"
status=$?
terminal_pid=
exit $status
