#include "VorlendCliOptions.h"

#include <cerrno>
#include <cstdlib>
#include <strings.h>

#include "engine/conversion/ScalingOptions.h"
#include "engine/conversion/SortedUnits.h"
#include "formats/plx/PlxHeaders.h"
#include "formats/tdt/StoreCode.h"

const char* const kVorlendCliUsage =
    "Usage: vorlend-cli [options] BLOCK_FOLDER\n"
    "\n"
    "Converts a TDT tank block (its .tsq index and .tev data file) into a PLX file written\n"
    "beside the block folder as <block folder>.plx, as Vorlend does, without a display.\n"
    "\n"
    "Stores (by default the first store of each kind in code order, as Vorlend preselects):\n"
    "  --spike CODE|none   snippet store exported as spikes\n"
    "  --event CODE|none   strobe store exported as strobed events\n"
    "  --lfp CODE|none     stream store exported as continuous channels\n"
    "What goes along:\n"
    "  --channels LIST     only these channels of spikes and LFP, e.g. 1-4,7 (default: all)\n"
    "  --no-waveforms      spikes without their waveforms\n"
    "  --all-blocks        convert every block of the tank (the block folder's parent), in the\n"
    "                      order of their names (Block-2 before Block-10), with\n"
    "                      the stores found in BLOCK_FOLDER; every channel is exported\n"
    "Scaling to 16-bit A/D counts:\n"
    "  --scale F           scale factor of integer stream samples, above 0 (default 1000000)\n"
    "  --max-preamp MV     largest preamplifier input in mV, 1 to 65535 (default 4)\n"
    "  --adc-bits N        A/D resolution in bits, 1 to 32 (default 16)\n"
    "  --sorter NAME       FindSpike, SortSpike, SortSpike2 (default), SortSpike3 or BoxSort\n"
    "Units:\n"
    "  --sort NAME         spikes take their units from the block's sort NAME, the file\n"
    "                      <block>/sort/NAME/<spike store>.SortResult, instead of the index;\n"
    "                      a block without it fails (a unit below 0 becomes 0, unsorted)\n"
    "Other:\n"
    "  --overwrite         replace an existing PLX file (without it the block is skipped)\n"
    "  --list              show the block's stores, channels and sorts and convert nothing\n"
    "  -h, --help          show this text\n"
    "  --version           show the version\n"
    "\n"
    "Each PLX file written is printed on stdout; progress, warnings and reasons go to stderr,\n"
    "where the run ends with one line,\n"
    "  vorlend-cli: N done, N skipped, N failed\n"
    "followed on that line by '; skipped PATH (REASON)' or '; failed PATH (REASON)' for each\n"
    "block that was skipped or failed.\n"
    "Paths are printed as their bytes on disk. The PLX file is written as\n"
    "<block folder>.plx.partial-XXXXXX and renamed when complete; that file is removed when\n"
    "the run is stopped (Ctrl+C, SIGTERM, SIGHUP), and one left by a run killed outright is\n"
    "removed by the next run on that block.\n"
    "\n"
    "Exit status: 0 when every block was converted (with --all-blocks, folders of the tank\n"
    "that are not blocks are named as skipped and do not count), 1 when a block was not\n"
    "(it failed, or its PLX file exists and --overwrite was not given), 2 for a wrong command\n"
    "line or a folder that is not a block (then nothing is written).\n";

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
