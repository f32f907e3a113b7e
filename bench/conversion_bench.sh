#!/bin/sh
# Conversion benchmark: vorlend-cli on demo blocks of about 100 MB and 1 GB against copying the
# same .tsq and .tev with cp, taken in turns in one run so both see the same disk and page cache.
# Prints for each size the medians, their ratio and the peak memory of both.
#
# usage: bench/conversion_bench.sh BUILD_DIR [WORK_DIR] [RUNS]
#   BUILD_DIR  a build folder holding make_demo_tank and vorlend-cli
#   WORK_DIR   where the demo tanks and the copies go (default: a new temporary folder, removed
#              at the end); needs about 3.5 GB of free space
#   RUNS       timed runs of each (default 5)
# SIZES (default "100M 1G") names the data file sizes of the demo blocks.
#
# Wall times depend on what else the machine runs; the CPU times (user + system, from
# /usr/bin/time) of both sides are printed too, as a figure that load changes less.
#
# The cp figures are given twice: cp alone leaves its copies in the page cache, while the
# conversion flushes its PLX file to the disk before it gives it its name; "cp + fsync" flushes
# the copies too, which is the like-for-like comparison.
set -eu

BUILD=${1:?usage: conversion_bench.sh BUILD_DIR [WORK_DIR] [RUNS]}
BUILD=$(cd "$BUILD" && pwd)
RUNS=${3:-5}
SIZES=${SIZES:-100M 1G}
. "$(dirname "$0")/work_folder.sh"

MAKE_DEMO_TANK=$BUILD/tools/make_demo_tank
VORLEND_CLI=$BUILD/cli/vorlend-cli
for tool in "$MAKE_DEMO_TANK" "$VORLEND_CLI"; do
    [ -x "$tool" ] || { echo "missing $tool: build the targets first" >&2; exit 1; }
done

now() { date +%s.%N; }
elapsed() { echo "$2 - $1" | bc -l; }
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

: >"$WORK/results"
for size in $SIZES; do
    echo "demo block with a $size data file in $WORK ..." >&2
    rm -rf "$WORK/tank-$size"
    BLOCK=$("$MAKE_DEMO_TANK" --out "$WORK/tank-$size" --size "$size" --seed 5 --print-block)
    TSQ=$(ls "$BLOCK"/*.tsq)
    TEV=$(ls "$BLOCK"/*.tev)
    PLX=$BLOCK.plx
    INPUT_BYTES=$(($(stat -c %s "$TSQ") + $(stat -c %s "$TEV")))

    # Both sides start from the same warm page cache.
    cat "$TSQ" "$TEV" >/dev/null
    sync

    for name in cp cpsync cli cp.rss cli.rss cp.cpu cli.cpu; do
        : >"$WORK/$name"
    done
    run=1
    while [ "$run" -le "$RUNS" ]; do
        start=$(now)
        /usr/bin/time -f '%M %U %S' -o "$WORK/rss" cp "$TSQ" "$TEV" "$WORK/"
        copied=$(now)
        sync "$WORK/$(basename "$TSQ")" "$WORK/$(basename "$TEV")"
        synced=$(now)
        elapsed "$start" "$copied" >>"$WORK/cp"
        elapsed "$start" "$synced" >>"$WORK/cpsync"
        awk '{ print $1 }' "$WORK/rss" >>"$WORK/cp.rss"
        awk '{ print $2 + $3 }' "$WORK/rss" >>"$WORK/cp.cpu"
        rm -f "$WORK/$(basename "$TSQ")" "$WORK/$(basename "$TEV")"
        sync

        rm -f "$PLX"
        start=$(now)
        /usr/bin/time -f '%M %U %S' -o "$WORK/rss" "$VORLEND_CLI" "$BLOCK" >/dev/null 2>&1
        finished=$(now)
        elapsed "$start" "$finished" >>"$WORK/cli"
        awk '{ print $1 }' "$WORK/rss" >>"$WORK/cli.rss"
        awk '{ print $2 + $3 }' "$WORK/rss" >>"$WORK/cli.cpu"
        sync
        echo "$size: run $run of $RUNS done" >&2
        run=$((run + 1))
    done
    PLX_BYTES=$(stat -c %s "$PLX")
    echo "$size $INPUT_BYTES $PLX_BYTES $(median <"$WORK/cp") $(median <"$WORK/cpsync")" \
        "$(median <"$WORK/cli") $(sort -n "$WORK/cp.rss" | tail -1)" \
        "$(sort -n "$WORK/cli.rss" | tail -1) $(median <"$WORK/cp.cpu") $(median <"$WORK/cli.cpu")" \
        >>"$WORK/results"
    rm -rf "$WORK/tank-$size"
done

echo "runs: $RUNS of each, medians; peak memory is the largest maximum resident set size"
printf '%-5s %13s %11s %7s %11s %14s %6s %13s %10s %15s %10s %10s\n' size "tsq+tev bytes" \
    "plx bytes" "cp s" "cp+fsync s" "vorlend-cli s" "ratio" "ratio (fsync)" "cp CPU s" \
    "vorlend CPU s" "cp KiB" "vorlend KiB"
while read -r size input plx cp cpsync cli cprss clirss cpcpu clicpu; do
    printf '%-5s %13s %11s %7.3f %11.3f %14.3f %6.2f %13.2f %10.2f %15.2f %10s %10s\n' "$size" \
        "$input" "$plx" "$cp" "$cpsync" "$cli" "$(echo "$cli / $cp" | bc -l)" \
        "$(echo "$cli / $cpsync" | bc -l)" "$cpcpu" "$clicpu" "$cprss" "$clirss"
done <"$WORK/results"
