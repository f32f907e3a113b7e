#!/usr/bin/env bash
# Tries the Windows installer as a user would, under Wine in a fresh prefix of its own: installs
# it silently, runs the installed vorlend-cli.exe on a generated block and brindle-cli.exe on the
# PLX file once it is sorted, checks both programs' Start-menu entries and the uninstaller's,
# uninstalls silently and checks that nothing is left in Program Files or the Start menu.
#
#   bash scripts/windows_installer.sh INSTALLER.exe WINDOWS_BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD
installer=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
build_dir=$(cd "$2" && pwd)
started=$SECONDS

prefix=$build_dir/wine/installer-prefix
work=$(mktemp -d)
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wine() { env -u DISPLAY /usr/lib/wine/wine64 "$@"; }
# Waits until every program of the prefix has ended, and its server with them.
wait_for_wine() { /usr/lib/wine/wineserver -w; }
cleanup() {
    local status=$?
    [ -d "$prefix" ] && wait_for_wine
    rm -rf "$prefix" "$work"
    exit $status
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP
fail() {
    echo "FAILED: $*" >&2
    exit 1
}

echo "$(basename "$installer"): $(du -k "$installer" | cut -f1) KiB"
rm -rf "$prefix"
wine wineboot --init >/dev/null 2>&1 || true
wait_for_wine
drive_c=$prefix/drive_c
program_files="$drive_c/Program Files/Vorlend"

wine "$installer" /S >/dev/null 2>&1 || fail "the installer ended with status $?"
wait_for_wine
for program in vorlend brindle vorlend-cli brindle-cli; do
    [ -f "$program_files/bin/$program.exe" ] || fail "no $program_files/bin/$program.exe"
done
[ -f "$program_files/Uninstall.exe" ] || fail "no uninstaller in $program_files"

# The Start-menu folder "Vorlend <version>", for all users or for the one user. Only under
# drive_c: the prefix's dosdevices links lead to the whole disk.
start_menus=$(find "$drive_c/ProgramData" "$drive_c/users" -type d -path '*/Start Menu/Programs' \
    2>/dev/null || true)
version=$(basename "$installer" | sed -nE 's/^Vorlend-(.*)-win64\.exe$/\1/p')
menu=""
while read -r folder; do
    [ -n "$folder" ] && [ -d "$folder/Vorlend $version" ] && menu="$folder/Vorlend $version"
done <<<"$start_menus"
[ -n "$menu" ] || fail "no folder 'Vorlend $version' in the Start menu (looked in: $start_menus)"
for entry in Vorlend Brindle Uninstall; do
    [ -f "$menu/$entry.lnk" ] || fail "no Start-menu entry $entry.lnk in $menu: $(ls "$menu")"
done

# The installed tools at work, given Windows paths as a user types them.
installed_cli="C:\\Program Files\\Vorlend\\bin"
wine "$build_dir/tools/make_demo_tank.exe" --out "$(wine winepath -w "$work/Rat1" 2>/dev/null)" \
    --blocks 1 --size 1M --channels 4 --seed 5 >/dev/null
wait_for_wine
said=$(wine "$installed_cli\\vorlend-cli.exe" --version | tr -d '\r')
[ "$said" = "vorlend-cli $version" ] || fail "the installed vorlend-cli.exe --version says '$said'"
block=$(wine winepath -w "$work/Rat1/Block-1" 2>/dev/null)
wine "$installed_cli\\vorlend-cli.exe" "$block" >/dev/null 2>"$work/err" ||
    fail "the installed vorlend-cli.exe: $(cat "$work/err")"
[ -f "$work/Rat1/Block-1.plx" ] || fail "the installed vorlend-cli.exe wrote no PLX file"
python3 "$source_dir/tools/give_units.py" "$work/Rat1/Block-1.plx"
wine "$installed_cli\\brindle-cli.exe" "$block.plx" >/dev/null 2>"$work/err" ||
    fail "the installed brindle-cli.exe: $(cat "$work/err")"
[ -f "$work/Rat1/Block-1/Rat1_Block-1.tsq.orig" ] || fail "brindle-cli.exe kept no backup of the index"
cmp -s "$work/Rat1/Block-1/Rat1_Block-1.tsq" "$work/Rat1/Block-1/Rat1_Block-1.tsq.orig" &&
    fail "brindle-cli.exe left the index as it was"
wait_for_wine

# The uninstaller copies itself away and runs from there: wait for the prefix, not the program.
wine "$program_files/Uninstall.exe" /S >/dev/null 2>&1 || fail "the uninstaller ended with status $?"
wait_for_wine
[ ! -e "$program_files" ] || fail "left in Program Files: $(find "$program_files" | head -n 20)"
[ ! -e "$menu" ] || fail "left in the Start menu: $(find "$menu" | head -n 20)"
echo "Installed, used and uninstalled in $((SECONDS - started)) s"
