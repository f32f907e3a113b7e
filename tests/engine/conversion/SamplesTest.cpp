// How samples get from the data file into data blocks: formats, limits, unreadable samples.
#include <cmath>

#include <wx/file.h>

#include "tests/engine/conversion/ConversionFixture.h"

using namespace enginetest;
using testkit::TankBuilder;

namespace {
// Defaults: 1 mV is 8192 counts; integer samples are divided by the scale factor 1000000.
constexpr double kMillivolt = 0.001;
} // namespace

// Chooses both a spike store and a stream store, so every test converts snippets and streams alike
// unless it clears one of them.
class Samples : public ConversionTest {
protected:
    Samples() {
        Settings.SpikeStore = SpikeStore();
        Settings.LfpStore = LfpStore();
    }
};

TEST_F(Samples, EachStreamFormatScaledToCounts) {
    TankBuilder tank;
    // With the defaults, 1 mV is 8192 counts, so 0.001 V gives 8192, and -0.004 V gives -32768,
    // the limit of int16.
    tank.AddStream("LFP1", 1, 1.0, 0, {kMillivolt, -0.004, 0.0});      // volts as they are
    // 1000 ÷ 1e6 is 0.001 V, or 8192 counts; 4000 ÷ 1e6 is 0.004 V, which would be 32768 counts,
    // so it is limited to 32767.
    tank.AddStream("LFP1", 1, 1.1, 1, {1000, 4000, -4000});            // int32 ÷ 1e6
    // -500 ÷ 1e6 is -0.0005 V, or -4096 counts.
    tank.AddStream("LFP1", 1, 1.2, 2, std::vector<double>(128, -500)); // Size 74: 128 samples
    tank.AddStream("LFP1", 1, 1.3, 3, std::vector<double>(1024, 1));   // Size 266: the limit
    // With no spike store chosen, only the four stream records give blocks.
    Settings.SpikeStore = StoreInfo{};
    ASSERT_TRUE(Convert(tank).Completed);
    const testkit::PlxFile plx = Plx();
    ASSERT_EQ(plx.Blocks.size(), 4u);
    EXPECT_EQ(plx.Blocks[0].Samples, (std::vector<int16_t>{8192, -32768, 0}));
    EXPECT_EQ(plx.Blocks[1].Samples, (std::vector<int16_t>{8192, 32767, -32768}));
    EXPECT_EQ(plx.Blocks[2].Samples, std::vector<int16_t>(128, -4096));
    EXPECT_EQ(plx.Blocks[3].Header.NumberOfWordsInWaveform, 1024);
    EXPECT_EQ(plx.Blocks[3].Samples, std::vector<int16_t>(1024, 8)); // 1e-6 V = 8.192 counts
    // The sample counts of the four stream records are added up in this one header slot.
    EXPECT_EQ(plx.Header.EventCounts[300], 3 + 3 + 128 + 1024);
    EXPECT_TRUE(Checks.Checks().empty());
}

TEST_F(Samples, SpikeWaveformsAreFloatVoltsWithoutTheScaleFactor) {
    ExpectFailedChecks();
    TankBuilder tank;
    tank.AddSnip("eNeu", 1, 0, 1.0, {0.001f, -0.004f, 0.0005f});
    // A snippet that gives another format is still converted as float32, and the mismatch is
    // reported once, by ConvertBlock, as the assertion "0==db.format".
    tank.AddSnip("eNeu", 1, 0, 1.1, {0.001f}).DataFormat = 2; // read as float32 all the same
    // A scale factor of 0 would make every divided integer sample infinite, so the expected counts
    // show that snippets are not divided by it.
    Settings.ScaleFactor = 0.0;
    Settings.LfpStore = StoreInfo{};
    ASSERT_TRUE(Convert(tank).Completed);
    const testkit::PlxFile plx = Plx();
    ASSERT_EQ(plx.Blocks.size(), 2u);
    // 0.0005 V is half a millivolt: 4096 counts.
    EXPECT_EQ(plx.Blocks[0].Samples, (std::vector<int16_t>{8192, -32768, 4096}));
    EXPECT_EQ(plx.Blocks[1].Samples, std::vector<int16_t>{8192});
    EXPECT_EQ(Checks.Conditions(), std::vector<std::string>{"0==db.format"});
    EXPECT_EQ(Checks.Checks()[0].Function, "ConvertBlock");
}

