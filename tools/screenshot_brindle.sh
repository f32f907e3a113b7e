#!/usr/bin/env bash
# Takes the pictures of Brindle under a virtual X server: its first window, where the units go
# (docs/screenshots/brindle-units-destination.png), and its report after three sorted PLX files
# picked at once, the second of which lost a spike, so that the first is transferred, the second
# fails and the third is never tried (docs/screenshots/brindle-report.png). Needs xvfb,
# xdotool and ImageMagick, and a build with brindle, vorlend-cli and make_demo_tank.
#   tools/screenshot_brindle.sh [build folder, default build]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=$root/docs/screenshots

if [ "${1:-}" != --inside-x ]; then
    build=${1:-build}
    cmake --build "$build" -j2 --target brindle vorlend-cli make_demo_tank
    export BRINDLE="$root/$build/ui/brindle/brindle" VORLEND_CLI="$root/$build/cli/vorlend-cli"
    export MAKE_DEMO_TANK="$root/$build/tools/make_demo_tank"
    export GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1
    exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" --inside-x
fi

work=/tmp/brindle-screenshot
rm -rf "$work"
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME=$work/config
tank=$work/Rat1
"$MAKE_DEMO_TANK" --out "$tank" --blocks 3 >/dev/null
"$VORLEND_CLI" --all-blocks "$tank/Block-1" >/dev/null 2>&1
for plx in "$tank"/*.plx; do
    python3 tools/give_units.py "$plx"
done
python3 tools/drop_last_spike.py "$tank/Block-2.plx" # one spike fewer than Snip records

window() { xdotool search --sync --onlyvisible --name "$1" | head -1; }

# The chooser opens where PLX files were picked last: in the tank.
mkdir -p "$XDG_CONFIG_HOME"
echo "PLX_FOLDER=$tank" >"$XDG_CONFIG_HOME/Brindle.conf"
"$BRINDLE" >"$work/brindle.log" 2>&1 &
brindle=$!
# Where the units go: the block's index, as the first start offers; its button opens the chooser.
destination=$(window '^Brindle$')
xdotool windowfocus --sync "$destination"
sleep 0.5
import -window "$destination" "$out/brindle-units-destination.png"
echo "$out/brindle-units-destination.png"
xdotool key Return
chooser=$(window '^Select PLX files in TTank$')
xdotool windowfocus --sync "$chooser"
sleep 1
# Without a window manager the chooser fills the top left corner: the rows of the tank's listing
# alternate block folder and PLX file, 46 pixels apart; "Open" is at the bottom right.
xdotool mousemove 220 105 click 1 keydown ctrl mousemove 220 151 click 1 mousemove 220 197 \
    click 1 keyup ctrl
xdotool mousemove 1046 797 click 1
report=$(window '^Error$')
sleep 0.5
import -window "$report" "$out/brindle-report.png"
echo "$out/brindle-report.png"
xdotool windowfocus --sync "$report" key Return
wait "$brindle" || true
