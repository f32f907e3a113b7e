#!/usr/bin/env bash
# Takes the README's pictures of Vorlend under Wine, in a Wine desktop of its own under a virtual
# X server: the options dialog with its system menu open, the About box its last entry opens
# over the dialog once it has read a demo block, and the channel dialog; then, in a second run,
# the overwrite question about a read-only PLX file over the progress window, and the progress
# window in the middle of the block. They go to docs/screenshots/windows-options.png,
# windows-about.png, windows-channels.png, windows-question.png and windows-progress.png.
# Needs a Windows build made by
# scripts/windows.sh, a Linux build's make_demo_tank, xvfb, xdotool and ImageMagick.
#   tools/screenshot_windows.sh [windows build folder, default build-windows] [linux build, default build]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
if [ "${1:-}" != --inside-x ]; then
    export WINDOWS_BUILD=$root/${1:-build-windows} MAKE_DEMO_TANK=$root/${2:-build}/tools/make_demo_tank
    exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" --inside-x
fi

wine=$WINDOWS_BUILD/wine/run
work=$(mktemp -d)
trap 'WINEPREFIX=$WINDOWS_BUILD/wine/prefix /usr/lib/wine/wineserver -k; rm -rf "$work"' EXIT
"$MAKE_DEMO_TANK" --out "$work/DemoTank" --blocks 1 --size 1M >/dev/null
block=$("$wine" winepath -w "$work/DemoTank/Block-1" 2>/dev/null)

# A Wine desktop draws the window frames, caption and system menu as Windows does.
"$wine" explorer /desktop=Vorlend,760x560 "$WINDOWS_BUILD/ui/vorlend/vorlend.exe" >/dev/null 2>&1 &
options=$(xdotool search --sync --onlyvisible --name '^Vorlend - Wine desktop$' | head -1)
sleep 4
xdotool mousemove --window "$options" 200 62 click 1 # the path field
xdotool type --delay 5 "$block"
sleep 3 # each character typed makes the dialog look at the path again
xdotool key alt+space # the system menu
sleep 1
# The dialog and its menu, without the rest of the desktop.
import -window "$options" -crop 360x496+70+18 +repage "$root/docs/screenshots/windows-options.png"
xdotool key Up Return # "About Vorlend...", the menu's last entry
sleep 2
import -window "$options" -crop 460x500+70+18 +repage "$root/docs/screenshots/windows-about.png"
xdotool key Escape # closes the About box alone
sleep 1
# Focus order from the path field: "...", spike list, waveforms, event list, LFP list, scale
# factor, all blocks, channels ("Units from:" is off and passed over: the block keeps no sort).
xdotool key --delay 50 Tab Tab Tab Tab Tab Tab Tab Tab space
sleep 2
import -window "$options" -crop 349x111+150+66 +repage "$root/docs/screenshots/windows-channels.png"
echo "$root/docs/screenshots/windows-options.png $root/docs/screenshots/windows-about.png" \
    "$root/docs/screenshots/windows-channels.png"
WINEPREFIX=$WINDOWS_BUILD/wine/prefix /usr/lib/wine/wineserver -k
WINEPREFIX=$WINDOWS_BUILD/wine/prefix /usr/lib/wine/wineserver -w

# A block large enough to be caught half converted, whose PLX file exists and is read-only.
"$MAKE_DEMO_TANK" --out "$work/BigTank" --blocks 1 --size 2G >/dev/null
: >"$work/BigTank/Block-1.plx"
chmod a-w "$work/BigTank/Block-1.plx"
block=$("$wine" winepath -w "$work/BigTank/Block-1" 2>/dev/null)
"$wine" explorer /desktop=Vorlend,760x560 "$WINDOWS_BUILD/ui/vorlend/vorlend.exe" >/dev/null 2>&1 &
desktop=$(xdotool search --sync --onlyvisible --name '^Vorlend - Wine desktop$' | head -1)
sleep 4
xdotool mousemove --window "$desktop" 200 62 click 1 # the path field
xdotool type --delay 5 "$block"
sleep 1
xdotool mousemove --window "$desktop" 285 421 click 1 # "Convert"
sleep 3
# Both windows open centred on the desktop; the pictures hold them alone.
import -window "$desktop" -crop 420x192+170+183 +repage "$root/docs/screenshots/windows-question.png"
xdotool key alt+y # Yes: Wine, unlike Windows, replaces a read-only file
sleep 1.5
import -window "$desktop" -crop 326x128+217+215 +repage "$root/docs/screenshots/windows-progress.png"
echo "$root/docs/screenshots/windows-question.png $root/docs/screenshots/windows-progress.png"
