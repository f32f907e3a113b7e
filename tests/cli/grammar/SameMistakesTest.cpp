// vorlend-cli and brindle-cli read their command lines by one grammar: the same kind of mistake
// gets the same words and exit status from both, and each tool's table of options is the list
// its --help text gives.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include "RunProgram.h"
#include "cli/BrindleCliOptions.h"
#include "cli/CommandLine.h"
#include "cli/VorlendCliOptions.h"

using testkit::ProgramRun;

namespace {

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) {
        text.replace(at, from.size(), to);
    }
    return text;
}

struct Tool {
    const char* Name;
    const char* Path;
    const char* SortOption; // the option that names a sort
    const char* Flag;       // an option that takes no value
    const char* Operand;    // what the tool works on (never opened: the mistake comes first)
};

const Tool kTools[] = {
    {"vorlend-cli", VORLEND_CLI_PATH, "--sort", "--overwrite", "Block-1"},
    {"brindle-cli", BRINDLE_CLI_PATH, "--sort-file", "--dry-run", "Block-1.plx"},
};

// Each mistake with what a tool says to it, the tool's name, sort option, flag and operand
// written TOOL, SORT, FLAG and OPERAND.
const struct Mistake {
    const char* What;
    std::vector<std::string> Arguments;
    const char* Says;
} kMistakes[] = {
    {"an unknown option", {"--frobnicate", "OPERAND"}, "TOOL: unknown option --frobnicate."},
    {"an unknown option with a value",
     {"--frobnicate=1", "OPERAND"},
     "TOOL: unknown option --frobnicate."},
    {"an unknown short option", {"-x", "OPERAND"}, "TOOL: unknown option -x."},
    {"a value given to a flag", {"FLAG=1", "OPERAND"}, "TOOL: FLAG takes no value."},
    {"a value given to --help", {"--help=yes"}, "TOOL: --help takes no value."},
    {"a value given to --version", {"--version="}, "TOOL: --version takes no value."},
    {"a missing value", {"OPERAND", "SORT"}, "TOOL: SORT needs a value."},
    {"an empty sort name",
     {"SORT=", "OPERAND"},
     "TOOL: SORT: a sort needs a name, which names its folder."},
    {"a sort name that is a path",
     {"SORT", "a/b", "OPERAND"},
     "TOOL: SORT: \"a/b\" holds a \"/\" or \"\\\", which separate folders, and a sort's name is "
     "one folder's name."},
    {"a sort name that is a Windows path",
     {"SORT", "a\\b", "OPERAND"},
     "TOOL: SORT: \"a\\b\" holds a \"/\" or \"\\\", which separate folders, and a sort's name "
     "is one folder's name."},
    {"a sort name that leads up",
     {"SORT=..", "OPERAND"},
     "TOOL: SORT: \"..\" names a folder that is already there, not a folder of its own."},
    {"a bad sort name even with --help",
     {"SORT", ".", "--help"},
     "TOOL: SORT: \".\" names a folder that is already there, not a folder of its own."},
};

std::string ForTool(const std::string& text, const Tool& tool) {
    std::string said = ReplaceAll(text, "TOOL", tool.Name);
    said = ReplaceAll(said, "SORT", tool.SortOption);
    said = ReplaceAll(said, "FLAG", tool.Flag);
    return ReplaceAll(said, "OPERAND", tool.Operand);
}

TEST(SameMistakes, BothToolsSayTheSameWordsAndExitWithTwo) {
    for (const Mistake& mistake : kMistakes) {
        for (const Tool& tool : kTools) {
            SCOPED_TRACE(std::string(tool.Name) + ": " + mistake.What);
            std::vector<std::string> arguments;
            for (const std::string& argument : mistake.Arguments) {
                arguments.push_back(ForTool(argument, tool));
            }
            const ProgramRun run = testkit::RunProgram(tool.Path, arguments);
            EXPECT_EQ(run.ExitStatus, 2);
            EXPECT_EQ(run.Err, ForTool(mistake.Says, tool) + "\nTry '" + tool.Name + " --help'.\n");
            EXPECT_EQ(run.Out, "");
        }
    }
}

// The options --help lists, as "--name VALUE" (short names apart).
std::set<std::string> OptionsInHelp(const std::string& help) {
    static const std::regex optionLine(R"(^  (?:-\w, )?(--[\w-]+)( [^ ]+)?(?:  |$))");
    std::set<std::string> options;
    size_t start = 0;
    while (start < help.size()) {
        size_t end = help.find('\n', start);
        end = end == std::string::npos ? help.size() : end;
        std::smatch match;
        const std::string line = help.substr(start, end - start);
        if (std::regex_search(line, match, optionLine)) {
            options.insert(match[1].str() + match[2].str());
        }
        start = end + 1;
    }
    return options;
}

std::set<std::string> OptionsInTable(std::span<const OptionSpec> table) {
    std::set<std::string> options;
    for (const OptionSpec& option : table) {
        options.insert(std::string(option.Name) +
                       (option.ValueName ? " " + std::string(option.ValueName) : std::string()));
    }
    return options;
}

TEST(SameMistakes, EachToolReadsTheOptionsItsHelpLists) {
    const std::pair<const Tool&, std::span<const OptionSpec>> tables[] = {
        {kTools[0], VorlendCliOptionTable()},
        {kTools[1], BrindleCliOptionTable()},
    };
    for (const auto& [tool, table] : tables) {
        SCOPED_TRACE(tool.Name);
        for (const char* help : {"--help", "-h"}) {
            const ProgramRun run = testkit::RunProgram(tool.Path, {help});
            EXPECT_EQ(run.ExitStatus, 0);
            EXPECT_EQ(run.Err, "");
            EXPECT_EQ(OptionsInHelp(run.Out), OptionsInTable(table)) << run.Out;
        }
    }
}

} // namespace
