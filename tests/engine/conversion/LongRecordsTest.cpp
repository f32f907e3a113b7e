// Stream records longer than a PLX reader takes in one continuous block (1024 bytes of the data
// file), as recorders write them today, in the .tev and in .sev files; and the tick rate every
// time of the file is counted in.
#include <cmath>
#include <string>

#include <wx/filename.h>

#include "formats/tdt/SampleFormat.h"
#include "formats/tdt/SevFile.h"
#include "tests/engine/conversion/ConversionFixture.h"

using namespace enginetest;
using testkit::TankBuilder;

namespace {
// A start mark in seconds since 1970, as recorders write it: far from 0, so that a time computed
// from the absolute times instead of their difference loses microseconds.
constexpr double kStart = 1700000000.0;
// With this scale factor an integer sample of n is n counts: n / 8192000 V × 8192000 counts/V.
constexpr double kCountScale = 8192000.0;

int64_t Ticks(const testkit::PlxBlock& block) {
    return static_cast<int64_t>(static_cast<uint64_t>(block.Header.TimeStampHigh) << 32 |
                                block.Header.TimeStampLow);
}

std::vector<const testkit::PlxBlock*> ContinuousBlocks(const testkit::PlxFile& plx, int channel) {
    std::vector<const testkit::PlxBlock*> blocks;
    for (const testkit::PlxBlock& block : plx.Blocks) {
        if (block.Header.BlockType == PlxContinuousBlock && block.Header.Channel == channel) {
            blocks.push_back(&block);
        }
    }
    return blocks;
}
std::vector<const testkit::PlxBlock*> ContinuousBlocks(testkit::PlxFile&&, int) = delete;

std::vector<int16_t> Joined(const std::vector<const testkit::PlxBlock*>& blocks) {
    std::vector<int16_t> samples;
    for (const testkit::PlxBlock* block : blocks) {
        samples.insert(samples.end(), block->Samples.begin(), block->Samples.end());
    }
    return samples;
}

// count samples that are distinct counts, within what every format holds: -100..99 repeated,
// shifted by the record so that records differ.
std::vector<double> Pattern(size_t count, int record) {
    std::vector<double> values(count);
    for (size_t i = 0; i < count; ++i) {
        values[i] = static_cast<double>(static_cast<int>((i + 37 * record) % 200) - 100);
    }
    return values;
}

std::vector<int16_t> AsCounts(const std::vector<double>& values) {
    return std::vector<int16_t>(values.begin(), values.end());
}

// The time of a block in microsecond ticks: its record's time after the start, plus its first
// sample's index over the rate, rounded to the nearest tick.
int64_t ExpectedTicks(double recordSecondsAfterStart, size_t firstSample, double rate) {
    return std::llround((recordSecondsAfterStart + static_cast<double>(firstSample) / rate) * 1e6);
}
} // namespace

class LongRecords : public ConversionTest {
protected:
    LongRecords() {
        Settings.LfpStore = LfpStore();
        Settings.ScaleFactor = kCountScale;
    }
};

