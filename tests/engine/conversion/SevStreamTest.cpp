// Streams whose samples lie in .sev files: with and without index records, every sample format,
// hour segments, logged gaps, and the files that cannot be read.
#include <algorithm>
#include <cmath>
#include <string>

#include <wx/filename.h>

#include "engine/conversion/BlockScan.h"
#include "formats/tdt/SevFile.h"
#include "tests/engine/conversion/ConversionFixture.h"

using namespace enginetest;
using testkit::SevFileHeader;
using testkit::TankBuilder;

namespace {
constexpr double kStart = 1000.0; // the block's start mark
// The rate of a default test header, rate code 2 and decimation 24:
// 2^(2 - 12) x 25 000 000 / 24 = 24414.0625 / 24 = 1017.2526... Hz.
const double kRate = 24414.0625 / 24;
// One sample's time at that rate: 24 / 24414.0625 s = 24 x 16 / 390625 s = 983.04 µs, so sample
// n (from 0) lies n x 983.04 µs after the first, rounded to whole ticks.
// With the default options (16 bits, ±4 mV), one A/D count is 0.004 V / 2^15 = 1 / 8 192 000 V:
// k of these volts are k counts.
constexpr double kVoltsPerCount = 0.004 / 32768;

// first, first + step, ... as counts: what Ramp(count, step x kVoltsPerCount) converts to.
std::vector<int16_t> Counts(size_t count, int step = 1) {
    std::vector<int16_t> counts(count);
    for (size_t i = 0; i < count; ++i) {
        counts[i] = static_cast<int16_t>(static_cast<int>(i) * step);
    }
    return counts;
}

std::vector<double> Ramp(size_t count, double step, double first = 0) {
    std::vector<double> values(count);
    for (size_t i = 0; i < count; ++i) {
        values[i] = first + step * static_cast<double>(i);
    }
    return values;
}

int64_t Ticks(const testkit::PlxBlock& block) {
    return static_cast<int64_t>(static_cast<uint64_t>(block.Header.TimeStampHigh) << 32 |
                                block.Header.TimeStampLow);
}

// The continuous blocks of one PLX channel (counted from 0), in file order.
std::vector<const testkit::PlxBlock*> ChannelBlocks(const testkit::PlxFile& plx, int channel) {
    std::vector<const testkit::PlxBlock*> blocks;
    for (const testkit::PlxBlock& block : plx.Blocks) {
        if (block.Header.BlockType == PlxContinuousBlock && block.Header.Channel == channel) {
            blocks.push_back(&block);
        }
    }
    return blocks;
}

// The blocks point into the file: it must outlive them.
std::vector<const testkit::PlxBlock*> ChannelBlocks(testkit::PlxFile&&, int) = delete;

std::vector<int16_t> JoinedSamples(const std::vector<const testkit::PlxBlock*>& blocks) {
    std::vector<int16_t> samples;
    for (const testkit::PlxBlock* block : blocks) {
        samples.insert(samples.end(), block->Samples.begin(), block->Samples.end());
    }
    return samples;
}

bool Mentions(const std::vector<wxString>& lines, const wxString& words) {
    for (const wxString& line : lines) {
        if (line.Find(words) != wxNOT_FOUND) {
            return true;
        }
    }
    return false;
}
} // namespace

class SevStreams : public ConversionTest {
protected:
    SevStreams() {
        Settings.LfpStore =
            StoreInfo{Stream, testkit::StoreCode("LFP1"), 0, static_cast<float>(kRate)};
    }

    // A block with its start and stop marks and whatever records the test adds.
    static TankBuilder MarkedBlock() {
        TankBuilder tank;
        tank.AddHeader();
        tank.AddMark(kStart, 1);
        return tank;
    }

    // Writes the block, then each .sev file with its samples into the block folder.
    void PrepareWithFiles(TankBuilder tank,
                          const std::vector<std::pair<SevFileHeader, std::vector<double>>>& files,
                          const std::string& blockName = "Block-1") {
        tank.AddMark(kStart + 100, 2);
        m_blockName = blockName;
        Prepare(tank, blockName);
        for (const auto& [sev, samples] : files) {
            WriteSev(sev, samples);
        }
    }

