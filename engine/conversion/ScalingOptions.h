#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The scaling options a conversion takes, read from text the same way wherever a user types
// them (Vorlend's dialog, vorlend-cli's command line), so both accept exactly the same values.
// Blanks around the text are ignored; anything else that is not part of the number makes the
// whole text no value. Numbers use a point as the decimal separator, whatever the locale.

struct IntegerLimits {
    int32_t Lowest;
    int32_t Highest;
};

// The largest preamplifier input in mV: the PLX headers keep it in 16 bits, and 0 would divide.
constexpr IntegerLimits kMaxPreampLimits{1, 65535};
// The A/D resolution in bits: samples are scaled by 2 to that power within 32-bit arithmetic.
constexpr IntegerLimits kAdcBitsLimits{1, 32};
// The ticks per second of a PLX file's times: from millisecond ticks to 1 MHz, the default.
constexpr IntegerLimits kTimestampRateLimits{1000, 1000000};

// A whole number within the limits, or nothing.
std::optional<int32_t> ParseBoundedInteger(const std::string& text, IntegerLimits limits);

// A finite number above 0 (a stream's samples are multiplied by it), or nothing.
std::optional<double> ParseScaleFactor(const std::string& text);

// What each option takes, for a message that names the option: "a whole number from 1 to 32".
std::string DescribeLimits(IntegerLimits limits);
extern const char* const kScaleFactorDescription;