// Each record becomes blocks of at most 1024 bytes of its samples, each timed at its first
// sample; a record of 1024 bytes or less stays one block at the record's time.
TEST_F(LongRecords, EachFormatBecomesBlocksOfAtMost1024BytesTimedAtTheirFirstSample) {
    const struct {
        int32_t Format;
        size_t Samples; // of each record
        float Rate;
        size_t PerBlock; // samples in each block but the last of a record
    } cases[] = {
        {Float32Samples, 2048, 24414.0625f, 256}, // a neural stream as recorded today
        {Float32Samples, 256, 24414.0625f, 256},  // 1024 bytes: one block
        {Float32Samples, 257, 24414.0625f, 256},  // 1028 bytes: two
        {Int32Samples, 600, 3051.7578125f, 256},
        {Int16Samples, 4096, 6103.515625f, 512}, // a monitor stream
        {Int16Samples, 514, 1017.25f, 512},      // 1028 bytes: two
        {Int8Samples, 3000, 1017.25f, 1024},
        {Int8Samples, 1024, 1017.25f, 1024},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "format " << c.Format << ", " << c.Samples);
        Settings.LfpStore.Format = c.Format;
        Settings.LfpStore.Frequency = c.Rate;
        TankBuilder tank;
        tank.AddHeader();
        tank.AddMark(kStart, 1);
        // Float samples are volts: n counts are n / 8192000 V.
        const double unit = c.Format == Float32Samples ? 1.0 / kCountScale : 1.0;
        std::vector<int16_t> expected;
        for (int record = 0; record < 2; ++record) {
            std::vector<double> values = Pattern(c.Samples, record);
            const std::vector<int16_t> counts = AsCounts(values);
            expected.insert(expected.end(), counts.begin(), counts.end());
            for (double& value : values) {
                value *= unit;
            }
            tank.AddStream("LFP1", 1, kStart + 2.0 + record, c.Format, values, c.Rate);
        }
        tank.AddMark(kStart + 10, 2);
        const ConversionResult result =
            Convert(tank, "Block-" + std::to_string(c.Format) + "-" + std::to_string(c.Samples));
        ASSERT_TRUE(result.Completed) << result.Failure;
        EXPECT_EQ(result.Warnings, std::vector<wxString>{});

        const testkit::PlxFile plx = Plx();
        const auto blocks = ContinuousBlocks(plx, 0);
        const size_t perRecord = (c.Samples + c.PerBlock - 1) / c.PerBlock;
        ASSERT_EQ(blocks.size(), 2 * perRecord);
        for (size_t n = 0; n < blocks.size(); ++n) {
            const size_t first = n % perRecord * c.PerBlock;
            EXPECT_EQ(blocks[n]->Samples.size(), std::min(c.PerBlock, c.Samples - first)) << n;
            EXPECT_EQ(Ticks(*blocks[n]), ExpectedTicks(2.0 + n / perRecord, first, c.Rate)) << n;
        }
        EXPECT_EQ(Joined(blocks), expected);
        EXPECT_EQ(plx.Header.EventCounts[300], static_cast<int32_t>(2 * c.Samples));
        EXPECT_EQ(plx.ContinuousChannels.size(), 1u);
    }
}

TEST_F(LongRecords, BlockTimesOfANeuralStreamInMicroseconds) {
    // 256 samples at 24414.0625 Hz last 10485.76 µs: the blocks of a record 2 s after the start
    // begin at 2 s plus k × 10485.76 µs, each rounded to the nearest microsecond.
    TankBuilder tank;
    tank.AddMark(kStart, 1);
    tank.AddStream("LFP1", 1, kStart + 2.0, Float32Samples, std::vector<double>(2048, 0.0),
                   24414.0625f);
    ASSERT_TRUE(Convert(tank).Completed);
    const testkit::PlxFile plx = Plx();
    std::vector<int64_t> ticks;
    for (const testkit::PlxBlock* block : ContinuousBlocks(plx, 0)) {
        ticks.push_back(Ticks(*block));
    }
    EXPECT_EQ(ticks, (std::vector<int64_t>{2000000, 2010486, 2020972, 2031457, 2041943, 2052429,
                                           2062915, 2073400}));
}

TEST_F(LongRecords, ARecordWithoutARateKeepsItsTimeForEveryBlock) {
    for (const float rate : {0.0f, -5.0f, std::nanf(""), INFINITY}) {
        SCOPED_TRACE(rate);
        TankBuilder tank;
        tank.AddMark(kStart, 1);
        tank.AddStream("LFP1", 1, kStart + 1.5, Int16Samples, std::vector<double>(1100, 7), rate);
        ASSERT_TRUE(Convert(tank).Completed);
        const testkit::PlxFile plx = Plx();
        const auto blocks = ContinuousBlocks(plx, 0);
        ASSERT_EQ(blocks.size(), 3u); // 512 + 512 + 76
        for (const testkit::PlxBlock* block : blocks) {
            EXPECT_EQ(Ticks(*block), 1500000);
        }
        EXPECT_EQ(Joined(blocks), std::vector<int16_t>(1100, 7));
    }
}

TEST_F(LongRecords, ARecordBeyondTheSixteenBitCountIsCutToItAcrossItsBlocks) {
    TankBuilder tank;
    tank.AddMark(kStart, 1);
    tank.AddStream("LFP1", 1, kStart + 1, Int8Samples, std::vector<double>(40000, 3));
    ASSERT_TRUE(Convert(tank).Completed);
    const testkit::PlxFile plx = Plx();
    const auto blocks = ContinuousBlocks(plx, 0);
    ASSERT_EQ(blocks.size(), 32u); // 31 × 1024 + 1023
    EXPECT_EQ(blocks.back()->Samples.size(), 1023u);
    EXPECT_EQ(Joined(blocks), std::vector<int16_t>(32767, 3));
    EXPECT_EQ(plx.Header.EventCounts[300], 32767);
}