    void WriteSev(const SevFileHeader& sev, const std::vector<double>& samples, unsigned hour = 0) {
        WriteInBlock(testkit::SevFileName(TankName(), m_blockName, sev.Store, sev.Channel, hour),
                     testkit::SevFileBytes(sev, samples));
    }

    void WriteInBlock(const std::string& name, const std::vector<unsigned char>& bytes) {
        testkit::WriteFileBytes(Settings.BlockPath + "/" + name, bytes);
    }
    void WriteInBlock(const std::string& name, const std::string& text) {
        WriteInBlock(name, std::vector<unsigned char>(text.begin(), text.end()));
    }

    std::string TankName() const { return wxFileName(Tank.Path()).GetFullName().ToStdString(); }

private:
    std::string m_blockName = "Block-1";
};

TEST_F(SevStreams, FilesWithoutIndexRecordsBecomeBlocksTimedFromTheStart) {
    SevFileHeader one;
    SevFileHeader two;
    two.Channel = 2;
    PrepareWithFiles(MarkedBlock(),
                     {{one, Ramp(600, kVoltsPerCount)}, {two, Ramp(300, -kVoltsPerCount)}});
    const ConversionResult result = ConvertPrepared();
    ASSERT_TRUE(result.Completed) << result.Failure;
    EXPECT_EQ(result.Warnings, std::vector<wxString>{});

    const testkit::PlxFile plx = Plx();
    ASSERT_EQ(plx.ContinuousChannels.size(), 2u);
    EXPECT_EQ(plx.ContinuousChannels[0].Channel, 0);
    EXPECT_EQ(plx.ContinuousChannels[1].Channel, 1);
    EXPECT_EQ(plx.Header.EventCounts[300], 600);
    EXPECT_EQ(plx.Header.EventCounts[301], 300);

    const auto first = ChannelBlocks(plx, 0);
    ASSERT_EQ(first.size(), 3u); // 256 + 256 + 88
    EXPECT_EQ(first[0]->Samples.size(), 256u);
    EXPECT_EQ(first[2]->Samples.size(), 88u);
    EXPECT_EQ(Ticks(*first[0]), 0);
    EXPECT_EQ(Ticks(*first[1]), 251658); // 256 x 983.04 = 251 658.24 µs
    EXPECT_EQ(Ticks(*first[2]), 503316); // 512 x 983.04 = 503 316.48 µs
    EXPECT_EQ(JoinedSamples(first), Counts(600));
    EXPECT_EQ(JoinedSamples(ChannelBlocks(plx, 1)), Counts(300, -1));
}

TEST_F(SevStreams, EverySampleFormatScalesToCountsAsATevStreamOfItsKind) {
    // Floating samples are volts: v x 2^16 / 2 x 1000 / 4 mV = v x 8 192 000 counts, rounded
    // half away from zero and limited to -32768..32767.
    const std::vector<double> volts = {0.001, -0.004, 0.0005, 0.0, 1e-6};
    const std::vector<int16_t> voltCounts = {8192, -32768, 4096, 0, 8}; // 8.192 gives 8
    // Integer samples are divided by the scale factor 10^6 first: n x 8.192 counts.
    const std::vector<double> integers = {100, 127, -128, 50, -1};
    const std::vector<int16_t> integerCounts = {819,   // 819.2
                                                1040,  // 1040.384
                                                -1049, // -1048.576
                                                410,   // 409.6
                                                -8};   // -8.192
    const struct {
        uint8_t SevFormat;
        const std::vector<double>& Values;
        const std::vector<int16_t>& Counts;
    } cases[] = {{0, volts, voltCounts},       {1, integers, integerCounts},
                 {2, integers, integerCounts}, {3, integers, integerCounts},
                 {4, volts, voltCounts},       {5, integers, integerCounts}};
    for (const auto& c : cases) {
        SCOPED_TRACE(SevFormatName(c.SevFormat));
        SevFileHeader sev;
        sev.Format = c.SevFormat;
        PrepareWithFiles(MarkedBlock(), {{sev, c.Values}}, "Format" + SevFormatName(c.SevFormat));
        ASSERT_TRUE(ConvertPrepared().Completed);
        const testkit::PlxFile plx = Plx();
        EXPECT_EQ(JoinedSamples(ChannelBlocks(plx, 0)), c.Counts);
    }
}

