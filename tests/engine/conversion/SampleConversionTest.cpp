#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/conversion/SampleConversion.h"
#include "formats/plx/PlxHeaders.h"

namespace {
constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::nan("");
constexpr double kMicroseconds = 1e6; // ticks per second
} // namespace

TEST(RoundToCount, NearestCountWithHalvesAwayFromZeroWithinTheInt16Range) {
    const struct {
        double Counts;
        int16_t Expected;
    } cases[] = {
        {-2.3, -2},       {-2.7, -3},         {-2.0, -2},
        {-2.5, -3},       {2.5, 3},           {2.4999999999999996, 2},
        {-0.4, 0},        {0.5, 1},           {-0.5, -1},
        {32766.5, 32767}, {32767.4, 32767},   {40000.0, 32767},
        {kInf, 32767},    {-32767.5, -32768}, {-32768.0, -32768},
        {-1e300, -32768}, {-kInf, -32768},    {kNaN, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RoundToCount(c.Counts), c.Expected) << c.Counts;
    }
}

TEST(CountScale, DefaultsMapOneMillivoltTo8192Counts) {
    const CountScale scale(16, 4);
    EXPECT_EQ(scale(0.001), 8192);
    EXPECT_EQ(scale(-0.001), -8192);
    EXPECT_EQ(scale(0.004), 32767);   // full range, limited
    EXPECT_EQ(scale(-0.004), -32768); // full range negative stays at the limit
    EXPECT_EQ(scale(0.0), 0);
}

TEST(CountScale, EverySettingGivesADefinedCount) {
    const struct {
        int32_t AdcBits;
        int32_t Millivolts;
        double Volts;
        int16_t Expected;
    } cases[] = {
        {16, 0, 0.001, 32767}, // no range: any signal is beyond it
        {16, 0, -0.001, -32768},
        {16, 0, 0.0, 0},
        {16, -4, 0.001, -8192},     // a negative range inverts
        {1, 1000, 2.5, 3},          // 2^1 × 0.5 × 1000 ÷ 1000 = 1: counts are volts
        {-1, 250, 1.0, 1},          // 0.5 × 0.5 × 1000 ÷ 250
        {100000, 4, 1e-300, 32767}, // 2^AdcBits beyond float64
        {100000, 4, 0.0, 0},        // 0 × ∞ is no number: 0
        {-100000, 4, 1.0, 0},       // 2^AdcBits below float64
        {std::numeric_limits<int32_t>::min(), 1, 1e300, 0},
        {16, 4, kNaN, 0},
        {16, 4, kInf, 32767},
        {16, 4, -kInf, -32768},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CountScale(c.AdcBits, c.Millivolts)(c.Volts), c.Expected)
            << c.AdcBits << " bits, " << c.Millivolts << " mV, " << c.Volts << " V";
    }
}

TEST(DivideOrLimit, ZeroDivisorGivesTheIeeeResult) {
    EXPECT_EQ(DivideOrLimit(4000.0, 1000000.0), 0.004);
    EXPECT_EQ(DivideOrLimit(3.0, 0.0), kInf);
    EXPECT_EQ(DivideOrLimit(-3.0, 0.0), -kInf);
    EXPECT_EQ(DivideOrLimit(3.0, -0.0), -kInf);
    EXPECT_TRUE(std::isnan(DivideOrLimit(0.0, 0.0)));
    EXPECT_TRUE(std::isnan(DivideOrLimit(kNaN, 0.0)));
}

TEST(TickCount, MicrosecondsSinceTheStartSplitInto48Bits) {
    const double start = 1700000000.0;
    const struct {
        double Offset;
        uint16_t High;
        uint32_t Low;
    } cases[] = {
        {0.0, 0, 0},        {0.25, 0, 250000},          {4294.967296, 1, 0}, // exactly 2^32 µs
        {4295.0, 1, 32704}, {-1.0, 0xFFFF, 0xFFF0BDC1}, // -999999: two's complement bits
    };
    for (const auto& c : cases) {
        const int64_t ticks = TickCount(start + c.Offset, start, kMicroseconds);
        EXPECT_EQ(TickHigh(ticks), c.High) << c.Offset;
        EXPECT_EQ(TickLow(ticks), c.Low) << c.Offset;
    }
    // Offsets that are exact in float64: 0.4 µs rounds to 0, 1.7 µs before the start to -1.
    EXPECT_EQ(TickCount(0.4e-6, 0.0, kMicroseconds), 0);
    EXPECT_EQ(TickCount(-1.7e-6, 0.0, kMicroseconds), -1);
    EXPECT_EQ(TickHigh(-1), 0xFFFF);
    EXPECT_EQ(TickLow(-1), 0xFFFFFFFFu);
    EXPECT_EQ(TickCount(std::ldexp(1.0, 32) / 1e6, 0.0, kMicroseconds), int64_t{1} << 32);
}

