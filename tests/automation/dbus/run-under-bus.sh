#!/bin/sh
# Runs a command on a private session bus of its own: a bus configuration
# made for the run (its service folder inside a private XDG data folder, a
# small outgoing queue per client) and a private HOME, XDG folders and data
# folder that terminals the bus activates inherit. Everything is removed
# afterwards.
#
#   run-under-bus.sh <command> [arguments...]
set -u
work=$(mktemp -d "${TMPDIR:-/tmp}/vl-bus.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT INT TERM
mkdir -p "$work/home" "$work/config" "$work/data/dbus-1/services" "$work/cache" "$work/runtime" "$work/vormlink"
chmod 700 "$work/runtime"
cat >"$work/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=$work/runtime</listen>
  <auth>EXTERNAL</auth>
  <servicedir>$work/data/dbus-1/services</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
  <limit name="max_outgoing_bytes">4000000</limit>
  <limit name="max_incoming_bytes">64000000</limit>
  <limit name="max_message_size">16000000</limit>
  <limit name="service_start_timeout">60000</limit>
  <limit name="auth_timeout">30000</limit>
  <limit name="reply_timeout">60000</limit>
</busconfig>
CONF
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" \
       XDG_CACHE_HOME="$work/cache" XDG_RUNTIME_DIR="$work/runtime" VORMLINK_DATA_DIR="$work/vormlink" \
       QT_QPA_PLATFORM=offscreen VL_PRIVATE_BUS=1
unset DBUS_SESSION_BUS_ADDRESS
dbus-run-session --config-file="$work/bus.conf" -- "$@"
