#!/usr/bin/env bash
# Runs the test suites of a built test tree while the machine is busy with
# something else, as on a shared machine or a CI runner: no outcome may depend
# on how fast it is.
#
#   scripts/stress-test.sh [build-dir] [ctest arguments...]
#
# build-dir defaults to build/test (what `make test` builds); ctest runs with
# one job per core unless the arguments say otherwise. LOAD says what else
# runs:
#   cpu    (the default) a CPU hog on every core; HOGS sets their number.
#   build  a second build beside the tests: the tree's own compile commands
#          (sanitized, no ccache) run over and over, BUILD_JOBS at a time (one
#          per core by default), into a scratch folder, with a writer that
#          writes and syncs a large file in turn as links do: many short
#          processes, memory and disk.
#   both   the two together.
# STALLS=1 also freezes the running suites now and then for up to 90 ms each,
# as a loaded virtual machine or a container over its processor quota does.
# The benchmarks of the screen's budget (a trading day's load and its bytes
# per row, the history chart's paint and indicators, the table window's
# blocks, the automation server's stall) run from the optimised build in
# BENCH_DIR (build/release, where the make target builds them) once before
# the load starts and once under it, each run after the machine's load
# average: the figures quiet and loaded side by side. BENCH=0 skips them.
# The CPU hogs need stress-ng (`scripts/install-deps.sh stress`).
set -euo pipefail

build=${1:-build/test}
[ $# -gt 0 ] && shift
if [ ! -f "$build/CTestTestfile.cmake" ]; then
  echo "stress-test: $build is no built test tree (run make test first)" >&2
  exit 2
fi
load=${LOAD:-cpu}
case "$load" in cpu|build|both) ;; *) echo "stress-test: LOAD is cpu, build or both, not $load" >&2; exit 2 ;; esac
if [ "$load" != build ] && ! command -v stress-ng >/dev/null 2>&1; then
  echo "stress-test: stress-ng is missing (scripts/install-deps.sh stress)" >&2
  exit 2
fi
if [ "$load" != cpu ] && [ ! -f "$build/compile_commands.json" ]; then
  echo "stress-test: $build has no compile_commands.json for the second build" >&2
  exit 2
fi

cores=$(nproc)
hogs=${HOGS:-$cores}
build_jobs=${BUILD_JOBS:-$cores}
jobs=(-j "$cores")
for arg in "$@"; do
  case "$arg" in -j*|--parallel*) jobs=() ;; esac
done

# Everything the load starts runs in process groups of its own, ended
# however the run ends.
loaders=()
scratch=
stop_load() {
  local g
  for g in "${loaders[@]}"; do kill -TERM -- "-$g" 2>/dev/null || true; done
  for g in "${loaders[@]}"; do wait "$g" 2>/dev/null || true; done
  if [ -n "$scratch" ]; then rm -rf "$scratch"; fi
}
trap stop_load EXIT
trap 'exit 130' INT TERM

# The benchmarks and the filters of their figures (all when empty).
bench_dir=${BENCH_DIR:-build/release}
benches=(
  "vl_bench_trading_day:BM_DayAllTrades"
  "vl_bench_historychart_indicators:BM_PaintTenThousandBarsWithFiveIndicators|BM_RecomputeEightIndicatorsAfterOneNewBar|BM_EachIndicatorAlone/.*"
  "vl_bench_tablewindow:"
  "vl_bench_dbus_automation:"
)
run_benches() {
  local when=$1 entry name filter
  [ "${BENCH:-1}" = 1 ] || return 0
  for entry in "${benches[@]}"; do
    name=${entry%%:*}
    filter=${entry#*:}
    [ -x "$bench_dir/bench/$name" ] || { echo "stress-test: no $bench_dir/bench/$name, its figures are left out"; continue; }
    echo "== $name, $when: $(uptime)"
    local args=(--benchmark_counters_tabular=false)
    [ -n "$filter" ] && args+=("--benchmark_filter=$filter")
    case "$name" in
      *dbus*) (cd "$root" && QT_QPA_PLATFORM=offscreen timeout 900 sh tests/automation/dbus/run-under-bus.sh "$bench_dir/bench/$name" "${args[@]}") || echo "stress-test: $name failed" ;;
      *) (cd "$root" && QT_QPA_PLATFORM=offscreen timeout 900 "$bench_dir/bench/$name" "${args[@]}") || echo "stress-test: $name failed" ;;
    esac
  done
}
root=$(pwd)
case "$bench_dir" in /*) ;; *) bench_dir="$root/$bench_dir" ;; esac
run_benches quiet

if [ "$load" != build ]; then
  setsid stress-ng --cpu "$hogs" --cpu-method matrixprod --quiet --timeout 0 &
  loaders+=($!)
fi

if [ "$load" != cpu ]; then
  scratch=$(mktemp -d "${TMPDIR:-/tmp}/vl-stress-build.XXXXXX")
  # The tree's compile commands, each writing its object into the scratch
  # folder instead of the tree (the precompiled headers are only read).
  python3 - "$build/compile_commands.json" "$scratch" >"$scratch/commands" <<'PY'
import json, re, sys
entries, scratch = json.load(open(sys.argv[1])), sys.argv[2]
for i, e in enumerate(entries):
    command = e["command"]
    if ".gch" in command or " -o " not in command:
        continue
    command = re.sub(r" -o \S+", " -o %s/%d.o" % (scratch, i), command, count=1)
    print("cd %s && %s" % (e["directory"], command))
PY
  setsid bash -c '
    scratch=$1 jobs=$2
    # A second build compiles, in no fixed order, over and over.
    compile() {
      while :; do
        shuf "$scratch/commands" | CCACHE_DISABLE=1 xargs -d "\n" -P "$jobs" -I{} sh -c "{} 2>/dev/null; true"
        rm -f "$scratch"/*.o
      done
    }
    # And links: a few hundred megabytes written and synced, again and again.
    link() {
      while :; do
        dd if=/dev/zero of="$scratch/linked" bs=1M count=384 conv=fsync status=none
        rm -f "$scratch/linked"
        sleep 1
      done
    }
    compile & link & wait' stress-build "$scratch" "$build_jobs" &
  loaders+=($!)
fi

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
case "$load" in
  cpu) what="$hogs CPU hogs" ;;
  build) what="a second build of $build_jobs jobs" ;;
  both) what="$hogs CPU hogs and a second build of $build_jobs jobs" ;;
esac
# The load takes a few seconds to reach every core.
if [ "${BENCH:-1}" = 1 ]; then
  sleep 15
  run_benches "under $what"
fi
echo "stress-test: $what on $cores cores$([ "$stalls" = 1 ] && echo ', suites frozen at random'); suites of $build"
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
echo "stress-test: $what; $(( $(date +%s) - start )) s; ctest exit $status"
exit $status
