// A .sev file's header, name and log, and the rates a block's .Tbk gives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FileSystemTesting.h"
#include "TankBuilder.h"
#include "formats/tdt/SevFile.h"
#include "formats/tdt/TbkFile.h"

namespace {

// A file named for channel 1 of a store "NAME": as testkit::SevFileHeader's channel by default.
SevFileDescription Describe(const std::vector<unsigned char>& bytes,
                            const SevFileName& name = {"NAME", 1, 0}) {
    // Only the first 40 bytes are passed as the header, while the full size goes in separately, so
    // the sample count comes from the file's length. A vector shorter than 40 bytes passes all it
    // has.
    return DescribeSevFile(bytes.data(), std::min<size_t>(bytes.size(), 40), bytes.size(), name);
}

struct FormatCase {
    uint8_t Format;
    const char* Name;
    uint32_t SampleBytes;
};

// Runs the test below once for each of the six formats in the list that follows it.
class SevFormats : public ::testing::TestWithParam<FormatCase> {};

TEST_P(SevFormats, HeaderGivesFormatRateAndSamplesFromTheLength) {
    testkit::SevFileHeader sev;
    sev.Format = GetParam().Format;
    sev.Channel = 3;
    const SevFileDescription file =
        Describe(testkit::SevFileBytes(sev, {1, 2, 3, 4, 5}), {"NAME", 3, 0});
    ASSERT_EQ(file.Problem, "");
    EXPECT_EQ(file.Format, GetParam().Format);
    EXPECT_EQ(SevSampleBytes(file.Format), GetParam().SampleBytes);
    EXPECT_EQ(SevFormatName(file.Format), GetParam().Name);
    // Five samples give a count of 5 whatever their width, from 1 byte for int8 to 8 bytes for
    // float64.
    EXPECT_EQ(file.SampleCount, 5u);
    EXPECT_DOUBLE_EQ(file.Rate, 24414.0625 / 24);
    EXPECT_EQ(file.Channel, 3);
    EXPECT_EQ(file.Store, "LFP1"); // the header's, not the name's
}

INSTANTIATE_TEST_SUITE_P(EverySampleFormat, SevFormats,
                         ::testing::Values(FormatCase{0, "float32", 4}, FormatCase{1, "int32", 4},
                                           FormatCase{2, "int16", 2}, FormatCase{3, "int8", 1},
                                           FormatCase{4, "float64", 8}, FormatCase{5, "int64", 8}));

TEST(SevHeader, TheFormatIsTheLowThreeBitsOfItsByte) {
    const struct {
        uint8_t Byte;
        uint8_t Format;
        uint64_t Samples; // of 24 bytes after the header
    } cases[] = {
        {0x02, SevInt16, 12},  // 24 / 2
        {0xF2, SevInt16, 12},  // the high bits say nothing of the samples
        {0x08, SevFloat32, 6}, // 24 / 4
        {0x8B, SevInt8, 24},   // 0x8B & 7 = 3
        {0x1C, SevFloat64, 3}, // 0x1C & 7 = 4: 24 / 8
    };
    for (const auto& c : cases) {
        std::vector<unsigned char> bytes = testkit::SevFileBytes({}, {0, 0, 0, 0, 0, 0});
        // Byte 24 holds the format, and only its low three bits are read, so 0xF2 reads as int16
        // just as 0x02 does.
        bytes[24] = c.Byte;
        const SevFileDescription file = Describe(bytes);
        EXPECT_EQ(file.Problem, "") << int(c.Byte);
        EXPECT_EQ(file.Format, c.Format) << int(c.Byte);
        EXPECT_EQ(file.SampleCount, c.Samples) << int(c.Byte);
    }
}

TEST(SevHeader, TheFileLengthCountsNotTheSizeFieldAndAPartSampleIsNone) {
    std::vector<unsigned char> bytes = testkit::SevFileBytes({}, {1, 2, 3});
    // The 40-byte header, three floats and two extra bytes make 54 bytes. (54 − 40) / 4 gives 3
    // samples, whatever the first size byte claims.
    bytes[0] = 0xFF; // a size field that lies
    bytes.push_back(0);
    bytes.push_back(0); // half a float32 more
    EXPECT_EQ(Describe(bytes).SampleCount, 3u);
}

TEST(SevHeader, RateFromCodeAndDecimation) {
    testkit::SevFileHeader sev;
    sev.RateCode = 12;
    sev.Decimation = 1;
    // The rates below fit 25 MHz × 2^(code − 12) ÷ decimation. Code 12 over 1 gives 25 MHz.
    EXPECT_DOUBLE_EQ(Describe(testkit::SevFileBytes(sev, {0})).Rate, 25000000.0); // the clock's
    sev.RateCode = 14;
    sev.Decimation = 8;
    // Code 14 over 8 gives 25 MHz × 4 ÷ 8 = 12.5 MHz.
    EXPECT_DOUBLE_EQ(Describe(testkit::SevFileBytes(sev, {0})).Rate, 12500000.0);
    sev.RateCode = 0;
    sev.Decimation = 4;
    // Code 0 over 4 gives 25 MHz ÷ 2^12 ÷ 4.
    EXPECT_DOUBLE_EQ(Describe(testkit::SevFileBytes(sev, {0})).Rate, 25000000.0 / 4096 / 4);
}

TEST(SevHeader, VersionZeroIsFloat32AtTheDefaultRateWithTheNamesStoreAndChannel) {
    testkit::SevFileHeader sev;
    sev.Version = 0;
    const SevFileDescription file = Describe(testkit::SevFileBytes(sev, {1, 2}), {"Wav1", 5, 0});
    ASSERT_EQ(file.Problem, "");
    EXPECT_EQ(file.Format, SevFloat32);
    EXPECT_DOUBLE_EQ(file.Rate, 24414.0625);
    EXPECT_EQ(file.Store, "Wav1");
    EXPECT_EQ(file.Channel, 5);
    EXPECT_EQ(file.SampleCount, 2u);
}

TEST(SevHeader, StoreNameTrustedFromVersionThreeOnly) {
    testkit::SevFileHeader sev;
    sev.Store = "Xxxx"; // what an old recorder wrote there
    sev.Version = 2;
    EXPECT_EQ(Describe(testkit::SevFileBytes(sev, {1}), {"LFP1", 1, 0}).Store, "LFP1");
    sev.Version = 3;
    EXPECT_EQ(Describe(testkit::SevFileBytes(sev, {1}), {"LFP1", 1, 0}).Store, "Xxxx");
}

TEST(SevHeader, UnreadableFilesSayWhy) {
    testkit::SevFileHeader later;
    later.Version = 4;
    testkit::SevFileHeader noRate;
    noRate.Decimation = 0;
    std::vector<unsigned char> unknownFormat = testkit::SevFileBytes({}, {1});
    unknownFormat[24] = 6;
    testkit::SevFileHeader flippedRateBit; // rate code 2 with its bit 8 set
    // Code 258 gives 25 MHz × 2^246 ÷ 24, about 1.1779e80 Hz, the value in the expected message.
    flippedRateBit.RateCode = 2 + 256;
    testkit::SevFileHeader infiniteRate;
    // With code 65535 the power of two overflows, so the rate is infinite.
    infiniteRate.RateCode = 65535;
    testkit::SevFileHeader fasterThanTheClock;
    // Code 13 over decimation 1 gives 50 MHz, twice the 25 MHz clock.
    fasterThanTheClock.RateCode = 13;
    fasterThanTheClock.Decimation = 1;
    testkit::SevFileHeader otherChannel; // a file named for channel 1
    // Describe names the file for channel 1, so any other channel in the header is a mismatch.
    // That includes 0.
    otherChannel.Channel = 42040;
    testkit::SevFileHeader channelZero;
    channelZero.Channel = 0;
    const struct {
        std::vector<unsigned char> Bytes;
        const char* Reason;
    } cases[] = {
        {std::vector<unsigned char>(39, 0), "shorter (39 bytes) than a .sev header"},
        {{}, "shorter (0 bytes)"},
        {testkit::SevFileBytes(later, {1}), "version 4, which this version of Vorlend cannot read"},
        {testkit::SevFileBytes(noRate, {1}), "no sample rate"},
        {unknownFormat, "unknown format (6)"},
        {testkit::SevFileBytes(flippedRateBit, {1}),
         "its header gives a rate no recorder writes (rate code 258, decimation 24: 1.1779e+80 "
         "Hz)"},
        {testkit::SevFileBytes(infiniteRate, {1}), "rate code 65535, decimation 24: inf Hz)"},
        {testkit::SevFileBytes(fasterThanTheClock, {1}), "rate code 13, decimation 1: 5e+07 Hz)"},
        {testkit::SevFileBytes(otherChannel, {1}), "its header names channel 42040, its name "
                                                   "channel 1"},
        {testkit::SevFileBytes(channelZero, {1}), "its header names channel 0, its name channel 1"},
    };
    // Find matches the reason anywhere in the message, so each case gives only the part that
    // states its cause.
    for (const auto& c : cases) {
        const wxString problem = Describe(c.Bytes).Problem;
        EXPECT_NE(problem.Find(c.Reason), wxNOT_FOUND) << problem;
    }
}

TEST(SevFileNames, StoreChannelAndHour) {
    const struct {
        const char* Name;
        const char* Store;
        uint16_t Channel;
        unsigned Hour;
    } cases[] = {
        {"Tank_Block-1_RAW1_ch3.sev", "RAW1", 3, 0},
        {"Tank_Block-1_RAW1_Ch3-1h.sev", "RAW1", 3, 1},
        {"T_B_LFP1_CH12-10h.SEV", "LFP1", 12, 10},
        {"my_tank_B_x_y_ch1.sev", "y", 1, 0},
    };
    // The store is the field just before _ch, as my_tank_B_x_y_ch1 gives y. The channel prefix may
    // be ch, Ch or CH, and -Nh gives the hour.
    for (const auto& c : cases) {
        SevFileName parsed;
        ASSERT_TRUE(ParseSevFileName(c.Name, parsed)) << c.Name;
        EXPECT_EQ(parsed.Store, c.Store) << c.Name;
        EXPECT_EQ(parsed.Channel, c.Channel) << c.Name;
        EXPECT_EQ(parsed.Hour, c.Hour) << c.Name;
    }
    // These names are rejected: one with no channel, an empty channel, channel 0, a .tev
    // extension, channel 70000 (above the uint16 range) and one with nothing before _ch.
    for (const char* other : {"T_B_RAW1.sev", "T_B_RAW1_ch.sev", "T_B_RAW1_ch0.sev",
                              "T_B_RAW1_ch3.tev", "T_B_RAW1_ch70000.sev", "_ch1.sev"}) {
        SevFileName parsed;
        EXPECT_FALSE(ParseSevFileName(other, parsed)) << other;
    }
}

TEST(SevFileNames, ANameWithACharacterBeyondUnicodeIsReadWithoutAFailedCheck) {
    SKIP_ON_WINDOWS("a name there is UTF-16, which holds no character beyond U+10FFFF");
    // The bytes F4 B1 BE B2 decode to U+131FB2, which no strict conversion back to UTF-8 takes;
    // a folder may list such a name beside a block's files.
    const wxString beyond = wxString::FromUTF8("\xF4\xB1\xBE\xB2");
    ASSERT_FALSE(beyond.empty());
    SevFileName parsed;
    // After the channel number the odd character spoils the name, while in the store field it is
    // accepted and the channel is still read.
    EXPECT_FALSE(ParseSevFileName("T_B_LFP1_ch1" + beyond + ".sev", parsed));
    ASSERT_TRUE(ParseSevFileName("T_B_" + beyond + "_ch2.sev", parsed));
    EXPECT_EQ(parsed.Channel, 2);
    std::string store;
    unsigned hour = 0;
    EXPECT_TRUE(ParseSevLogName("LFP1" + beyond + "_log.txt", store, hour));
    // EF BF BD is U+FFFD in UTF-8, standing in for the character that could not be converted back.
    EXPECT_EQ(store, "LFP1\xEF\xBF\xBD"); // U+FFFD in its place
}

TEST(SevLogs, StartAndGapsAsTheRecorderWritesThem) {
    // A CRLF line end is accepted, a line the parser does not know is skipped, and the stop line
    // adds no gap.
    const SevLog log = ParseSevLog("recording started at sample: 2\r\n"
                                   "gap detected. last saved sample: 100, new saved sample: 150\n"
                                   "something else\n"
                                   "gap detected. last saved sample: 300, new saved sample: 301\n"
                                   "recording stopped at sample: 900\n");
    EXPECT_EQ(log.StartSample, 2u);
    ASSERT_EQ(log.Gaps.size(), 2u);
    EXPECT_EQ(log.Gaps[0].Last, 100u);
    EXPECT_EQ(log.Gaps[0].Next, 150u);
    EXPECT_EQ(log.Gaps[1].Last, 300u);
    // An empty log starts at sample 1.
    EXPECT_EQ(ParseSevLog("").StartSample, 1u);

    std::string store;
    unsigned hour = 9;
    ASSERT_TRUE(ParseSevLogName("RAW1_log.txt", store, hour));
    EXPECT_EQ(store, "RAW1");
    // The hour is set to 0 when the name has no -Nh suffix; it was 9 before the call.
    EXPECT_EQ(hour, 0u);
    ASSERT_TRUE(ParseSevLogName("RAW1-2h_log.txt", store, hour));
    EXPECT_EQ(store, "RAW1");
    EXPECT_EQ(hour, 2u);
    EXPECT_FALSE(ParseSevLogName("notes.txt", store, hour));
}

TEST(SevLogs, RunsJumpAtEachGapAndEndWithTheFile) {
    SevLog log;
    log.StartSample = 2;
    // The log starts at sample 2, and samples 2 to 11 are saved, which is 10. The next run begins
    // at saved index 10 with number 21, and 25 − 10 = 15 remain. The {5, 9} gap lies behind the
    // run already passed. {30, 31} loses no sample, so neither one opens a run.
    log.Gaps = {{11, 21}, {5, 9} /* behind the run: not a gap */, {30, 31} /* none lost */};
    const std::vector<SevRun> runs = SevRuns(log, 25);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].FirstSaved, 0u);
    EXPECT_EQ(runs[0].FirstNumber, 2u);
    EXPECT_EQ(runs[0].Count, 10u); // samples 2 to 11
    EXPECT_EQ(runs[1].FirstSaved, 10u);
    EXPECT_EQ(runs[1].FirstNumber, 21u);
    EXPECT_EQ(runs[1].Count, 15u);

    SevLog late;
    late.Gaps = {{100, 200}};
    // Starting at sample 1, 50 saved samples end at 50, before the gap at 100, so there is one run
    // of all 50.
    const std::vector<SevRun> whole = SevRuns(late, 50); // the file ends before the gap
    ASSERT_EQ(whole.size(), 1u);
    EXPECT_EQ(whole[0].Count, 50u);
    EXPECT_TRUE(SevRuns(SevLog{}, 0).empty());
}

TEST(TbkRates, EachStoresSampleRate) {
    testkit::TempFolder folder;
    testkit::TbkStore lfp;
    lfp.Name = "LFP1";
    lfp.Type = 0x8101;
    lfp.Rate = 1017.25;
    testkit::TbkStore spikes;
    spikes.Name = "eNeu";
    spikes.Type = 0x8201;
    spikes.Rate = 24414.0625;
    testkit::WriteTbk(folder / "b.Tbk", {lfp, spikes});
    const std::vector<unsigned char> bytes = testkit::ReadFileBytes(folder / "b.Tbk");
    // ParseTbkRates takes the file's bytes as a string and gives the rates in the order of the
    // stores. An empty string gives none.
    const std::vector<TbkStoreRate> rates = ParseTbkRates(std::string(bytes.begin(), bytes.end()));
    ASSERT_EQ(rates.size(), 2u);
    EXPECT_EQ(rates[0].Store, "LFP1");
    EXPECT_DOUBLE_EQ(rates[0].Rate, 1017.25);
    EXPECT_EQ(rates[1].Store, "eNeu");
    EXPECT_DOUBLE_EQ(rates[1].Rate, 24414.0625);
    EXPECT_TRUE(ParseTbkRates("").empty());
}

} // namespace
