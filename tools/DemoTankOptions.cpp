/*
 * Parses the make_demo_tank command line into DemoTankOptions, or returns the first problem as a
 * message. An option takes its value either as --name=value or from the following argument.
 * Numbers are checked against fixed ranges, and the size accepts binary K, M and G multiples. A
 * repeated option overrides its earlier value, and --out is required unless help was asked for.
 */
#include "DemoTankOptions.h"

#include <charconv>
#include <cmath>

namespace {

// Accepts only plain decimal digits filling the whole text. from_chars refuses leading spaces and
// '+', a '-' fails for unsigned types, and trailing characters leave stop short of end.
template <typename Number>
std::optional<Number> ParseWhole(const std::string& text, Number low, Number high) {
    Number value{};
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end || value < low || value > high) {
        return std::nullopt;
    }
    return value;
}

// Larger sizes are surely a typing slip: a block this big would not fit on any lab disk.
constexpr double LargestSize = 0x1.0p50;

} // namespace

std::optional<uint64_t> ParseByteSize(const std::string& text) {
    // The number is the leading run of digits and dots; everything after it is the suffix.
    size_t digits = 0;
    while (digits < text.size() &&
           ((text[digits] >= '0' && text[digits] <= '9') || text[digits] == '.')) {
        ++digits;
    }
    double number = 0;
    const char* numberEnd = text.data() + digits;
    const auto [stop, error] = std::from_chars(text.data(), numberEnd, number);
    // A second dot stops the parse early, so '1.2.3' is refused through stop != numberEnd.
    if (digits == 0 || error != std::errc() || stop != numberEnd) {
        return std::nullopt;
    }
    std::string suffix = text.substr(digits);
    // A trailing B or b after a multiple is dropped, so '512KB' and '512K' both mean 512 × 1024 =
    // 524288 bytes.
    if (suffix.size() == 2 && (suffix[1] == 'B' || suffix[1] == 'b')) {
        suffix.pop_back();
    }
    double multiple = 1;
    if (suffix == "K" || suffix == "k") {
        multiple = 0x1.0p10;
    } else if (suffix == "M" || suffix == "m") {
        multiple = 0x1.0p20;
    } else if (suffix == "G" || suffix == "g") {
        multiple = 0x1.0p30;
    } else if (!suffix.empty() && suffix != "B" && suffix != "b") {
        return std::nullopt;
    }
    // Multiples are powers of 1024: '1.5G' gives 1.5 × 2^30 = 1610612736 bytes.
    const double bytes = std::round(number * multiple);
    // Written as a negated comparison so that a NaN is refused too. The cap also keeps the cast to
    // uint64_t in range.
    if (!(bytes <= LargestSize)) {
        return std::nullopt;
    }
    return static_cast<uint64_t>(bytes);
}

const char* DemoTankUsage() {
    return "usage: make_demo_tank --out TANKDIR [--blocks N] [--size BYTES] [--seed N]\n"
           "                      [--channels N] [--print-block]\n"
           "Writes demo TDT tank blocks TANKDIR/Block-<n>/<tank>_Block-<n>.tsq and .tev.\n"
           "  --out TANKDIR   tank folder, created when missing\n"
           "  --blocks N      number of blocks (default 1)\n"
           "  --size BYTES    approximate .tev size of each block; K, M, G suffixes allowed\n"
           "                  (default 2M)\n"
           "  --seed N        the same seed gives the same files (default 1)\n"
           "  --channels N    recording channels (default 4, at most 1024)\n"
           "  --print-block   print the first block folder's full path\n";
}

ParsedDemoTankOptions ParseDemoTankOptions(const std::vector<std::string>& arguments) {
    ParsedDemoTankOptions parsed;
    DemoTankOptions options;
    // Returns a copy of parsed with only Error set; the options gathered so far are dropped.
    auto fail = [&parsed](const std::string& message) {
        parsed.Error = message;
        return parsed;
    };
    for (size_t i = 0; i < arguments.size(); ++i) {
        std::string name = arguments[i];
        std::optional<std::string> value;
        // Only arguments that begin with -- are split, at their first '='.
        if (const size_t equals = name.find('='); name.rfind("--", 0) == 0 && equals != name.npos) {
            value = name.substr(equals + 1);
            name.resize(equals);
        }
        const bool takesValue = name == "--out" || name == "--blocks" || name == "--size" ||
                                name == "--seed" || name == "--channels";
        // Parsing goes on after help, so later bad arguments are still reported. A value given
        // after '=' is ignored here.
        if (name == "--help" || name == "-h") {
            options.ShowHelp = true;
            continue;
        }
        // With a value attached through '=', this option falls through and is reported as unknown
        // below.
        if (name == "--print-block" && !value) {
            options.PrintBlock = true;
            continue;
        }
        if (!takesValue) {
            return fail(name.rfind('-', 0) == 0 ? "unknown option '" + arguments[i] + "'"
                                                : "unexpected argument '" + arguments[i] + "'");
        }
        if (!value) {
            if (i + 1 == arguments.size()) {
                return fail("option " + name + " needs a value");
            }
            // The next argument is taken as the value even when it starts with '-'.
            value = arguments[++i];
        }
        if (name == "--out") {
            if (value->empty()) {
                return fail("--out needs a folder");
            }
            options.TankFolder = *value;
        } else if (name == "--blocks") {
            const auto blocks = ParseWhole<uint32_t>(*value, 1, DemoMaxBlocks);
            if (!blocks) {
                return fail("--blocks must be a whole number from 1 to " +
                            std::to_string(DemoMaxBlocks) + ", not '" + *value + "'");
            }
            options.Blocks = *blocks;
        } else if (name == "--size") {
            const auto size = ParseByteSize(*value);
            if (!size) {
                return fail("--size must be a byte count such as 65536, 512K, 100M or 1.5G, "
                            "not '" +
                            *value + "'");
            }
            options.DataBytesPerBlock = *size;
        } else if (name == "--seed") {
            const auto seed = ParseWhole<uint64_t>(*value, 0, UINT64_MAX);
            if (!seed) {
                return fail("--seed must be a whole number, not '" + *value + "'");
            }
            options.Seed = *seed;
        } else {
            const auto channels = ParseWhole<uint32_t>(*value, 1, DemoMaxChannels);
            if (!channels) {
                return fail("--channels must be a whole number from 1 to " +
                            std::to_string(DemoMaxChannels) + ", not '" + *value + "'");
            }
            options.Channels = *channels;
        }
    }
    // Help needs no folder, so usage can be printed without --out.
    if (!options.ShowHelp && options.TankFolder.empty()) {
        return fail("--out TANKDIR is required");
    }
    parsed.Options = options;
    return parsed;
}
