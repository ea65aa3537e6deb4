#!/usr/bin/env bash
# Starts the local test gateway with its demo market and the local history
# server with that market's past sessions, each on a free loopback port, and
# the terminal with a demo profile of its own, all under one work folder
# (never the user's profile). Slot 00 points at the gateway, logs in as
# "demo" and connects at start, its SECURITIES window saved open; the
# connect dialog asks for the password. "HistoryServer" names the history
# server, so that charts show past days before today's trades; the MetaStock
# dialogs start in the folder of past sessions the history server writes.
# Ending the terminal, or Ctrl+C, stops the gateway and the history server.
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
history_bin=${VL_HISTORY_BIN:-$build/tools/historyserver/vormlink-history}
terminal_bin=${VL_TERMINAL_BIN:-$build/vormlink}
for bin in "$gateway_bin" "$history_bin" "$terminal_bin"; do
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
rm -f "$work/pids" "$work/gateway.out" "$work/history.out"

gateway_pid=
history_pid=
terminal_pid=
started_pid=
stop() {
    if [ -n "$1" ] && kill -0 "$1" 2>/dev/null; then
        kill "$1" 2>/dev/null
        wait "$1" 2>/dev/null
    fi
}
cleanup() {
    trap - EXIT INT TERM
    stop "$terminal_pid"
    stop "$history_pid"
    stop "$gateway_pid"
    stop "$started_pid"
    echo "run-demo: gateway and history server stopped."
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Starts a server in the background and waits for the port it announces in
# its first line ("<name> listening on 127.0.0.1:<port> ..."): its process id
# in $started_pid (noted in "pids" under the role), its port in
# $started_port. A server that ends without announcing one ends the script,
# and so does one still silent after five minutes: a busy machine only makes
# the wait longer.
start_server() {
    local role=$1 name=$2 what=$3 out=$4
    shift 4
    "$@" >"$out" 2>&1 &
    started_pid=$!
    echo "$role $started_pid" >>"$work/pids"
    started_port=
    local deadline=$((SECONDS + 300))
    while [ "$SECONDS" -lt "$deadline" ]; do
        started_port=$(sed -n "s/^$name listening on [0-9.]*:\\([0-9][0-9]*\\).*/\\1/p" "$out" 2>/dev/null)
        [ -n "$started_port" ] && return 0
        kill -0 "$started_pid" 2>/dev/null || break
        sleep 0.1
    done
    echo "run-demo: $what did not start:" >&2
    cat "$out" >&2
    exit 1
}

# VL_CLOCK_OFFSET=<hours> puts the exchange's clock that many hours east
# of this machine's (negative: west); unset, the market opens at 10:00.
clock=()
[ -n "${VL_CLOCK_OFFSET:-}" ] && clock=(--clock-offset "$VL_CLOCK_OFFSET")

# The market opens with 90 minutes of the day traded, so that a chart of
# the day has its bars (tests/support/DemoTerminal.h starts it alike).
start_server gateway vormlink-gateway "the gateway" "$work/gateway.out" \
    "$gateway_bin" --port 0 --log "$work/gateway.log" --warmup-minutes 90 "${clock[@]}"
gateway_pid=$started_pid
port=$started_port

# The same demo market's past: the history ends where the gateway's day begins.
# The history server also writes those past sessions as a MetaStock folder of
# daily securities, which "Open MetaStock Data..." lists.
metastock="$work/metastock"
start_server history vormlink-history "the history server" "$work/history.out" "$history_bin" --port 0 "${clock[@]}" \
    --metastock "$metastock"
history_pid=$started_pid
history_port=$started_port

# The demo profile from scripts/demo-profile.ini (the suites write the same
# file), so slot 00 follows the ports. A profile an earlier run left keeps
# what the terminal wrote into it (windows, charts, options): only the
# template's keys take the template's values. The MetaStock dialogs start in
# the folder of past sessions.
filled=$(sed -e "s/@GATEWAY_PORT@/$port/g" -e "s/@HISTORY_PORT@/$history_port/g" -e "s/@LOGIN@/$user/g" \
    "$(dirname "$0")/demo-profile.ini" && printf '\n[Dialogs]\nLoadMsData\\MasterDir="%s"\n' "$metastock") || exit 1
if [ -s "$profile" ]; then
    merged=$(printf '%s\n' "$filled" | awk '
        FNR == NR {                       # the template: section, key, line
            if ($0 ~ /^\[.*\]$/) { section = $0; sections[++count] = section; next }
            if (index($0, "=") == 0) next
            key = substr($0, 1, index($0, "=") - 1)
            value[section, key] = $0; keys[section] = keys[section] "\n" key; next
        }
        function rest(s,   n, list, i) {  # the template keys the section still lacks
            n = split(keys[s], list, "\n")
            for (i = 2; i <= n; ++i) if (!((s, list[i]) in done)) { print value[s, list[i]]; done[s, list[i]] = 1 }
        }
        /^[ \t]*$/ { ++blanks; next }        # blank lines wait for the end of the section
        function blank() { for (; blanks > 0; --blanks) print "" }
        /^\[.*\]$/ { if (current != "") rest(current); blank(); current = $0; seen[current] = 1; print; next }
        {
            blank()
            key = index($0, "=") ? substr($0, 1, index($0, "=") - 1) : ""
            if (key != "" && (current, key) in value) { print value[current, key]; done[current, key] = 1; next }
            print
        }
        END {
            if (current != "") rest(current)
            blank()
            for (i = 1; i <= count; ++i) if (!(sections[i] in seen)) { print ""; print sections[i]; rest(sections[i]) }
        }' /dev/stdin "$profile") || exit 1
    printf '%s\n' "$merged" >"$profile"
else
    printf '%s\n' "$filled" >"$profile"
fi

echo "Demo gateway on 127.0.0.1:$port (log: $work/gateway.log), history server on 127.0.0.1:$history_port."
echo "Slot 00 connects at start as '$user': type the password '$password' into the connect dialog."

XDG_CONFIG_HOME="$config" VORMLINK_DATA_DIR="$data" "$terminal_bin" &
terminal_pid=$!
echo "terminal $terminal_pid" >>"$work/pids"
wait "$terminal_pid"
status=$?
terminal_pid=
exit $status
