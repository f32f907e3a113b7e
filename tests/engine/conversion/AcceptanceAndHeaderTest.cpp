// Which records a conversion takes, and what the PLX headers then state.
#include "tests/engine/conversion/ConversionFixture.h"

using namespace enginetest;
using testkit::TankBuilder;

namespace {
const std::vector<float> kWave(30, 0.001f);

// Records of each exportable kind on channels 1 and 2, in two stores each.
TankBuilder MixedBlock() {
    TankBuilder tank;
    tank.AddHeader();
    tank.AddMark(100.0, 1);
    tank.AddSnip("eNeu", 1, 0, 100.1, kWave);
    tank.AddSnip("eNeu", 2, 1, 100.2, kWave);
    tank.AddSnip("Snp2", 1, 0, 100.3, kWave);
    tank.AddStrobe("Strb", 100.4, 1.0);
    tank.AddStrobe("Str2", 100.5, 2.0, StrobeOff);
    tank.AddStream("LFP1", 1, 100.6, 2, {1, 2});
    tank.AddStream("LFP1", 2, 100.7, 2, {1, 2});
    tank.AddStream("Wav1", 1, 100.8, 0, {0.5});
    tank.AddStrobe("Strb", 100.9, 3.0, StrobeOff);
    tank.AddMark(101.0, 2);
    return tank;
}

// Block type and channel of every data block, in file order.
std::vector<std::pair<int, int>> BlockList(const testkit::PlxFile& plx) {
    std::vector<std::pair<int, int>> list;
    for (const auto& block : plx.Blocks) {
        list.emplace_back(block.Header.BlockType, block.Header.Channel);
    }
    return list;
}
} // namespace

class Acceptance : public ConversionTest {};

TEST_F(Acceptance, ChosenStoresAndSelectedChannelsOnly) {
    using Blocks = std::vector<std::pair<int, int>>;
    const struct {
        const char* Name;
        bool Spikes, Events, Lfp, AllBlocks;
        std::map<uint16_t, bool> Selection;
        Blocks Expected;
    } cases[] = {
        {"everything",
         true,
         true,
         true,
         false,
         {{1, true}, {2, true}},
         Blocks{{1, 1}, {1, 2}, {4, 257}, {5, 0}, {5, 1}, {4, 257}}},
        {"channel 2 off",
         true,
         true,
         true,
         false,
         {{1, true}, {2, false}},
         Blocks{{1, 1}, {4, 257}, {5, 0}, {4, 257}}},
        {"channel 2 without an entry",
         true,
         true,
         true,
         false,
         {{1, true}},
         Blocks{{1, 1}, {4, 257}, {5, 0}, {4, 257}}},
        {"strobes have no channel test", false, true, false, false, {}, Blocks{{4, 257}, {4, 257}}},
        {"all blocks: the selection is not applied",
         true,
         false,
         true,
         true,
         {{1, false}},
         Blocks{{1, 1}, {1, 2}, {5, 0}, {5, 1}}},
        {"spikes only", true, false, false, false, {{1, true}, {2, true}}, Blocks{{1, 1}, {1, 2}}},
        {"nothing chosen", false, false, false, true, {}, Blocks{}},
    };
    Prepare(MixedBlock());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Settings.SpikeStore = c.Spikes ? SpikeStore() : StoreInfo{};
        Settings.EventStores =
            c.Events ? std::vector<StoreInfo>{EventStore()} : std::vector<StoreInfo>{};
        Settings.LfpStore = c.Lfp ? LfpStore() : StoreInfo{};
        Settings.ConvertAllBlocks = c.AllBlocks;
        Settings.ChannelSelection = c.Selection;
        ASSERT_TRUE(ConvertPrepared().Completed);
        const testkit::PlxFile plx = Plx();
        EXPECT_EQ(BlockList(plx), c.Expected);
        EXPECT_EQ(plx.Header.SpikeChannelCount, static_cast<int32_t>(plx.SpikeChannels.size()));
        EXPECT_EQ(plx.Header.EventChannelCount, c.Events ? 1 : 0);
        EXPECT_EQ(plx.Header.EventCounts[257], c.Events ? 2 : 0);
    }
}

class Headers : public ConversionTest {};

