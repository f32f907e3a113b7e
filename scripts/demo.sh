#!/usr/bin/env bash
# Builds Vorlend, generates a small demo tank under ./demo and starts Vorlend on it. The folder
# chooser ("...") opens at the demo block; its path is printed too, for pasting.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh demo

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target vorlend vorlend-cli make_demo_tank

rm -rf demo/DemoTank
block=$(build/tools/make_demo_tank --out "$PWD/demo/DemoTank" --blocks 2 --size 2M --print-block)
echo "Demo block: $block"

# A config folder of the demo's own, so the folder chooser starts at the demo block and the
# user's own Vorlend settings stay as they are.
export XDG_CONFIG_HOME="$PWD/demo/config"
mkdir -p "$XDG_CONFIG_HOME"
printf 'TTANK_BLOCK=%s\n' "$block" >"$XDG_CONFIG_HOME/Vorlend.conf"

if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    echo "No display here: converting the demo block with vorlend-cli instead."
    build/cli/vorlend-cli --overwrite "$block"
    echo "PLX file: $block.plx"
    exit 0
fi
echo "Starting Vorlend: paste the demo block path above, or press \"...\"."
build/ui/vorlend/vorlend || true # Vorlend always ends with the toolkit's status for a refused start-up
for plx in "$PWD"/demo/DemoTank/*.plx; do
    [ -e "$plx" ] && echo "PLX file: $plx"
done
