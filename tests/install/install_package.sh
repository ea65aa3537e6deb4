#!/bin/sh
# Makes the Debian package of the build with CPack, as `make package` does,
# and checks it: its files are those an installation into a DESTDIR holds,
# it carries no maintainer scripts, and its Depends names the package of
# every library of the runtime the programs link (Qt, zlib, Crypto++,
# TinyXML, OpenSSL, curl, libxlsxwriter).
#
#   install_package.sh <cmake> <cpack> <build folder>
set -u
cmake=$1 cpack=$2 build=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/vl-package.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT INT TERM
root="$work/root"
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# gzip rather than the package's xz: the same contents, made faster.
if ! "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work/package" \
        -D CPACK_DEBIAN_COMPRESSION_TYPE=gzip >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log" >&2
    echo "FAIL: cpack" >&2
    exit 1
fi
set -- "$work"/package/*.deb
if [ $# -ne 1 ] || [ ! -f "$1" ]; then
    ls -l "$work/package" >&2
    echo "FAIL: cpack made $# packages, not one" >&2
    exit 1
fi
deb=$1

if ! DESTDIR="$root" "$cmake" --install "$build" --prefix /usr >"$work/install.log" 2>&1; then
    cat "$work/install.log" >&2
    echo "FAIL: cmake --install" >&2
    exit 1
fi

# The package's files (not its folders) against the installation's.
(cd "$root" && find . ! -type d | sed 's#^\./##' | sort) >"$work/installed"
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }' | sort >"$work/packaged"
if [ ! -s "$work/packaged" ] || ! diff -u "$work/installed" "$work/packaged" >"$work/diff"; then
    cat "$work/diff" >&2
    fail "the package's files differ from the installation's (- installed, + packaged)"
fi
# The activation file in the package names the packaged terminal.
dpkg-deb --fsys-tarfile "$deb" | tar -xOf - ./usr/share/dbus-1/services/org.vormlink.Terminal.service \
    | grep -qx "Exec=/usr/bin/vormlink --automation" || fail "the packaged activation file does not start /usr/bin/vormlink"

# Only the control file and the checksums: no maintainer scripts.
dpkg-deb -e "$deb" "$work/control"
extra=$(cd "$work/control" && ls | grep -vx -e control -e md5sums)
[ -z "$extra" ] || fail "the package carries maintainer files: $extra"

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
# The packages of the libraries the programs link, as the system knows them.
ldd "$root"/usr/bin/* >"$work/ldd" 2>&1
for lib in libQt6Core libQt6Gui libQt6Widgets libQt6DBus libz libcrypto++ libtinyxml libssl libcrypto libcurl libxlsxwriter; do
    path=$(awk -v lib="$lib.so" 'index($1, lib) == 1 && $3 ~ /^\// { print $3; exit }' "$work/ldd")
    if [ -z "$path" ]; then
        fail "no installed program links $lib"
        continue
    fi
    owners=$(dpkg -S "*/$(basename "$path")" 2>/dev/null | sed 's/: .*//; s/, /\n/g' | sed 's/:.*//' | sort -u)
    [ -n "$owners" ] || { fail "no package owns $path"; continue; }
    found=
    for owner in $owners; do
        echo "$depends" | tr ',' '\n' | sed 's/^ *//; s/ .*//; s/:.*//' | grep -qx "$owner" && found=$owner
    done
    [ -n "$found" ] || fail "Depends lacks the package of $lib ($(echo $owners))"
done

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed" >&2; exit 1; }
echo "package: all checks passed"
