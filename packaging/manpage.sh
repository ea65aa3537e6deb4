#!/bin/sh
# Writes the compressed manual page of a program from its --help.
#
#   manpage.sh <program file> <version> <one-line description> <output .1.gz>
#
# The program runs by its bare name, its folder first on PATH, so that its
# usage lines name it as a user types it rather than by the folder it was
# built in.
set -eu
program=$1 version=$2 description=$3 out=$4
folder=$(cd "$(dirname "$program")" && pwd)
name=$(basename "$program")
tmp="$out.tmp"
# A sanitized build's leak report at exit is no part of the help text
# (the tests look for leaks); no program here needs a display for --help.
ASAN_OPTIONS=detect_leaks=0 QT_QPA_PLATFORM=offscreen PATH="$folder:$PATH" \
    help2man --no-info --section=1 --manual="User Commands" --source="Vormlink $version" \
    --version-string="$version" --name="$description" --output="$tmp" "$name"
gzip -9 -n -c "$tmp" >"$out"
rm -f "$tmp"
