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

// The loops below are kept free of branches so that the compiler can convert several samples at
// once; the zero divisors that need DivideOrLimit's care take the general path.
template <typename Sample, bool Divided>
void ConvertSamples(const unsigned char* raw, uint32_t count, double divisor, double halfScale,
                    double millivolts, int16_t* out) {
    for (uint32_t i = 0; i < count; ++i) {
        Sample sample;
        std::memcpy(&sample, raw + static_cast<size_t>(i) * sizeof(Sample), sizeof(Sample));
        double volts = static_cast<double>(sample);
        if constexpr (Divided) {
            volts = volts / divisor;
        }
        out[i] = RoundToCount(volts * halfScale * 1000.0 / millivolts);
    }
}

// Float samples in volts are most of a block's samples (every snippet). Where the processor has
// AVX2 they take a copy of the loop that converts four at a time instead of two, chosen once at
// start-up; it does the same IEEE operations in the same order (no fused multiply-add), so the
// counts are the same.
#if defined(__x86_64__) && defined(__ELF__) && (defined(__GNUC__) || defined(__clang__))
__attribute__((target_clones("avx2", "default")))
#endif
void ConvertFloats(const unsigned char* raw, uint32_t count, double halfScale, double millivolts,
                   int16_t* out) {
    ConvertSamples<float, false>(raw, count, 1.0, halfScale, millivolts, out);
}

template <typename Sample>
void ConvertAnyDivisor(const CountScale& scale, const unsigned char* raw, uint32_t count,
                       bool divided, double divisor, int16_t* out) {
    for (uint32_t i = 0; i < count; ++i) {
        Sample sample;
        std::memcpy(&sample, raw + static_cast<size_t>(i) * sizeof(Sample), sizeof(Sample));
        const double value = static_cast<double>(sample);
        out[i] = scale(divided ? DivideOrLimit(value, divisor) : value);
    }
}

// Whether a count is at a limit of a PLX sample, as every clipped sample is. A pass over the
// counts made, which the compiler does several at a time, keeps the tests out of the conversion's
// loops; only counts at a limit make the samples be looked at one by one.
bool AnyAtALimit(const int16_t* counts, uint32_t count) {
    int16_t lowest = 0;
    int16_t highest = 0;
    for (uint32_t i = 0; i < count; ++i) {
        lowest = std::min(lowest, counts[i]);
        highest = std::max(highest, counts[i]);
    }
    return lowest == std::numeric_limits<int16_t>::min() ||
           highest == std::numeric_limits<int16_t>::max();
}

template <typename Sample>
ClipTally ConvertType(const CountScale& scale, double halfScale, double millivolts,
                      const unsigned char* raw, SampleType type, uint32_t count, double divisor,
                      int16_t* out) {
    const bool divided = divisor != 1.0;
    if (millivolts == 0.0 || (divided && divisor == 0.0)) {
        ConvertAnyDivisor<Sample>(scale, raw, count, divided, divisor, out);
    } else if (divided) {
        ConvertSamples<Sample, true>(raw, count, divisor, halfScale, millivolts, out);
    } else if constexpr (std::is_same_v<Sample, float>) {
        ConvertFloats(raw, count, halfScale, millivolts, out);
    } else {
        ConvertSamples<Sample, false>(raw, count, 1.0, halfScale, millivolts, out);
    }
    return AnyAtALimit(out, count) ? scale.CountClipped(raw, type, count, divisor) : ClipTally{};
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

StreamCountScale::NarrowTable StreamCountScale::MakeNarrowTable(SampleType type) const {
    NarrowTable table;
    table.Counts = m_toCounts.DividedTable(type, m_scaleFactor);
    const int32_t lowest = type == SampleType::Int8 ? -128 : -32768;
    const int32_t highest = -lowest - 1;
    bool inRange = false;
    int ranges = 0;
    for (int32_t value = lowest; value <= highest; ++value) {
        const bool held = !m_toCounts.Clips(value, m_scaleFactor);
        if (held && !inRange) {
            ++ranges;
            table.HeldLowest = value;
        }
        if (held) {
            table.HeldHighest = value;
        }
        inRange = held;
    }
    table.HeldIsOneRange = ranges == 1;
    return table;
}

template <typename Value>
ClipTally StreamCountScale::LookUp(NarrowTable& table, SampleType type, const unsigned char* raw,
                                   uint32_t count, int16_t* out) {
    using Bits = std::make_unsigned_t<Value>;
    if (table.Counts.empty()) {
        table = MakeNarrowTable(type);
    }
    for (uint32_t i = 0; i < count; ++i) {
        Bits bits;
        std::memcpy(&bits, raw + static_cast<size_t>(i) * sizeof bits, sizeof bits);
        out[i] = table.Counts[bits];
    }
    if (!table.HeldIsOneRange) { // no scaling the options take gives that
        return AnyAtALimit(out, count) ? m_toCounts.CountClipped(raw, type, count, m_scaleFactor)
                                       : ClipTally{};
    }
    // One pass of the compiler's several at a time, in the samples' own width: the values beyond
    // the range held, and the lowest and highest, whose volts are the largest magnitude (a value
    // that gives no number, 0 divided by 0, is passed over as the one by one count does).
    const auto heldLowest = static_cast<Value>(table.HeldLowest);
    const auto heldHighest = static_cast<Value>(table.HeldHighest);
    Value lowest = std::numeric_limits<Value>::max();
    Value highest = std::numeric_limits<Value>::lowest();
    uint64_t clipped = 0;
    constexpr uint32_t kStretch = 32768; // counted in 16 bits
    for (uint32_t start = 0; start < count; start += kStretch) {
        const uint32_t end = std::min(count, start + kStretch);
        uint16_t beyond = 0;
        for (uint32_t i = start; i < end; ++i) {
            Value value;
            std::memcpy(&value, raw + static_cast<size_t>(i) * sizeof value, sizeof value);
            beyond += static_cast<uint16_t>((value < heldLowest) | (value > heldHighest));
            lowest = std::min(lowest, value);
            highest = std::max(highest, value);
        }
        clipped += beyond;
    }
    if (clipped == 0) {
        return {};
    }
    ClipTally tally{clipped, 0.0};
    for (const Value end : {lowest, highest}) {
        tally.LargestVolts = std::max(tally.LargestVolts, std::fabs(VoltsOf(end, m_scaleFactor)));
    }
    return tally;
}
