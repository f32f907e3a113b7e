#!/usr/bin/env bash
# Builds the Debian package from a finished build, checks it with lintian, installs it as a user
# would (apt-get install ./vorlend_*.deb, its dependencies resolved by apt), runs both installed
# command-line tools on a generated block, reads the manual pages with man, then removes the
# package with everything apt brought along for it and checks that none of its files is left.
# Needs root (or sudo). The machine is left as it was, also when a check fails half-way.
#
#   bash scripts/debian_package.sh [BUILD_DIR]        BUILD_DIR defaults to build
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD
build_dir=$(cd "${1:-build}" && pwd)
started=$SECONDS
as_root=()
if [ "$(id -u)" -ne 0 ]; then
    as_root=(sudo)
fi
# apt waits for another apt or dpkg on the machine instead of failing at once.
apt=("${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -y -qq -o DPkg::Lock::Timeout=300)

if dpkg-query -W -f='${Status}' vorlend 2>/dev/null | grep -q "install ok installed"; then
    echo "vorlend is already installed on this machine; not replacing it" >&2
    exit 1
fi

echo "== Debian package"
rm -f "$build_dir"/vorlend_*.deb
(cd "$build_dir" && cpack -G DEB >/dev/null)
package=$(ls "$build_dir"/vorlend_*.deb)
echo "$(basename "$package"): $(du -k "$package" | cut -f1) KiB"

# lintian: what it reports is shown; an error fails the run, but for the maintainer's address at
# localhost, which stays until the project has a home of its own (docs/packages.md says so).
lintian_output=$(lintian --tag-display-limit 0 "$package" 2>&1 | grep -v '^running with root' || true)
echo "${lintian_output:-lintian: nothing to report}"
if grep '^E: ' <<<"$lintian_output" | grep -vqE ': bogus-mail-host(-in-debian-changelog)? .*vorlend@localhost'; then
    echo "lintian reports errors" >&2
    exit 1
fi

# The packages installed now, one a line in order.
installed_packages() {
    dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' | awk '$1 ~ /^.i/ {print $2}' | sort
}
work=$(mktemp -d)
before=$work/packages-before
installed_packages >"$before"
installed=false
remove_package() {
    # Everything apt installed for the package goes with it; nothing that was there before.
    local brought
    brought=$(installed_packages | comm -13 "$before" - | tr '\n' ' ')
    # shellcheck disable=SC2086 # package names are words
    [ -z "$brought" ] || "${apt[@]}" remove --purge $brought >/dev/null
}
cleanup() {
    local status=$?
    if [ "$installed" = true ]; then
        remove_package || status=1
    fi
    rm -rf "$work"
    exit $status
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

"${apt[@]}" install "$package" >/dev/null
installed=true
files=$work/files
dpkg -L vorlend >"$files"

fail() {
    echo "FAILED: $*" >&2
    exit 1
}
for program in vorlend vorlend-cli brindle brindle-cli; do
    [ "$(command -v "$program")" = "/usr/bin/$program" ] || fail "$program is not /usr/bin/$program"
done
for wanted in /usr/share/applications/io.github.vorlend.Vorlend.desktop \
    /usr/share/applications/io.github.vorlend.Brindle.desktop \
    /usr/share/metainfo/io.github.vorlend.Vorlend.metainfo.xml \
    /usr/share/icons/hicolor/256x256/apps/vorlend.png /usr/share/icons/hicolor/scalable/apps/vorlend.svg \
    /usr/share/doc/vorlend/copyright /usr/share/doc/vorlend/changelog.gz \
    /usr/share/man/man1/vorlend-cli.1.gz /usr/share/man/man1/brindle.1.gz; do
    grep -qx "$wanted" "$files" || fail "the package does not install $wanted"
done

# The installed tools at work: a block converted, its PLX file sorted, the units copied back.
"$build_dir/tools/make_demo_tank" --out "$work/Rat1" --blocks 1 --size 1M --channels 4 --seed 5 >/dev/null
[ "$(/usr/bin/vorlend-cli --version)" = "vorlend-cli $(sed -nE 's/^project\(Vorlend VERSION ([^ ]+).*/\1/p' \
    "$source_dir/CMakeLists.txt")" ] || fail "vorlend-cli --version: $(/usr/bin/vorlend-cli --version)"
/usr/bin/vorlend-cli "$work/Rat1/Block-1" >"$work/converted" 2>"$work/err" ||
    fail "vorlend-cli: $(cat "$work/err")"
[ "$(cat "$work/converted")" = "$work/Rat1/Block-1.plx" ] || fail "vorlend-cli printed $(cat "$work/converted")"
python3 "$source_dir/tools/give_units.py" "$work/Rat1/Block-1.plx"
/usr/bin/brindle-cli "$work/Rat1/Block-1.plx" >/dev/null 2>"$work/err" || fail "brindle-cli: $(cat "$work/err")"
[ -f "$work/Rat1/Block-1/Rat1_Block-1.tsq.orig" ] || fail "brindle-cli kept no backup of the index"
cmp -s "$work/Rat1/Block-1/Rat1_Block-1.tsq" "$work/Rat1/Block-1/Rat1_Block-1.tsq.orig" &&
    fail "brindle-cli left the index as it was"

# man finds each page where it was installed.
MANPAGER="cat" MANWIDTH=100 man vorlend-cli 2>/dev/null | grep -q -- "--all-blocks" ||
    fail "man vorlend-cli does not show its options"
for page in brindle-cli vorlend brindle; do
    MANPAGER="cat" man "$page" 2>/dev/null | grep -q "^NAME" || fail "man $page shows no page"
done

remove_package
installed=false
! dpkg-query -W -f='${Status}' vorlend 2>/dev/null | grep -q ' installed' || fail "vorlend still installed"
left=$(while read -r path; do
    if [ -f "$path" ] || [ -L "$path" ]; then echo "$path"; fi
done <"$files")
[ -z "$left" ] || fail "left after removal: $left"
[ ! -e /usr/share/doc/vorlend ] || fail "left after removal: /usr/share/doc/vorlend"
installed_packages | comm -3 "$before" - >"$work/changed"
[ ! -s "$work/changed" ] || fail "the packages installed differ from before: $(cat "$work/changed")"
echo "Debian package installed, used and removed in $((SECONDS - started)) s"
