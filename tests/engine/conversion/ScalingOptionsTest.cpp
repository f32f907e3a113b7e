#include <cmath>
#include <optional>

#include <gtest/gtest.h>

#include "engine/conversion/ScalingOptions.h"

namespace {

// What the dialog's fields and vorlend-cli's options take, and what they refuse.
struct IntegerCase {
    const char* Text;
    std::optional<int32_t> Value;
};

TEST(ScalingOptions, PreampInputIsAWholeNumberFrom1To65535) {
    const IntegerCase cases[] = {
        {"1", 1},
        {"65535", 65535},
        {" 4 ", 4},
        {"+7", 7},
        {"0", std::nullopt},
        {"65536", std::nullopt},
        {"-5", std::nullopt},
        {"4.5", std::nullopt},
        {"abc", std::nullopt},
        {"12abc", std::nullopt},
        {"", std::nullopt},
        {"  ", std::nullopt},
        {"+", std::nullopt},
        {"+-3", std::nullopt},
        {"1 2", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"0x10", std::nullopt},
    };
    for (const IntegerCase& c : cases) {
        EXPECT_EQ(ParseBoundedInteger(c.Text, kMaxPreampLimits), c.Value) << '"' << c.Text << '"';
    }
}

TEST(ScalingOptions, AdcResolutionIsAWholeNumberFrom1To32) {
    const IntegerCase cases[] = {
        {"1", 1},
        {"12", 12},
        {"32", 32},
        {"0", std::nullopt},
        {"33", std::nullopt},
        {"-16", std::nullopt},
        {"16 bits", std::nullopt},
    };
    for (const IntegerCase& c : cases) {
        EXPECT_EQ(ParseBoundedInteger(c.Text, kAdcBitsLimits), c.Value) << '"' << c.Text << '"';
    }
}

TEST(ScalingOptions, ScaleFactorIsAFiniteNumberAbove0) {
    struct Case {
        const char* Text;
        std::optional<double> Value;
    };
    const Case cases[] = {
        {"1000000", 1e6},      {"2.5e3", 2500.0},     {" 0.001 ", 0.001},
        {"+3", 3.0},           {"1e-300", 1e-300},    {"0", std::nullopt},
        {"-0", std::nullopt},  {"-5", std::nullopt},  {"1e999", std::nullopt},
        {"inf", std::nullopt}, {"nan", std::nullopt}, {"12abc", std::nullopt},
        {"3,5", std::nullopt}, {"", std::nullopt},    {"0x1p3", std::nullopt},
        {".", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseScaleFactor(c.Text), c.Value) << '"' << c.Text << '"';
    }
}

TEST(ScalingOptions, ADescriptionNamesTheLimits) {
    EXPECT_EQ(DescribeLimits(kMaxPreampLimits), "a whole number from 1 to 65535");
    EXPECT_EQ(DescribeLimits(kAdcBitsLimits), "a whole number from 1 to 32");
}

} // namespace