// The ticks per second the options ask for time the header and every kind of block.
TEST_F(LongRecords, EveryTimeFollowsTheTickRate) {
    Settings.TimestampRate = 40000;
    Settings.SpikeStore = SpikeStore();
    Settings.EventStores = {EventStore()};
    Settings.LfpStore.Format = Float32Samples;
    TankBuilder tank;
    tank.AddMark(kStart, 1);
    tank.AddSnip("eNeu", 1, 0, kStart + 2.5, {0.001f});
    tank.AddStrobe("Strb", kStart + 1.00001, 3); // 40000.4 ticks
    tank.AddStream("LFP1", 1, kStart + 3, Float32Samples, std::vector<double>(1024, 0.0),
                   24414.0625f);
    tank.AddMark(kStart + 3600, 2);
    ASSERT_TRUE(Convert(tank).Completed);
    const testkit::PlxFile plx = Plx();
    EXPECT_EQ(plx.Header.TimestampRate, 40000);
    EXPECT_EQ(plx.Header.DurationTicks, 3600 * 40000 + 0.5);
    ASSERT_EQ(plx.Blocks.size(), 6u);
    EXPECT_EQ(Ticks(plx.Blocks[0]), 100000);
    EXPECT_EQ(Ticks(plx.Blocks[1]), 40000);
    // 256 samples at 24414.0625 Hz are 419.4304 ticks of 25 µs.
    std::vector<int64_t> stream;
    for (size_t n = 2; n < plx.Blocks.size(); ++n) {
        stream.push_back(Ticks(plx.Blocks[n]));
    }
    EXPECT_EQ(stream, (std::vector<int64_t>{120000, 120419, 120839, 121258}));
}

// Readers that take a tick count's low 32 bits for a signed number read every time from 2^31
// ticks on wrong: a file that reaches it says so, with the rate that would keep it below.
TEST_F(LongRecords, TicksPastTwoToThe31AreToldWithTheRateThatKeepsThemBelow) {
    const struct {
        int32_t Rate;
        double Seconds; // of the last spike after the start
        bool Told;
    } cases[] = {
        {1000000, 2147.483647, false}, // 2^31 - 1 ticks: the last a signed word holds
        {1000000, 2147.483648, true},  {1000000, 3 * 3600.0, true},
        {40000, 3 * 3600.0, false},    {40000, 15 * 3600.0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Rate << " Hz, " << c.Seconds << " s");
        Settings.SpikeStore = SpikeStore();
        Settings.LfpStore = StoreInfo{};
        Settings.TimestampRate = c.Rate;
        TankBuilder tank;
        tank.AddMark(0.0, 1);
        tank.AddSnip("eNeu", 1, 0, 1.0, {0.0f});
        tank.AddSnip("eNeu", 1, 0, c.Seconds, {0.0f});
        const ConversionResult result = Convert(tank);
        ASSERT_TRUE(result.Completed);
        const testkit::PlxFile plx = Plx();
        ASSERT_EQ(plx.Blocks.size(), 2u);
        EXPECT_EQ(Ticks(plx.Blocks[1]), std::llround(c.Seconds * c.Rate));
        if (!c.Told) {
            EXPECT_EQ(result.Warnings, std::vector<wxString>{});
            continue;
        }
        ASSERT_EQ(result.Warnings.size(), 1u);
        const wxString& told = result.Warnings[0];
        EXPECT_NE(told.Find("pass 2^31 ticks"), wxNOT_FOUND) << told;
        EXPECT_NE(told.Find("--timestamp-rate"), wxNOT_FOUND) << told;
        EXPECT_NE(told.Find(c.Rate == 1000000 ? "40000 Hz" : "39768 Hz"), wxNOT_FOUND) << told;
    }
}

// A stream kept in .sev files: its index records are cut like the .tev's, each format by the
// size of its samples; its files without index records never give a block of more than 1024
// bytes either.
class LongSevRecords : public LongRecords {
protected:
    // Writes the block and one .sev file of channel 1 in the given format with the values.
    void PrepareSev(const TankBuilder& tank, uint8_t format, const std::vector<double>& values) {
        Prepare(tank, wxString::Format("Block-%u", static_cast<unsigned>(format)));
        testkit::SevFileHeader sev;
        sev.Format = format;
        const std::string tankName = wxFileName(Tank.Path()).GetFullName().ToStdString();
        const std::string block = wxFileName(Settings.BlockPath).GetFullName().ToStdString();
        testkit::WriteFileBytes(Settings.BlockPath + "/" +
                                    testkit::SevFileName(tankName, block, "LFP1", 1),
                                testkit::SevFileBytes(sev, values));
    }

