#!/usr/bin/env bash
# Runs the test suites of a built test tree while a CPU hog runs on every
# core, as on a busy machine: no outcome may depend on how fast it is.
#
#   scripts/stress-test.sh [build-dir] [ctest arguments...]
#
# build-dir defaults to build/test (what `make test` builds); ctest runs with
# one job per core unless the arguments say otherwise. HOGS sets the number of
# hogs (one per core by default). STALLS=1 also freezes the running suites now
# and then for up to 90 ms each, as a loaded virtual machine or a container
# over its processor quota does. Needs stress-ng
# (`scripts/install-deps.sh stress`).
set -euo pipefail

build=${1:-build/test}
[ $# -gt 0 ] && shift
if [ ! -f "$build/CTestTestfile.cmake" ]; then
  echo "stress-test: $build is no built test tree (run make test first)" >&2
  exit 2
fi
if ! command -v stress-ng >/dev/null 2>&1; then
  echo "stress-test: stress-ng is missing (scripts/install-deps.sh stress)" >&2
  exit 2
fi

cores=$(nproc)
hogs=${HOGS:-$cores}
jobs=(-j "$cores")
for arg in "$@"; do
  case "$arg" in -j*|--parallel*) jobs=() ;; esac
done

# The hogs run in a process group of their own, ended however the run ends.
setsid stress-ng --cpu "$hogs" --cpu-method matrixprod --quiet --timeout 0 &
hog=$!
stop_hogs() { kill -TERM -- "-$hog" 2>/dev/null || true; wait "$hog" 2>/dev/null || true; }
trap stop_hogs EXIT
trap 'exit 130' INT TERM

# Freezes a third of ctest's running suites at a time, each for 10 to 90 ms.
stall() {
  local parent=$1 kids c
  trap 'for c in $(pgrep -P "$parent"); do kill -CONT "$c" 2>/dev/null; done; exit 0' TERM
  while kill -0 "$parent" 2>/dev/null; do
    kids=$(pgrep -P "$parent" || true)
    for c in $kids; do
      if (( RANDOM % 3 == 0 )); then
        kill -STOP "$c" 2>/dev/null || continue
        sleep "0.0$(( RANDOM % 9 + 1 ))"
        kill -CONT "$c" 2>/dev/null || true
      fi
    done
    sleep "0.0$(( RANDOM % 5 + 1 ))"
  done
}

stalls=${STALLS:-0}
echo "stress-test: $hogs CPU hogs on $cores cores$([ "$stalls" = 1 ] && echo ', suites frozen at random'); suites of $build"
start=$(date +%s)
status=0
cd "$build"
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 ASAN_OPTIONS=detect_leaks=1 \
  QT_QPA_PLATFORM=offscreen ctest --output-on-failure "${jobs[@]}" "$@" &
tests=$!
staller=
if [ "$stalls" = 1 ]; then
  stall "$tests" &
  staller=$!
fi
wait "$tests" || status=$?
if [ -n "$staller" ]; then
  kill -TERM "$staller" 2>/dev/null || true
  wait "$staller" 2>/dev/null || true
fi
echo "stress-test: $hogs hogs; $(( $(date +%s) - start )) s; ctest exit $status"
exit $status