TEST_F(SevStreams, HourSegmentsJoinInOrderWhateverTheCaseOfCh) {
    Prepare([] {
        TankBuilder tank = MarkedBlock();
        tank.AddMark(kStart + 100, 2);
        return tank;
    }());
    SevFileHeader sev;
    sev.Channel = 4;
    // Listed in another order than the hours, and the later segments with "Ch".
    WriteInBlock(TankName() + "_Block-1_LFP1_Ch4-2h.sev",
                 testkit::SevFileBytes(sev, Ramp(50, kVoltsPerCount, 500 * kVoltsPerCount)));
    WriteInBlock(TankName() + "_Block-1_LFP1_ch4.sev",
                 testkit::SevFileBytes(sev, Ramp(300, kVoltsPerCount)));
    WriteInBlock(TankName() + "_Block-1_LFP1_Ch4-1h.sev",
                 testkit::SevFileBytes(sev, Ramp(200, kVoltsPerCount, 300 * kVoltsPerCount)));
    ASSERT_TRUE(ConvertPrepared().Completed);
    const testkit::PlxFile plx = Plx();
    EXPECT_EQ(plx.Header.EventCounts[303], 550);
    const auto blocks = ChannelBlocks(plx, 3);
    EXPECT_EQ(JoinedSamples(blocks), Counts(550));
    // Continuous across files: 256 samples apart, 256 x 983.04 = 251 658.24 µs.
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(Ticks(*blocks[0]), 0);
    EXPECT_EQ(Ticks(*blocks[1]), 251658);
    EXPECT_EQ(Ticks(*blocks[2]), 503316);
}

TEST_F(SevStreams, ALoggedGapStartsANewBlockLaterWithoutMadeUpSamples) {
    Prepare([] {
        TankBuilder tank = MarkedBlock();
        tank.AddMark(kStart + 100, 2);
        return tank;
    }());
    WriteSev({}, Ramp(300, kVoltsPerCount));
    WriteInBlock("LFP1_log.txt", std::string("recording started at sample: 2\n"
                                             "gap detected. last saved sample: 101, new saved "
                                             "sample: 1001\n"));
    ASSERT_TRUE(ConvertPrepared().Completed);
    const testkit::PlxFile plx = Plx();
    const auto blocks = ChannelBlocks(plx, 0);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0]->Samples.size(), 100u); // samples 2 to 101
    EXPECT_EQ(Ticks(*blocks[0]), 983);          // sample 2 is 1 x 983.04 µs after sample 1
    EXPECT_EQ(blocks[1]->Samples.size(), 200u); // from sample 1001 on
    EXPECT_EQ(Ticks(*blocks[1]), 983040);       // 1000 x 983.04 µs
    EXPECT_EQ(plx.Header.EventCounts[300], 300);
    EXPECT_EQ(JoinedSamples(blocks), Counts(300));
}

