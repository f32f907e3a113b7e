#include "engine/conversion/SampleConversion.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

namespace {
// A sample value in volts: divided by divisor first, unless that is 1.
double VoltsOf(double value, double divisor) {
    return divisor != 1.0 ? DivideOrLimit(value, divisor) : value;
}

// The lowest and highest sample value a loop met, NaN never; Lowest > Highest when it met none.
// A conversion is a monotonic function of the value, so the two tell whether any sample lies
// beyond a PLX sample without a test per sample.
template <typename Sample> struct Extremes {
    Sample Lowest = std::numeric_limits<Sample>::has_infinity
                        ? std::numeric_limits<Sample>::infinity()
                        : std::numeric_limits<Sample>::max();
    Sample Highest = std::numeric_limits<Sample>::has_infinity
                         ? -std::numeric_limits<Sample>::infinity()
                         : std::numeric_limits<Sample>::lowest();

    // Written as selections, so that loops keep converting several samples at once.
    void Take(Sample sample) {
        Lowest = sample < Lowest ? sample : Lowest;
        Highest = sample > Highest ? sample : Highest;
    }
};

// The loops below are kept free of branches so that the compiler can convert several samples at
// once; the zero divisors that need DivideOrLimit's care take the general path.
template <typename Sample, bool Divided>
Extremes<Sample> ConvertSamples(const unsigned char* raw, uint32_t count, double divisor,
                                double halfScale, double millivolts, int16_t* out) {
    Extremes<Sample> extremes;
    for (uint32_t i = 0; i < count; ++i) {
        Sample sample;
        std::memcpy(&sample, raw + static_cast<size_t>(i) * sizeof(Sample), sizeof(Sample));
        extremes.Take(sample);
        double volts = static_cast<double>(sample);
        if constexpr (Divided) {
            volts = volts / divisor;
        }
        out[i] = RoundToCount(volts * halfScale * 1000.0 / millivolts);
    }
    return extremes;
}

// Float samples in volts are most of a block's samples (every snippet). Where the processor has
// AVX2 they take a copy of the loop that converts four at a time instead of two, chosen once at
// start-up; it does the same IEEE operations in the same order (no fused multiply-add), so the
// counts are the same.
#if defined(__x86_64__) && defined(__ELF__) && (defined(__GNUC__) || defined(__clang__))
__attribute__((target_clones("avx2", "default")))
#endif
Extremes<float>
ConvertFloats(const unsigned char* raw, uint32_t count, double halfScale, double millivolts,
              int16_t* out) {
    return ConvertSamples<float, false>(raw, count, 1.0, halfScale, millivolts, out);
}

template <typename Sample>
Extremes<Sample> ConvertAnyDivisor(const CountScale& scale, const unsigned char* raw,
                                   uint32_t count, bool divided, double divisor, int16_t* out) {
    Extremes<Sample> extremes;
    for (uint32_t i = 0; i < count; ++i) {
        Sample sample;
        std::memcpy(&sample, raw + static_cast<size_t>(i) * sizeof(Sample), sizeof(Sample));
        extremes.Take(sample);
        const double value = static_cast<double>(sample);
        out[i] = scale(divided ? DivideOrLimit(value, divisor) : value);
    }
    return extremes;
}

// The clipped samples, counted one by one only where the extremes say there are some.
template <typename Sample>
ClipTally ClippedAmong(const CountScale& scale, const Extremes<Sample>& extremes,
                       const unsigned char* raw, SampleType type, uint32_t count, double divisor) {
    if (extremes.Lowest > extremes.Highest ||
        (!scale.Clips(static_cast<double>(extremes.Lowest), divisor) &&
         !scale.Clips(static_cast<double>(extremes.Highest), divisor))) {
        return {};
    }
    return scale.CountClipped(raw, type, count, divisor);
}

template <typename Sample>
ClipTally ConvertType(const CountScale& scale, double halfScale, double millivolts,
                      const unsigned char* raw, SampleType type, uint32_t count, double divisor,
                      int16_t* out) {
    const bool divided = divisor != 1.0;
    Extremes<Sample> extremes;
    if (millivolts == 0.0 || (divided && divisor == 0.0)) {
        extremes = ConvertAnyDivisor<Sample>(scale, raw, count, divided, divisor, out);
    } else if (divided) {
        extremes = ConvertSamples<Sample, true>(raw, count, divisor, halfScale, millivolts, out);
    } else if constexpr (std::is_same_v<Sample, float>) {
        extremes = ConvertFloats(raw, count, halfScale, millivolts, out);
    } else {
        extremes = ConvertSamples<Sample, false>(raw, count, 1.0, halfScale, millivolts, out);
    }
    return ClippedAmong(scale, extremes, raw, type, count, divisor);
}

template <typename Sample>
ClipTally CountClippedOf(const CountScale& scale, const unsigned char* raw, uint32_t count,
                         double divisor) {
    ClipTally clipped;
    for (uint32_t i = 0; i < count; ++i) {
        Sample sample;
        std::memcpy(&sample, raw + static_cast<size_t>(i) * sizeof(Sample), sizeof(Sample));
        const double value = static_cast<double>(sample);
        clipped.Count += scale.Clips(value, divisor) ? 1 : 0;
        clipped.LargestVolts = std::max(clipped.LargestVolts, std::fabs(VoltsOf(value, divisor)));
    }
    if (clipped.Count == 0) {
        return {};
    }
    return clipped;
}
} // namespace

