#pragma once

#include <span>
#include <string>
#include <vector>

// The one grammar of vorlend-cli's and brindle-cli's command lines, so both say the same words
// for the same mistake. Each tool has a table of its options; what an option does is said once,
// in the tool's --help text (cli/help), which a test holds to the table.
struct OptionSpec {
    const char* Name;                // with its dashes: "--sort-file"
    const char* ValueName;           // as --help names the value ("NAME"), or nullptr for a flag
    const char* ShortName = nullptr; // "-h", or nullptr
};

struct GivenOption {
    const OptionSpec* Option;
    std::string Value; // as typed; empty for a flag
};

struct CommandLine {
    std::vector<GivenOption> Options;  // in the order given
    std::vector<std::string> Operands; // the files and folders, as typed
};

// Reads the arguments after the program's name against the table: "--name VALUE",
// "--name=VALUE", a flag "--name" or its short name, and after "--" only operands. A lone "-"
// and an empty argument are operands. False with a one-line mistake, in the words both tools
// share, for an unknown option, a value given to a flag, or a value missing.
bool ReadCommandLine(int argc, const char* const* argv, std::span<const OptionSpec> table,
                     CommandLine& line, std::string& mistake);

// The same, with each option given handed in order to take(name, value, mistake), which says
// what the option means to the tool; false at the first mistake.
template <typename Take>
bool ReadOptions(int argc, const char* const* argv, std::span<const OptionSpec> table,
                 CommandLine& line, std::string& mistake, Take take) {
    if (!ReadCommandLine(argc, argv, table, line, mistake)) {
        return false;
    }
    for (const GivenOption& given : line.Options) {
        if (!take(std::string(given.Option->Name), given.Value, mistake)) {
            return false;
        }
    }
    return true;
}

// Prints the tool's help text on stdout, or its name and version, when the command line asked
// for them: true when it did, and the tool has nothing more to do.
bool PrintHelpOrVersion(const char* tool, const char* helpText, bool help, bool version);

// Says a wrong command line on stderr, as "tool: MISTAKE.\nTry 'tool --help'.\n", and gives
// the exit status for it (2).
int ReportUsageMistake(const char* tool, const std::string& mistake);

// The mistake in a sort's name given to an option, or empty when the name is one folder's name.
std::string SortNameMistake(const std::string& option, const std::string& name);
