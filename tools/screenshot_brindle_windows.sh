#!/usr/bin/env bash
# Takes the picture of Brindle's report under Wine, in a Wine desktop of its own under a virtual
# X server: three sorted PLX files picked at once, the second of which lost a spike. It goes to
# docs/screenshots/windows-brindle-report.png. Needs a Windows build made by scripts/windows.sh,
# a Linux build's make_demo_tank and vorlend-cli, xvfb, xdotool and ImageMagick.
#   tools/screenshot_brindle_windows.sh [windows build, default build-windows] [linux build, default build]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
if [ "${1:-}" != --inside-x ]; then
    export WINDOWS_BUILD=$root/${1:-build-windows} LINUX_BUILD=$root/${2:-build}
    exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" --inside-x
fi

wine=$WINDOWS_BUILD/wine/run
work=/tmp/Tanks
rm -rf "$work"
mkdir -p "$work"
trap 'WINEPREFIX=$WINDOWS_BUILD/wine/prefix /usr/lib/wine/wineserver -k; rm -rf "$work"' EXIT
tank=$work/Rat1
"$LINUX_BUILD/tools/make_demo_tank" --out "$tank" --blocks 3 >/dev/null
"$LINUX_BUILD/cli/vorlend-cli" --all-blocks "$tank/Block-1" >/dev/null 2>&1
for plx in "$tank"/*.plx; do
    python3 tools/give_units.py "$plx"
done
python3 tools/drop_last_spike.py "$tank/Block-2.plx"

# The chooser opens where PLX files were picked last: in the tank.
"$wine" reg add 'HKCU\Software\Brindle' /v PLX_FOLDER /d "$("$wine" winepath -w "$tank" 2>/dev/null)" \
    /f >/dev/null 2>&1
"$wine" explorer /desktop=Brindle,1200x1000 "$WINDOWS_BUILD/ui/brindle/brindle.exe" >/dev/null 2>&1 &
desktop=$(xdotool search --sync --onlyvisible --name '^Brindle - Wine desktop$' | head -1)
sleep 5
xdotool type --delay 20 '"Block-1.plx" "Block-2.plx" "Block-3.plx"' # the file name field
xdotool key Return
sleep 5
# The box alone: the desktop around it is one colour.
import -window "$desktop" "$work/desktop.png"
convert "$work/desktop.png" -fuzz 2% -trim +repage "$root/docs/screenshots/windows-brindle-report.png"
echo "$root/docs/screenshots/windows-brindle-report.png"
xdotool key Return
