#!/usr/bin/env bash
# A tank converted one block a task under GNU parallel, as docs/batches.md shows it, must give
# the very PLX files that one run over the whole tank gives; two tasks on the same block at once
# must leave one whole PLX file and no temporary file. Then the sort codes go back one block a
# task, every block listed twice: each index must be the one a single run writes, with the index
# as recorded as its first backup, and a task that met another on its block must have failed at
# once with the reason.
#
# Usage: parallel_batch.sh VORLEND_CLI BRINDLE_CLI MAKE_DEMO_TANK
# Exit status 77 (skipped) when GNU parallel or python3 is missing, unless CI is set.
set -euo pipefail

for tool in parallel python3; do
    if ! command -v "$tool" >/dev/null; then
        if [ -n "${CI:-}" ]; then
            echo "FAIL: $tool is missing (bash scripts/deps.sh test installs it)" >&2
            exit 1
        fi
        echo "SKIP: $tool is missing (bash scripts/deps.sh test installs it)"
        exit 77
    fi
done

# Full paths, as the tasks run in other folders.
vorlend_cli=$(realpath "$1")
brindle_cli=$(realpath "$2")
make_demo_tank=$(realpath "$3")

work=$(mktemp -d "${TMPDIR:-/tmp}/parallel_batch.XXXXXX")
trap 'rm -rf "$work"' EXIT
# shellcheck source=tests/batches/checks.sh
. "$(dirname "$0")/checks.sh"
no_leftovers() { # what, folder, pattern...
    local what=$1 folder=$2 found
    shift 2
    for pattern in "$@"; do
        found=$(find "$folder" -maxdepth 1 -name "$pattern" -print)
        [ -z "$found" ] || fail "$what: left behind: $found"
    done
}

# One tank, two copies of it: the same seed gives the same files. The blocks are large enough
# (8 MB of data each) that two tasks started together on one block are still writing together.
blocks=6
mkdir "$work/one-run" "$work/batch"
"$make_demo_tank" --out "$work/one-run/Tank" --blocks "$blocks" --size 8M --seed 5 >/dev/null
cp -a "$work/one-run/Tank" "$work/batch/Tank"
names=()
for n in $(seq "$blocks"); do
    names+=("Block-$n")
done

echo "== vorlend-cli: the whole tank in one run, one block after another"
status=0
"$vorlend_cli" --all-blocks "$work/one-run/Tank/Block-1" >/dev/null 2>"$work/one-run.err" || status=$?
[ "$status" -eq 0 ] || { cat "$work/one-run.err" >&2; fail "vorlend-cli --all-blocks exited with $status"; }

echo "== vorlend-cli: one block a task, four tasks at a time"
status=0
(cd "$work/batch/Tank" && parallel -j 4 -q "$vorlend_cli" ::: "${names[@]}") \
    </dev/null >"$work/batch.out" 2>"$work/batch.err" || status=$?
[ "$status" -eq 0 ] || { cat "$work/batch.err" >&2; fail "$status of the conversion tasks failed"; }
# Each task prints the full path of the PLX file it wrote.
for name in "${names[@]}"; do
    echo "$work/batch/Tank/$name.plx"
done | sort >"$work/expected.out"
sort "$work/batch.out" | cmp -s - "$work/expected.out" ||
    fail "the tasks printed $(tr '\n' ' ' <"$work/batch.out")instead of one line per PLX file"
for name in "${names[@]}"; do
    same "the task of $name" "$work/one-run/Tank/$name.plx" "$work/batch/Tank/$name.plx"
done

echo "== vorlend-cli --overwrite: every block given to two tasks at once"
status=0
parallel -j "$((2 * blocks))" -q "$vorlend_cli" --overwrite "$work/batch/Tank/{}" \
    ::: "${names[@]}" "${names[@]}" </dev/null >/dev/null 2>"$work/twice.err" || status=$?
# Both tasks of a block put a whole file in place; the later rename wins, and both are the same.
[ "$status" -eq 0 ] || { cat "$work/twice.err" >&2; fail "$status of the twin conversion tasks failed"; }
for name in "${names[@]}"; do
    same "two tasks on $name" "$work/one-run/Tank/$name.plx" "$work/batch/Tank/$name.plx"
done
no_leftovers "two conversion tasks on one block" "$work/batch/Tank" '*.partial-*'

# A sorter gives every spike a unit; the same sorted PLX files go to both tanks.
for name in "${names[@]}"; do
    python3 "$(dirname "$0")/../../tools/give_units.py" "$work/one-run/Tank/$name.plx"
    cp "$work/one-run/Tank/$name.plx" "$work/batch/Tank/$name.plx"
    cp "$work/one-run/Tank/$name/Tank_$name.tsq" "$work/recorded-$name.tsq"
done

echo "== brindle-cli: the whole tank in one run, one file after another"
status=0
(cd "$work/one-run/Tank" && "$brindle_cli" "${names[@]/%/.plx}") >/dev/null 2>"$work/one-run.err" ||
    status=$?
[ "$status" -eq 0 ] || { cat "$work/one-run.err" >&2; fail "brindle-cli exited with $status"; }
for name in "${names[@]}"; do # else the comparisons below would show nothing
    ! cmp -s "$work/recorded-$name.tsq" "$work/one-run/Tank/$name/Tank_$name.tsq" ||
        fail "the units given to $name changed no Snip record"
done

echo "== brindle-cli: one block a task, every block given to two tasks at once"
# Each task keeps its reason and exit status, to be judged once all have ended.
mkdir "$work/tasks"
cat >"$work/transfer_task.sh" <<'TASK'
status=0
"$1" "$2/$3.plx" 2>"$4/$3.$5.err" >/dev/null || status=$?
echo "$status" >"$4/$3.$5.status"
TASK
parallel -j "$((2 * blocks))" -q bash "$work/transfer_task.sh" "$brindle_cli" "$work/batch/Tank" \
    '{1}' "$work/tasks" '{2}' ::: "${names[@]}" ::: first second </dev/null
busy_message="The block $work/batch/Tank/NAME is being changed by another run of Brindle or brindle-cli"
met=0
for name in "${names[@]}"; do
    done_count=0
    for task in first second; do
        status=$(cat "$work/tasks/$name.$task.status")
        if [ "$status" -eq 0 ]; then
            done_count=$((done_count + 1))
        elif [ "$status" -eq 1 ] && grep -qF "${busy_message/NAME/$name}" "$work/tasks/$name.$task.err"; then
            met=$((met + 1))
        else
            cat "$work/tasks/$name.$task.err" >&2
            fail "the $task task on $name exited with $status, not for another run on its block"
        fi
    done
    [ "$done_count" -ge 1 ] || fail "neither task on $name changed its index"
    folder="$work/batch/Tank/$name"
    index="$folder/Tank_$name.tsq"
    same "two tasks on $name: the index" "$work/one-run/Tank/$name/Tank_$name.tsq" "$index"
    same "two tasks on $name: the first backup" "$work/recorded-$name.tsq" "$index.orig"
    # Two tasks one after the other: the second kept the first one's index as the later backup.
    if [ "$done_count" -eq 2 ]; then
        same "two tasks on $name, one after the other: the later backup" "$index" "$index.backup"
    elif [ -e "$index.backup" ]; then
        fail "two tasks on $name: one task changed the index, yet there is a later backup"
    fi
    no_leftovers "two transfer tasks on $name" "$folder" '*.fixed*' '*.tmp*'
done
echo "on $met of $blocks blocks the two tasks met, and one was refused"

end_of_checks "all batch checks passed"