TEST_F(Samples, WaveformsLongerThanTheOldBufferAreWrittenWholeAndReported) {
    ExpectFailedChecks();
    TankBuilder tank;
    std::vector<float> wave(300);
    for (size_t i = 0; i < wave.size(); ++i) {
        // 8192 counts per millivolt is 8192000 per volt, so sample i scales to exactly i counts.
        wave[i] = static_cast<float>(i) / 8192000.0f; // i counts
    }
    tank.AddSnip("eNeu", 1, 0, 1.0, wave);
    // 2000 ÷ 1e6 is 0.002 V, or 16384 counts; 600 int16 samples split into 512 and 88.
    tank.AddStream("LFP1", 1, 1.1, 2, std::vector<double>(600, 2000)); // 1200 bytes
    ASSERT_TRUE(Convert(tank).Completed);
    const testkit::PlxFile plx = Plx();
    ASSERT_EQ(plx.Blocks.size(), 3u);
    ASSERT_EQ(plx.Blocks[0].Samples.size(), 300u);
    EXPECT_EQ(plx.Blocks[0].Samples[299], 299);
    EXPECT_EQ(plx.Header.PointsPerWaveform, 300);
    // The stream record is two blocks of at most 1024 bytes of its samples, without a report.
    EXPECT_EQ(plx.Blocks[1].Samples, std::vector<int16_t>(512, 16384));
    EXPECT_EQ(plx.Blocks[2].Samples, std::vector<int16_t>(88, 16384));
    EXPECT_EQ(Checks.Conditions(), (std::vector<std::string>{"pl.NumberOfWordsInWaveform<=256"}));
}

TEST_F(Samples, EventsBeyondTheSixteenBitCountAreCutToIt) {
    ExpectFailedChecks();
    TankBuilder tank;
    // 40000 int8 samples are cut to 32767 and split into blocks of 1024: 31 full blocks hold 31744
    // samples, and the 32nd holds the other 1023.
    tank.AddStream("LFP1", 1, 1.0, 3, std::vector<double>(40000, 1)); // 10000 words
    tank.AddSnip("eNeu", 1, 0, 1.1, std::vector<float>(33000, 0.001f));
    ASSERT_TRUE(Convert(tank).Completed);
    const testkit::PlxFile plx = Plx(); // parses only when every block holds what it announces
    ASSERT_EQ(plx.Blocks.size(), 33u);  // 32 continuous blocks of up to 1024 int8 samples
    EXPECT_EQ(plx.Blocks[31].Header.NumberOfWordsInWaveform, 32767 - 31 * 1024);
    EXPECT_EQ(plx.Blocks[32].Header.NumberOfWordsInWaveform, 32767);
    // The spike's 33000 samples are cut to 32767 as well; 0.001 V is 8192 counts.
    EXPECT_EQ(plx.Blocks[32].Samples.back(), 8192);
    EXPECT_EQ(plx.Header.EventCounts[300], 32767);
    EXPECT_EQ(plx.Header.PointsPerWaveform, 32767);
    // Longer than the old spike buffer as well: it is reported, as the shorter ones are.
    EXPECT_EQ(Checks.Conditions(), (std::vector<std::string>{"pl.NumberOfWordsInWaveform<=256"}));
}

TEST_F(Samples, RecordsWithoutSamples) {
    ExpectFailedChecks();
    TankBuilder tank;
    TankIndexRecord shortStream{};
    shortStream.Type = Stream;
    shortStream.Code = static_cast<int32_t>(testkit::StoreCode("LFP1"));
    shortStream.Channel = 1;
    shortStream.DataFormat = 2;
    // The offset lies far beyond any data file, so a block with no samples could only pass if
    // nothing is read for it.
    shortStream.DataOffset = uint64_t{1} << 62;
    // A record of size 10 holds no samples, and 9, 0 and the most negative int32 are even shorter.
    // None of them may turn into a huge or negative sample count.
    for (int32_t size : {10, 9, 0, -2147483647 - 1}) {
        shortStream.Size = size;
        tank.AddRecord(shortStream);
        TankIndexRecord shortSpike = shortStream;
        shortSpike.Type = Snip;
        shortSpike.Code = static_cast<int32_t>(testkit::StoreCode("eNeu"));
        shortSpike.DataFormat = 0;
        tank.AddRecord(shortSpike);
    }
    tank.AddStream("LFP1", 1, 1.0, 2, {1, 2}).DataFormat = 7; // unsupported: 0 samples
    ASSERT_TRUE(Convert(tank).Completed);
    const testkit::PlxFile plx = Plx();
    ASSERT_EQ(plx.Blocks.size(), 9u);
    for (const auto& block : plx.Blocks) {
        EXPECT_EQ(block.Header.NumberOfWordsInWaveform, 0);
        EXPECT_TRUE(block.Samples.empty());
    }
    EXPECT_EQ(plx.Header.EventCounts[300], 0);
    EXPECT_EQ(plx.Header.PointsPerWaveform, 0);
    // The four empty snippets are still counted as spikes of channel 1, unit 0.
    EXPECT_EQ(plx.Header.SpikeCounts[1][0], 4);
    // Only the unsupported format is reported, once for its one record; nothing was read.
    EXPECT_EQ(Checks.Conditions(), (std::vector<std::string>{"Uknown data format"}));
}

