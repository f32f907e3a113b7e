// Samples beyond what a PLX sample holds: counted per store and channel, told in the block's
// warnings with the largest of them and a setting that would have held them.
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include <wx/filename.h>

#include "engine/conversion/PlxRangeWarnings.h"
#include "engine/conversion/SampleConversion.h"
#include "formats/tdt/SampleFormat.h"
#include "formats/tdt/SevFile.h"
#include "tests/engine/conversion/ConversionFixture.h"

using namespace enginetest;
using testkit::TankBuilder;

namespace {
constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::nan("");
} // namespace

// What a conversion tells of its clipped samples: each case is a block of one kind of samples
// and the settings it is converted with.
struct ClipCase {
    const char* Name;
    int32_t AdcBits = 16;
    int32_t MaxPreampMillivolts = 4;
    // Stream records of channel 1 (format, values), then of channel 2.
    int32_t Format = Float32Samples;
    std::vector<double> Channel1;
    std::vector<double> Channel2;
    // Spike waveforms of channel 3, two of them.
    std::vector<float> Waveform;
    std::vector<std::string> Told;
};

class Clipping : public ConversionTest, public testing::WithParamInterface<ClipCase> {};

TEST_P(Clipping, IsCountedPerStoreAndChannelAndToldWithTheSettingThatHolds) {
    const ClipCase& c = GetParam();
    // Only what the block holds is chosen: a chosen store the block lacks fails it.
    Settings.SpikeStore = c.Waveform.empty() ? StoreInfo{} : SpikeStore();
    Settings.LfpStore = c.Channel1.empty() && c.Channel2.empty() ? StoreInfo{} : LfpStore();
    Settings.AdcBits = c.AdcBits;
    Settings.MaxPreampMillivolts = c.MaxPreampMillivolts;
    TankBuilder tank;
    tank.AddMark(1000.0, 1);
    for (int record = 0; record < 2; ++record) {
        const double time = 1001.0 + record;
        if (!c.Channel1.empty()) {
            tank.AddStream("LFP1", 1, time, c.Format, c.Channel1);
        }
        if (!c.Channel2.empty()) {
            tank.AddStream("LFP1", 2, time, c.Format, c.Channel2);
        }
        if (!c.Waveform.empty()) {
            tank.AddSnip("eNeu", 3, 0, time, c.Waveform);
        }
    }
    tank.AddMark(1010.0, 2);
    const ConversionResult result = Convert(tank);
    ASSERT_TRUE(result.Completed) << result.Failure;
    std::vector<std::string> told;
    for (const wxString& line : result.Warnings) {
        told.push_back(line.ToStdString());
    }
    EXPECT_EQ(told, c.Told);
}

