#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, AddressSanitizer and UndefinedBehaviorSanitizer, makes
# their starting corpora from make_demo_tank's blocks and the tests' builders, and runs each
# target for a set time.
#
#   scripts/fuzz.sh [SECONDS_PER_TARGET] [TARGET...]
#
# SECONDS_PER_TARGET defaults to 60 (or $FUZZ_SECONDS); TARGET defaults to all of them. The build
# goes to $FUZZ_BUILD_DIR (default build-fuzz); corpora grow there between runs, and an input
# that breaks a target is kept there under artifacts/ and named in the output. Exit status 0
# when no target found anything.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-${FUZZ_SECONDS:-60}}
shift || true
all_targets=(fuzz_block_scan fuzz_convert fuzz_plx_walk fuzz_transfer fuzz_sev_block fuzz_sev_texts
    fuzz_sort_result)
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=("${all_targets[@]}")
# The targets not named on the command line, said at the start and in the summary.
left_out=()
for target in "${all_targets[@]}"; do
    [[ " ${targets[*]} " == *" $target "* ]] || left_out+=("$target")
done
[ ${#left_out[@]} -eq 0 ] || echo "== Left out (not named): ${left_out[*]}"
build_dir=${FUZZ_BUILD_DIR:-build-fuzz}

bash scripts/deps.sh test >/dev/null

echo "== Build the fuzz targets in $build_dir"
CC=clang CXX=clang++ cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVORLEND_FUZZ=ON -DVORLEND_SANITIZE=ON -DVORLEND_GUI=OFF -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build_dir" -j "$(nproc)" --target fuzzers

# Every input makes the engines allocate their megabyte-sized buffers afresh; keeping freed memory
# instead of handing it back to the system keeps a busy machine from stalling a run on that.
export ASAN_OPTIONS=abort_on_error=1:detect_leaks=0:allocator_release_to_os_interval_ms=-1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

echo "== Seed corpora"
demo=$(mktemp -d)
# The targets' own files, on a memory file system where there is one; gone however they end.
VORLEND_FUZZ_SCRATCH=$(mktemp -d /dev/shm/vorlend-fuzz.XXXXXX 2>/dev/null || mktemp -d)
export VORLEND_FUZZ_SCRATCH
trap 'rm -rf "$demo" "$VORLEND_FUZZ_SCRATCH"' EXIT
"$build_dir/tools/make_demo_tank" --out "$demo/Demo" --blocks 2 --size 24K --channels 3 --seed 7
"$build_dir/tools/make_demo_tank" --out "$demo/Wide" --size 48K --channels 16 --seed 11
"$build_dir/fuzz/make_fuzz_seeds" "$build_dir/seeds" "$demo"/Demo/Block-* "$demo/Wide/Block-1"

mkdir -p "$build_dir/corpus" "$build_dir/artifacts"

# One target for the set time; its summary line goes to <log>.summary.
run_target() {
    local target=$1 name=${1#fuzz_}
    local corpus="$build_dir/corpus/$name" log="$build_dir/artifacts/$1.log"
    mkdir -p "$corpus"
    if "$build_dir/fuzz/$target" "$corpus" "$build_dir/seeds/$name" \
        -max_total_time="$seconds" -max_len=65536 -timeout=60 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$build_dir/artifacts/$target-" >"$log" 2>&1; then
        local runs coverage
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
        coverage=$(grep -o 'cov: [0-9]*' "$log" | tail -1 || true)
        echo "$target: ${seconds}s, ${runs:-?} inputs, ${coverage:-cov: ?}, no finding" >"$log.summary"
    else
        tail -n 60 "$log"
        echo "$target: FOUND A FAULT (see $log and $build_dir/artifacts/$target-*)" >"$log.summary"
    fi
}

# As many targets at a time as there are cores.
echo "== ${targets[*]}: ${seconds}s each, $(nproc) at a time"
for target in "${targets[@]}"; do
    rm -f "$build_dir/artifacts/$target.log.summary"
    while [ "$(jobs -rp | wc -l)" -ge "$(nproc)" ]; do
        wait -n || true
    done
    run_target "$target" &
done
wait

echo "== Fuzzing summary"
passed=0
failed=0
for target in "${targets[@]}"; do
    summary="$build_dir/artifacts/$target.log.summary"
    if [ -f "$summary" ] && grep -q "no finding" "$summary"; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
    fi
    cat "$summary" 2>/dev/null || echo "$target: did not run"
done
echo "fuzz: $passed passed, $failed failed${left_out[0]:+; left out (not named): ${left_out[*]}}"
[ "$failed" -eq 0 ]
