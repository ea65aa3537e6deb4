#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a while each and says, per
# target, how many inputs it ran, the coverage it reached and any crash.
# usage: run-fuzz.sh <fuzz build dir> <seconds per target> [target...]
#
# Each target starts from its committed seeds (tests/fuzz/corpus/<name>) and
# from what earlier runs found (<build dir>/fuzz-corpus/<name>, kept between
# runs and never committed). A crash leaves its input in
# <build dir>/fuzz-crashes/<name>/; once fixed, it belongs in
# tests/fuzz/regressions/<name>/ so that `make test` replays it.
set -uo pipefail

build=${1:?fuzz build dir}
seconds=${2:?seconds per target}
shift 2
src=$(cd "$(dirname "$0")/.." && pwd)
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  read -r -a targets < <(tr ';' ' ' < "$build/fuzz_targets.txt")
fi

# The limit ReplayMain.cpp applies in the test build too.
malloc_limit_mb=$(sed -n 's/^set(VL_FUZZ_MALLOC_LIMIT_MB \([0-9]*\)).*/\1/p' "$src/tests/fuzz/CMakeLists.txt")

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
export QT_QPA_PLATFORM=offscreen
# The targets that read files and profiles keep them in memory when they can:
# on disk each input would wait for its writes.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then
  export TMPDIR=/dev/shm
fi

failed=0
summary=()
for name in "${targets[@]}"; do
  exe="$build/tests/fuzz/vl_fuzz_$name"
  if [ ! -x "$exe" ]; then
    echo "run-fuzz: no target $exe" >&2
    failed=1
    continue
  fi
  corpus="$build/fuzz-corpus/$name"
  crashes="$build/fuzz-crashes/$name"
  log="$build/fuzz-logs/$name.log"
  mkdir -p "$corpus" "$crashes" "$(dirname "$log")"
  echo "== $name: ${seconds}s"
  # The data dir of the cache file target is its own temporary folder.
  "$exe" -max_total_time="$seconds" -malloc_limit_mb="$malloc_limit_mb" -rss_limit_mb=4096 \
    -timeout=30 -max_len=65536 -print_final_stats=1 -artifact_prefix="$crashes/" \
    "$corpus" "$src/tests/fuzz/corpus/$name" > "$log" 2>&1
  rc=$?
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  cov=$(grep -Eo 'cov: [0-9]+ ft: [0-9]+' "$log" | tail -1)
  if [ $rc -eq 0 ]; then
    line="$name: ${execs:-?} executions (${rate:-?}/s), ${cov:-no coverage line}, no crash"
  else
    failed=1
    line="$name: CRASH after ${execs:-?} executions (${cov:-?}); input in $crashes/, log $log"
    grep -E '^==[0-9]+==ERROR|runtime error|fuzz check failed|out-of-memory|deadly signal|timeout' "$log" | head -3
  fi
  echo "$line"
  summary+=("$line")
done

echo "== fuzz summary"
printf '%s\n' "${summary[@]}"
exit $failed