ClipTally CountScale::Convert(const unsigned char* raw, SampleType type, uint32_t count,
                              int16_t* out) const {
    return ConvertDivided(raw, type, count, 1.0, out);
}

ClipTally CountScale::ConvertDivided(const unsigned char* raw, SampleType type, uint32_t count,
                                     double divisor, int16_t* out) const {
    const double h = m_halfScale;
    const double mv = m_millivolts;
    switch (type) {
    case SampleType::Float32:
        return ConvertType<float>(*this, h, mv, raw, type, count, divisor, out);
    case SampleType::Int32:
        return ConvertType<int32_t>(*this, h, mv, raw, type, count, divisor, out);
    case SampleType::Int16:
        return ConvertType<int16_t>(*this, h, mv, raw, type, count, divisor, out);
    case SampleType::Int8:
        return ConvertType<int8_t>(*this, h, mv, raw, type, count, divisor, out);
    case SampleType::Float64:
        return ConvertType<double>(*this, h, mv, raw, type, count, divisor, out);
    case SampleType::Int64: // beyond 2^53 a sample is rounded to float64 first, as any reader does
        return ConvertType<int64_t>(*this, h, mv, raw, type, count, divisor, out);
    }
    return {};
}

bool CountScale::Clips(double value, double divisor) const {
    // The same operations in the same order as the conversion's, so the two never disagree.
    const double counts = Unrounded(VoltsOf(value, divisor));
    return counts > 32767.0 || counts < -32768.0;
}

ClipTally CountScale::CountClipped(const unsigned char* raw, SampleType type, uint32_t count,
                                   double divisor) const {
    switch (type) {
    case SampleType::Float32:
        return CountClippedOf<float>(*this, raw, count, divisor);
    case SampleType::Int32:
        return CountClippedOf<int32_t>(*this, raw, count, divisor);
    case SampleType::Int16:
        return CountClippedOf<int16_t>(*this, raw, count, divisor);
    case SampleType::Int8:
        return CountClippedOf<int8_t>(*this, raw, count, divisor);
    case SampleType::Float64:
        return CountClippedOf<double>(*this, raw, count, divisor);
    case SampleType::Int64:
        return CountClippedOf<int64_t>(*this, raw, count, divisor);
    }
    return {};
}

