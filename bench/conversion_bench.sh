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
# SIZES (default "100M 1G") names the data file sizes of the demo blocks; STREAM_SIZES (default
# "1G") the samples of a stream-only block timed twice, its stream once in the .tev and once in
# .sev files (an empty value leaves them out); RECORD_SAMPLES (default 256) the int16 samples of
# each of its .tev records (4096 for records as monitor streams have them today, each written as
# four continuous blocks).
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
STREAM_SIZES=${STREAM_SIZES-1G}
RECORD_SAMPLES=${RECORD_SAMPLES:-256}
. "$(dirname "$0")/work_folder.sh"

MAKE_DEMO_TANK=$BUILD/tools/make_demo_tank
MAKE_STREAM_BLOCKS=$BUILD/bench/make_stream_blocks
VORLEND_CLI=$BUILD/cli/vorlend-cli
for tool in "$MAKE_DEMO_TANK" "$MAKE_STREAM_BLOCKS" "$VORLEND_CLI"; do
    [ -x "$tool" ] || { echo "missing $tool: build the targets first" >&2; exit 1; }
done

now() { date +%s.%N; }
elapsed() { echo "$2 - $1" | bc -l; }
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Times cp of the input files (alone, and with fsync) and vorlend-cli on the block, in turns;
# appends one line of medians to the results.
#   measure LABEL BLOCK FILE...
measure() {
    label=$1
    BLOCK=$2
    shift 2
    PLX=$BLOCK.plx
    INPUT_BYTES=$(stat -c %s "$@" | awk '{ s += $1 } END { print s }')

    # Both sides start from the same warm page cache.
    cat "$@" >/dev/null
    sync

    mkdir -p "$WORK/copies"
    for name in cp cpsync cli cp.rss cli.rss cp.cpu cli.cpu; do
        : >"$WORK/$name"
    done
    run=1
    while [ "$run" -le "$RUNS" ]; do
        start=$(now)
        /usr/bin/time -f '%M %U %S' -o "$WORK/rss" cp "$@" "$WORK/copies/"
        copied=$(now)
        sync "$WORK"/copies/*
        synced=$(now)
        elapsed "$start" "$copied" >>"$WORK/cp"
        elapsed "$start" "$synced" >>"$WORK/cpsync"
        awk '{ print $1 }' "$WORK/rss" >>"$WORK/cp.rss"
        awk '{ print $2 + $3 }' "$WORK/rss" >>"$WORK/cp.cpu"
        rm -f "$WORK"/copies/*
        sync

        rm -f "$PLX"
        start=$(now)
        /usr/bin/time -f '%M %U %S' -o "$WORK/rss" "$VORLEND_CLI" "$BLOCK" >/dev/null 2>&1
        finished=$(now)
        elapsed "$start" "$finished" >>"$WORK/cli"
        awk '{ print $1 }' "$WORK/rss" >>"$WORK/cli.rss"
        awk '{ print $2 + $3 }' "$WORK/rss" >>"$WORK/cli.cpu"
        sync
        echo "$label: run $run of $RUNS done" >&2
        run=$((run + 1))
    done
    PLX_BYTES=$(stat -c %s "$PLX")
    echo "$label $INPUT_BYTES $PLX_BYTES $(median <"$WORK/cp") $(median <"$WORK/cpsync")" \
        "$(median <"$WORK/cli") $(sort -n "$WORK/cp.rss" | tail -1)" \
        "$(sort -n "$WORK/cli.rss" | tail -1) $(median <"$WORK/cp.cpu") $(median <"$WORK/cli.cpu")" \
        >>"$WORK/results"
}

: >"$WORK/results"
for size in $SIZES; do
    echo "demo block with a $size data file in $WORK ..." >&2
    rm -rf "$WORK/tank-$size"
    block=$("$MAKE_DEMO_TANK" --out "$WORK/tank-$size" --size "$size" --seed 5 --print-block)
    measure "$size" "$block" "$block"/*.tsq "$block"/*.tev
    rm -rf "$WORK/tank-$size"
done

# One stream store of 16 int16 channels, kept in the .tev and then in .sev files: the same
# samples, the same PLX file.
for size in $STREAM_SIZES; do
    echo "stream blocks of $size of samples in $WORK ..." >&2
    rm -rf "$WORK/streams-$size"
    bytes=$(numfmt --from=iec "$size")
    "$MAKE_STREAM_BLOCKS" "$WORK/streams-$size" "$bytes" 16 "$RECORD_SAMPLES" >"$WORK/blocks"
    tev=$(sed -n 1p "$WORK/blocks")
    sev=$(sed -n 2p "$WORK/blocks")
    measure "$size-tev-stream" "$tev" "$tev"/*.tsq "$tev"/*.tev
    measure "$size-sev-stream" "$sev" "$sev"/*.tsq "$sev"/*.sev
    rm -rf "$WORK/streams-$size"
done

echo "runs: $RUNS of each, medians; peak memory is the largest maximum resident set size"
printf '%-15s %13s %11s %7s %11s %14s %6s %13s %10s %15s %10s %10s\n' block "input bytes" \
    "plx bytes" "cp s" "cp+fsync s" "vorlend-cli s" "ratio" "ratio (fsync)" "cp CPU s" \
    "vorlend CPU s" "cp KiB" "vorlend KiB"
while read -r size input plx cp cpsync cli cprss clirss cpcpu clicpu; do
    printf '%-15s %13s %11s %7.3f %11.3f %14.3f %6.2f %13.2f %10.2f %15.2f %10s %10s\n' "$size" \
        "$input" "$plx" "$cp" "$cpsync" "$cli" "$(echo "$cli / $cp" | bc -l)" \
        "$(echo "$cli / $cpsync" | bc -l)" "$cpcpu" "$clicpu" "$cprss" "$clirss"
done <"$WORK/results"
