#!/bin/bash
# Walks the demo terminal from each seed (see tests/walk/walk_main.cpp), a
# few walks at once, and sums what they found: the seeds whose walk failed,
# with their trails, the enabled commands that no walk saw do anything, and
# the coverage table: per kind of item how many the walks found enabled and
# how many they ran, the share of steps with slot 00 ready, and the enabled
# items no walk ran (never-ran.txt).
#   scripts/walk.sh <test build folder> "<seeds>" <actions per seed> [parallel walks]
# WALK_SWEEP=1: after long walks, each seed chooses in an open menu only the
# items no walk in the folder has run while there are any (vl_walk --sweep).
# WALK_SCREEN=WxH: the walks' screen (vl_walk --screen; 1280x800 is the
# smallest the program supports), instead of the suites' 1680x1050.
set -u
WALK_SWEEP=${WALK_SWEEP:-}
WALK_SCREEN=${WALK_SCREEN:-}
build=$1
seeds=$2
actions=$3
jobs=${4:-4}
out="$build/walks"
mkdir -p "$out"
walker="$(cd "$build" && pwd)/tests/walk/vl_walk"
out="$(cd "$out" && pwd)"

export QT_QPA_PLATFORM=offscreen
# The walks' own sandboxes and temporary files stay in the walks' folder.
export TMPDIR="$out/tmp"
mkdir -p "$TMPDIR"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}

walk_one() {
    local seed=$1 began known
    began=$(date +%s)
    # What the walks that ended before this one (in this folder) ran: this
    # walk wants what none of them did, so the seeds share out the items.
    known="$out/seed-$seed.known"
    find "$out" -maxdepth 1 -name 'seed-*.cover' -exec cat {} + >"$known" 2>/dev/null
    if (cd "$out" && "$walker" --seed "$seed" --actions "$actions" --trail "$out/seed-$seed.trail" \
            --stats "$out/seed-$seed.stats" --cover "$out/seed-$seed.cover" --known "$known" \
            ${WALK_SWEEP:+--sweep} ${WALK_SCREEN:+--screen "$WALK_SCREEN"} >"$out/seed-$seed.log" 2>&1); then
        echo "seed $seed: $(grep -m1 '^walk: .* actions' "$out/seed-$seed.log") in $(( $(date +%s) - began )) s"
    else
        echo "seed $seed: FAILED, log $out/seed-$seed.log, trail $out/seed-$seed.trail"
    fi
}
export -f walk_one
export walker out actions WALK_SWEEP WALK_SCREEN

for s in $seeds; do rm -f "$out/seed-$s.stats" "$out/seed-$s.cover"; done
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

# A window or dialog whose frame reached past its screen's room, once each
# (the listing at the end of each walk's log).
for s in $seeds; do
    sed -n '/^walk: [0-9]* windows did not fit the screen:$/,/^walk: /{/^  /p}' "$out/seed-$s.log" 2>/dev/null
done | sort -u > "$out/unfit.txt"
echo "walk: windows and dialogs that did not fit the screen: $(wc -l < "$out/unfit.txt")"
cat "$out/unfit.txt"

: > "$out/never-ran.txt"
# The coverage table: an item counts once per kind, offered when some step
# found it enabled, run when some step ran it.
for s in $seeds; do cat "$out/seed-$s.cover" 2>/dev/null; done | awk -F'\t' -v never="$out/never-ran.txt" '
    $1 == "ready" { ready += $2; steps += $3; next }
    $1 == "opens" || $1 == "call" || $1 == "met" || $1 == "gateway" { next }
    { key = $1 "\t" $2; offered[key] += $3; ran[key] += $4; kinds[$1] = 1 }
    END {
        for (k in offered) {
            split(k, part, "\t")
            if (offered[k] > 0 || ran[k] > 0) items[part[1]]++
            if (ran[k] > 0) used[part[1]]++
            if (offered[k] > 0 && ran[k] == 0) printf "  %s: %s (offered %d times)\n", part[1], part[2], offered[k] > never
        }
        printf "walk: coverage (items offered enabled / run, over all seeds)\n"
        printf "  %-48s %8s %8s\n", "kind", "offered", "ran"
        n = 0
        for (k in kinds) order[++n] = k
        for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (order[j] < order[i]) { t = order[i]; order[i] = order[j]; order[j] = t }
        for (i = 1; i <= n; i++) printf "  %-48s %8d %8d\n", order[i], items[order[i]], used[order[i]]
        printf "walk: slot 00 ready in %d of %d steps (%.1f%%)\n", ready, steps, steps ? 100.0 * ready / steps : 0
    }'
