#!/usr/bin/env bash
# Builds everything and runs every test: the unit and engine tests, the command-line tools and
# the desktop programs (under a virtual X server), then the same suite built with
# AddressSanitizer and UndefinedBehaviorSanitizer, then each fuzz target for FUZZ_SECONDS
# (default 60) seconds, then the Debian package (scripts/debian_package.sh: checked by lintian,
# installed with apt, used, removed), then the Windows build (scripts/windows.sh: cross-built,
# tested under Wine, compared with this build's output, packaged, the installer installed, used
# and uninstalled). The suite includes docs/batches.md's SLURM job array, run on a cluster of one
# node that the test starts as root (tests/batches/slurm_batch.sh). SKIP_SLURM=1,
# SKIP_SANITIZERS=1, SKIP_FUZZ=1, SKIP_DEBIAN_PACKAGE=1 and SKIP_WINDOWS=1 leave a stage out;
# each stage left out is named where it would have run and again at the end, so a green run
# says what it did not test. ctest fails when it finds no tests.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh test

jobs=$(nproc)
export GSETTINGS_BACKEND=memory
export NO_AT_BRIDGE=1

left_out=()
leave_out() {
    echo "== Left out ($1=1): $2"
    left_out+=("$2 ($1=1)")
}

# The SLURM test starts daemons on the machine; it runs once, in the first suite.
slurm_option=()
if [ "${SKIP_SLURM:-0}" = 1 ]; then
    leave_out SKIP_SLURM "docs/batches.md's SLURM job array and GNU parallel over ssh, run on a cluster of one node"
    slurm_option=(-LE batches/slurm)
fi

run_suite() {
    local build_dir=$1
    shift
    cmake -S . -B "$build_dir" -G Ninja "$@" >/dev/null
    cmake --build "$build_dir" -j "$jobs"
    # -noreset: by default the X server resets when its last client leaves, and a GUI test that
    # connects during that reset cannot open the display.
    xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" \
        ctest --test-dir "$build_dir" --output-on-failure --no-tests=error -j "$jobs" "${ctest_options[@]}"
}

echo "== Build and test"
ctest_options=("${slurm_option[@]}")
run_suite build -DCMAKE_BUILD_TYPE=RelWithDebInfo

if [ "${SKIP_SANITIZERS:-0}" != 1 ]; then
    echo "== Build and test with AddressSanitizer and UndefinedBehaviorSanitizer"
    ctest_options=(-LE batches/slurm)
    ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        run_suite build-sanitize -DCMAKE_BUILD_TYPE=Debug -DVORLEND_SANITIZE=ON
else
    leave_out SKIP_SANITIZERS "the suite built with AddressSanitizer and UndefinedBehaviorSanitizer"
fi

if [ "${SKIP_FUZZ:-0}" != 1 ]; then
    echo "== Fuzz each target for ${FUZZ_SECONDS:-60} s"
    bash scripts/fuzz.sh "${FUZZ_SECONDS:-60}"
else
    leave_out SKIP_FUZZ "fuzzing"
fi

if [ "${SKIP_DEBIAN_PACKAGE:-0}" != 1 ]; then
    echo "== Debian package: lintian, installed with apt, both command-line tools used, removed"
    bash scripts/debian_package.sh build
else
    leave_out SKIP_DEBIAN_PACKAGE "the Debian package, installed, used and removed"
fi

if [ "${SKIP_WINDOWS:-0}" != 1 ]; then
    echo "== Windows: cross-build, the suite under Wine, the same files as this build, installer"
    LINUX_BUILD_DIR=build bash scripts/windows.sh build-windows
else
    leave_out SKIP_WINDOWS "the Windows build, its suite under Wine, the comparison and the installer, installed, used and uninstalled"
fi

if [ ${#left_out[@]} -gt 0 ]; then
    echo "test.sh: passed, but left out:"
    printf '    %s\n' "${left_out[@]}"
else
    echo "test.sh: passed, nothing left out"
fi