std::vector<int16_t> CountScale::DividedTable(SampleType type, double divisor) const {
    const size_t values = type == SampleType::Int8 ? 256 : 65536;
    const size_t width = type == SampleType::Int8 ? 1 : 2;
    std::vector<unsigned char> raw(values * width);
    for (size_t bits = 0; bits < values; ++bits) {
        raw[bits * width] = static_cast<unsigned char>(bits & 0xFF); // little-endian
        if (width == 2) {
            raw[bits * width + 1] = static_cast<unsigned char>(bits >> 8);
        }
    }
    std::vector<int16_t> table(values);
    ConvertDivided(raw.data(), type, static_cast<uint32_t>(values), divisor, table.data());
    return table;
}

int64_t TickCount(double timeStamp, double startTime, double ticksPerSecond, double later) {
    const double ticks = ((timeStamp - startTime) + later) * ticksPerSecond + 0.5;
    if (std::isnan(ticks)) {
        return 0;
    }
    constexpr double kLimit = 9223372036854775808.0; // 2^63
    if (ticks >= kLimit) {
        return std::numeric_limits<int64_t>::max();
    }
    if (ticks <= -kLimit) {
        return std::numeric_limits<int64_t>::min();
    }
    return static_cast<int64_t>(ticks);
}

int16_t StrobeUnit(double strobeValue) {
    if (!std::isfinite(strobeValue)) {
        return 0;
    }
    // The remainder is exact for every double, also beyond the range of any integer type.
    const double low = std::fmod(std::trunc(strobeValue), 65536.0);
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<int32_t>(low)));
}

ClipTally StreamCountScale::Convert(const unsigned char* raw, SampleType type, uint32_t count,
                                    int16_t* out) {
    switch (type) {
    case SampleType::Float32:
    case SampleType::Float64: // volts as they are
        return m_toCounts.Convert(raw, type, count, out);
    case SampleType::Int16:
        return LookUp<int16_t>(m_int16Table, type, raw, count, out);
    case SampleType::Int8:
        return LookUp<int8_t>(m_int8Table, type, raw, count, out);
    default:
        return m_toCounts.ConvertDivided(raw, type, count, m_scaleFactor, out);
    }
}

std::vector<uint32_t> StreamCountScale::CountAndClipTable(SampleType type) const {
    const std::vector<int16_t> counts = m_toCounts.DividedTable(type, m_scaleFactor);
    std::vector<uint32_t> table(counts.size());
    for (size_t bits = 0; bits < counts.size(); ++bits) {
        // The value whose bits these are, little-endian and signed.
        const double value =
            type == SampleType::Int8 ? static_cast<int8_t>(bits) : static_cast<int16_t>(bits);
        table[bits] = static_cast<uint16_t>(counts[bits]) |
                      (m_toCounts.Clips(value, m_scaleFactor) ? uint32_t{1} << 16 : 0);
    }
    return table;
}

template <typename Value>
ClipTally StreamCountScale::LookUp(std::vector<uint32_t>& table, SampleType type,
                                   const unsigned char* raw, uint32_t count, int16_t* out) {
    using Bits = std::make_unsigned_t<Value>;
    if (table.empty()) {
        table = CountAndClipTable(type);
    }
    Extremes<Value> extremes;
    uint64_t clipped = 0;
    for (uint32_t i = 0; i < count; ++i) {
        Value value;
        std::memcpy(&value, raw + static_cast<size_t>(i) * sizeof value, sizeof value);
        extremes.Take(value);
        const uint32_t entry = table[static_cast<Bits>(value)];
        out[i] = static_cast<int16_t>(static_cast<uint16_t>(entry));
        clipped += entry >> 16;
    }
    if (clipped == 0) {
        return {};
    }
    // The volts of a value are monotonic in it: the largest magnitude is at one of the ends (a
    // value that gives no number, 0 divided by 0, is passed over as the one by one count does).
    ClipTally tally{clipped, 0.0};
    for (const Value end : {extremes.Lowest, extremes.Highest}) {
        tally.LargestVolts = std::max(tally.LargestVolts, std::fabs(VoltsOf(end, m_scaleFactor)));
    }
    return tally;
}
