#!/usr/bin/env bash
# Takes the README's pictures of Vorlend under a virtual X server: the options dialog after it
# has read a demo block, the channel dialog, the About box over the options dialog, the progress
# window in the middle of a batch, as the batch draws it (no question box is up), and the
# overwrite question over it.
# They go to docs/screenshots/*.png. Needs xvfb, xdotool and ImageMagick (installed when
# missing, as root or with sudo).
#   tools/screenshots.sh [build folder, default build]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=$root/docs/screenshots

if [ "${1:-}" != --inside-x ]; then
    build=${1:-build}
    bash scripts/deps.sh build
    missing=()
    for tool in xvfb-run:xvfb xdotool:xdotool import:imagemagick xauth:xauth; do
        command -v "${tool%%:*}" >/dev/null || missing+=("${tool#*:}")
    done
    if [ ${#missing[@]} -gt 0 ]; then
        as_root=()
        [ "$(id -u)" -eq 0 ] || as_root=(sudo)
        "${as_root[@]}" apt-get update -qq
        DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq \
            --no-install-recommends "${missing[@]}" >/dev/null
    fi
    cmake -S . -B "$build" -G Ninja >/dev/null
    cmake --build "$build" -j "$(nproc)" --target vorlend make_demo_tank
    export VORLEND="$root/$build/ui/vorlend/vorlend" MAKE_DEMO_TANK="$root/$build/tools/make_demo_tank"
    export GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1
    exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" --inside-x
fi

# From here on, inside the virtual X server. There is no window manager: windows have no
# frames and open in the top left corner, so each picture is taken of one window alone.
work=/tmp/vorlend-screenshots
rm -rf "$work"
mkdir -p "$work/config" "$out"
export XDG_CONFIG_HOME=$work/config
tank=$work/DemoTank
# Blocks large enough that converting each takes a while, so the progress window is caught in
# the middle of one.
"$MAKE_DEMO_TANK" --out "$tank" --blocks 4 --size 400M >/dev/null
mapfile -t blocks < <(ls -U "$tank")
first=$tank/${blocks[0]}
# The last block of the batch (which goes in name order) has a read-only PLX file already: the
# question comes up over the progress window once the blocks before it are done, with its note.
last=$(ls "$tank" | sort -V | tail -1)
: >"$tank/$last.plx"
chmod a-w "$tank/$last.plx"

window() { xdotool search --sync --onlyvisible --name "$1" | head -1; }
shoot() { sleep 0.5; import -window "$1" "$out/$2"; echo "$out/$2"; }

"$VORLEND" >"$work/vorlend.log" 2>&1 &
vorlend=$!
trap 'kill $vorlend 2>/dev/null || true' EXIT

options=$(window '^Vorlend$')
xdotool windowfocus --sync "$options"
xdotool type --delay 2 "$first" # the path field has the focus; typing it scans the block
shoot "$options" options.png

# Focus order: path, "...", spike list, waveforms, event list, LFP list, scale factor,
# all blocks, channels ("Units from:" is off and passed over: the block keeps no sort).
xdotool key --delay 50 Tab Tab Tab Tab Tab Tab Tab Tab space
channels=$(window '^Choose channels to export$')
shoot "$channels" channels.png
xdotool windowfocus --sync "$channels" key Escape

# Then: spike sorter, preamp, A/D bits, About.
xdotool windowfocus --sync "$options"
xdotool key --delay 50 Tab Tab Tab Tab space
about=$(window '^About Vorlend$')
shoot "$about" about.png
xdotool key Escape # closes the About box alone; the focus goes back to its button

xdotool windowfocus --sync "$options"
# Back over A/D bits, preamp, spike sorter, channels to "Convert all the blocks in the
# selected tank", and tick it.
xdotool key --delay 50 shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab space
# Then: spike sorter, preamp, A/D bits, About, Convert.
xdotool key --delay 50 Tab Tab Tab Tab Tab space
progress=$(window '^Converting...$')
sleep 1 # well into the batch, a block half converted
shoot "$progress" progress.png
question=$(window '^Question$')
# Without a window manager the question opens over the progress window, in the corner.
xdotool windowmove --sync "$question" 340 0
shoot "$question" question.png
xdotool windowfocus --sync "$question" key Return # No, the default: the file is kept
# Any box at the end is answered too, so the program ends.
while kill -0 "$vorlend" 2>/dev/null; do
    for box in $(xdotool search --onlyvisible --name '^(Warning|Error)$' 2>/dev/null); do
        xdotool windowfocus --sync "$box" key Return
    done
    sleep 0.5
done
wait "$vorlend" || true
trap - EXIT

# "Units from:" on a block that keeps two sorts of its spike store, the one chosen last time
# chosen again. A sort holds a 1024-byte channel map and a code for every index record but the
# first and the last.
sorted=$work/SortedTank/Block-1
"$MAKE_DEMO_TANK" --out "$work/SortedTank" --size 2M >/dev/null
records=$(($(stat -c %s "$sorted"/*.tsq) / 40))
for sort in PLX sort-2; do
    mkdir -p "$sorted/sort/$sort"
    head -c $((1024 + records - 2)) /dev/zero >"$sorted/sort/$sort/eNeu.SortResult"
done
export XDG_CONFIG_HOME=$work/config-sorted
mkdir -p "$XDG_CONFIG_HOME"
printf '[OptionsDialog]\nUnitsFromSort=PLX\n' >"$XDG_CONFIG_HOME/Vorlend.conf"
"$VORLEND" >"$work/vorlend.log" 2>&1 &
vorlend=$!
trap 'kill $vorlend 2>/dev/null || true' EXIT
options=$(window '^Vorlend$')
xdotool windowfocus --sync "$options"
xdotool type --delay 2 "$sorted"
shoot "$options" options-units-from-sort.png
kill "$vorlend"
wait "$vorlend" || true
trap - EXIT
rm -rf "$work"