TEST_F(Headers, CountsUnitsAndChannelsFromTheAcceptedRecords) {
    TankBuilder tank;
    tank.AddSnip("eNeu", 3, 0, 1.0, kWave);
    tank.AddSnip("eNeu", 3, 0, 1.1, kWave);
    tank.AddSnip("eNeu", 3, 7, 1.2, kWave);   // unit above 4: a unit, but no count
    tank.AddSnip("eNeu", 130, 2, 1.3, kWave); // beyond the count rows
    tank.AddSnip("eNeu", 1, 4, 1.4, std::vector<float>(12, 0.f));     // the last one sets N
    tank.AddStream("LFP1", 213, 1.5, 3, std::vector<double>(8, 1.0)); // beyond the counts
    tank.AddStream("LFP1", 212, 1.6, 3, std::vector<double>(8, 1.0)); // 2 words, 8 samples
    tank.AddStream("LFP1", 212, 1.7, 0, {0.1, 0.2});
    tank.AddStrobe("Strb", 1.8, 5);
    Settings.SpikeStore = SpikeStore();
    Settings.LfpStore = LfpStore();
    Settings.EventStores = {EventStore()};
    Settings.ConvertAllBlocks = true;
    Settings.SpikeSorter = "findspike";
    ASSERT_TRUE(Convert(tank).Completed);
    const testkit::PlxFile plx = Plx();
    const PL_FileHeader& h = plx.Header;

    EXPECT_EQ(h.SpikeCounts[3][0], 2);
    EXPECT_EQ(h.SpikeCounts[1][4], 1);
    EXPECT_EQ(h.WaveformCounts[3][0], 2);
    EXPECT_EQ(h.PointsPerWaveform, 12);
    EXPECT_EQ(h.PointsBeforeThreshold, 6); // FindSpike, any case: (12 + 1) / 2
    EXPECT_EQ(h.EventCounts[299 + 212], 10);
    EXPECT_EQ(h.EventCounts[257], 1);
    ASSERT_EQ(plx.SpikeChannels.size(), 3u);
    EXPECT_EQ(plx.SpikeChannels[0].Channel, 1);
    EXPECT_EQ(plx.SpikeChannels[1].Channel, 3);
    EXPECT_EQ(plx.SpikeChannels[1].UnitCount, 2); // units 0 and 7
    EXPECT_EQ(plx.SpikeChannels[2].Channel, 130);
    EXPECT_STREQ(plx.SpikeChannels[2].Name, "sig130");
    ASSERT_EQ(plx.EventChannels.size(), 1u);
    EXPECT_STREQ(plx.EventChannels[0].Name, "Strobed");
    ASSERT_EQ(plx.ContinuousChannels.size(), 2u);
    EXPECT_EQ(plx.ContinuousChannels[0].SourceChannel, 212);
    EXPECT_EQ(plx.ContinuousChannels[1].SourceChannel, 213);
    // Nothing of channels 130 and 213 leaks into any count.
    int64_t spikeTotal = 0;
    for (const auto& row : h.SpikeCounts) {
        for (int32_t count : row) {
            spikeTotal += count;
        }
    }
    EXPECT_EQ(spikeTotal, 3);
    int64_t eventTotal = 0;
    for (int32_t count : h.EventCounts) {
        eventTotal += count;
    }
    EXPECT_EQ(eventTotal, 11); // 10 samples of LFP1 and the strobe
}

TEST_F(Headers, WithoutWaveformsSpikesAreHeadersAlone) {
    TankBuilder tank;
    tank.AddSnip("eNeu", 1, 1, 1.0, kWave);
    tank.AddSnip("eNeu", 1, 2, 1.1, std::vector<float>(40, 0.f)).DataOffset = uint64_t{1} << 62;
    Settings.SpikeStore = SpikeStore();
    Settings.IncludeWaveforms = false;
    ASSERT_TRUE(Convert(tank).Completed);
    EXPECT_TRUE(Checks.Checks().empty()); // the data file was not read
    const testkit::PlxFile plx = Plx();

    EXPECT_EQ(plx.Header.PointsPerWaveform, 40);
    EXPECT_EQ(plx.Header.WaveformRate, 0);
    EXPECT_EQ(plx.Header.SpikeCounts[1][1], 1);
    EXPECT_EQ(plx.Header.WaveformCounts[1][1], 0);
    EXPECT_EQ(plx.Header.WaveformCounts[1][2], 0);
    ASSERT_EQ(plx.Blocks.size(), 2u);
    for (const auto& block : plx.Blocks) {
        EXPECT_EQ(block.Header.WaveformCount, 0);
        EXPECT_EQ(block.Header.NumberOfWordsInWaveform, 0);
    }
}

