// A small block converted whole and compared byte by byte with a file put together by hand.
#include <algorithm>
#include <cstring>
#include <ctime>

#include "FileSystemTesting.h"
#include "TimeZoneTesting.h"
#include "tests/engine/conversion/ConversionFixture.h"

using namespace enginetest;
using testkit::TankBuilder;

namespace {
constexpr double kStart = 1700000000.0;
// The block's end, 5000 s after its start; the header's date and time are taken from it.
constexpr double kEnd = kStart + 5000.0;

// Zero-fills the field and copies at most N - 1 characters, so the text always ends in a 0 byte
// and longer text is cut.
template <size_t N> void SetText(char (&field)[N], const char* text) {
    std::memset(field, 0, N);
    std::memcpy(field, text, std::min(std::strlen(text), N - 1));
}

// Builds a data block header with the given fields and every other field 0.
PL_DataBlockHeader Block(int16_t type, uint16_t high, uint32_t low, int16_t channel, int16_t unit,
                         int16_t waveforms, int16_t words) {
    PL_DataBlockHeader header{};
    header.BlockType = type;
    header.TimeStampHigh = high;
    header.TimeStampLow = low;
    header.Channel = channel;
    header.Unit = unit;
    header.WaveformCount = waveforms;
    header.NumberOfWordsInWaveform = words;
    return header;
}
} // namespace

class WholeFile : public ConversionTest {};