TEST_F(SevStreams, TheGapsOfEveryHoursLogApplyInTheOrderOfTheirSamples) {
    // The folder lists a later hour's log ("LFP1-1h_log.txt", "LFP1-10h_log.txt") before
    // "LFP1_log.txt" and "-10h" before "-2h"; the gaps they log come in the order of their
    // samples all the same. 600 samples are saved.
    const struct {
        const char* Case;
        std::vector<std::pair<std::string, std::string>> Logs;
        std::vector<size_t> Sizes;  // of the blocks
        std::vector<int64_t> Ticks; // (first sample number - 1) x 983.04 µs
    } cases[] = {
        // Samples 1 to 202, 260 to 450 (191) and 1000 on (600 - 202 - 191 = 207). Were the
        // first gap missed, the samples after it would be 57 samples early and 57 more of them
        // would come before the second gap.
        {"gaps in hour 0 and hour 1",
         {{"LFP1_log.txt", "recording started at sample: 1\n"
                           "gap detected. last saved sample: 202, new saved sample: 260\n"},
          {"LFP1-1h_log.txt", "gap detected. last saved sample: 450, new saved sample: 1000\n"}},
         {202, 191, 207},
         {0, 254607, 982057}}, // 259 x 983.04 = 254 607.36, 999 x 983.04 = 982 056.96
        {"gaps in hours 2 and 10, the recording started at sample 11",
         {{"LFP1-10h_log.txt", "gap detected. last saved sample: 500, new saved sample: 700\n"},
          {"LFP1-2h_log.txt", "gap detected. last saved sample: 110, new saved sample: 150\n"},
          {"LFP1_log.txt", "recording started at sample: 11\n"}},
         {100, 256, 95, 149}, // 11 to 110; 150 to 500 (351, cut at 256); 700 on (149)
         {9830, 146473, 398131, 687145}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        const std::string blockName = std::string("Gaps") + std::to_string(&c - cases);
        PrepareWithFiles(MarkedBlock(), {{SevFileHeader{}, Ramp(600, kVoltsPerCount)}}, blockName);
        for (const auto& [name, text] : c.Logs) {
            WriteInBlock(name, text);
        }
        ASSERT_TRUE(ConvertPrepared().Completed);
        const testkit::PlxFile plx = Plx();
        const auto blocks = ChannelBlocks(plx, 0);
        std::vector<size_t> sizes;
        std::vector<int64_t> ticks;
        for (const testkit::PlxBlock* block : blocks) {
            sizes.push_back(block->Samples.size());
            ticks.push_back(Ticks(*block));
        }
        EXPECT_EQ(sizes, c.Sizes);
        EXPECT_EQ(ticks, c.Ticks);
        EXPECT_EQ(JoinedSamples(blocks), Counts(600));
    }
}

TEST_F(SevStreams, TheTbkRateHoldsWhereItDiffersFromTheHeaders) {
    Prepare([] {
        TankBuilder tank = MarkedBlock();
        tank.AddMark(kStart + 100, 2);
        return tank;
    }());
    testkit::TbkStore store;
    store.Name = "LFP1";
    store.Type = Stream;
    store.NumChannels = 1;
    store.Rate = 1000.0;
    testkit::WriteTbk(Settings.BlockPath + "/" + TankName() + "_Block-1.Tbk", {store});
    WriteSev({}, Ramp(300, 1e-6));
    ASSERT_TRUE(ConvertPrepared().Completed);
    const testkit::PlxFile plx = Plx();
    const auto blocks = ChannelBlocks(plx, 0);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(Ticks(*blocks[1]), 256000); // 256 samples at 1000 Hz
}

TEST_F(SevStreams, AFirstFilesDamagedRateLeavesTheOtherChannelsTimedByTheTbk) {
    // Channel 1's header is damaged: one flipped bit of its rate code (2 + 256) says 1.2e80 Hz,
    // or its decimation says 2034.5 Hz. Channels 2 and 3, and the .Tbk, say 1017.25 Hz.
    const struct {
        const char* Case;
        uint16_t RateCode;
        uint8_t Decimation;
        std::vector<int> Channels; // exported, counted from 0
        const char* Told;          // the report's line, empty for none
        int64_t SecondBlockTicks;  // 256 samples after the first
    } cases[] = {
        // Channel 2's header sets the rate, 1017.2526 Hz, within 1 Hz of the .Tbk's.
        {"a rate no recorder writes",
         258,
         24,
         {1, 2},
         "_ch1.sev is left out: its header gives a rate no recorder writes (rate code 258, "
         "decimation 24: 1.1779e+80 Hz)",
         251658}, // 256 x 983.04 = 251 658.24 µs
        // The .Tbk's 1017.25 Hz, more than 1 Hz from channel 1's header.
        {"a rate the .Tbk corrects", 2, 12, {0, 1, 2}, "", 251659}, // 251 658.88 µs
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        const std::string blockName = std::string("Damaged") + std::to_string(&c - cases);
        SevFileHeader damaged;
        damaged.RateCode = c.RateCode;
        damaged.Decimation = c.Decimation;
        SevFileHeader two;
        two.Channel = 2;
        SevFileHeader three;
        three.Channel = 3;
        PrepareWithFiles(MarkedBlock(),
                         {{damaged, Ramp(300, kVoltsPerCount)},
                          {two, Ramp(300, kVoltsPerCount)},
                          {three, Ramp(300, kVoltsPerCount)}},
                         blockName);
        testkit::TbkStore store;
        store.Name = "LFP1";
        store.Type = Stream;
        store.NumChannels = 3;
        store.Rate = 1017.25;
        testkit::WriteTbk(Settings.BlockPath + "/" + TankName() + "_" + blockName + ".Tbk",
                          {store});
        const ConversionResult result = ConvertPrepared();
        ASSERT_TRUE(result.Completed);
        if (*c.Told == 0) {
            EXPECT_EQ(result.Warnings, std::vector<wxString>{});
        } else {
            ASSERT_EQ(result.Warnings.size(), 1u);
            EXPECT_TRUE(Mentions(result.Warnings, c.Told)) << result.Warnings[0];
        }
        const testkit::PlxFile plx = Plx();
        std::vector<int> channels;
        for (const PL_SlowChannelHeader& header : plx.ContinuousChannels) {
            channels.push_back(header.Channel);
        }
        EXPECT_EQ(channels, c.Channels);
        for (int channel : c.Channels) {
            const auto blocks = ChannelBlocks(plx, channel);
            ASSERT_EQ(blocks.size(), 2u) << channel;
            EXPECT_EQ(Ticks(*blocks[1]), c.SecondBlockTicks) << channel;
            EXPECT_EQ(JoinedSamples(blocks), Counts(300)) << channel;
        }
    }
}

TEST_F(SevStreams, AHeaderChannelThatIsNotTheNamesIsToldAndItsFileLeftOut) {
    SevFileHeader contradicting; // in "..._ch1.sev"
    contradicting.Channel = 42040;
    SevFileHeader two;
    two.Channel = 2;
    PrepareWithFiles(MarkedBlock(), {{two, Ramp(100, -kVoltsPerCount)}});
    const std::string firstName = testkit::SevFileName(TankName(), "Block-1", "LFP1", 1);
    WriteInBlock(firstName, testkit::SevFileBytes(contradicting, Ramp(100, kVoltsPerCount)));
    const ConversionResult result = ConvertPrepared();
    ASSERT_TRUE(result.Completed);
    EXPECT_EQ(result.Warnings,
              std::vector<wxString>{firstName +
                                    " is left out: its header names channel 42040, its name "
                                    "channel 1"});
    const testkit::PlxFile plx = Plx();
    ASSERT_EQ(plx.ContinuousChannels.size(), 1u);
    EXPECT_EQ(plx.ContinuousChannels[0].Channel, 1);
    for (const testkit::PlxBlock& block : plx.Blocks) {
        EXPECT_EQ(block.Header.Channel, 1); // never 42040 - 1 in 16 bits, -23497
    }
    EXPECT_EQ(JoinedSamples(ChannelBlocks(plx, 1)), Counts(100, -1));
    // Nor is the header's channel offered.
    EXPECT_EQ(ScanBlockIndex(Settings.TsqPath).Channels, std::vector<uint16_t>{2});
}

TEST_F(SevStreams, FlaggedIndexRecordsKeepTheirTimesAndReadTheirChannelsFile) {
    TankBuilder tank = MarkedBlock();
    // The .tev holds other bytes where the records point: it must not be read.
    const std::vector<float> decoy(200, 0.003f);
    tank.AppendData(decoy.data(), decoy.size() * sizeof(float));
    for (uint16_t channel : {1, 2}) {
        for (int record = 0; record < 3; ++record) {
            tank.AddRecord(testkit::ChannelFileRecord("LFP1", channel, kStart + 2 + record * 0.5, 0,
                                                      100, 4, 40 + record * 400,
                                                      static_cast<float>(kRate)));
        }
    }
    SevFileHeader one;
    SevFileHeader two;
    two.Channel = 2;
    PrepareWithFiles(tank,
                     {{one, Ramp(300, kVoltsPerCount)}, {two, Ramp(300, 2 * kVoltsPerCount)}});
    const ConversionResult result = ConvertPrepared();
    ASSERT_TRUE(result.Completed);
    EXPECT_EQ(result.Damage.UnknownRecords, 0u);
    EXPECT_EQ(result.Warnings, std::vector<wxString>{});
    const testkit::PlxFile plx = Plx();
    EXPECT_EQ(plx.Header.EventCounts[300], 300);
    EXPECT_EQ(plx.Header.EventCounts[301], 300);
    for (int channel : {0, 1}) {
        const auto blocks = ChannelBlocks(plx, channel);
        ASSERT_EQ(blocks.size(), 3u);
        for (int record = 0; record < 3; ++record) {
            EXPECT_EQ(Ticks(*blocks[record]), 2000000 + record * 500000);
        }
        EXPECT_EQ(JoinedSamples(blocks), Counts(300, channel == 0 ? 1 : 2));
    }
}

TEST_F(SevStreams, PlainStreamRecordsOfAStoreWithFilesReadTheFiles) {
    TankBuilder tank = MarkedBlock();
    tank.AddRecord(testkit::ChannelFileRecord("LFP1", 1, kStart + 2, 0, 100, 4, 40,
                                              static_cast<float>(kRate), false));
    PrepareWithFiles(tank, {{SevFileHeader{}, Ramp(100, kVoltsPerCount)}});
    ASSERT_TRUE(ConvertPrepared().Completed);
    const testkit::PlxFile plx = Plx();
    EXPECT_EQ(JoinedSamples(ChannelBlocks(plx, 0)), Counts(100));
}

TEST_F(SevStreams, AFlaggedChannelWithoutItsFileIsNamedAndNeverReadFromTheTev) {
    TankBuilder tank = MarkedBlock();
    const std::vector<float> decoy(100, 0.003f);
    tank.AppendData(decoy.data(), decoy.size() * sizeof(float));
    tank.AddRecord(testkit::ChannelFileRecord("LFP1", 1, kStart + 2, 0, 100, 4, 40,
                                              static_cast<float>(kRate)));
    tank.AddRecord(testkit::ChannelFileRecord("LFP1", 2, kStart + 2, 0, 100, 4, 40,
                                              static_cast<float>(kRate)));
    PrepareWithFiles(tank, {{SevFileHeader{}, Ramp(100, 1e-6)}});
    const ConversionResult result = ConvertPrepared();
    ASSERT_TRUE(result.Completed);
    const testkit::PlxFile plx = Plx();
    ASSERT_EQ(plx.ContinuousChannels.size(), 1u);
    EXPECT_TRUE(ChannelBlocks(plx, 1).empty());
    EXPECT_EQ(plx.Header.EventCounts[301], 0);
    ASSERT_EQ(result.Warnings.size(), 1u);
    EXPECT_TRUE(Mentions(result.Warnings, "LFP1 channel 2 lies in .sev files"));
    EXPECT_TRUE(Mentions(result.Warnings, "never read from the .tev"));
}

TEST_F(SevStreams, RecordsPastTheFilesEndAreCutOrLeftOutAndCountedAlike) {
    TankBuilder tank = MarkedBlock();
    tank.AddRecord(testkit::ChannelFileRecord("LFP1", 1, kStart + 2, 0, 100, 4, 40,
                                              static_cast<float>(kRate)));
    tank.AddRecord(testkit::ChannelFileRecord("LFP1", 1, kStart + 3, 0, 100, 4, 440,
                                              static_cast<float>(kRate)));
    tank.AddRecord(testkit::ChannelFileRecord("LFP1", 1, kStart + 4, 0, 100, 4, 840,
                                              static_cast<float>(kRate)));
    PrepareWithFiles(tank, {{SevFileHeader{}, Ramp(150, 1e-6)}});
    const ConversionResult result = ConvertPrepared();
    ASSERT_TRUE(result.Completed);
    const testkit::PlxFile plx = Plx(); // throws where the header's counts disagree
    const auto blocks = ChannelBlocks(plx, 0);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[1]->Samples.size(), 50u);
    EXPECT_EQ(plx.Header.EventCounts[300], 150);
    EXPECT_TRUE(Mentions(
        result.Warnings,
        "1 record of LFP1 points past the end of its channel's .sev files and was left out"));
    EXPECT_TRUE(Mentions(
        result.Warnings,
        "1 record of LFP1 runs past the end of its channel's .sev files and was cut short"));
}

