#!/bin/sh
# Sort-code transfer benchmark: brindle-cli on a PLX file of at least 1 GiB and its block, against
# copying the same .plx and .tsq with cp, taken in turns in one run so both see the same disk and
# page cache. Prints the medians, their ratio and brindle-cli's peak memory per spike.
#
# usage: bench/transfer_bench.sh BUILD_DIR [WORK_DIR] [TEV_SIZE] [RUNS]
#   BUILD_DIR  a build folder holding make_demo_tank, convert_for_bench and brindle-cli
#   WORK_DIR   where the demo tank and the copies go (default: a new temporary folder, removed
#              at the end); needs about 2.2 times TEV_SIZE of free space
#   TEV_SIZE   data file size of the demo block (default 2560M, which gives a PLX file of
#              about 1.1 GiB)
#   RUNS       timed runs of each (default 5)
# MIN_PLX_BYTES (default 1073741824) stops the run when the PLX file comes out smaller.
#
# The cp figures are given twice: cp alone leaves its copies in the page cache, while the
# transfer flushes its new index to the disk before it swaps it in; "cp + fsync" flushes the
# copies too, which is the like-for-like comparison.
set -eu

BUILD=${1:?usage: transfer_bench.sh BUILD_DIR [WORK_DIR] [TEV_SIZE] [RUNS]}
BUILD=$(cd "$BUILD" && pwd)
TEV_SIZE=${3:-2560M}
RUNS=${4:-5}
MIN_PLX_BYTES=${MIN_PLX_BYTES:-1073741824}
. "$(dirname "$0")/work_folder.sh"

MAKE_DEMO_TANK=$BUILD/tools/make_demo_tank
CONVERT=$BUILD/bench/convert_for_bench
BRINDLE_CLI=$BUILD/cli/brindle-cli
for tool in "$MAKE_DEMO_TANK" "$CONVERT" "$BRINDLE_CLI"; do
    [ -x "$tool" ] || { echo "missing $tool: build the targets first" >&2; exit 1; }
done

now() { date +%s.%N; }
elapsed() { echo "$2 - $1" | bc -l; }
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "demo block with a $TEV_SIZE data file in $WORK ..." >&2
rm -rf "$WORK/tank"
BLOCK=$("$MAKE_DEMO_TANK" --out "$WORK/tank" --size "$TEV_SIZE" --seed 3 --print-block)
PLX=$("$CONVERT" "$BLOCK")
TSQ=$(ls "$BLOCK"/*.tsq)
PLX_BYTES=$(stat -c %s "$PLX")
TSQ_BYTES=$(stat -c %s "$TSQ")
if [ "$PLX_BYTES" -lt "$MIN_PLX_BYTES" ]; then
    echo "the PLX file has only $PLX_BYTES bytes; give a larger TEV_SIZE" >&2
    exit 1
fi
SPIKES=$("$BRINDLE_CLI" --dry-run "$PLX" 2>/dev/null | sed -n 's/.*: \([0-9]*\) spikes$/\1/p')

# Both sides start from the same warm page cache.
cat "$PLX" "$TSQ" >/dev/null
sync

: >"$WORK/cp.times"
: >"$WORK/cpsync.times"
: >"$WORK/transfer.times"
: >"$WORK/transfer.rss"
run=1
while [ "$run" -le "$RUNS" ]; do
    start=$(now)
    cp "$PLX" "$WORK/copy.plx"
    cp "$TSQ" "$WORK/copy.tsq"
    copied=$(now)
    sync "$WORK/copy.plx" "$WORK/copy.tsq"
    synced=$(now)
    elapsed "$start" "$copied" >>"$WORK/cp.times"
    elapsed "$start" "$synced" >>"$WORK/cpsync.times"
    rm -f "$WORK/copy.plx" "$WORK/copy.tsq"
    sync

    start=$(now)
    /usr/bin/time -f %M -o "$WORK/rss" "$BRINDLE_CLI" "$PLX" >/dev/null 2>&1
    done_at=$(now)
    elapsed "$start" "$done_at" >>"$WORK/transfer.times"
    cat "$WORK/rss" >>"$WORK/transfer.rss"
    sync
    echo "run $run of $RUNS done" >&2
    run=$((run + 1))
done

/usr/bin/time -f %M -o "$WORK/rss" "$BRINDLE_CLI" --version >/dev/null
BASE_RSS_KB=$(cat "$WORK/rss")
CP=$(median <"$WORK/cp.times")
CPSYNC=$(median <"$WORK/cpsync.times")
TRANSFER=$(median <"$WORK/transfer.times")
PEAK_RSS_KB=$(sort -n "$WORK/transfer.rss" | tail -1)

echo "PLX file:            $PLX_BYTES bytes, $SPIKES spikes"
echo "index:               $TSQ_BYTES bytes"
echo "runs:                $RUNS of each, medians"
printf 'cp .plx + .tsq:      %.3f s\n' "$CP"
printf 'cp + fsync:          %.3f s\n' "$CPSYNC"
printf 'brindle-cli:         %.3f s\n' "$TRANSFER"
printf 'ratio to cp:         %.2f\n' "$(echo "$TRANSFER / $CP" | bc -l)"
printf 'ratio to cp + fsync: %.2f\n' "$(echo "$TRANSFER / $CPSYNC" | bc -l)"
echo "peak memory:         $PEAK_RSS_KB KiB (the program alone: $BASE_RSS_KB KiB)"
if [ "${SPIKES:-0}" -gt 0 ]; then
    printf 'per spike:           %.2f bytes\n' \
        "$(echo "($PEAK_RSS_KB - $BASE_RSS_KB) * 1024 / $SPIKES" | bc -l)"
fi