TEST_F(Samples, UnreadableSamplesAreZeroNotAnotherRecordsSamples) {
    ExpectFailedChecks();
    TankBuilder tank;
    // Leaves 8192s from this record in the conversion buffers, so a later record that cannot be
    // read would show them if its samples were not zeroed.
    tank.AddSnip("eNeu", 1, 0, 1.0, std::vector<float>(30, 0.001f)); // fills the buffers
    tank.AddSnip("eNeu", 1, 0, 1.1, std::vector<float>(30, 0.002f)).DataOffset =
        0xFFFFFFFFFFFFFFF0; // no seek reaches it
    tank.AddStream("LFP1", 1, 1.2, 2, std::vector<double>(8, 1000));
    // This offset is past the end of the data file, so the read returns nothing and the record's
    // samples stay zero.
    tank.AddStream("LFP1", 1, 1.3, 2, std::vector<double>(8, 1000)).DataOffset = 1 << 20;
    // The last snippet's samples run past the end of the data file: two of three words exist,
    // the third arrives in part.
    TankIndexRecord& last = tank.AddSnip("eNeu", 1, 0, 1.4, {0.001f, 0.001f, 0.001f});
    Prepare(tank);
    // The data file's length is only known once the tank has been built, so the last offset is set
    // after Prepare, and the index it wrote is written again with that offset.
    const uint64_t tevLength = tank.DataBytes().size();
    // 10 bytes before the end: two 4-byte floats fit, plus 2 bytes of the third, which comes out
    // as 0.
    last.DataOffset = tevLength - 10;
    testkit::WriteFileBytes(Settings.TsqPath, tank.IndexBytes());

    ASSERT_TRUE(ConvertPrepared().Completed);
    const testkit::PlxFile plx = Plx();
    ASSERT_EQ(plx.Blocks.size(), 5u);
    EXPECT_EQ(plx.Blocks[1].Samples, std::vector<int16_t>(30, 0));
    // The record after the failed seek is still read correctly: 1000 ÷ 1e6 V is 8192 counts.
    EXPECT_EQ(plx.Blocks[2].Samples, std::vector<int16_t>(8, 8192));
    EXPECT_EQ(plx.Blocks[3].Samples, std::vector<int16_t>(8, 0));
    ASSERT_EQ(plx.Blocks[4].Samples.size(), 3u);
    EXPECT_EQ(plx.Blocks[4].Samples[2], 0);
    EXPECT_EQ(Checks.Conditions(),
              (std::vector<std::string>{"wxInvalidOffset != i", "nBytesInWaveform==cnt",
                                        "nBytesInWaveform==cnt"}));
}

TEST_F(Samples, SamplesBeyondFourGibibytesInASparseDataFile) {
    TankBuilder tank;
    const uint64_t far = (uint64_t{5} << 30) + 12; // 5 GiB on
    tank.AddSnip("eNeu", 2, 3, 1.0, {0.f, 0.f}).DataOffset = far;
    // The spike's two floats take 8 bytes, so the stream's samples start right after them, as the
    // two writes below place them.
    tank.AddStream("LFP1", 1, 1.1, 2, {0, 0}).DataOffset = far + 8;
    Prepare(tank);
    wxFile tev(Settings.TevPath, wxFile::write);
    const float spike[2] = {0.001f, -0.001f};
    const int16_t stream[2] = {-1000, 2000};
    // Seeking past the end leaves a hole, so the file reaches 5 GiB without writing that much.
    ASSERT_EQ(tev.Seek(static_cast<wxFileOffset>(far)), static_cast<wxFileOffset>(far));
    ASSERT_EQ(tev.Write(spike, sizeof spike), sizeof spike);
    ASSERT_EQ(tev.Write(stream, sizeof stream), sizeof stream);
    tev.Close();

    ASSERT_TRUE(ConvertPrepared().Completed);
    const testkit::PlxFile plx = Plx();
    ASSERT_EQ(plx.Blocks.size(), 2u);
    EXPECT_EQ(plx.Blocks[0].Samples, (std::vector<int16_t>{8192, -8192}));
    // -1000 and 2000 ÷ 1e6 are -0.001 and 0.002 V: -8192 and 16384 counts.
    EXPECT_EQ(plx.Blocks[1].Samples, (std::vector<int16_t>{-8192, 16384}));
    EXPECT_TRUE(Checks.Checks().empty());
}

