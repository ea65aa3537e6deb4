#!/usr/bin/env bash
# Runs the test suites of a built test tree while a CPU hog runs on every
# core, as on a busy machine: no outcome may depend on how fast it is.
#
#   scripts/stress-test.sh [build-dir] [ctest arguments...]
#
# build-dir defaults to build/test (what `make test` builds); ctest runs with
# one job per core unless the arguments say otherwise. HOGS sets the number of
# hogs (one per core by default). Needs stress-ng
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

echo "stress-test: $hogs CPU hogs on $cores cores; suites of $build"
start=$(date +%s)
status=0
(
  cd "$build"
  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 ASAN_OPTIONS=detect_leaks=1 \
    QT_QPA_PLATFORM=offscreen ctest --output-on-failure "${jobs[@]}" "$@"
) || status=$?
echo "stress-test: $hogs hogs; $(( $(date +%s) - start )) s; ctest exit $status"
exit $status
