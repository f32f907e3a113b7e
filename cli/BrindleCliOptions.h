#pragma once

#include <span>
#include <string>
#include <vector>

struct OptionSpec;

// The command line of brindle-cli, checked for form. Whether the files are what they must be is
// for the transfer to tell.
struct BrindleCliOptions {
    bool DryRun = false;
    bool KeepGoing = false;
    bool Restore = false;
    bool SortFile = false;
    bool Help = false;
    bool Version = false;
    std::string SortName; // as given, with SortFile
    std::vector<std::string> Files;
};

// The --help text: cli/help/brindle-cli.txt, built in; the manual page is made from it too.
extern const char* const kBrindleCliUsage;

// The options brindle-cli knows, as its --help text lists them.
std::span<const OptionSpec> BrindleCliOptionTable();

// False with a one-line message when the command line is not right.
bool ParseBrindleCli(int argc, const char* const* argv, BrindleCliOptions& options,
                     std::string& error);