TEST_F(Samples, IndexEndingInAFragmentConvertsTheWholeRecords) {
    TankBuilder tank;
    tank.AddMark(10.0, 1);
    tank.AddSnip("eNeu", 1, 0, 10.5, {0.001f});
    tank.AddMark(20.0, 2);
    Settings.LfpStore = StoreInfo{};
    Prepare(tank);
    std::vector<unsigned char> index = tank.IndexBytes();
    // The index is three 40-byte records plus 39 stray bytes, 159 in all. The fragment is dropped,
    // while both marks still set the duration and the snippet's time.
    index.resize(index.size() + 39, 0x5A); // a torn record
    testkit::WriteFileBytes(Settings.TsqPath, index);

    ASSERT_TRUE(ConvertPrepared().Completed);
    const testkit::PlxFile plx = Plx();
    EXPECT_EQ(plx.Header.DurationTicks, 10000000.5);
    ASSERT_EQ(plx.Blocks.size(), 1u);
    // The snippet is 0.5 s after the first mark, which is 500000 ticks of 1 µs.
    EXPECT_EQ(plx.Blocks[0].Header.TimeStampLow, 500000u);
    EXPECT_EQ(Progress.Shown.back(), 87); // 159 + 120 of 2 × 159 bytes
}

TEST_F(Samples, ScalingSettingsWithoutMeaningStillGiveAFile) {
    TankBuilder tank;
    tank.AddStream("LFP1", 1, 1.0, 1, {5, -5, 0});
    tank.AddStream("LFP1", 1, 1.05, 2, {5, -5});       // int16 samples go through a table
    tank.AddStream("LFP1", 1, 1.07, 3, {5, -5, 0, 0}); // and so do int8 ones
    tank.AddSnip("eNeu", 1, 0, 1.1, {std::nanf(""), INFINITY, -INFINITY});
    const struct {
        double Scale;
        int32_t Bits;
        int32_t Millivolts;
        std::vector<int16_t> Stream;
    } cases[] = {
        {0.0, 16, 4, {32767, -32768, 0}}, {1e6, 16, 0, {32767, -32768, 0}},
        {1e6, 16, -4, {-41, 41, 0}},      {1e6, 1 << 30, 4, {32767, -32768, 0}},
        {1e6, -(1 << 30), 4, {0, 0, 0}},  {std::nan(""), 16, 4, {0, 0, 0}},
        {-INFINITY, 16, 4, {0, 0, 0}},
    };
    // The tank is built once, and each case converts it again; each conversion replaces the PLX
    // file that Plx() reads.
    Prepare(tank);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Scale);
        Settings.ScaleFactor = c.Scale;
        Settings.AdcBits = c.Bits;
        Settings.MaxPreampMillivolts = c.Millivolts;
        ASSERT_TRUE(ConvertPrepared().Completed);
        const testkit::PlxFile plx = Plx();
        ASSERT_EQ(plx.Blocks.size(), 4u);
        EXPECT_EQ(plx.Blocks[0].Samples, c.Stream);
        EXPECT_EQ(plx.Blocks[1].Samples,
                  std::vector<int16_t>(c.Stream.begin(), c.Stream.end() - 1));
        // The int8 record has four samples, of which the last two are 0, so they stay 0 under any
        // scaling that gives a number.
        EXPECT_EQ(plx.Blocks[2].Samples, (std::vector<int16_t>{c.Stream[0], c.Stream[1], 0, 0}));
        // Spike samples are not divided by the scale factor, so this NaN reaches the scale itself
        // and gives 0.
        EXPECT_EQ(plx.Blocks[3].Samples[0], 0); // NaN
    }
}
