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
#   scripts/run-demo.sh <build folder> [work folder]     (`make run`)
#   vormlink-demo [work folder]                          (installed)
#
# From a build tree the programs are the build's and the work folder is
# <build folder>/../demo by default. Installed as vormlink-demo, the
# programs lie beside the script, the profile template in
# ../share/vormlink, and the work folder is vormlink/demo under the user's
# data folder ($XDG_DATA_HOME, ~/.local/share). The work folder keeps the
# profile, the data folder with the client log, the gateway's log and the
# process ids ("pids": one "<role> <pid>" line each).
set -u

here=$(cd "$(dirname "$0")" && pwd) || exit 1
name=$(basename "$0")
if [ "$name" = vormlink-demo ]; then
    usage="Usage: vormlink-demo [WORK FOLDER]"
else
    usage="Usage: $name BUILD-FOLDER [WORK FOLDER]"
fi
case "${1:-}" in
-h | --help)
    cat <<HELP
$usage
Tries the Vormlink terminal on a simulated exchange market: starts
vormlink-gateway, the local test gateway with its demo market, and
vormlink-history, its history-data server, each on a free loopback port,
then the terminal with a demo profile of its own that connects to them.
Slot 00 ("Demo") logs in as demo; the connect dialog asks for the password,
which is demo too. Ending the terminal stops both servers.

The work folder keeps the demo's profile, data folder and logs, never the
user's own profile (default: vormlink/demo in \$XDG_DATA_HOME, which is
~/.local/share unless set). A second run keeps what the terminal wrote there.

Environment:
  VL_CLOCK_OFFSET=HOURS  the exchange's clock in whole hours east of this
                         machine's (negative: west). Unset, the demo takes
                         the hours that put the exchange inside its trading
                         session (10:00 to 18:40 of its clock) at the time it
                         starts: none in the machine's day, more at night
HELP
    exit 0
    ;;
esac

if [ "$name" = vormlink-demo ]; then
    # Installed: the programs beside this script, the work folder the user's.
    build=
    bin_dir=$here
    data_home=${XDG_DATA_HOME:-${HOME:?run-demo: HOME is not set}/.local/share}
    work=${1:-$data_home/vormlink/demo}
    template=${VL_DEMO_TEMPLATE:-$here/../share/vormlink/demo-profile.ini}
else
    build=${1:?$usage}
    build=$(cd "$build" && pwd) || exit 1
    bin_dir=
    work=${2:-$build/../demo}
    template=${VL_DEMO_TEMPLATE:-$here/demo-profile.ini}
fi
mkdir -p "$work" && work=$(cd "$work" && pwd) || exit 1

gateway_bin=${VL_GATEWAY_BIN:-${bin_dir:-$build/tools/gateway}/vormlink-gateway}
history_bin=${VL_HISTORY_BIN:-${bin_dir:-$build/tools/historyserver}/vormlink-history}
terminal_bin=${VL_TERMINAL_BIN:-${bin_dir:-$build}/vormlink}
for bin in "$gateway_bin" "$history_bin" "$terminal_bin"; do
    if [ ! -x "$bin" ]; then
        echo "run-demo: $bin is missing; build it first" >&2
        exit 1
    fi
done
if [ ! -r "$template" ]; then
    echo "run-demo: the demo profile template $template is missing" >&2
    exit 1
fi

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
# Whether a child of this script still runs: an ended one stays a zombie
# (state Z) until it is waited for, which kill -0 does not tell apart.
running() {
    local stat
    stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
    stat=${stat##*) }
    [ "${stat%% *}" != Z ]
}
# Asks a program to end and waits for it; one still running after 20
# seconds is killed, so that a server whose own exit hangs never keeps the
# launcher, and the trader's shell, waiting.
stop() {
    local pid=$1 what=$2
    [ -n "$pid" ] && running "$pid" || return 0
    kill "$pid" 2>/dev/null
    local deadline=$((SECONDS + 20))
    while running "$pid" && [ "$SECONDS" -lt "$deadline" ]; do
        sleep 0.1
    done
    if running "$pid"; then
        echo "run-demo: $what did not end within 20 s of being asked to; it is killed." >&2
        kill -KILL "$pid" 2>/dev/null
    fi
    wait "$pid" 2>/dev/null
}
cleanup() {
    trap - EXIT INT TERM
    stop "$terminal_pid" "the terminal"
    stop "$history_pid" "the history server"
    stop "$gateway_pid" "the gateway"
    stop "$started_pid" "a server being started"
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

# The exchange's clock is VL_CLOCK_OFFSET=<hours> whole hours east of this
# machine's (negative: west), as exchanges stand from their traders: the
# status bar's clock and the times of the trades then read whole hours
# apart, never minutes. Unset, the gateway names the hours that put its
# exchange inside its trading session now (none in the machine's working
# day), so that the demo started at night still shows a market trading;
# both servers take the one answer.
if [ -n "${VL_CLOCK_OFFSET:-}" ]; then
    offset=$VL_CLOCK_OFFSET
else
    offset=$("$gateway_bin" --session-clock-offset) || {
        echo "run-demo: $gateway_bin did not name the exchange's clock offset." >&2
        exit 1
    }
fi
offset=${offset#+}
if ! [[ "$offset" =~ ^-?[0-9]{1,2}$ ]] || [ "${offset#-}" -gt 24 ]; then
    echo "run-demo: ${VL_CLOCK_OFFSET:+VL_CLOCK_OFFSET=}'$offset' is no whole number of hours from -24 to 24." >&2
    exit 2
fi
clock=(--clock-offset "$offset")

# The market's day began 90 minutes before the start (never before 06:00
# of the exchange's day), so that a chart of the day has its bars
# (tests/support/DemoTerminal.h starts it alike).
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
    "$template" && printf '\n[Dialogs]\nLoadMsData\\MasterDir="%s"\n' "$metastock") || exit 1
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
if [ "$offset" != 0 ] && [ "$offset" != -0 ]; then
    side="east"
    [ "$offset" -lt 0 ] && side="west"
    echo "The exchange's clock is ${offset#-} h $side of this machine's (VL_CLOCK_OFFSET sets it): the status bar shows"
    echo "its time, the tables and charts this machine's (File > Options..., Time Zone Mode \"Local Time\" shows"
    echo "them on the exchange's clock too)."
fi

XDG_CONFIG_HOME="$config" VORMLINK_DATA_DIR="$data" "$terminal_bin" &
terminal_pid=$!
echo "terminal $terminal_pid" >>"$work/pids"
wait "$terminal_pid"
status=$?
terminal_pid=
exit $status
