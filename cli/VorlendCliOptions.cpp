#include "cli/VorlendCliOptions.h"

#include <cerrno>
#include <cstdlib>
#include <strings.h>

#include "cli/CommandLine.h"
#include "engine/conversion/ScalingOptions.h"
#include "formats/plx/PlxHeaders.h"
#include "formats/tdt/StoreCode.h"

namespace {

bool ParseWholeLong(const std::string& text, long& value) {
    if (text.empty()) {
        return false;
    }
    errno = 0;
    char* end = nullptr;
    value = std::strtol(text.c_str(), &end, 10);
    return errno == 0 && *end == '\0';
}

bool ParseStore(const std::string& option, const std::string& text, StoreOption& store,
                std::string& error) {
    store.Text = text;
    if (text == "none") {
        store.Mode = StoreOption::Choice::None;
        return true;
    }
    if (text.empty() || text.size() > 4) {
        error = option + " takes a store code of 1 to 4 characters or 'none', not '" + text + "'";
        return false;
    }
    store.Mode = StoreOption::Choice::Code;
    store.Code = StoreCodeFromBytes(text);
    return true;
}

// A comma-separated list of store codes, each named once, or "none".
bool ParseStoreList(const std::string& option, const std::string& text, StoreListOption& stores,
                    std::string& error) {
    stores = StoreListOption{};
    if (text == "none") {
        stores.Mode = StoreOption::Choice::None;
        return true;
    }
    stores.Mode = StoreOption::Choice::Code;
    size_t start = 0;
    while (true) {
        const size_t comma = text.find(',', start);
        const std::string item =
            text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        StoreOption store;
        if (item == "none" || !ParseStore(option, item, store, error)) {
            error = option +
                    " takes store codes of 1 to 4 characters, separated by commas, or "
                    "'none', not '" +
                    text + "'";
            return false;
        }
        for (const StoreOption& earlier : stores.Stores) {
            if (earlier.Code == store.Code) {
                error = option + " names the store '" + item + "' twice";
                return false;
            }
        }
        stores.Stores.push_back(store);
        if (comma == std::string::npos) {
            return true;
        }
        start = comma + 1;
    }
}

bool ParseBoundedInt(const std::string& option, const std::string& text, IntegerLimits limits,
                     std::optional<int32_t>& field, std::string& error) {
    field = ParseBoundedInteger(text, limits);
    if (!field) {
        error = option + " takes " + DescribeLimits(limits) + ", not '" + text + "'";
        return false;
    }
    return true;
}
} // namespace

bool ParseChannelRanges(const std::string& text,
                        std::vector<std::pair<uint16_t, uint16_t>>& ranges) {
    ranges.clear();
    size_t start = 0;
    while (start <= text.size()) {
        const size_t comma = text.find(',', start);
        const std::string item =
            text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        const size_t dash = item.find('-', 1);
        long first = 0;
        long last = 0;
        const bool isRange = dash != std::string::npos;
        if (!ParseWholeLong(item.substr(0, dash), first) ||
            (isRange && !ParseWholeLong(item.substr(dash + 1), last))) {
            return false;
        }
        if (!isRange) {
            last = first;
        }
        // Digits only: no signs, no blanks inside an item.
        for (char c : item) {
            if (!(c == '-' || (c >= '0' && c <= '9'))) {
                return false;
            }
        }
        if (first < 1 || last > 65535 || first > last) {
            return false;
        }
        ranges.emplace_back(static_cast<uint16_t>(first), static_cast<uint16_t>(last));
        if (comma == std::string::npos) {
            break;
        }
        start = comma + 1;
    }
    return !ranges.empty();
}