TEST_F(SevStreams, FilesThatCannotBeReadAreNamedAndTheOthersConverted) {
    SevFileHeader good;
    SevFileHeader later;
    later.Channel = 3;
    later.Version = 4;
    SevFileHeader otherRate;
    otherRate.Channel = 4;
    otherRate.Decimation = 12;
    SevFileHeader otherFormat;
    otherFormat.Channel = 5;
    otherFormat.Format = 2;
    PrepareWithFiles(MarkedBlock(), {{good, Ramp(10, 1e-6)},
                                     {later, Ramp(10, 1e-6)},
                                     {otherRate, Ramp(10, 1e-6)},
                                     {otherFormat, Ramp(10, 1)}});
    const std::string shortName = testkit::SevFileName(TankName(), "Block-1", "LFP1", 2);
    WriteInBlock(shortName, std::vector<unsigned char>(20, 0));
    const ConversionResult result = ConvertPrepared();
    ASSERT_TRUE(result.Completed);
    const testkit::PlxFile plx = Plx();
    ASSERT_EQ(plx.ContinuousChannels.size(), 1u);
    EXPECT_EQ(plx.ContinuousChannels[0].Channel, 0);
    const std::vector<wxString>& problems = result.Warnings;
    EXPECT_EQ(problems.size(), 4u);
    EXPECT_TRUE(Mentions(problems, shortName + " is left out: it is shorter (20 bytes)"));
    EXPECT_TRUE(Mentions(problems, "_ch3.sev is left out: its header is of version 4"));
    EXPECT_TRUE(Mentions(problems, "_ch4.sev is left out: its samples are float32 at 2034.5"));
    EXPECT_TRUE(Mentions(problems, "_ch5.sev is left out: its samples are int16"));
}

