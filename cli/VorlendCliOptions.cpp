#include "VorlendCliOptions.h"

#include <cerrno>
#include <cstdlib>
#include <strings.h>

#include "engine/conversion/ScalingOptions.h"
#include "engine/conversion/SortedUnits.h"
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

bool ParseVorlendCli(int argc, const char* const* argv, VorlendCliOptions& options,
                     std::string& error) {
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
            if (!options.BlockFolder.empty()) {
                error = "one block folder only, not also '" + argument + "'";
                return false;
            }
            if (argument.empty()) {
                error = "the block folder is an empty name";
                return false;
            }
            options.BlockFolder = argument;
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        // --name=value or --name value
        std::string value;
        bool hasValue = false;
        const size_t equals = argument.find('=');
        if (equals != std::string::npos) {
            value = argument.substr(equals + 1);
            argument.resize(equals);
            hasValue = true;
        }
        const auto takeValue = [&]() {
            if (hasValue) {
                return true;
            }
            if (i + 1 >= argc) {
                error = argument + " needs a value";
                return false;
            }
            value = argv[++i];
            hasValue = true;
            return true;
        };
        const auto flag = [&](bool& field) {
            if (hasValue) {
                error = argument + " takes no value";
                return false;
            }
            field = true;
            return true;
        };

        if (argument == "--help" || argument == "-h") {
            if (!flag(options.Help)) {
                return false;
            }
        } else if (argument == "--version") {
            if (!flag(options.Version)) {
                return false;
            }
        } else if (argument == "--list") {
            if (!flag(options.List)) {
                return false;
            }
        } else if (argument == "--all-blocks") {
            if (!flag(options.AllBlocks)) {
                return false;
            }
        } else if (argument == "--no-waveforms") {
            if (!flag(options.NoWaveforms)) {
                return false;
            }
        } else if (argument == "--overwrite") {
            if (!flag(options.Overwrite)) {
                return false;
            }
        } else if (argument == "--spike" || argument == "--event" || argument == "--lfp") {
            StoreOption& store = argument == "--spike"   ? options.Spike
                                 : argument == "--event" ? options.Event
                                                         : options.Lfp;
            if (!takeValue() || !ParseStore(argument, value, store, error)) {
                return false;
            }
        } else if (argument == "--channels") {
            std::vector<std::pair<uint16_t, uint16_t>> ranges;
            if (!takeValue()) {
                return false;
            }
            if (!ParseChannelRanges(value, ranges)) {
                error = "--channels takes channel numbers from 1 to 65535 and ranges, such as "
                        "1-4,7, not '" +
                        value + "'";
                return false;
            }
            options.Channels = ranges;
        } else if (argument == "--scale") {
            if (!takeValue()) {
                return false;
            }
            options.ScaleFactor = ParseScaleFactor(value);
            if (!options.ScaleFactor) {
                error = "--scale takes " + std::string(kScaleFactorDescription) + ", not '" +
                        value + "'";
                return false;
            }
        } else if (argument == "--max-preamp") {
            if (!takeValue() || !ParseBoundedInt(argument, value, kMaxPreampLimits,
                                                 options.MaxPreampMillivolts, error)) {
                return false;
            }
        } else if (argument == "--adc-bits") {
            if (!takeValue() ||
                !ParseBoundedInt(argument, value, kAdcBitsLimits, options.AdcBits, error)) {
                return false;
            }
        } else if (argument == "--sorter") {
            if (!takeValue()) {
                return false;
            }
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
        } else if (argument == "--sort") {
            if (!takeValue()) {
                return false;
            }
            if (!IsSortName(wxString(value.c_str(), *wxConvFileName))) {
                error = "--sort takes the name of one folder of the block's sort folder, not '" +
                        value + "'";
                return false;
            }
            options.SortName = value;
        } else {
            error = "unknown option " + argument;
            return false;
        }
    }
    if (options.Help || options.Version) {
        return true;
    }
    if (options.BlockFolder.empty()) {
        error = "no block folder given";
        return false;
    }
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
