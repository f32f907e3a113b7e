#!/usr/bin/env bash
# Installs the Debian 12 packages a step needs, only those that are missing.
#   scripts/deps.sh build   compiler, CMake, Ninja, wxWidgets and the GTK it is built on, and
#                           help2man, which makes the command-line tools' manual pages
#   scripts/deps.sh test    the above plus GoogleTest, Xvfb, python3-neo, clang for fuzzing,
#                           GNU parallel for the batch tests, SLURM, munge and the ssh server
#                           and client for the SLURM and ssh batch test, groff and man for the
#                           manual pages, the desktop-file, AppStream and dpkg tools and lintian
#                           for the package
#   scripts/deps.sh demo    the build packages
set -euo pipefail

packages=(g++ cmake ninja-build pkg-config libwxgtk3.2-dev libgtk-3-dev help2man)
case "${1:-build}" in
build | demo) ;;
test) packages+=(googletest libgtest-dev libgmock-dev xvfb xauth python3-neo clang libclang-rt-14-dev parallel
    slurmctld slurmd slurm-client munge openssh-server openssh-client groff-base man-db desktop-file-utils appstream dpkg-dev lintian) ;;
*) echo "usage: $0 build|test|demo" >&2; exit 2 ;;
esac

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

as_root=()
if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "Installing ${missing[*]} needs root (or sudo)." >&2; exit 1; }
    as_root=(sudo)
fi
echo "Installing: ${missing[*]}"
"${as_root[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
