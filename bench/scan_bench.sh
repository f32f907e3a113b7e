#!/bin/sh
# Store-scan benchmark: what the options dialog (and vorlend-cli --list) does with a block's
# index, on a real index of about 4 MB (a demo block), on 4 MB of random bytes, and on 40 MB of
# random bytes. An index of random bytes names a new store in nearly every record, so it shows
# what a scan costs per store; the real one what it costs per record.
# Prints for each index, in process (median of RUNS): the scan alone, which is what listing the
# stores costs, and the scan with what the dialog then does (merge into its store catalog and
# channel selection, default stores); then the stores found (offered or not), the peak memory,
# and the median wall time of vorlend-cli --list on a block folder holding it, with its ratio to
# the real index's.
#
# usage: bench/scan_bench.sh BUILD_DIR [WORK_DIR] [RUNS]
#   BUILD_DIR  a build folder holding make_demo_tank, vorlend-cli and scan_for_bench
#   WORK_DIR   where the blocks go (default: a new temporary folder, removed at the end)
#   RUNS       timed runs of each (default 5)
set -eu

BUILD=${1:?usage: scan_bench.sh BUILD_DIR [WORK_DIR] [RUNS]}
BUILD=$(cd "$BUILD" && pwd)
RUNS=${3:-5}
. "$(dirname "$0")/work_folder.sh"

MAKE_DEMO_TANK=$BUILD/tools/make_demo_tank
VORLEND_CLI=$BUILD/cli/vorlend-cli
SCAN=$BUILD/bench/scan_for_bench
for tool in "$MAKE_DEMO_TANK" "$VORLEND_CLI" "$SCAN"; do
    [ -x "$tool" ] || { echo "missing $tool: build the targets first" >&2; exit 1; }
done

now() { date +%s.%N; }
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# A demo block whose index is about 4 MB (the data file is about 7 times the index).
rm -rf "$WORK/tank"
"$MAKE_DEMO_TANK" --out "$WORK/tank" --size 30M --seed 3 >/dev/null
real=$(ls -d "$WORK"/tank/*/ | head -1)
real=${real%/}

random_block() { # NAME MEGABYTES
    mkdir -p "$WORK/$1"
    head -c "$(($2 * 1024 * 1024))" /dev/urandom >"$WORK/$1/$1.tsq"
    : >"$WORK/$1/$1.tev"
}
random_block random4 4
random_block random40 40

printf '%-10s %9s %10s %10s %9s %12s %10s %7s\n' index size scan "+dialog" stores "peak memory" \
    "--list" ratio
for block in "$real" "$WORK/random4" "$WORK/random40"; do
    index=$(ls "$block"/*.tsq)
    set -- $("$SCAN" "$index" "$RUNS")
    scan=$1 dialog=$3 stores=$5 peak=$7
    for _ in $(seq "$RUNS"); do
        start=$(now)
        "$VORLEND_CLI" --list "$block" >/dev/null
        end=$(now)
        echo "($end - $start) * 1000" | bc -l
    done >"$WORK/list-times"
    list=$(median <"$WORK/list-times")
    name=$(basename "$block")
    [ "$block" = "$real" ] && name=real
    [ "$block" = "$real" ] && real_list=$list
    printf '%-10s %7.1fMB %8sms %8sms %9s %10sMB %8.1fms %6.1fx\n' "$name" \
        "$(echo "$(stat -c %s "$index") / 1048576" | bc -l)" "$scan" "$dialog" "$stores" "$peak" \
        "$list" "$(echo "$list / $real_list" | bc -l)"
done