TEST(TickCount, TimesNoIntegerHoldsStayDefined) {
    EXPECT_EQ(TickCount(kNaN, 0.0, kMicroseconds), 0);
    EXPECT_EQ(TickCount(0.0, kNaN, kMicroseconds), 0);
    EXPECT_EQ(TickCount(kInf, 0.0, kMicroseconds), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(TickCount(-kInf, 0.0, kMicroseconds), std::numeric_limits<int64_t>::min());
    EXPECT_EQ(TickCount(1e300, 0.0, kMicroseconds), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(TickCount(kInf, kInf, kMicroseconds), 0);
    EXPECT_EQ(TickCount(1.0, 0.0, kNaN), 0);
    EXPECT_EQ(TickCount(1.0, 0.0, kMicroseconds, kNaN), 0);
}

TEST(TickCount, OtherRatesAndSamplesLaterThanTheirRecord) {
    const double start = 1700000000.0;
    // 40 kHz ticks are 25 µs: 1.00001 s is 40000.4 of them.
    EXPECT_EQ(TickCount(start + 1.00001, start, 40000.0), 40000);
    // The 256th sample at 24414.0625 Hz lies 10485.76 µs after its record: 419.4304 ticks at
    // 40 kHz. Added to the difference of the times, not to the absolute time, whose float64
    // keeps only a quarter of a microsecond.
    EXPECT_EQ(TickCount(start + 2.0, start, kMicroseconds, 256 / 24414.0625), 2010486);
    EXPECT_EQ(TickCount(start + 1.0, start, 40000.0, 256 / 24414.0625), 40419);
    EXPECT_EQ(TickCount(start + 2.0, start, kMicroseconds, 0.0), 2000000);
}

TEST(StrobeUnit, TruncatedLow16Bits) {
    const struct {
        double Value;
        int16_t Expected;
    } cases[] = {
        {3.9, 3},          {70000.0, 4464}, {65535.0, -1}, {-1.0, -1}, {-3.9, -3},
        {32768.0, -32768}, {1e300, 0},      {kNaN, 0},     {kInf, 0},  {-kInf, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StrobeUnit(c.Value), c.Expected) << c.Value;
    }
}

TEST(CountScale, BlockConversionAndTablesGiveTheCountsOfTheScalarFormula) {
    // Every int16 and int8 value, and float samples around the rounding edges, under settings
    // that take the vectorised loops and the careful paths alike.
    std::vector<unsigned char> int16Raw(65536 * 2);
    for (uint32_t bits = 0; bits < 65536; ++bits) {
        int16Raw[bits * 2] = static_cast<unsigned char>(bits);
        int16Raw[bits * 2 + 1] = static_cast<unsigned char>(bits >> 8);
    }
    std::vector<float> floats;
    for (int i = -70000; i <= 70000; i += 7) {
        floats.push_back(static_cast<float>(i) * 0.5f / 8192000.0f);
    }
    floats.insert(floats.end(), {std::nanf(""), INFINITY, -INFINITY, 0.0f, -0.0f});
    const struct {
        int32_t Bits;
        int32_t Millivolts;
        double Divisor;
    } settings[] = {{16, 4, 1e6}, {12, 7, 3.3}, {16, 0, 1e6}, {16, 4, 0.0}, {24, -5, -2.5}};
    for (const auto& s : settings) {
        const CountScale scale(s.Bits, s.Millivolts);
        const std::vector<int16_t> table = scale.DividedTable(SampleType::Int16, s.Divisor);
        std::vector<int16_t> converted(65536);
        scale.ConvertDivided(int16Raw.data(), SampleType::Int16, 65536, s.Divisor,
                             converted.data());
        const std::vector<int16_t> int8Table = scale.DividedTable(SampleType::Int8, s.Divisor);
        for (uint32_t bits = 0; bits < 65536; ++bits) {
            const double value = static_cast<int16_t>(bits);
            const int16_t expected = scale(DivideOrLimit(value, s.Divisor));
            ASSERT_EQ(table[bits], expected) << value << " / " << s.Divisor;
            ASSERT_EQ(converted[bits], expected) << value << " / " << s.Divisor;
            if (bits < 256) {
                ASSERT_EQ(int8Table[bits],
                          scale(DivideOrLimit(static_cast<int8_t>(bits), s.Divisor)));
            }
        }
        std::vector<int16_t> fromFloats(floats.size());
        scale.Convert(reinterpret_cast<const unsigned char*>(floats.data()), SampleType::Float32,
                      static_cast<uint32_t>(floats.size()), fromFloats.data());
        for (size_t i = 0; i < floats.size(); ++i) {
            ASSERT_EQ(fromFloats[i], scale(floats[i])) << floats[i];
        }
    }
}

TEST(CountScale, ShortEventsOfEveryLengthConvertEachSampleAndNoMore) {
    // The loops convert several samples at a time and the rest one by one; each length up to a
    // few times the widest step, at an odd address in the middle of a data file's bytes, gives
    // the scalar formula's counts and leaves the output past its end alone.
    std::vector<float> values;
    for (int i = 0; i < 40; ++i) {
        values.push_back(static_cast<float>((i * 37 % 29 - 14) * 0.5 + 0.25) / 8192.0f);
    }
    values[5] = std::nanf("");
    values[13] = INFINITY;
    const CountScale scale(16, 4);
    for (uint32_t count = 0; count <= 33; ++count) {
        std::vector<unsigned char> raw(1 + values.size() * sizeof(float) + 3, 0xFF);
        std::memcpy(raw.data() + 1, values.data(), values.size() * sizeof(float));
        std::vector<int16_t> out(count + 8, 0x7A7A);
        scale.Convert(raw.data() + 1, SampleType::Float32, count, out.data());
        for (uint32_t i = 0; i < count; ++i) {
            ASSERT_EQ(out[i], scale(values[i])) << count << " samples, sample " << i;
        }
        for (uint32_t i = count; i < out.size(); ++i) {
            ASSERT_EQ(out[i], 0x7A7A) << count << " samples, written past the end at " << i;
        }
        std::vector<int16_t> divided(count + 8, 0x7A7A);
        scale.ConvertDivided(raw.data() + 1, SampleType::Int16, count, 3.5, divided.data());
        for (uint32_t i = 0; i < count; ++i) {
            int16_t sample;
            std::memcpy(&sample, raw.data() + 1 + i * sizeof sample, sizeof sample);
            ASSERT_EQ(divided[i], scale(sample / 3.5)) << count << " samples, sample " << i;
        }
        EXPECT_EQ(divided[count], 0x7A7A);
    }
}
