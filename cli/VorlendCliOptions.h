#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

// One of the three store options: the first store of its kind (no option given), none, or the
// store with a given code.
struct StoreOption {
    enum class Choice { First, None, Code };
    Choice Mode = Choice::First;
    uint32_t Code = 0;
    std::string Text; // as typed, for messages
};

// --event: the first strobe store (no option given), none, or the stores with the codes given,
// in their order.
struct StoreListOption {
    StoreOption::Choice Mode = StoreOption::Choice::First;
    std::vector<StoreOption> Stores; // with Mode Code, one each, in the order typed
};

// The command line of vorlend-cli, checked for form: numbers are numbers in range, names are
// known. Whether the stores exist is for the block to tell.
struct VorlendCliOptions {
    std::string BlockFolder;
    StoreOption Spike;
    StoreListOption Events;
    StoreOption Lfp;
    std::optional<std::vector<std::pair<uint16_t, uint16_t>>> Channels; // inclusive ranges
    bool AllBlocks = false;
    bool NoWaveforms = false;
    bool Overwrite = false;
    bool List = false;
    bool Help = false;
    bool Version = false;
    std::optional<double> ScaleFactor;
    std::optional<int32_t> MaxPreampMillivolts;
    std::optional<int32_t> AdcBits;
    std::optional<int32_t> TimestampRate;   // ticks per second of the PLX file's times
    std::optional<std::string> SpikeSorter; // one of the known names, spelled as Vorlend does
    std::optional<std::string> SortName;    // a folder name of <block>/sort/, as typed
};

// The --help text: cli/help/vorlend-cli.txt, built in; the manual page is made from it too.
extern const char* const kVorlendCliUsage;

struct OptionSpec;

// The options vorlend-cli knows, as its --help text lists them.
std::span<const OptionSpec> VorlendCliOptionTable();

// False with a one-line message when the command line is not right.
bool ParseVorlendCli(int argc, const char* const* argv, VorlendCliOptions& options,
                     std::string& error);

// The channel ranges as typed ("1-4,7"), or false for anything else.
bool ParseChannelRanges(const std::string& text,
                        std::vector<std::pair<uint16_t, uint16_t>>& ranges);
