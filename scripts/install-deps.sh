#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only those missing.
# Idempotent and quiet; runs apt-get as root, or through sudo otherwise.
# clang is one of them: `make test` has it read every unit the fuzz build
# compiles (scripts/clang-syntax.py); python3-openpyxl reads the exported
# workbooks back in the export suites. `install-deps.sh fuzz` adds its
# libFuzzer runtime for `make fuzz`, `install-deps.sh stress` the CPU hog of
# scripts/stress-test.sh (the ordinary build and `make test` need neither).
set -euo pipefail

packages=(
  cmake ninja-build g++ make pkg-config ccache mold
  qt6-base-dev qt6-base-dev-tools libgl-dev dbus-daemon
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev libcrypto++-dev libtinyxml-dev libssl-dev
  libcurl4-openssl-dev libxlsxwriter-dev
  qt6-multimedia-dev qt6-svg-dev breeze-icon-theme fonts-dejavu-core
  help2man librsvg2-bin desktop-file-utils appstream dpkg-dev
  clang python3 python3-openpyxl
)
case "${1:-}" in
  fuzz) packages+=(libclang-rt-14-dev) ;;
  stress) packages+=(stress-ng) ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  run=()
elif command -v sudo >/dev/null 2>&1; then
  run=(sudo)
else
  echo "install-deps: missing packages (${missing[*]}) and no root or sudo to install them" >&2
  exit 1
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${run[@]}" apt-get update -qq
"${run[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