TEST_F(WholeFile, MatchesTheFileComputedByHand) {
    // Far from UTC, where the block's local date differs from its UTC date by a day.
    const testkit::LocalTimeZone zone(testkit::kFarFromUtc);
    TankBuilder tank;
    tank.AddHeader();
    tank.AddMark(kStart, 1);
    tank.AddSnip("eNeu", 2, 1, kStart + 0.25, {-2.5f, 2.5f, -2.7f}); // counts are volts here
    tank.AddSnip("Snp2", 2, 0, kStart + 0.3, {1.f});                 // another store
    tank.AddStrobe("Strb", kStart + 0.5, 5.0);
    tank.AddStream("LFP1", 1, kStart + 0.75, 2, {10, -9}); // int16 ÷ 4: 2.5, -2.25
    tank.AddStream("LFP1", 9, kStart + 0.8, 2, {1, 1});    // channel with no selection
    tank.AddSnip("eNeu", 1, 0, kStart + 4295.0, {0.f, -32768.7f, 32767.5f}); // ticks past 2^32
    tank.AddMark(kEnd, 2);
    Settings.SpikeStore = SpikeStore("eNeu", 24414.0625f);
    Settings.EventStores = {EventStore("Strb")};
    Settings.LfpStore = LfpStore("LFP1", 1017.25f);
    Settings.AdcBits = 1; // 0.5 × 2^1 × 1000 ÷ 1000 = 1: a count per volt
    Settings.MaxPreampMillivolts = 1000;
    Settings.ScaleFactor = 4.0;
    ASSERT_TRUE(Convert(tank).Completed);

    testkit::PlxFile expected;
    PL_FileHeader& h = expected.Header;
    h.Magic = 0x58454C50;
    h.FormatVersion = 105;
    SetText(h.FileComment, "converted by Vorlend");
    h.TimestampRate = 1000000;
    h.SpikeChannelCount = 2;
    h.EventChannelCount = 1;
    h.ContinuousChannelCount = 1;
    h.PointsPerWaveform = 3;     // the last accepted snippet
    h.PointsBeforeThreshold = 1; // SortSpike2: (3 + 2) / 4
    // The date is the end's, in local time; in this zone, the UTC date would give another day.
    const time_t endSeconds = static_cast<time_t>(kEnd);
    const std::tm local = testkit::LocalTime(endSeconds);
    h.Year = local.tm_year + 1900;
    h.Month = local.tm_mon + 1;
    h.Day = local.tm_mday;
    h.Hour = local.tm_hour;
    h.Minute = local.tm_min;
    h.Second = local.tm_sec;
    // The spike store's rate of 24414.0625 is written without its fraction, as the LFP's 1017.25
    // becomes 1017 below.
    h.WaveformRate = 24414;
    h.DurationTicks = 5000000000.5;
    h.SpikeGrouping = 1;
    h.DataGrouping = 1;
    h.SpikeSampleBits = 1;
    h.ContinuousSampleBits = 1;
    h.SpikeRangeMillivolts = 1000;
    h.ContinuousRangeMillivolts = 1000;
    h.SpikeAmplifierGain = 1000;
    // The spike store's record in the padding's last 10 bytes: its tag, "eNeu", and the start's
    // 1700000000000000 microseconds modulo 2^28 (136200192), 7 bits a byte from the lowest.
    const uint8_t record[10] = {0x1D, 0x01, 'e', 'N', 'e', 'u', 0x00, 0x00, 0x79, 0x40};
    std::memcpy(h.Padding + 36, record, sizeof record);
    // Spike counts go by [channel][unit]: channel 2 unit 1 and channel 1 unit 0. The Snp2 snippet
    // counts nowhere.
    h.SpikeCounts[2][1] = 1;
    h.SpikeCounts[1][0] = 1;
    h.WaveformCounts[2][1] = 1;
    h.WaveformCounts[1][0] = 1;
    h.EventCounts[257] = 1;
    h.EventCounts[300] = 2;

    for (int32_t channel : {1, 2}) {
        PL_ChanHeader spike{};
        SetText(spike.Name, channel == 1 ? "sig001" : "sig002");
        SetText(spike.SignalName, spike.Name);
        spike.Channel = channel;
        spike.SignalNumber = channel;
        spike.GainSetting = 1;
        spike.FilterSetting = 1;
        spike.UnitCount = 1;
        expected.SpikeChannels.push_back(spike);
    }
    PL_EventHeader event{};
    SetText(event.Name, "Strobed");
    event.Channel = 257;
    expected.EventChannels.push_back(event);
    PL_SlowChannelHeader slow{};
    SetText(slow.Name, "LFP001");
    // The slow channel is numbered 0 in the file, as in its data block below, while SourceChannel
    // keeps the tank's channel 1.
    slow.Channel = 0;
    slow.SampleRate = 1017;
    slow.GainSetting = 1;
    slow.Enabled = 1;
    slow.AmplifierGain = 1000;
    slow.SourceChannel = 1;
    expected.ContinuousChannels.push_back(slow);

    // 0.25 s at 1000000 ticks a second is 250000. At one count per volt, -2.5, 2.5 and -2.7 round
    // to -3, 3 and -3, halves away from zero.
    expected.Blocks.push_back({Block(1, 0, 250000, 2, 1, 1, 3), {-3, 3, -3}});
    // The strobe's block carries its value 5 in Unit, on event channel 257, with no waveform.
    expected.Blocks.push_back({Block(4, 0, 500000, 257, 5, 0, 0), {}});
    // 10 ÷ 4 = 2.5 and -9 ÷ 4 = -2.25, which round to 3 and -2.
    expected.Blocks.push_back({Block(5, 0, 750000, 0, 0, 1, 2), {3, -2}});
    // 4295 s is 4295000000 ticks, 32704 past 2^32 = 4294967296, so the high word is 1 and the low
    // word 32704. The samples -32768.7 and 32767.5 are held to the int16 range.
    expected.Blocks.push_back({Block(1, 1, 32704, 1, 0, 1, 3), {0, -32768, 32767}});

    // The blocks follow in time order; the Snp2 snippet and the channel 9 stream have none.
    EXPECT_EQ(PlxBytes(), expected.Bytes());
    EXPECT_TRUE(Checks.Checks().empty());
    EXPECT_EQ(Progress.Shown.back(), 100);
}