TEST_F(SevStreams, OnlySelectedChannelsAreExported) {
    Settings.ChannelSelection = {{1, true}, {2, false}};
    SevFileHeader one;
    SevFileHeader two;
    two.Channel = 2;
    PrepareWithFiles(MarkedBlock(), {{one, Ramp(10, 1e-6)}, {two, Ramp(10, 1e-6)}});
    ASSERT_TRUE(ConvertPrepared().Completed);
    const testkit::PlxFile plx = Plx();
    ASSERT_EQ(plx.ContinuousChannels.size(), 1u);
    EXPECT_TRUE(ChannelBlocks(plx, 1).empty());
}

TEST_F(SevStreams, TheScanOffersStoresOfFilesAndOfFlaggedRecordsAsStreams) {
    TankBuilder tank = MarkedBlock();
    tank.AddRecord(testkit::ChannelFileRecord("RAW2", 6, kStart + 2, 0, 100, 4, 40, 24414.0625f));
    SevFileHeader sev;
    sev.Channel = 9;
    sev.Format = 4;
    PrepareWithFiles(tank, {{sev, Ramp(10, 1e-6)}});
    const BlockIndexScan scan = ScanBlockIndex(Settings.TsqPath);
    const auto lfp = scan.Stores.find(testkit::StoreCode("LFP1"));
    ASSERT_NE(lfp, scan.Stores.end());
    EXPECT_EQ(StoreKindOf(lfp->second.Info.Type), StoreKind::Lfp);
    EXPECT_TRUE(lfp->second.InChannelFiles);
    EXPECT_EQ(lfp->second.RecordCount, 0u);
    EXPECT_EQ(lfp->second.Info.Format, 4);
    EXPECT_FLOAT_EQ(lfp->second.Info.Frequency, static_cast<float>(kRate));
    EXPECT_EQ(lfp->second.Channels, (std::set<uint16_t>{9}));
    const auto raw = scan.Stores.find(testkit::StoreCode("RAW2"));
    ASSERT_NE(raw, scan.Stores.end());
    EXPECT_EQ(StoreKindOf(raw->second.Info.Type), StoreKind::Lfp);
    EXPECT_TRUE(raw->second.InChannelFiles);
    EXPECT_EQ(scan.Channels, (std::vector<uint16_t>{6, 9}));
}