    // The sizes of the blocks of channel 1 and the samples they join to.
    void ExpectBlocks(const std::vector<size_t>& sizes, const std::vector<int16_t>& samples) {
        const testkit::PlxFile plx = Plx();
        const auto blocks = ContinuousBlocks(plx, 0);
        std::vector<size_t> found;
        for (const testkit::PlxBlock* block : blocks) {
            found.push_back(block->Samples.size());
        }
        EXPECT_EQ(found, sizes);
        EXPECT_EQ(Joined(blocks), samples);
    }
};

TEST_F(LongSevRecords, FilesWithoutRecordsKeepEveryBlockWithin1024BytesInEveryFormat) {
    const struct {
        uint8_t Format;
        std::vector<size_t> Sizes; // of 600 samples
    } cases[] = {
        {SevFloat32, {256, 256, 88}},
        {SevInt32, {256, 256, 88}},
        {SevInt16, {256, 256, 88}},
        {SevInt8, {256, 256, 88}},
        {SevFloat64, {128, 128, 128, 128, 88}},
        {SevInt64, {128, 128, 128, 128, 88}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(SevFormatName(c.Format));
        const bool floating = c.Format == SevFloat32 || c.Format == SevFloat64;
        std::vector<double> values = Pattern(600, 0);
        const std::vector<int16_t> counts = AsCounts(values);
        if (floating) {
            for (double& value : values) {
                value /= kCountScale;
            }
        }
        TankBuilder tank;
        tank.AddMark(kStart, 1);
        tank.AddMark(kStart + 100, 2);
        PrepareSev(tank, c.Format, values);
        const ConversionResult result = ConvertPrepared();
        ASSERT_TRUE(result.Completed) << result.Failure;
        EXPECT_EQ(result.Warnings, std::vector<wxString>{});
        ExpectBlocks(c.Sizes, counts);
    }
}

TEST_F(LongSevRecords, IndexRecordsAreCutByTheirFormatsSampleSizeAndTimedAtTheirFirstSample) {
    const struct {
        uint8_t Format;
        uint32_t SampleBytes;
        std::vector<size_t> Sizes; // of a record of 1100 samples
    } cases[] = {
        {SevFloat32, 4, {256, 256, 256, 256, 76}},
        {SevInt16, 2, {512, 512, 76}},
        {SevInt8, 1, {1024, 76}},
        {SevFloat64, 8, {128, 128, 128, 128, 128, 128, 128, 128, 76}},
    };
    const auto rate = static_cast<float>(testkit::SevRate(testkit::SevFileHeader{}));
    for (const auto& c : cases) {
        SCOPED_TRACE(SevFormatName(c.Format));
        const bool floating = c.Format == SevFloat32 || c.Format == SevFloat64;
        std::vector<double> values = Pattern(1100, 0);
        const std::vector<int16_t> counts = AsCounts(values);
        if (floating) {
            for (double& value : values) {
                value /= kCountScale;
            }
        }
        TankBuilder tank;
        tank.AddMark(kStart, 1);
        tank.AddRecord(testkit::ChannelFileRecord("LFP1", 1, kStart + 4, 0, 1100, c.SampleBytes,
                                                  kSevHeaderBytes, rate));
        tank.AddMark(kStart + 100, 2);
        PrepareSev(tank, c.Format, values);
        const ConversionResult result = ConvertPrepared();
        ASSERT_TRUE(result.Completed) << result.Failure;
        EXPECT_EQ(result.Warnings, std::vector<wxString>{});
        ExpectBlocks(c.Sizes, counts);
        const testkit::PlxFile plx = Plx();
        const auto blocks = ContinuousBlocks(plx, 0);
        size_t first = 0;
        for (const testkit::PlxBlock* block : blocks) {
            EXPECT_EQ(Ticks(*block), ExpectedTicks(4.0, first, rate)) << first;
            first += block->Samples.size();
        }
        EXPECT_EQ(plx.Header.EventCounts[300], 1100);
    }
}
