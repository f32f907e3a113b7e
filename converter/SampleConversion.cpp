/*
 * Implements the numeric steps of a conversion with explicit cases for NaN, infinities and
 * out-of-range values, so that no cast is ever given a value its target type cannot hold.
 * CountScale combines DivideOrLimit and RoundToCount, and TickCount's result is split by TickLow
 * and TickHigh.
 */
#include "converter/SampleConversion.h"

#include <cmath>
#include <limits>

double DivideOrLimit(double numerator, double divisor) {
    if (divisor != 0.0) {
        return numerator / divisor;
    }
    // 0 ÷ 0 and NaN ÷ 0 give NaN, as IEEE division would.
    if (numerator == 0.0 || std::isnan(numerator)) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    // Signed zeros count, so 5 ÷ −0.0 gives −∞.
    const double sign = std::copysign(1.0, numerator) * std::copysign(1.0, divisor);
    return std::copysign(std::numeric_limits<double>::infinity(), sign);
}

int16_t RoundToCount(double counts) {
    if (std::isnan(counts)) {
        return 0;
    }
    if (counts > 32767.0) {
        counts = 32767.0;
    } else if (counts < -32768.0) {
        counts = -32768.0;
    }
    // Within the limits the truncation is exact and the remainder tells the rounding direction;
    // adding 0.5 first would be wrong for negative values and inexact just below a half.
    const auto whole = static_cast<int32_t>(counts);
    const double rest = counts - whole;
    // Example: −2.5 truncates to −2 with rest −0.5, so 1 is subtracted, giving −3. For 2.4 the
    // whole part is 2 and the rest 0.4, so the result stays 2.
    const int32_t rounded = whole + (rest >= 0.5 ? 1 : 0) - (rest <= -0.5 ? 1 : 0);
    return static_cast<int16_t>(rounded);
}

CountScale::CountScale(int32_t adcBits, int32_t maxPreampMillivolts)
    : m_fullScale(std::ldexp(1.0, adcBits)), m_millivolts(maxPreampMillivolts) {}

int16_t CountScale::operator()(double volts) const {
    // Example with 16 bits and 5000 mV: 0.1 V × 0.5 × 65536 × 1000 = 3276800, and 3276800 ÷ 5000 =
    // 655.36, which rounds to 655.
    const double scaled = volts * 0.5 * m_fullScale * 1000.0;
    return RoundToCount(DivideOrLimit(scaled, m_millivolts));
}

int64_t TickCount(double timeStamp, double startTime) {
    const double ticks = (timeStamp - startTime) * 1000000.0 + 0.5;
    if (std::isnan(ticks)) {
        return 0;
    }
    // Converting a double at or beyond ±2^63 to int64_t is undefined, so those cases return the
    // limits before the cast.
    constexpr double kLimit = 9223372036854775808.0; // 2^63
    if (ticks >= kLimit) {
        return std::numeric_limits<int64_t>::max();
    }
    if (ticks <= -kLimit) {
        return std::numeric_limits<int64_t>::min();
    }
    return static_cast<int64_t>(ticks);
}

uint32_t TickLow(int64_t ticks) {
    // Converting to uint64_t is defined modulo 2^64, so a negative count keeps its
    // two's-complement bits, and the shift in TickHigh works on an unsigned value.
    return static_cast<uint32_t>(static_cast<uint64_t>(ticks));
}

uint16_t TickHigh(int64_t ticks) {
    return static_cast<uint16_t>(static_cast<uint64_t>(ticks) >> 32);
}

int16_t StrobeUnit(double strobeValue) {
    if (!std::isfinite(strobeValue)) {
        return 0;
    }
    // The remainder is exact for every double, also beyond the range of any integer type.
    const double low = std::fmod(std::trunc(strobeValue), 65536.0);
    // The remainder lies within −65535..65535, so the int32 cast is defined. The uint16 cast then
    // keeps the low 16 bits, for example −1 becomes 65535.
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<int32_t>(low)));
}

int32_t RoundedRate(double hertz) {
    const double rate = hertz + 0.5;
    if (std::isnan(rate)) {
        return 0;
    }
    // Truncation toward zero keeps every value between the two bounds inside int32; for example
    // −2147483648.9 becomes −2147483648.
    if (rate >= 2147483648.0) {
        return std::numeric_limits<int32_t>::max();
    }
    if (rate <= -2147483649.0) {
        return std::numeric_limits<int32_t>::min();
    }
    return static_cast<int32_t>(rate);
}
