#pragma once

// The --help text: cli/help/brindle-cli.txt, built in; the manual page is made from it too.
extern const char* const kBrindleCliUsage;
