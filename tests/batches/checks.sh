# shellcheck shell=bash
# The checks both batch tests make, sourced by them: each failure is said on stderr and counted,
# and the test ends with the count.
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
same() { # what, expected file, actual file
    cmp -s "$2" "$3" || fail "$1: $3 differs from $2"
}
# Ends the test: 1 with the count of failures, 0 with the words for a test that passed.
end_of_checks() { # words when all passed
    if [ "$failures" -ne 0 ]; then
        echo "$failures failures" >&2
        exit 1
    fi
    echo "$1"
}
