#!/bin/sh
# A command-line tool's manual page, made by help2man from the tool's --help and --version, with
# the sections of INCLUDE that --help does not give (NAME, EXAMPLES, SEE ALSO). help2man knows no
# exit status section: the paragraph of --help that starts "Exit status: " becomes the page's
# EXIT STATUS. The page is written whole or not at all.
#   help_page.sh TOOL INCLUDE SOURCE OUTPUT
set -eu
tool=$1 include=$2 source=$3 output=$4
"${HELP2MAN:-help2man}" --no-info --section=1 --manual="User Commands" --source="$source" \
    --include="$include" --output="$output.help2man" "$tool"
sed -e '/^\.PP$/{N;s/^\.PP\nExit status: /.SH "EXIT STATUS"\n/;}' "$output.help2man" >"$output.part"
rm -f "$output.help2man"
mv "$output.part" "$output"
