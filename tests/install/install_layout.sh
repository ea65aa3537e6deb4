#!/bin/sh
# Installs the build into a temporary DESTDIR under the prefix /usr, as the
# package does, and checks what a Debian desktop and the session bus find
# there: every file and no other, the icon's sizes, the desktop entry and the
# AppStream data as their validators see them, the activation file naming
# the installed terminal, manual pages that format cleanly, the installed
# programs answering --version and --help without a display, and the
# installed demo started as a trader starts it and ended with its servers.
#
#   install_layout.sh <cmake> <source folder> <build folder> <version>
set -u
cmake=$1 source=$2 build=$3 version=$4
work=$(mktemp -d "${TMPDIR:-/tmp}/vl-install.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT INT TERM
root="$work/root"
id=org.vormlink.Terminal
programs="vormlink vormlink-automation vormlink-gateway vormlink-history vormlink-demo"
sizes="16 22 24 32 48 64 128 256"
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

if ! DESTDIR="$root" "$cmake" --install "$build" --prefix /usr >"$work/install.log" 2>&1; then
    cat "$work/install.log" >&2
    echo "FAIL: cmake --install" >&2
    exit 1
fi

# Every file the installation is to hold, and nothing else.
{
    for p in $programs; do
        echo "usr/bin/$p"
        echo "usr/share/man/man1/$p.1.gz"
    done
    echo "usr/share/applications/$id.desktop"
    echo "usr/share/applications/$id.Demo.desktop"
    echo "usr/share/vormlink/demo-profile.ini"
    echo "usr/share/metainfo/$id.metainfo.xml"
    echo "usr/share/dbus-1/services/$id.service"
    echo "usr/share/icons/hicolor/scalable/apps/$id.svg"
    for s in $sizes; do
        echo "usr/share/icons/hicolor/${s}x$s/apps/$id.png"
    done
} | sort >"$work/expected"
(cd "$root" && find . ! -type d | sed 's#^\./##' | sort) >"$work/installed"
if ! diff -u "$work/expected" "$work/installed" >"$work/diff"; then
    cat "$work/diff" >&2
    fail "the installed files differ from the expected ones (- expected, + installed)"
fi

for p in $programs; do
    [ -x "$root/usr/bin/$p" ] || fail "usr/bin/$p is not executable"
done

# Each picture of the icon has the size of its folder (the PNG header's
# width and height, big-endian, from byte 16).
for s in $sizes; do
    png="$root/usr/share/icons/hicolor/${s}x$s/apps/$id.png"
    [ -f "$png" ] || continue
    set -- $(od -An -tu1 -j16 -N8 "$png")
    if [ $# -ne 8 ]; then
        fail "$png has no PNG header"
        continue
    fi
    w=$(($1 * 16777216 + $2 * 65536 + $3 * 256 + $4))
    h=$(($5 * 16777216 + $6 * 65536 + $7 * 256 + $8))
    [ "$w" = "$s" ] && [ "$h" = "$s" ] || fail "$png is ${w}x$h, not ${s}x$s"
done

for desktop in "$root/usr/share/applications/$id.desktop" "$root/usr/share/applications/$id.Demo.desktop"; do
    [ -f "$desktop" ] || continue
    desktop-file-validate "$desktop" >"$work/desktop.log" 2>&1 || { cat "$work/desktop.log" >&2; fail "desktop-file-validate"; }
    # The entry starts an installed program by name and shows the installed icon.
    exec_program=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
    [ -n "$exec_program" ] && [ -x "$root/usr/bin/$exec_program" ] || fail "the desktop entry's Exec ($exec_program) is no installed program"
    grep -qx "Icon=$id" "$desktop" || fail "the desktop entry's Icon is not $id"
    grep -q '^Categories=.*Finance;' "$desktop" && grep -q '^Categories=.*Office;' "$desktop" \
        || fail "the desktop entry is not in Office and Finance"
done
demo_entry="$root/usr/share/applications/$id.Demo.desktop"
grep -qx "Name=Vormlink Demo" "$demo_entry" || fail "the demo's desktop entry is not named Vormlink Demo"
grep -qx "Exec=vormlink-demo" "$demo_entry" || fail "the demo's desktop entry does not start vormlink-demo"

metainfo="$root/usr/share/metainfo/$id.metainfo.xml"
if [ -f "$metainfo" ]; then
    appstreamcli validate --no-net "$metainfo" >"$work/metainfo.log" 2>&1 || { cat "$work/metainfo.log" >&2; fail "appstreamcli validate"; }
    # The whole tree: the metadata together with its desktop entry and icon.
    appstreamcli validate-tree --no-net "$root" >"$work/tree.log" 2>&1 || { cat "$work/tree.log" >&2; fail "appstreamcli validate-tree"; }
    grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" || fail "the metadata does not launch $id.desktop"
    grep -q "<dbus type=\"user\">$id</dbus>" "$metainfo" || fail "the metadata does not name the bus name $id"
fi

# The activation file: the bus starts the installed terminal for a client.
service="$root/usr/share/dbus-1/services/$id.service"
if [ -f "$service" ]; then
    [ "$(sed -n 1p "$service")" = "[D-BUS Service]" ] || fail "the activation file has no [D-BUS Service] group"
    grep -qx "Name=$id" "$service" || fail "the activation file does not name $id"
    grep -qx "Exec=/usr/bin/vormlink --automation" "$service" || fail "the activation file does not start /usr/bin/vormlink --automation: $(grep '^Exec=' "$service")"
fi

# The manual pages: well-formed, named after their program, with its
# options, and without the path of the build they came from.
for p in $programs; do
    page="$root/usr/share/man/man1/$p.1.gz"
    [ -f "$page" ] || continue
    gzip -t "$page" || { fail "$page is no gzip file"; continue; }
    gzip -dc "$page" >"$work/$p.1"
    upper=$(echo "$p" | tr 'a-z' 'A-Z')
    grep -q "^\.TH \"\?$upper\"\? \"\?1\"\?" "$work/$p.1" || fail "$p.1 has no title line for $upper(1)"
    grep -q '^\.SH \(OPTIONS\|DESCRIPTION\)' "$work/$p.1" || fail "$p.1 has no description"
    grep -qF -e "$build" -e "$source" "$work/$p.1" && fail "$p.1 names the source or build folder"
    LC_ALL=C.UTF-8 groff -man -ww -z "$work/$p.1" >"$work/groff.log" 2>&1
    [ -s "$work/groff.log" ] && { cat "$work/groff.log" >&2; fail "$p.1 formats with warnings"; }
done
# An option of each program, as its --help lists it.
for pair in vormlink:register vormlink-automation:follow vormlink-gateway:port vormlink-history:seed; do
    p=${pair%%:*} option=${pair#*:}
    [ -f "$work/$p.1" ] && ! grep -q -- "-$option" "$work/$p.1" && fail "$p.1 does not list --$option"
done

# The installed programs run from the DESTDIR; --version and --help need no display.
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
out=$("$root/usr/bin/vormlink" --version 2>"$work/err") || fail "vormlink --version failed: $(cat "$work/err")"
[ "$out" = "vormlink $version" ] || fail "vormlink --version printed \"$out\", not \"vormlink $version\""
for p in $programs; do
    "$root/usr/bin/$p" --help >"$work/help" 2>"$work/err" || { fail "$p --help failed: $(cat "$work/err")"; continue; }
    grep -q "sage: \(.*/\)*$p " "$work/help" || fail "$p --help shows no usage line naming $p"
done
"$root/usr/bin/vormlink-gateway" --help | grep -q -- '--port' || fail "vormlink-gateway --help does not list --port"

# The installed terminal starts as far as writing a user's own activation
# file, which names it where it lies (a private profile and data folder).
mkdir -p "$work/home" "$work/config" "$work/data" "$work/vl"
HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" VORMLINK_DATA_DIR="$work/vl" \
    QT_QPA_PLATFORM=offscreen "$root/usr/bin/vormlink" --register >"$work/register.log" 2>&1
own="$work/data/dbus-1/services/$id.service"
if [ -f "$own" ]; then
    grep -qx "Exec=$root/usr/bin/vormlink --automation" "$own" || fail "--register named $(grep '^Exec=' "$own")"
else
    cat "$work/register.log" >&2
    fail "the installed vormlink --register wrote no activation file"
fi

# The installed demo as a trader starts it: vormlink-demo starts the
# installed gateway and history server and the terminal with the demo
# profile under the user's data folder; the terminal's end stops both.
demo_home="$work/demo-home"
demo_work="$demo_home/data/vormlink/demo"
mkdir -p "$demo_home"
HOME="$demo_home" XDG_DATA_HOME="$demo_home/data" XDG_CONFIG_HOME="$demo_home/config" QT_QPA_PLATFORM=offscreen \
    "$root/usr/bin/vormlink-demo" >"$work/demo.log" 2>&1 &
demo_pid=$!
pid_of() { sed -n "s/^$1 \([0-9][0-9]*\)\$/\1/p" "$demo_work/pids" 2>/dev/null; }
# Tenths of a second; the sanitized history server writes a year of
# sessions before it listens, which takes minutes on a busy machine.
waited=0
while [ "$waited" -lt 3000 ] && [ -z "$(pid_of terminal)" ] && kill -0 "$demo_pid" 2>/dev/null; do
    sleep 0.1
    waited=$((waited + 1))
done
terminal=$(pid_of terminal) gateway=$(pid_of gateway) history=$(pid_of history)
if [ -z "$terminal" ] || [ -z "$gateway" ] || [ -z "$history" ]; then
    cat "$work/demo.log" >&2
    fail "vormlink-demo started no terminal (pids: $(cat "$demo_work/pids" 2>/dev/null))"
    kill "$demo_pid" 2>/dev/null
else
    [ "$(readlink "/proc/$gateway/exe")" = "$root/usr/bin/vormlink-gateway" ] || fail "the demo's gateway is $(readlink "/proc/$gateway/exe")"
    [ "$(readlink "/proc/$history/exe")" = "$root/usr/bin/vormlink-history" ] || fail "the demo's history server is $(readlink "/proc/$history/exe")"
    profile="$demo_work/config/Brenvik Software/vormlink 2.0/Vormlink.ini"
    port=$(sed -n 's/^vormlink-gateway listening on [0-9.]*:\([0-9][0-9]*\).*/\1/p' "$demo_work/gateway.out")
    { [ -n "$port" ] && grep -qxF "00\\RemotePort=$port" "$profile"; } || fail "the demo profile does not name the gateway's port ($port)"
    grep -qxF '00\Login=demo' "$profile" || fail "the demo profile does not log in as demo"
    kill -TERM "$terminal"
    waited=0
    while [ "$waited" -lt 1200 ] && kill -0 "$demo_pid" 2>/dev/null; do
        sleep 0.1
        waited=$((waited + 1))
    done
    kill -0 "$demo_pid" 2>/dev/null && { fail "vormlink-demo did not end with its terminal"; kill "$demo_pid"; }
    kill -0 "$gateway" 2>/dev/null && { fail "the demo's gateway outlived the terminal"; kill "$gateway"; }
    kill -0 "$history" 2>/dev/null && { fail "the demo's history server outlived the terminal"; kill "$history"; }
fi
wait "$demo_pid" 2>/dev/null

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed" >&2; exit 1; }
echo "install layout: all checks passed"
