#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "formats/plx/PlxHeaders.h" // TickCount, which every writer of blocks uses

// The numeric steps of a conversion. Every function here gives a defined result for any input,
// NaN and infinities included, so no setting or sample can make the conversion misbehave.

// numerator ÷ divisor with the results of IEEE division also when the divisor is zero (±∞, or
// NaN for 0 ÷ 0), without carrying out a division by zero.
inline double DivideOrLimit(double numerator, double divisor) {
    if (divisor != 0.0) {
        return numerator / divisor;
    }
    if (numerator == 0.0 || std::isnan(numerator)) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    const double sign = std::copysign(1.0, numerator) * std::copysign(1.0, divisor);
    return std::copysign(std::numeric_limits<double>::infinity(), sign);
}

// A value in A/D counts as the signed 16-bit sample a PLX file holds: limited to −32768..32767,
// then rounded to the nearest count with halves away from zero (−2.5 gives −3). NaN gives 0.
inline int16_t RoundToCount(double counts) {
    // Written without branches so that loops over samples can convert several at once.
    counts = counts == counts ? counts : 0.0; // NaN
    counts = std::min(counts, 32767.0);
    counts = std::max(counts, -32768.0);
    // Within the limits the truncation is exact, and so is the remainder: twice the remainder,
    // truncated, is 1 from +0.5 up, -1 from -0.5 down and 0 between. Adding 0.5 and truncating
    // instead would be wrong for negative values and inexact just below a half.
    const auto whole = static_cast<int32_t>(counts);
    const double rest = counts - whole;
    return static_cast<int16_t>(whole + static_cast<int32_t>(rest * 2.0));
}

// Sample types as they lie in a data file, little-endian.
enum class SampleType { Float32, Int32, Int16, Int8, Float64, Int64 };

// The samples of a conversion that lay beyond what a PLX sample holds (below −32768 or above
// 32767 counts before rounding) and were written at its limits; where there are any, the largest
// magnitude of the samples seen, in volts (after the scale factor, for integer stream samples).
struct ClipTally {
    uint64_t Count = 0;
    double LargestVolts = 0.0;

    void Add(const ClipTally& other) {
        Count += other.Count;
        LargestVolts = std::max(LargestVolts, other.LargestVolts);
    }
};

// Scales sample values in volts to A/D counts: x = v × 0.5 × 2^AdcBits × 1000 ÷
// MaxPreampMillivolts, in float64 and in this order, then RoundToCount. A full-range input
// (±MaxPreampMillivolts mV) maps to ±2^(AdcBits − 1) before the limits.
class CountScale {
public:
    CountScale(int32_t adcBits, int32_t maxPreampMillivolts)
        : m_halfScale(std::ldexp(1.0, adcBits) * 0.5), m_millivolts(maxPreampMillivolts) {}

    int16_t operator()(double volts) const {
        // v × 0.5 × 2^AdcBits gives the same in either order (both factors are powers of two)
        // for every sample that is not subnormal.
        const double scaled = volts * m_halfScale * 1000.0;
        return RoundToCount(DivideOrLimit(scaled, m_millivolts));
    }

    // The counts of a value in volts before they are limited and rounded.
    double Unrounded(double volts) const {
        return DivideOrLimit(volts * m_halfScale * 1000.0, m_millivolts);
    }

    // Converts count samples of a data file's raw bytes, each divided by divisor first when
    // that is asked for (integer stream samples by the scale factor); returns the samples that
    // were clipped.
    ClipTally Convert(const unsigned char* raw, SampleType type, uint32_t count,
                      int16_t* out) const;
    ClipTally ConvertDivided(const unsigned char* raw, SampleType type, uint32_t count,
                             double divisor, int16_t* out) const;

    // Whether a sample value (divided by divisor first, unless that is 1) lies beyond a PLX
    // sample.
    bool Clips(double value, double divisor) const;
    // The samples among count of the raw bytes that lie beyond a PLX sample, one by one, and
    // the largest magnitude among all of them.
    ClipTally CountClipped(const unsigned char* raw, SampleType type, uint32_t count,
                           double divisor) const;

    // The count of every value of a narrow integer type (Int16 or Int8) divided by divisor,
    // indexed by the value's bits read as unsigned. Looking samples up in it gives the very
    // same counts as ConvertDivided without two divisions per sample.
    std::vector<int16_t> DividedTable(SampleType type, double divisor) const;

private:
    double m_halfScale; // 2^AdcBits ÷ 2; ∞ or 0 for resolutions far outside any converter
    double m_millivolts;
};

// A stream's samples to counts as the options ask: floating samples are volts as they are,
// integer samples are divided by the scale factor first, narrow ones through a table of every
// value's count and whether it is clipped, made at the first use (once per conversion).
class StreamCountScale {
public:
    StreamCountScale(int32_t adcBits, int32_t maxPreampMillivolts, double scaleFactor)
        : m_toCounts(adcBits, maxPreampMillivolts), m_scaleFactor(scaleFactor) {}

    // Returns the samples that were clipped.
    ClipTally Convert(const unsigned char* raw, SampleType type, uint32_t count, int16_t* out);

private:
    // A narrow type's table: each value's count by its bits, and the values that are not
    // clipped, which for any monotonic scaling are one range that holds 0.
    struct NarrowTable {
        std::vector<int16_t> Counts;
        int32_t HeldLowest = 0;
        int32_t HeldHighest = 0;
        bool HeldIsOneRange = false;
    };
    NarrowTable MakeNarrowTable(SampleType type) const;
    template <typename Value>
    ClipTally LookUp(NarrowTable& table, SampleType type, const unsigned char* raw, uint32_t count,
                     int16_t* out);

    CountScale m_toCounts;
    double m_scaleFactor;
    NarrowTable m_int16Table;
    NarrowTable m_int8Table;
};

// A strobe word as a PLX event unit: truncated toward zero, low 16 bits (70000 gives 4464,
// −1 gives −1). NaN and infinities give 0.
int16_t StrobeUnit(double strobeValue);