TEST_F(Headers, NoChosenKindLeavesItsFieldsZero) {
    TankBuilder tank;
    tank.AddSnip("eNeu", 1, 1, 1.0, kWave);
    tank.AddStrobe("Strb", 1.5, 9.0);
    Settings.EventStores = {EventStore()};
    Settings.MaxPreampMillivolts = 70000; // kept in 16 bits where it shows
    ASSERT_TRUE(Convert(tank).Completed);
    const PL_FileHeader h = Plx().Header;
    EXPECT_EQ(h.SpikeChannelCount, 0);
    EXPECT_EQ(h.ContinuousChannelCount, 0);
    EXPECT_EQ(h.PointsPerWaveform, 0);
    EXPECT_EQ(h.PointsBeforeThreshold, 0);
    EXPECT_EQ(h.SpikeSampleBits, 0);
    EXPECT_EQ(h.SpikeRangeMillivolts, 0);
    EXPECT_EQ(h.ContinuousRangeMillivolts, 0);
    EXPECT_EQ(h.EventChannelCount, 1);

    Settings.SpikeStore = SpikeStore();
    Settings.AdcBits = 260;
    ASSERT_TRUE(ConvertPrepared().Completed);
    const PL_FileHeader spikes = Plx().Header;
    EXPECT_EQ(spikes.SpikeSampleBits, 4);         // 260 in a byte
    EXPECT_EQ(spikes.SpikeRangeMillivolts, 4464); // 70000 in 16 bits
    EXPECT_EQ(spikes.PointsBeforeThreshold, 8);   // SortSpike2: (30 + 2) / 4
}

class BlockTimes : public ConversionTest {};

TEST_F(BlockTimes, MarksOrAcceptedRecordsSetStartAndEnd) {
    const double t = 1705320000.0; // 2024-01-15 12:00 UTC
    const struct {
        const char* Name;
        std::vector<double> Marks;
        std::vector<double> Spikes; // all of store eNeu
        double Duration;            // seconds from start to end
        uint32_t FirstTick;         // of the first data block
        bool ZeroDate;
    } cases[] = {
        {"two marks", {t, t + 30}, {t + 1, t + 2}, 30, 1000000, false},
        {"one mark", {t + 0.5}, {t + 1}, 0, 500000, false},
        {"no mark: earliest and latest accepted", {}, {t + 2, t + 1, t + 3}, 2, 1000000, false},
        {"no mark, nothing accepted", {}, {}, 0, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TankBuilder tank;
        for (double mark : c.Marks) {
            tank.AddMark(mark, 1);
        }
        tank.AddSnip("Snp2", 1, 0, t - 1000, kWave); // not chosen: no effect on the times
        tank.AddSnip("eNeu", 9, 0, t - 2000, kWave); // channel 9 is not ticked: no effect either
        for (double spike : c.Spikes) {
            tank.AddSnip("eNeu", 1, 0, spike, kWave);
        }
        Settings.SpikeStore = SpikeStore();
        ASSERT_TRUE(Convert(tank, c.Name).Completed);
        const testkit::PlxFile plx = Plx();
        EXPECT_EQ(plx.Header.DurationTicks, c.Duration * 1e6 + 0.5);
        EXPECT_EQ(plx.Header.Year == 0, c.ZeroDate);
        EXPECT_EQ(plx.Header.Month == 0, c.ZeroDate);
        if (!c.ZeroDate) {
            EXPECT_EQ(plx.Header.Month, 1);
        }
        if (!plx.Blocks.empty()) {
            EXPECT_EQ(plx.Blocks[0].Header.TimeStampHigh, 0);
            EXPECT_EQ(plx.Blocks[0].Header.TimeStampLow, c.FirstTick);
        }
    }
}