std::vector<double> Repeated(size_t count, double value) {
    return std::vector<double>(count, value);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, Clipping, testing::Values(
    // A 1.0 V constant "wave" with the defaults: 8192000 counts, every sample clipped; 1.0 V ×
    // 2^15 × 1000 ÷ 1001 mV = 32735 counts, and at 4 mV 2^7 × 1000 V/mV ÷ 4 = 32000.
    ClipCase{"ConstantWave", 16, 4, Float32Samples, Repeated(700, 1.0), {}, {},
             {"LFP1 channel 1: all 1400 samples were clipped to the range of a PLX sample (the "
              "largest is 1 V); a max preamp of 1001 mV at 16 bits would hold them, or 8 A/D "
              "bits at 4 mV"}},
    // Integer samples are volts after the scale factor (10^6): -0.004 V is -32768 counts, the
    // lowest a sample holds; 0.004 V is 32768, one beyond the highest.
    ClipCase{"IntegerStream", 16, 4, Int16Samples, {1000, 5000, -5000, 4000, -4000, -4096, 0, 2000}, {},
             {},
             {"LFP1 channel 1: 8 of 16 samples were clipped to the range of a PLX sample (the "
              "largest is 0.005 V); a max preamp of 6 mV at 16 bits would hold them, or 15 A/D "
              "bits at 4 mV"}},
    // Each channel by itself; NaN is no sample beyond the range.
    ClipCase{"TwoChannels", 16, 4, Float32Samples, {0.001, kNaN, 0.0025},
             {0.002, -0.0061, kNaN}, {},
             {"LFP1 channel 2: 2 of 6 samples were clipped to the range of a PLX sample (the "
              "largest is 0.0061 V); a max preamp of 7 mV at 16 bits would hold them, or 15 A/D "
              "bits at 4 mV"}},
    // At 125 mV, -0.125 V is -32768 counts, the lowest a sample holds; 0.125 V is 32768, one
    // beyond the highest.
    ClipCase{"AtTheLimits", 16, 125, Float32Samples, {-0.125, 0.125}, {}, {},
             {"LFP1 channel 1: 2 of 4 samples were clipped to the range of a PLX sample (the "
              "largest is 0.125 V); a max preamp of 126 mV at 16 bits would hold them, or 15 A/D "
              "bits at 125 mV"}},
    ClipCase{"SpikeWaveform", 16, 4, Float32Samples, {}, {}, {0.001f, 0.0f, -0.01f, 0.002f},
             {"eNeu channel 3: 2 of 8 waveform samples were clipped to the range of a PLX sample "
              "(the largest is 0.01 V); a max preamp of 11 mV at 16 bits would hold them, or 14 "
              "A/D bits at 4 mV"}},
    ClipCase{"SpikesAndStreamsBoth", 12, 4, Float32Samples, {0.5}, {}, {0.5f},
             {"eNeu channel 3: all 2 waveform samples were clipped to the range of a PLX sample "
              "(the largest is 0.5 V); a max preamp of 32 mV at 12 bits would hold them, or 9 A/D "
              "bits at 4 mV",
              "LFP1 channel 1: all 2 samples were clipped to the range of a PLX sample (the "
              "largest is 0.5 V); a max preamp of 32 mV at 12 bits would hold them, or 9 A/D bits "
              "at 4 mV"}},
    // 100 V needs 100003 mV at 16 bits, beyond the largest max preamp; 1 bit holds it.
    ClipCase{"OnlyFewerBits", 16, 4, Float32Samples, {100.0}, {}, {},
             {"LFP1 channel 1: all 2 samples were clipped to the range of a PLX sample (the "
              "largest is 100 V); 1 A/D bits at 4 mV would hold them"}},
    ClipCase{"OnlyAMaxPreamp", 1, 1, Float32Samples, {40.0}, {}, {},
             {"LFP1 channel 1: all 2 samples were clipped to the range of a PLX sample (the "
              "largest is 40 V); a max preamp of 2 mV at 1 bits would hold them"}},
    ClipCase{"Neither", 16, 4, Float32Samples, {1000.0, kInf}, {}, {},
             {"LFP1 channel 1: all 4 samples were clipped to the range of a PLX sample (the "
              "largest is infinite); no max preamp up to 65535 mV at 16 bits, nor fewer A/D "
              "bits at 4 mV, would hold them"}},
    ClipCase{"NoneClipped", 16, 4, Float32Samples, {0.00399, -0.00399, 0.0}, {-0.001},
             {0.0039f}, {}}),
    [](const testing::TestParamInfo<ClipCase>& c) { return c.param.Name; });
// clang-format on

TEST(ClippedSamples, StreamsInSevFilesAreCountedAsTheTevs) {
    testkit::TempFolder tank;
    ConversionSettings settings;
    settings.LfpStore = LfpStore();
    settings.ChannelSelection[1] = true;
    TankBuilder block;
    block.AddMark(1000.0, 1);
    block.AddMark(1100.0, 2);
    settings.BlockPath = block.WriteBlock(tank.Path(), "Block-1");
    const wxString stem =
        settings.BlockPath + "/" + wxFileName(tank.Path()).GetFullName() + "_Block-1";
    settings.TsqPath = stem + ".tsq";
    settings.TevPath = stem + ".tev";
    settings.PlxPath = settings.BlockPath + ".plx";
    testkit::SevFileHeader sev;
    sev.Format = SevFloat32;
    const std::string name = testkit::SevFileName(
        wxFileName(tank.Path()).GetFullName().ToStdString(), "Block-1", "LFP1", 1);
    std::vector<double> samples(300, 0.001);
    samples[10] = -1.0;
    testkit::WriteFileBytes(settings.BlockPath + "/" + name, testkit::SevFileBytes(sev, samples));
    testkit::RecordedProgress progress;
    const ConversionResult result = ConvertBlock(settings, progress);
    ASSERT_TRUE(result.Completed) << result.Failure;
    EXPECT_EQ(result.Warnings,
              std::vector<wxString>{"LFP1 channel 1: 1 of 300 samples were clipped to the range "
                                    "of a PLX sample (the largest is 1 V); a max preamp of 1001 "
                                    "mV at 16 bits would hold them, or 8 A/D bits at 4 mV"});
}

