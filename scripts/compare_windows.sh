#!/usr/bin/env bash
# Converts generated blocks with the Linux and the Windows vorlend-cli (under Wine), with several
# sets of options, and compares the PLX files byte for byte; then gives the PLX files sort codes,
# as an outside sorter would, and compares the indexes brindle-cli writes on both platforms.
#
#   bash scripts/compare_windows.sh LINUX_BUILD_DIR WINDOWS_BUILD_DIR WINE_RUNNER
set -euo pipefail
linux=$(cd "$1" && pwd)
windows=$(cd "$2" && pwd)
wine=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

compared=0
failed=0
same() { # what, linux file, windows file
    compared=$((compared + 1))
    if ! cmp -s "$2" "$3"; then
        echo "DIFFERENT: $1 ($2 and $3)" >&2
        failed=$((failed + 1))
    fi
}

# Tanks of several shapes; one with spaces and letters beyond ASCII in its names.
tanks=("Rat1" "Rat 2 Ratté Łódź")
"$linux/tools/make_demo_tank" --out "$work/source/Rat1" --blocks 2 --size 3M --channels 4 --seed 3 >/dev/null
"$linux/tools/make_demo_tank" --out "$work/source/${tanks[1]}" --blocks 1 --size 1M --channels 16 \
    --seed 11 >/dev/null

option_sets=(
    ""
    "--no-waveforms --channels 1-2,4 --sorter BoxSort"
    "--lfp none --max-preamp 10 --adc-bits 12"
    "--spike none --event none --scale 250000"
    "--all-blocks"
)

run=0
for options in "${option_sets[@]}"; do
    for tank in "${tanks[@]}"; do
        run=$((run + 1))
        for side in linux windows; do
            mkdir -p "$work/$side/$run"
            cp -a "$work/source/$tank" "$work/$side/$run/"
        done
        block=Block-1
        # shellcheck disable=SC2086 # the options are words
        "$linux/cli/vorlend-cli" $options "$work/linux/$run/$tank/$block" >/dev/null 2>"$work/err" ||
            { cat "$work/err" >&2; failed=$((failed + 1)); }
        # The Windows tool is given the folder in Windows' own form, backslashes and drive.
        windows_block=$("$wine" winepath -w "$work/windows/$run/$tank/$block" 2>/dev/null)
        # shellcheck disable=SC2086
        env -u DISPLAY "$wine" "$windows/cli/vorlend-cli.exe" $options "$windows_block" >/dev/null \
            2>"$work/err" || { cat "$work/err" >&2; failed=$((failed + 1)); }
        if ! compgen -G "$work/linux/$run/$tank/*.plx" >/dev/null; then
            echo "MISSING: no PLX file from vorlend-cli $options on $tank" >&2
            failed=$((failed + 1))
        fi
        for plx in "$work/linux/$run/$tank"/*.plx; do
            same "vorlend-cli $options on $tank/$(basename "$plx")" "$plx" \
                "$work/windows/$run/$tank/$(basename "$plx")"
        done
    done
done

# A block as labs record one today (long stream records, two snippet stores, several epoc stores
# with paired offsets, a scalar store, 40 minutes), converted with the choices such blocks need.
python3 "$(dirname "$0")/../tests/neo/recorded_today.py" "$work/source/Today" >/dev/null
today_sets=(
    "--spike eNe1 --lfp Wav1 --event Stim,Cam1,Tick,TIG/ --timestamp-rate 40000"
    "--spike eNe2 --channels 2-3 --lfp Mon1 --event none"
    "--spike none --event TIG/ --lfp Wave --adc-bits 12"
)
for options in "${today_sets[@]}"; do
    run=$((run + 1))
    for side in linux windows; do
        mkdir -p "$work/$side/$run"
        cp -a "$work/source/Today" "$work/$side/$run/"
    done
    # shellcheck disable=SC2086 # the options are words
    "$linux/cli/vorlend-cli" $options "$work/linux/$run/Today/Block-1" >/dev/null 2>"$work/err" ||
        { cat "$work/err" >&2; failed=$((failed + 1)); }
    windows_block=$("$wine" winepath -w "$work/windows/$run/Today/Block-1" 2>/dev/null)
    # shellcheck disable=SC2086
    env -u DISPLAY "$wine" "$windows/cli/vorlend-cli.exe" $options "$windows_block" >/dev/null \
        2>"$work/err" || { cat "$work/err" >&2; failed=$((failed + 1)); }
    same "vorlend-cli $options on today's recording" "$work/linux/$run/Today/Block-1.plx" \
        "$work/windows/$run/Today/Block-1.plx"
done

# An outside sorter gives every spike a unit; the same sorted file goes to both tanks.
sort_units() {
    python3 "$(dirname "$0")/../tools/give_units.py" "$1"
}

# The blocks converted with the default options (the first runs, one per tank).
run=0
for tank in "${tanks[@]}"; do
    run=$((run + 1))
    plx_name=Block-1.plx
    sorted="$work/linux/$run/$tank/$plx_name"
    sort_units "$sorted"
    cp "$sorted" "$work/windows/$run/$tank/$plx_name"
    for round in first second; do # the second round writes the later backup
        "$linux/cli/brindle-cli" "$work/linux/$run/$tank/$plx_name" >/dev/null 2>&1
        windows_plx=$("$wine" winepath -w "$work/windows/$run/$tank/$plx_name" 2>/dev/null)
        env -u DISPLAY "$wine" "$windows/cli/brindle-cli.exe" "$windows_plx" >/dev/null \
            2>"$work/err" || { cat "$work/err" >&2; failed=$((failed + 1)); }
        for index in "$work/linux/$run/$tank/Block-1"/*.tsq*; do
            same "brindle-cli ($round run) on $tank: $(basename "$index")" "$index" \
                "$work/windows/$run/$tank/Block-1/$(basename "$index")"
        done
    done
done

echo "compare: $compared files compared, $failed different or missing"
[ "$failed" -eq 0 ]