TEST_F(SevStreams, TheGaugeCountsTheFilesSamplesAndEndsFull) {
    SevFileHeader one;
    SevFileHeader two;
    two.Channel = 2;
    PrepareWithFiles(MarkedBlock(), {{one, Ramp(2560, 1e-6)}, {two, Ramp(2560, 1e-6)}});
    ASSERT_TRUE(ConvertPrepared().Completed);
    EXPECT_EQ(Progress.ByteTotal, 2 * 3 * 40 + 2 * 2560 * 4u); // index twice, samples once
    ASSERT_FALSE(Progress.Shown.empty());
    EXPECT_TRUE(std::is_sorted(Progress.Shown.begin(), Progress.Shown.end()));
    EXPECT_GT(Progress.Shown.size(), 10u); // moves while the samples are read, not at the end
    EXPECT_EQ(Progress.Shown.back(), 100);
}

TEST_F(SevStreams, TheGaugeEndsFullWhateverShareOfTheFilesTheRecordsName) {
    struct Named {
        uint16_t Channel;
        uint64_t FirstSample;
        uint32_t Count;
    };
    const struct {
        const char* Case;
        std::vector<Named> Records;
    } cases[] = {
        // Channels 1 and 2 hold 2560 samples each; the records name a few hundred of them.
        {"part of the files", {{1, 0, 100}, {2, 0, 100}, {1, 1000, 100}, {2, 1000, 100}}},
        {"one channel of two", {{1, 0, 256}, {1, 256, 256}, {1, 512, 256}}},
        {"nothing inside the files", {{1, 5000, 100}, {2, 9000, 100}}},
        // More than the files hold: the whole of channel 1, six times.
        {"the same samples six times",
         {{1, 0, 2560}, {1, 0, 2560}, {1, 0, 2560}, {1, 0, 2560}, {1, 0, 2560}, {1, 0, 2560}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        TankBuilder tank = MarkedBlock();
        double time = kStart + 1;
        for (const Named& named : c.Records) {
            tank.AddRecord(testkit::ChannelFileRecord("LFP1", named.Channel, time, 0, named.Count,
                                                      4, 40 + named.FirstSample * 4,
                                                      static_cast<float>(kRate)));
            time += 3;
        }
        SevFileHeader two;
        two.Channel = 2;
        PrepareWithFiles(tank, {{SevFileHeader{}, Ramp(2560, 1e-6)}, {two, Ramp(2560, 1e-6)}},
                         std::string("Gauge") + std::to_string(&c - cases));
        Progress.Shown.clear();
        Progress.LastPercent = 0;
        ASSERT_TRUE(ConvertPrepared().Completed);
        EXPECT_EQ(Progress.ByteTotal, 2 * (3 + c.Records.size()) * 40 + 2 * 2560 * 4u);
        ASSERT_FALSE(Progress.Shown.empty());
        EXPECT_TRUE(std::is_sorted(Progress.Shown.begin(), Progress.Shown.end()))
            << ::testing::PrintToString(Progress.Shown);
        EXPECT_EQ(Progress.Shown.back(), 100) << ::testing::PrintToString(Progress.Shown);
    }
}
