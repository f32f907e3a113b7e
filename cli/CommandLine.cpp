#include "cli/CommandLine.h"

#include <cstdio>

#include <wx/string.h>

#include "base/Version.h"
#include "formats/tdt/SortResultFile.h"
#include "platform/FileNameEncoding.h"

namespace {

constexpr int kExitUsage = 2;

const OptionSpec* FindOption(std::span<const OptionSpec> table, const std::string& name) {
    for (const OptionSpec& option : table) {
        if (name == option.Name || (option.ShortName != nullptr && name == option.ShortName)) {
            return &option;
        }
    }
    return nullptr;
}

bool IsOptionLike(const std::string& argument) {
    return argument.size() >= 2 && argument[0] == '-';
}

} // namespace

bool ReadCommandLine(int argc, const char* const* argv, std::span<const OptionSpec> table,
                     CommandLine& line, std::string& mistake) {
    line = CommandLine{};
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (optionsEnded || !IsOptionLike(argument)) {
            line.Operands.push_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        // Only a long option takes "=VALUE"; "-h=1" is an unknown option, as "-h1" is.
        const size_t equals = argument.rfind("--", 0) == 0 ? argument.find('=') : std::string::npos;
        const std::string name = argument.substr(0, equals);
        const OptionSpec* option = FindOption(table, name);
        if (option == nullptr) {
            mistake = "unknown option " + name;
            return false;
        }
        GivenOption given{option, {}};
        if (option->ValueName == nullptr) {
            if (equals != std::string::npos) {
                mistake = name + " takes no value";
                return false;
            }
        } else if (equals != std::string::npos) {
            given.Value = argument.substr(equals + 1);
        } else if (i + 1 < argc) {
            given.Value = argv[++i];
        } else {
            mistake = name + " needs a value";
            return false;
        }
        line.Options.push_back(std::move(given));
    }
    return true;
}

int ReportUsageMistake(const char* tool, const std::string& mistake) {
    // Every line of the tools ends as a sentence.
    const char* stop = !mistake.empty() && mistake.back() == '.' ? "" : ".";
    std::fprintf(stderr, "%s: %s%s\nTry '%s --help'.\n", tool, mistake.c_str(), stop, tool);
    return kExitUsage;
}

std::string SortNameMistake(const std::string& option, const std::string& name) {
    const wxString problem = SortNameProblem(wxString(name.c_str(), *wxConvFileName));
    // The name in the words as the user typed it, byte for byte.
    return problem.empty() ? std::string() : option + ": " + FileNameBytes(problem);
}

bool PrintHelpOrVersion(const char* tool, const char* helpText, bool help, bool version) {
    if (help) {
        std::fputs(helpText, stdout);
    } else if (version) {
        std::printf("%s %s\n", tool, VORLEND_VERSION_TEXT);
    }
    return help || version;
}
