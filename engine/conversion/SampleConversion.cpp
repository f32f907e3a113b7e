#include "engine/conversion/SampleConversion.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

namespace {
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

template <typename Sample>
void ConvertType(const CountScale& scale, double halfScale, double millivolts,
                 const unsigned char* raw, uint32_t count, bool divided, double divisor,
                 int16_t* out) {
    if (millivolts == 0.0 || (divided && divisor == 0.0)) {
        ConvertAnyDivisor<Sample>(scale, raw, count, divided, divisor, out);
    } else if (divided) {
        ConvertSamples<Sample, true>(raw, count, divisor, halfScale, millivolts, out);
    } else if constexpr (std::is_same_v<Sample, float>) {
        ConvertFloats(raw, count, halfScale, millivolts, out);
    } else {
        ConvertSamples<Sample, false>(raw, count, 1.0, halfScale, millivolts, out);
    }
}
} // namespace

void CountScale::Convert(const unsigned char* raw, SampleType type, uint32_t count,
                         int16_t* out) const {
    ConvertDivided(raw, type, count, 1.0, out);
}

void CountScale::ConvertDivided(const unsigned char* raw, SampleType type, uint32_t count,
                                double divisor, int16_t* out) const {
    const bool divided = divisor != 1.0;
    switch (type) {
    case SampleType::Float32:
        ConvertType<float>(*this, m_halfScale, m_millivolts, raw, count, divided, divisor, out);
        break;
    case SampleType::Int32:
        ConvertType<int32_t>(*this, m_halfScale, m_millivolts, raw, count, divided, divisor, out);
        break;
    case SampleType::Int16:
        ConvertType<int16_t>(*this, m_halfScale, m_millivolts, raw, count, divided, divisor, out);
        break;
    case SampleType::Int8:
        ConvertType<int8_t>(*this, m_halfScale, m_millivolts, raw, count, divided, divisor, out);
        break;
    case SampleType::Float64:
        ConvertType<double>(*this, m_halfScale, m_millivolts, raw, count, divided, divisor, out);
        break;
    case SampleType::Int64: // beyond 2^53 a sample is rounded to float64 first, as any reader does
        ConvertType<int64_t>(*this, m_halfScale, m_millivolts, raw, count, divided, divisor, out);
        break;
    }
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

int64_t TickCount(double timeStamp, double startTime) {
    const double ticks = (timeStamp - startTime) * 1000000.0 + 0.5;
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

void StreamCountScale::Convert(const unsigned char* raw, SampleType type, uint32_t count,
                               int16_t* out) {
    switch (type) {
    case SampleType::Float32:
    case SampleType::Float64: // volts as they are
        m_toCounts.Convert(raw, type, count, out);
        break;
    case SampleType::Int16:
        LookUp<uint16_t>(m_int16Table, type, raw, count, out);
        break;
    case SampleType::Int8:
        LookUp<uint8_t>(m_int8Table, type, raw, count, out);
        break;
    default:
        m_toCounts.ConvertDivided(raw, type, count, m_scaleFactor, out);
        break;
    }
}

template <typename Bits>
void StreamCountScale::LookUp(std::vector<int16_t>& table, SampleType type,
                              const unsigned char* raw, uint32_t count, int16_t* out) {
    if (table.empty()) {
        table = m_toCounts.DividedTable(type, m_scaleFactor);
    }
    for (uint32_t i = 0; i < count; ++i) {
        Bits bits;
        std::memcpy(&bits, raw + static_cast<size_t>(i) * sizeof bits, sizeof bits);
        out[i] = table[bits];
    }
}
