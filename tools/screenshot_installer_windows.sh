#!/usr/bin/env bash
# Takes the picture of the Windows installer's licence page under Wine, in a Wine desktop of its
# own under a virtual X server and a fresh Wine prefix that is removed afterwards: the installer
# is started, its welcome page passed with Enter, and the licence page taken into
# docs/screenshots/windows-installer-licence.png. Nothing is installed.
# Needs the installer made by scripts/windows.sh, xvfb, xdotool and ImageMagick.
#   tools/screenshot_installer_windows.sh [windows build folder, default build-windows]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
if [ "${1:-}" != --inside-x ]; then
    export WINDOWS_BUILD=$root/${1:-build-windows}
    exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" --inside-x
fi

export WINEPREFIX=$WINDOWS_BUILD/wine/screenshot-prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
rm -rf "$WINEPREFIX"
trap '/usr/lib/wine/wineserver -k; /usr/lib/wine/wineserver -w; rm -rf "$WINEPREFIX"' EXIT
/usr/lib/wine/wine64 wineboot --init >/dev/null 2>&1 || true
/usr/lib/wine/wineserver -w
installer=$(ls "$WINDOWS_BUILD"/Vorlend-*-win64.exe)
/usr/lib/wine/wine64 explorer /desktop=Setup,640x480 "$installer" >/dev/null 2>&1 &
desktop=$(xdotool search --sync --onlyvisible --name '^Setup - Wine desktop$' | head -1)
sleep 5
xdotool key Return # Next, on the welcome page
sleep 2
# The installer's window, centred on the Wine desktop.
import -window "$desktop" -trim +repage "$root/docs/screenshots/windows-installer-licence.png"
echo "$root/docs/screenshots/windows-installer-licence.png"
