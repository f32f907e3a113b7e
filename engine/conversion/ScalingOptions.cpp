#include "engine/conversion/ScalingOptions.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace {

// The text between leading and trailing blanks, and a leading "+" dropped (from_chars takes
// none); empty when there is nothing else.
std::string_view NumberPart(const std::string& text) {
    const char* const blanks = " \t\n\r\f\v";
    const size_t start = text.find_first_not_of(blanks);
    if (start == std::string::npos) {
        return {};
    }
    std::string_view number(text);
    number = number.substr(start, text.find_last_not_of(blanks) - start + 1);
    if (number.size() > 1 && number[0] == '+' && number[1] != '-') {
        number.remove_prefix(1);
    }
    return number;
}

template <typename T> std::optional<T> ParseWhole(std::string_view number) {
    T value{};
    const char* const end = number.data() + number.size();
    const auto [stop, error] = std::from_chars(number.data(), end, value);
    if (number.empty() || error != std::errc() || stop != end) {
        return std::nullopt;
    }
    return value;
}

} // namespace

const char* const kScaleFactorDescription = "a number above 0";

std::optional<int32_t> ParseBoundedInteger(const std::string& text, IntegerLimits limits) {
    const std::optional<int64_t> value = ParseWhole<int64_t>(NumberPart(text));
    if (!value || *value < limits.Lowest || *value > limits.Highest) {
        return std::nullopt;
    }
    return static_cast<int32_t>(*value);
}

std::optional<double> ParseScaleFactor(const std::string& text) {
    const std::optional<double> value = ParseWhole<double>(NumberPart(text));
    if (!value || !std::isfinite(*value) || *value <= 0.0) {
        return std::nullopt;
    }
    return value;
}

std::string DescribeLimits(IntegerLimits limits) {
    return "a whole number from " + std::to_string(limits.Lowest) + " to " +
           std::to_string(limits.Highest);
}
