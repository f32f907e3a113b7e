#include "cli/BrindleCliOptions.h"

#include "cli/CommandLine.h"

namespace {

const OptionSpec kBrindleCliOptions[] = {
    {"--dry-run", nullptr}, {"--keep-going", nullptr}, {"--sort-file", "NAME"},
    {"--restore", nullptr}, {"--help", nullptr, "-h"}, {"--version", nullptr},
};

// The option's value, checked for form, into its field; false with the mistake.
bool TakeOption(const std::string& name, const std::string& value, BrindleCliOptions& options,
                std::string& error) {
    if (name == "--dry-run") {
        options.DryRun = true;
    } else if (name == "--keep-going") {
        options.KeepGoing = true;
    } else if (name == "--restore") {
        options.Restore = true;
    } else if (name == "--sort-file") {
        error = SortNameMistake(name, value);
        options.SortFile = true;
        options.SortName = value;
    } else if (name == "--help") {
        options.Help = true;
    } else if (name == "--version") {
        options.Version = true;
    }
    return error.empty();
}

} // namespace

std::span<const OptionSpec> BrindleCliOptionTable() {
    return kBrindleCliOptions;
}

bool ParseBrindleCli(int argc, const char* const* argv, BrindleCliOptions& options,
                     std::string& error) {
    CommandLine line;
    const auto take = [&](const std::string& name, const std::string& value, std::string& mistake) {
        return TakeOption(name, value, options, mistake);
    };
    if (!ReadOptions(argc, argv, kBrindleCliOptions, line, error, take)) {
        return false;
    }
    if (options.Help || options.Version) {
        return true;
    }
    options.Files = line.Operands;
    if (options.Files.empty()) {
        error = options.Restore ? "no PLX file or block folder given" : "no PLX file given";
    } else if (options.Restore && options.DryRun) {
        error = "--restore and --dry-run do not go together";
    }
    return error.empty();
}
