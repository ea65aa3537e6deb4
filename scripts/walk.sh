#!/bin/bash
# Walks the demo terminal from each seed (see tests/walk/walk_main.cpp), a
# few walks at once, and sums what they found: the seeds whose walk failed,
# with their trails, and the enabled commands that no walk saw do anything.
#   scripts/walk.sh <test build folder> "<seeds>" <actions per seed> [parallel walks]
set -u
build=$1
seeds=$2
actions=$3
jobs=${4:-4}
out="$build/walks"
mkdir -p "$out"
walker="$(cd "$build" && pwd)/tests/walk/vl_walk"
out="$(cd "$out" && pwd)"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}

walk_one() {
    local seed=$1
    if (cd "$out" && "$walker" --seed "$seed" --actions "$actions" --trail "$out/seed-$seed.trail" \
            --stats "$out/seed-$seed.stats" >"$out/seed-$seed.log" 2>&1); then
        echo "seed $seed: $(grep -m1 '^walk: .* actions' "$out/seed-$seed.log")"
    else
        echo "seed $seed: FAILED, log $out/seed-$seed.log, trail $out/seed-$seed.trail"
    fi
}
export -f walk_one
export walker out actions

for s in $seeds; do rm -f "$out/seed-$s.stats"; done
start=$(date +%s)
printf '%s\n' $seeds | xargs -P "$jobs" -I{} bash -c 'walk_one {}' | tee "$out/summary.txt"
failed=$(grep -c FAILED "$out/summary.txt")
total=0
for s in $seeds; do
    # The steps of the trail: a walk that died counts those it took.
    n=$(grep -vc '^#' "$out/seed-$s.trail" 2>/dev/null)
    total=$((total + ${n:-0}))
done
echo "walk: $total actions over $(printf '%s\n' $seeds | wc -l) seeds in $(( $(date +%s) - start )) s, $failed failed"

# A command is dead when it ran in some walk and no walk saw anything of it.
for s in $seeds; do cat "$out/seed-$s.stats" 2>/dev/null; done | awk -F'\t' '
    { runs[$1] += $2; seen[$1] += $3 }
    END { for (k in runs) if (seen[k] == 0) printf "  %s (%d runs)\n", k, runs[k] }' | sort > "$out/dead.txt"
echo "walk: enabled commands that showed nothing in any walk: $(wc -l < "$out/dead.txt")"
cat "$out/dead.txt"
[ "$failed" -eq 0 ]