// The settings a line proposes hold the largest sample, and the next closer one does not.
TEST(ClippedSamples, TheSettingProposedIsTheClosestThatHolds) {
    const auto holds = [](double volts, int32_t bits, int32_t millivolts) {
        return std::fabs(CountScale(bits, millivolts).Unrounded(volts)) <= 32767.0;
    };
    const struct {
        double Volts;
        int32_t AdcBits;
        int32_t MaxPreamp;
        int32_t PreampHolding; // at AdcBits
        int32_t BitsHolding;   // at MaxPreamp
    } cases[] = {
        {1.0, 16, 4, 1001, 8},        {0.004, 16, 4, 5, 15},     {0.005, 16, 4, 6, 15},
        {2.0, 24, 4, 0, 7},           {0.0040001, 16, 4, 5, 15}, {100.0, 16, 4, 0, 1},
        {1000.0, 16, 4, 0, 0},        {kInf, 16, 4, 0, 0},       {1.0, 1, 4, 1, 0},
        {65.5, 16, 65535, 65502, 15}, {65.54, 16, 65535, 0, 15}, {3.0, 32, 100, 0, 11},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.Volts << " V, " << c.AdcBits << " bits, " << c.MaxPreamp << " mV");
        const int32_t preamp = MaxPreampHolding(c.Volts, c.AdcBits);
        EXPECT_EQ(preamp, c.PreampHolding);
        if (preamp != 0) {
            EXPECT_TRUE(holds(c.Volts, c.AdcBits, preamp));
            EXPECT_TRUE(preamp == 1 || !holds(c.Volts, c.AdcBits, preamp - 1));
        }
        const int32_t bits = AdcBitsHolding(c.Volts, c.AdcBits, c.MaxPreamp);
        EXPECT_EQ(bits, c.BitsHolding);
        if (bits != 0) {
            EXPECT_TRUE(holds(c.Volts, bits, c.MaxPreamp));
            EXPECT_TRUE(bits + 1 == c.AdcBits || !holds(c.Volts, bits + 1, c.MaxPreamp));
        }
    }
}

// The conversion counts clipped samples from each record's lowest and highest value, without a
// test per sample: whatever the samples and settings, it finds the samples that one by one lie
// beyond a PLX sample, and those are the ones written at its limits.
TEST(ClippedSamples, EachRecordsCountIsTheSamplesThatLieBeyondOneByOne) {
    std::mt19937_64 random(23);
    const struct {
        int32_t Bits;
        int32_t Millivolts;
        double Divisor;
    } settings[] = {{16, 4, 1.0},  {16, 4, 1e6},      {24, 1, 1e6},      {12, 4, 3.5},
                    {16, 0, 1e6},  {16, -4, 1e6},     {100000, 4, 1.0},  {16, 4, 0.0},
                    {16, 4, -1e3}, {-100000, 4, 1.0}, {1, 65535, 1e-300}};
    const SampleType types[] = {SampleType::Float32, SampleType::Int32,   SampleType::Int16,
                                SampleType::Int8,    SampleType::Float64, SampleType::Int64};
    const size_t widths[] = {4, 4, 2, 1, 8, 8};
    for (const auto& s : settings) {
        const CountScale scale(s.Bits, s.Millivolts);
        for (size_t t = 0; t < std::size(types); ++t) {
            for (int trial = 0; trial < 20; ++trial) {
                // Random bits (NaN, infinities and huge values among the floats), and small
                // values in a third of the records, where few or none clip.
                const uint32_t count = 1 + static_cast<uint32_t>(random() % 300);
                std::vector<unsigned char> raw(count * widths[t]);
                for (unsigned char& byte : raw) {
                    byte = static_cast<unsigned char>(random());
                }
                if (trial % 3 == 0) {
                    for (size_t i = 0; i < raw.size(); ++i) {
                        raw[i] = i % widths[t] == widths[t] - 1 ? (raw[i] & 0x80) : raw[i] & 0x3F;
                    }
                }
                std::vector<int16_t> out(count);
                const ClipTally found =
                    scale.ConvertDivided(raw.data(), types[t], count, s.Divisor, out.data());
                const ClipTally oneByOne =
                    scale.CountClipped(raw.data(), types[t], count, s.Divisor);
                ASSERT_EQ(found.Count, oneByOne.Count)
                    << "type " << t << ", " << s.Bits << " bits, " << s.Millivolts << " mV, ÷ "
                    << s.Divisor;
                EXPECT_EQ(found.LargestVolts, oneByOne.LargestVolts);
                // A sample counted was written at a limit.
                uint64_t atLimits = 0;
                for (int16_t sample : out) {
                    atLimits += sample == 32767 || sample == -32768;
                }
                EXPECT_GE(atLimits, found.Count);
            }
        }
    }
}