# The trading commands of the table windows' menus and tool bars, the
# racing client's calls (and the kinds of window each met: a window kind,
# the dialog or menu in front, "a held answer" while the gateway held one),
# and the transactions that reached the gateway and were accepted.
for s in $seeds; do cat "$out/seed-$s.cover" 2>/dev/null; done | awk -F'\t' '
    BEGIN {
        n = split("Add Buy Order|Add Sell Order|Change Order|Remove One Order|Remove Orders...|Add Buy Stop Order|Add Sell Stop Order|Change Stop Order|Remove Stop Order|Activate Stop Order|Add Address Buy Order|Add Address Sell Order|Accept Address Order|Change Address Order|Remove Address Order", items, "|")
        for (i = 1; i <= n; i++) trading[items[i]] = 1
        n = split("ORDERS: Buy|ORDERS: Sell|ORDERS: Change|ORDERS: Remove|STOPORDERS: Stop Buy|STOPORDERS: Stop Sell|STOPORDERS: Change|STOPORDERS: Remove|ORDERBOOK: Best Buy|ORDERBOOK: Best Sell", items, "|")
        for (i = 1; i <= n; i++) buttons[items[i]] = 1
    }
    $1 == "call" { sent[$2] += $3; answered[$2] += $4; errors[$2] += $5; next }
    $1 == "met" { met[$2] += $4; metBy[$2 "\t" $3] += $4; next }
    $1 == "gateway" { reached[$2] += $3; accepted[$2] += $4; next }
    $1 ~ /^context menu item (ORDERS|STOPORDERS|ORDERBOOK|FIRMS|NEGDEALS|SECURITIES)$/ {
        item = $2; sub(/^.* > /, "", item); sub(/ +$/, "", item)
        if (item in trading) { key = substr($1, 19) ": " item; cmdOffered[key] += $3; cmdRan[key] += $4 }
        next
    }
    $1 == "toolbar button" && ($2 in buttons) { key = "tool bar " $2; cmdOffered[key] += $3; cmdRan[key] += $4 }
    function sorted(arr, keys,    n, k, i, j, t) {
        n = 0
        for (k in arr) keys[++n] = k
        for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (keys[j] < keys[i]) { t = keys[i]; keys[i] = keys[j]; keys[j] = t }
        return n
    }
    END {
        printf "walk: trading commands (offered enabled / run, over all seeds)\n"
        n = sorted(cmdOffered, keys)
        for (i = 1; i <= n; i++) printf "  %-48s %8d %8d\n", keys[i], cmdOffered[keys[i]], cmdRan[keys[i]]
        printf "walk: the racing client'"'"'s calls (sent / answered / answered with an error)\n"
        n = sorted(sent, keys)
        for (i = 1; i <= n; i++) printf "  %-48s %8d %8d %8d\n", keys[i], sent[keys[i]], answered[keys[i]], errors[keys[i]]
        printf "walk: client calls met, by what was open (window kind, dialog or menu in front, a held answer)\n"
        n = sorted(met, keys)
        for (i = 1; i <= n; i++) {
            line = ""
            for (k in metBy) { split(k, part, "\t"); if (part[1] == keys[i]) line = line " " part[2] "=" metBy[k] }
            printf "  %-40s %6d:%s\n", keys[i], met[keys[i]], line
        }
        printf "walk: transactions at the gateway (reached / accepted)\n"
        n = sorted(reached, keys)
        for (i = 1; i <= n; i++) printf "  %-48s %8d %8d\n", keys[i], reached[keys[i]], accepted[keys[i]]
    }'
sort -o "$out/never-ran.txt" "$out/never-ran.txt" 2>/dev/null || true
echo "walk: enabled items no walk ran: $(wc -l < "$out/never-ran.txt" 2>/dev/null || echo 0) (list in $out/never-ran.txt)"
cat "$out/never-ran.txt" 2>/dev/null
[ "$failed" -eq 0 ]