namespace {

const OptionSpec kVorlendCliOptions[] = {
    {"--spike", "CODE|none"},   {"--event", "CODES|none"},   {"--lfp", "CODE|none"},
    {"--channels", "LIST"},     {"--no-waveforms", nullptr}, {"--all-blocks", nullptr},
    {"--scale", "F"},           {"--max-preamp", "MV"},      {"--adc-bits", "N"},
    {"--timestamp-rate", "HZ"}, {"--sorter", "NAME"},        {"--sort", "NAME"},
    {"--overwrite", nullptr},   {"--list", nullptr},         {"--help", nullptr, "-h"},
    {"--version", nullptr},
};

// The option's value, checked for form, into its field; false with the mistake.
bool TakeOption(const std::string& name, const std::string& value, VorlendCliOptions& options,
                std::string& error) {
    if (name == "--help") {
        options.Help = true;
    } else if (name == "--version") {
        options.Version = true;
    } else if (name == "--list") {
        options.List = true;
    } else if (name == "--all-blocks") {
        options.AllBlocks = true;
    } else if (name == "--no-waveforms") {
        options.NoWaveforms = true;
    } else if (name == "--overwrite") {
        options.Overwrite = true;
    } else if (name == "--spike" || name == "--lfp") {
        return ParseStore(name, value, name == "--spike" ? options.Spike : options.Lfp, error);
    } else if (name == "--event") {
        return ParseStoreList(name, value, options.Events, error);
    } else if (name == "--channels") {
        std::vector<std::pair<uint16_t, uint16_t>> ranges;
        if (!ParseChannelRanges(value, ranges)) {
            error = "--channels takes channel numbers from 1 to 65535 and ranges, such as "
                    "1-4,7, not '" +
                    value + "'";
            return false;
        }
        options.Channels = ranges;
    } else if (name == "--scale") {
        options.ScaleFactor = ParseScaleFactor(value);
        if (!options.ScaleFactor) {
            error =
                "--scale takes " + std::string(kScaleFactorDescription) + ", not '" + value + "'";
            return false;
        }
    } else if (name == "--max-preamp") {
        return ParseBoundedInt(name, value, kMaxPreampLimits, options.MaxPreampMillivolts, error);
    } else if (name == "--adc-bits") {
        return ParseBoundedInt(name, value, kAdcBitsLimits, options.AdcBits, error);
    } else if (name == "--timestamp-rate") {
        return ParseBoundedInt(name, value, kTimestampRateLimits, options.TimestampRate, error);
    } else if (name == "--sorter") {
        options.SpikeSorter.reset();
        for (const SpikeSorter& sorter : kSpikeSorters) {
            if (strcasecmp(sorter.Name, value.c_str()) == 0) {
                options.SpikeSorter = sorter.Name;
            }
        }
        if (!options.SpikeSorter) {
            error = "--sorter takes FindSpike, SortSpike, SortSpike2, SortSpike3 or BoxSort, "
                    "not '" +
                    value + "'";
            return false;
        }
    } else if (name == "--sort") {
        error = SortNameMistake(name, value);
        if (!error.empty()) {
            return false;
        }
        options.SortName = value;
    }
    return true;
}

} // namespace

std::span<const OptionSpec> VorlendCliOptionTable() {
    return kVorlendCliOptions;
}

bool ParseVorlendCli(int argc, const char* const* argv, VorlendCliOptions& options,
                     std::string& error) {
    CommandLine line;
    const auto take = [&](const std::string& name, const std::string& value, std::string& mistake) {
        return TakeOption(name, value, options, mistake);
    };
    if (!ReadOptions(argc, argv, kVorlendCliOptions, line, error, take)) {
        return false;
    }
    if (options.Help || options.Version) {
        return true;
    }
    if (line.Operands.size() > 1) {
        error = "one block folder only, not also '" + line.Operands[1] + "'";
        return false;
    }
    if (line.Operands.empty()) {
        error = "no block folder given";
        return false;
    }
    if (line.Operands.front().empty()) {
        error = "the block folder is an empty name";
        return false;
    }
    options.BlockFolder = line.Operands.front();
    if (options.SortName && options.Spike.Mode == StoreOption::Choice::None) {
        error = "--sort gives the units of spikes, and --spike none exports none";
        return false;
    }
    if (options.AllBlocks && options.Channels) {
        error = "--channels cannot be used with --all-blocks, which exports every channel";
        return false;
    }
    return true;
}
