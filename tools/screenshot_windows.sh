#!/usr/bin/env bash
# Takes the README's pictures of Vorlend under Wine, in a Wine desktop of its own under a virtual
# X server: the options dialog with its system menu open, and the About box its last entry
# opens over the dialog once it has read a demo block. They go to
# docs/screenshots/windows-options.png and windows-about.png. Needs a Windows build made by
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
import -window "$options" -crop 360x500+70+18 +repage "$root/docs/screenshots/windows-options.png"
xdotool key Up Return # "About Vorlend...", the menu's last entry
sleep 2
import -window "$options" -crop 460x500+70+18 +repage "$root/docs/screenshots/windows-about.png"
echo "$root/docs/screenshots/windows-options.png $root/docs/screenshots/windows-about.png"
