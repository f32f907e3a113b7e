// The one grammar both command-line tools read their arguments with.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/CommandLine.h"
#include "cli/VorlendCliOptions.h"

namespace {

const OptionSpec kOptions[] = {
    {"--flag", nullptr},
    {"--value", "V"},
    {"--help", nullptr, "-h"},
};

// What was read, as "--name[=value] ... | operand ...", or the mistake.
std::string Read(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "tool");
    std::vector<const char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(argument.c_str());
    }
    CommandLine line;
    std::string mistake;
    if (!ReadCommandLine(static_cast<int>(argv.size()), argv.data(), kOptions, line, mistake)) {
        return "mistake: " + mistake;
    }
    std::string read;
    for (const GivenOption& given : line.Options) {
        read += std::string(given.Option->Name) +
                (given.Option->ValueName ? "=" + given.Value : std::string()) + " ";
    }
    read += "|";
    for (const std::string& operand : line.Operands) {
        read += " '" + operand + "'";
    }
    return read;
}

TEST(CommandLine, ReadsOptionsAndOperandsOrNamesTheMistake) {
    const struct {
        std::vector<std::string> Arguments;
        std::string Read;
    } cases[] = {
        {{"a", "--flag", "b"}, "--flag | 'a' 'b'"},
        {{"--value", "x", "a"}, "--value=x | 'a'"},
        {{"--value=x=y"}, "--value=x=y |"},
        {{"--value="}, "--value= |"},
        // A value is the next argument whatever it looks like.
        {{"--value", "--flag"}, "--value=--flag |"},
        {{"--value", ""}, "--value= |"},
        {{"-h"}, "--help |"},
        {{"--", "--flag", "-h"}, "| '--flag' '-h'"},
        {{"-", ""}, "| '-' ''"},
        {{"--frobnicate"}, "mistake: unknown option --frobnicate"},
        {{"--frobnicate=1"}, "mistake: unknown option --frobnicate"},
        {{"-x", "a"}, "mistake: unknown option -x"},
        {{"-h=1"}, "mistake: unknown option -h=1"},
        // No abbreviations: a shortened name would change meaning when an option is added.
        {{"--fla"}, "mistake: unknown option --fla"},
        {{"--flag=1"}, "mistake: --flag takes no value"},
        {{"--flag="}, "mistake: --flag takes no value"},
        {{"a", "--value"}, "mistake: --value needs a value"},
        {{"a", "--", "--value"}, "| 'a' '--value'"},
    };
    for (const auto& c : cases) {
        std::string given;
        for (const std::string& argument : c.Arguments) {
            given += "[" + argument + "]";
        }
        EXPECT_EQ(Read(c.Arguments), c.Read) << given;
    }
}

TEST(CommandLine, ChannelListsStayWithinTheChannelsAPlxFileCanName) {
    const struct {
        const char* Text;
        std::vector<std::pair<uint16_t, uint16_t>> Ranges; // empty: refused
    } cases[] = {
        {"1-4,7", {{1, 4}, {7, 7}}},
        {"65535", {{65535, 65535}}},
        {"1-65535", {{1, 65535}}},
        {"65536", {}},
        {"1-65536", {}},
        {"65536-65537", {}},
        {"99999999999999999999", {}},
        {"4294967297", {}}, // 65536 past 2^32: no wrap to channel 1
        {"0", {}},
        {"0-3", {}},
        {"4-2", {}},
        {"-1", {}},
        {"+1", {}},
        {" 1", {}},
        {"1-", {}},
        {"1,,2", {}},
        {"1,", {}},
        {"", {}},
    };
    for (const auto& c : cases) {
        std::vector<std::pair<uint16_t, uint16_t>> ranges;
        const bool read = ParseChannelRanges(c.Text, ranges);
        EXPECT_EQ(read, !c.Ranges.empty()) << c.Text;
        if (read) {
            EXPECT_EQ(ranges, c.Ranges) << c.Text;
        }
    }
}

} // namespace