TEST(ClippedSamples, IntegerStreamsThroughTheirTableAreCountedAlike) {
    // Narrow integer streams are looked up in a table of every value: the count is the same as
    // the one by one count of the values divided by the scale factor.
    for (const double scaleFactor : {1e6, 1e3, 1.0, 0.0}) {
        SCOPED_TRACE(scaleFactor);
        StreamCountScale stream(16, 4, scaleFactor);
        const CountScale scale(16, 4);
        std::vector<int16_t> values;
        for (int v = -32768; v <= 32767; v += 97) {
            values.push_back(static_cast<int16_t>(v));
        }
        std::vector<unsigned char> raw(values.size() * 2);
        std::memcpy(raw.data(), values.data(), raw.size());
        std::vector<int16_t> out(values.size());
        const auto count = static_cast<uint32_t>(values.size());
        const ClipTally found = stream.Convert(raw.data(), SampleType::Int16, count, out.data());
        const ClipTally expected =
            scale.CountClipped(raw.data(), SampleType::Int16, count, scaleFactor);
        EXPECT_EQ(found.Count, expected.Count);
        EXPECT_EQ(found.LargestVolts, expected.LargestVolts);
        std::vector<int8_t> small = {-128, -5, 0, 5, 127};
        const ClipTally smallFound = stream.Convert(reinterpret_cast<unsigned char*>(small.data()),
                                                    SampleType::Int8, 5, out.data());
        EXPECT_EQ(smallFound.Count,
                  scale
                      .CountClipped(reinterpret_cast<unsigned char*>(small.data()),
                                    SampleType::Int8, 5, scaleFactor)
                      .Count);
    }
    // With the defaults: 1000 × 8.192 counts is in range, 4001 × 8.192 is not.
    StreamCountScale defaults(16, 4, 1e6);
    const int16_t samples[] = {1000, 4001, -4001, -4000, 3999};
    int16_t out[5];
    const ClipTally clipped = defaults.Convert(reinterpret_cast<const unsigned char*>(samples),
                                               SampleType::Int16, 5, out);
    EXPECT_EQ(clipped.Count, 2u);
    EXPECT_DOUBLE_EQ(clipped.LargestVolts, 0.004001);
}

TEST(TickRangeWarning, SaysWhenTicksPass31BitsAndWhichRateKeepsThemBelow) {
    const int64_t last = std::numeric_limits<int32_t>::max();
    EXPECT_EQ(TickRangeWarning(last, 1000000), "");
    EXPECT_EQ(TickRangeWarning(std::numeric_limits<int64_t>::min(), 1000000), ""); // no block
    EXPECT_EQ(TickRangeWarning(last + 1, 1000000),
              "the PLX file's times pass 2^31 ticks after 35.8 minutes at 1000000 ticks per "
              "second: readers that take a tick count for a signed 32-bit number (python-neo "
              "does) read every later time wrong; a tick rate of 40000 Hz, Plexon's own, keeps "
              "14.9 hours under it (Vorlend's tick rate, vorlend-cli's --timestamp-rate)");
    // 20 hours at 40 kHz: 2147483647 ÷ 72000 s = 29826.16 ticks per second keep them below.
    EXPECT_EQ(TickRangeWarning(int64_t{72000} * 40000, 40000),
              "the PLX file's times pass 2^31 ticks after 14.9 hours at 40000 ticks per second: "
              "readers that take a tick count for a signed 32-bit number (python-neo does) read "
              "every later time wrong; a tick rate of 29826 Hz keeps this file under it (Vorlend's "
              "tick rate, vorlend-cli's --timestamp-rate)");
    // 20 hours at 1 MHz: 40 kHz is not enough.
    EXPECT_NE(TickRangeWarning(int64_t{72000} * 1000000, 1000000).Find("29826 Hz"), wxNOT_FOUND);
    // Four weeks at 1 kHz: no rate from 1 kHz up.
    EXPECT_NE(TickRangeWarning(int64_t{28} * 86400 * 1000, 1000)
                  .Find("no tick rate from 1000 Hz up keeps a file this long under it"),
              wxNOT_FOUND);
}
