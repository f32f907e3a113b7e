# Shared by the benchmark scripts: WORK is the folder given as the second argument, or a new
# temporary folder that is removed when the script ends.
if [ -n "${2:-}" ]; then
    WORK=$2
    mkdir -p "$WORK"
    CLEAN_WORK=""
else
    WORK=$(mktemp -d)
    CLEAN_WORK=$WORK
fi
trap '[ -n "$CLEAN_WORK" ] && rm -rf "$CLEAN_WORK"' EXIT
