/*
 * Runs the demo tank generator as a child process with various command lines and checks what it
 * writes. For each block, the index (.tsq) is read back through IndexReader and the data file
 * (.tev) is read raw. CheckBlockInto then checks them record by record and fills a BlockSummary,
 * which the tests compare with the channels, size, seed and block count they asked for. The
 * fixture prepends --out with a tank path under a per-test TempFolder. Tests that need another
 * working folder, the equals form, or no --out at all call RunProgram directly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>

#include <wx/file.h>
#include <wx/filename.h>

#include "RunProgram.h"

using testkit::ProgramRun;
using testkit::RunProgram;
#include "TankBuilder.h"
#include "formats/tdt/IndexReader.h"
#include "platform/FileSystem.h"

namespace {

// The generator's path comes from a macro defined outside this file, by the build.
const std::string Tool = MAKE_DEMO_TANK_PATH;

// Type of a block's first record; CheckBlockInto compares that record byte for byte with one that
// has only this type and size 10 set.
constexpr int32_t HeaderType = 0x8000;
// Scales the float sample bounds below, e.g. -230 * MicroVolt is -0.00023.
constexpr double MicroVolt = 1e-6;

// Collects records until the reader stops. An unopenable file adds a failure and yields an empty
// list, which CheckBlockInto then reports as too few records. A trailing partial record is
// flagged, but the whole records read before it are still returned.
std::vector<TankIndexRecord> ReadIndex(const wxString& path) {
    wxFile fileOpened(path);
    File file = File::Adopt(fileOpened, path);
    std::vector<TankIndexRecord> records;
    if (!file.IsOpened()) {
        ADD_FAILURE() << "cannot open " << path;
        return records;
    }
    IndexReader reader(file);
    TankIndexRecord record;
    while (reader.Next(record)) {
        records.push_back(record);
    }
    EXPECT_FALSE(reader.EndedOnFragment()) << path;
    return records;
}

// Copies one event's samples starting at its DataOffset; EventWordCount gives the length in 4-byte
// words, so n words hold n floats or 2n int16_t samples. Callers first assert that the event ends
// within the data.
template <typename Sample>
std::vector<Sample> SamplesAt(const std::vector<unsigned char>& data,
                              const TankIndexRecord& record) {
    std::vector<Sample> samples(EventWordCount(record) * 4 / sizeof(Sample));
    std::memcpy(samples.data(), data.data() + record.DataOffset, samples.size() * sizeof(Sample));
    return samples;
}

// What a test learns from one generated block while it checks it.
struct BlockSummary {
    std::vector<TankIndexRecord> Records;
    // Size of the block's data file in bytes.
    uint64_t DataBytes = 0;
    // For each store code, the channels that have at least one snip or stream event; strobes are
    // not counted here.
    std::map<uint32_t, std::set<uint16_t>> ChannelsOfStore;
    std::set<uint16_t> SortCodes;
    // Number of strobe records in the block.
    size_t Strobes = 0;
    // Taken from the start mark (code 1); EndTime comes from the final mark (code 2).
    double StartTime = 0;
    double EndTime = 0;
};

// Builds a block file path from the tank folder's last component, e.g. tank /x/DemoTank, block 1
// and "tsq" give /x/DemoTank/Block-1/DemoTank_Block-1.tsq.
wxString BlockFile(const wxString& tank, int block, const char* extension) {
    const wxString tankName = wxFileName::DirName(tank).GetDirs().Last();
    return wxString::Format("%s/Block-%d/%s_Block-%d.%s", tank, block, tankName, block, extension);
}

// Checks every promise of the generator about one block: the header and the two marks around
// events in time order, the stores and their formats, plausible sample values, and a data file
// covered exactly by the events' samples in index order.
void CheckBlockInto(const wxString& tank, int block, uint32_t channels, BlockSummary& summary) {
    summary.Records = ReadIndex(BlockFile(tank, block, "tsq"));
    const auto data = testkit::ReadFileBytes(BlockFile(tank, block, "tev"));
    summary.DataBytes = data.size();
    const auto& records = summary.Records;
    // Three records are the least that can hold the header and both marks; the reads of records[1]
    // and back() below depend on this early return.
    if (records.size() < 3) {
        ADD_FAILURE() << "only " << records.size() << " records";
        return;
    }

    // Value-initialized, so every other field must be zero in the real header for the whole-record
    // memcmp to match.
    TankIndexRecord header{};
    header.Size = 10;
    header.Type = HeaderType;
    EXPECT_EQ(std::memcmp(&records[0], &header, sizeof header), 0) << "record 0 is no header";
    EXPECT_EQ(records[1].Type, Mark);
    EXPECT_EQ(records[1].Code, 1);
    EXPECT_EQ(records.back().Type, Mark);
    EXPECT_EQ(records.back().Code, 2);
    summary.StartTime = records[1].TimeStamp;
    summary.EndTime = records.back().TimeStamp;
    EXPECT_GT(summary.StartTime, 1767225600.0) << "the block starts in 2026";
    EXPECT_LT(summary.StartTime, 1798761600.0) << "the block starts in 2026";
    EXPECT_NE(summary.StartTime, std::floor(summary.StartTime)) << "a start time has a fraction";

    const uint32_t spikes = testkit::StoreCode("eNeu");
    const uint32_t strobes = testkit::StoreCode("Strb");
    const uint32_t lfp = testkit::StoreCode("LFP1");
    const uint32_t wave = testkit::StoreCode("Wav1");
    // Byte offset where the next snip or stream event's samples must begin, so events must tile
    // the data file from byte 0, in index order, without gaps or overlaps.
    uint64_t nextOffset = 0;
    // Previous time stamp per store and channel, for checking that each stream continues without
    // gaps.
    std::map<std::pair<uint32_t, uint16_t>, double> lastStreamTime;
    // Skips the header and start mark and stops before the end mark.
    for (size_t i = 2; i + 1 < records.size(); ++i) {
        const TankIndexRecord& r = records[i];
        SCOPED_TRACE(testing::Message() << "record " << i);
        // Equal time stamps are allowed. An ASSERT returns from CheckBlockInto at once, leaving
        // the rest of the block and summary unchecked.
        ASSERT_GE(r.TimeStamp, records[i - 1].TimeStamp) << "time stamps go back";
        const auto code = static_cast<uint32_t>(r.Code);
        // Strobes carry no samples, so they neither check DataOffset nor advance nextOffset.
        if (r.Type == StrobeOn) {
            ASSERT_EQ(code, strobes);
            EXPECT_EQ(r.Size, 10);
            EXPECT_EQ(r.DataFormat, 0);
            EXPECT_EQ(r.Frequency, 0.0f);
            EXPECT_EQ(r.StrobeValue(), std::floor(r.StrobeValue()));
            EXPECT_GE(r.StrobeValue(), 0.0);
            ++summary.Strobes;
            continue;
        }
        ASSERT_TRUE(r.Type == Snip || r.Type == Stream) << "type " << r.Type;
        ASSERT_GE(r.Channel, 1);
        ASSERT_LE(r.Channel, channels);
        // Recorded before the offset checks, so a later assertion failure still leaves this
        // channel in the summary.
        summary.ChannelsOfStore[code].insert(r.Channel);
        ASSERT_EQ(r.DataOffset, nextOffset) << "samples out of order or overlapping";
        // An event of n words takes 4n bytes; e.g. if the first event has 30 words, the next one
        // must begin at byte 120.
        nextOffset += EventWordCount(r) * 4;
        ASSERT_LE(nextOffset, data.size()) << "samples beyond the data file";
        if (r.Type == Snip) {
            ASSERT_EQ(code, spikes);
            ASSERT_EQ(r.Size, 40);
            ASSERT_EQ(r.DataFormat, 0);
            ASSERT_EQ(r.Frequency, 24414.0625f);
            ASSERT_LE(r.SortCode, 3);
            summary.SortCodes.insert(r.SortCode);
            // The trough is the most negative float sample of the snip; its depth and its position
            // among the samples are both bounded.
            const auto samples = SamplesAt<float>(data, r);
            const auto trough = std::min_element(samples.begin(), samples.end());
            EXPECT_LE(*trough, -30 * MicroVolt);
            EXPECT_GE(*trough, -230 * MicroVolt);
            EXPECT_GE(trough - samples.begin(), 5) << "the trough lies near the threshold";
            EXPECT_LE(trough - samples.begin(), 13) << "the trough lies near the threshold";
            continue;
        }
        ASSERT_TRUE(code == lfp || code == wave) << "store " << code;
        // The first event of a store and channel has nothing to compare with. Each later one must
        // follow 256 samples after the previous, e.g. 256 / 1017.25 ≈ 0.2517 s for LFP1, within 10
        // µs.
        const auto last = lastStreamTime.find({code, r.Channel});
        if (last != lastStreamTime.end()) {
            EXPECT_NEAR(r.TimeStamp - last->second, 256 / static_cast<double>(r.Frequency), 1e-5)
                << "stream events follow each other without gap";
        }
        lastStreamTime[{code, r.Channel}] = r.TimeStamp;
        if (code == lfp) {
            ASSERT_EQ(r.Size, 138);
            ASSERT_EQ(r.DataFormat, 2);
            ASSERT_EQ(r.Frequency, 1017.25f);
            // DataFormat 2 is read as 16-bit integers and bounded in raw counts, while Wav1's
            // format 0 is read as floats in volts.
            const auto samples = SamplesAt<int16_t>(data, r);
            const auto [low, high] = std::minmax_element(samples.begin(), samples.end());
            EXPECT_GE(*low, -600);
            EXPECT_LE(*high, 600);
            EXPECT_GT(*high - *low, 20) << "a continuous signal is not flat";
        } else {
            ASSERT_EQ(r.Size, 266);
            ASSERT_EQ(r.DataFormat, 0);
            // The snip rate divided by 24, about 1017.2526 Hz, so the two streams have nearly the
            // same event spacing.
            EXPECT_NEAR(r.Frequency, 24414.0625 / 24, 0.01);
            const auto samples = SamplesAt<float>(data, r);
            const auto [low, high] = std::minmax_element(samples.begin(), samples.end());
            EXPECT_GE(*low, -500 * MicroVolt);
            EXPECT_LE(*high, 500 * MicroVolt);
            EXPECT_GT(*high - *low, 5 * MicroVolt) << "a continuous signal is not flat";
        }
    }
    // Every byte must belong to some event, so an empty data file is consistent only with a block
    // that has no snips or streams.
    EXPECT_EQ(nextOffset, data.size()) << "data file bytes that no event owns";
    // The end mark may share the time stamp of the last event but not precede it.
    EXPECT_GE(summary.EndTime, records[records.size() - 2].TimeStamp);
}

// CheckBlockInto fills a summary instead of returning one because gtest's ASSERT macros return
// from the function, which compiles only in a void function; after a failed assertion the summary
// is partly filled. The trace names the block in every failure reported inside.
BlockSummary CheckBlock(const wxString& tank, int block, uint32_t channels) {
    SCOPED_TRACE(testing::Message() << "block " << block << " of " << tank);
    BlockSummary summary;
    CheckBlockInto(tank, block, channels, summary);
    return summary;
}

class MakeDemoTank : public testing::Test {
protected:
    testkit::TempFolder m_temp;
    // Declared after m_temp so it is initialized from an already constructed folder; swapping the
    // two members would read m_temp before it exists.
    const wxString m_tank = m_temp / "DemoTank";

    ProgramRun Run(std::vector<std::string> arguments) {
        // Every fixture run writes into this test's own tank folder.
        arguments.insert(arguments.begin(), {"--out", std::string(m_tank.utf8_str())});
        return RunProgram(Tool, arguments);
    }
};

TEST_F(MakeDemoTank, WritesAConsistentBlockWithEveryStoreChannelAndUnit) {
    // No --channels is given, so the checks below hold the tool's default to four channels.
    const ProgramRun run = Run({"--size", "256K"});
    ASSERT_EQ(run.ExitStatus, 0) << run.Err;
    EXPECT_EQ(run.Out, "") << "only --print-block prints";
    const BlockSummary block = CheckBlock(m_tank, 1, 4);

    const std::set<uint16_t> allChannels{1, 2, 3, 4};
    for (const char* store : {"eNeu", "LFP1", "Wav1"}) {
        EXPECT_EQ(block.ChannelsOfStore.at(testkit::StoreCode(store)), allChannels) << store;
    }
    EXPECT_EQ(block.SortCodes, (std::set<uint16_t>{0, 1, 2, 3}));
    EXPECT_GT(block.Strobes, 0u);
    // Without --blocks, only Block-1 may be written.
    EXPECT_FALSE(wxFileName::DirExists(m_tank + "/Block-2"));
}

TEST_F(MakeDemoTank, DataFileSizeFollowsTheAskedSize) {
    struct Case {
        const char* Size;
        const char* Channels;
        uint64_t Bytes;
    };
    // A size is reached at the first event that meets it; one round of stream events of every
    // channel is the most it can go beyond.
    for (const Case& c : {Case{"0", "4", 0}, Case{"3000", "1", 3000}, Case{"3K", "2", 3 * 1024},
                          Case{"1.5M", "7", 1536 * 1024}, Case{"100KB", "16", 100 * 1024}}) {
        SCOPED_TRACE(testing::Message() << c.Size << " with " << c.Channels << " channels");
        const ProgramRun run = Run({"--size", c.Size, "--channels", c.Channels});
        ASSERT_EQ(run.ExitStatus, 0) << run.Err;
        // Parses the same text that was passed to the tool.
        const uint32_t channels = static_cast<uint32_t>(std::stoul(c.Channels));
        const BlockSummary block = CheckBlock(m_tank, 1, channels);
        // E.g. "3K" with 2 channels must give 3072 to 5120 bytes, and "0" with 4 channels at most
        // 4096.
        EXPECT_GE(block.DataBytes, c.Bytes);
        EXPECT_LT(block.DataBytes, c.Bytes + channels * 1024 + 1);
        // Only the 1.5 MiB case is large enough to be expected to hold spikes on every channel.
        if (c.Bytes >= 1024 * 1024) {
            EXPECT_EQ(block.ChannelsOfStore.at(testkit::StoreCode("eNeu")).size(), channels);
        }
    }
}

TEST_F(MakeDemoTank, TheSameSeedGivesTheSameFilesAndAnotherSeedOthers) {
    // Each call reruns the tool into the same tank and reads Block-1 right after, so the three
    // results come from three separate runs.
    auto blockFiles = [this](const std::string& seed) {
        const ProgramRun run = Run({"--size", "64K", "--seed", seed});
        EXPECT_EQ(run.ExitStatus, 0) << run.Err;
        return std::make_pair(testkit::ReadFileBytes(BlockFile(m_tank, 1, "tsq")),
                              testkit::ReadFileBytes(BlockFile(m_tank, 1, "tev")));
    };
    const auto first = blockFiles("42");
    const auto again = blockFiles("42");
    const auto other = blockFiles("43");
    ASSERT_FALSE(first.first.empty());
    // Compares both files of the pair at once.
    EXPECT_TRUE(first == again);
    EXPECT_NE(first.first, other.first);
    EXPECT_NE(first.second, other.second);
}

TEST_F(MakeDemoTank, WritesEveryBlockOneAfterTheOther) {
    const ProgramRun run = Run({"--blocks", "3", "--size", "32K", "--channels", "2"});
    ASSERT_EQ(run.ExitStatus, 0) << run.Err;
    // Starts at 0, so the first block only needs a positive start time.
    double previousEnd = 0;
    std::vector<unsigned char> previousData;
    for (int block = 1; block <= 3; ++block) {
        const BlockSummary summary = CheckBlock(m_tank, block, 2);
        // Each block must start after the previous block's end mark.
        EXPECT_GT(summary.StartTime, previousEnd) << "block " << block << " overlaps";
        previousEnd = summary.EndTime;
        auto data = testkit::ReadFileBytes(BlockFile(m_tank, block, "tev"));
        // previousData is empty for block 1, so there the check passes for any non-empty data.
        EXPECT_NE(data, previousData) << "block " << block << " repeats the one before";
        previousData = std::move(data);
    }
    EXPECT_FALSE(wxFileName::DirExists(m_tank + "/Block-4"));
}

TEST_F(MakeDemoTank, PrintBlockPrintsTheFirstBlocksFullPath) {
    // A relative tank folder with a trailing separator, run from the temporary folder.
    const ProgramRun run = RunProgram(
        Tool, {"--out", "Nested/RatTank/", "--blocks", "2", "--size", "4K", "--print-block"},
        std::string(m_temp.Path().utf8_str()));
    ASSERT_EQ(run.ExitStatus, 0) << run.Err;
    // DirName followed by GetPath gives the absolute folder path without a trailing separator.
    // This is the form the tool must print, even though --out ended with one.
    const wxString expected = wxFileName::DirName(m_temp / "Nested/RatTank/Block-1").GetPath();
    EXPECT_EQ(run.Out, std::string(expected.utf8_str()) + "\n");
    EXPECT_TRUE(wxFileName::FileExists(expected + "/RatTank_Block-1.tsq"));
    EXPECT_TRUE(wxFileName::FileExists(expected + "/RatTank_Block-1.tev"));
}

TEST_F(MakeDemoTank, HelpPrintsTheUsage) {
    const ProgramRun run = RunProgram(Tool, {"--help"});
    EXPECT_EQ(run.ExitStatus, 0);
    // Only the usage line is checked, and only in stdout.
    EXPECT_NE(run.Out.find("usage: make_demo_tank --out TANKDIR"), std::string::npos) << run.Out;
}

TEST_F(MakeDemoTank, RefusesABadCommandLineBeforeWritingAnything) {
    const std::string tank(m_tank.utf8_str());
    struct Case {
        std::vector<std::string> Arguments;
        const char* Message;
    };
    // Covers a missing --out, unparsable or out-of-range values for each numeric option, an option
    // without a value, an unknown option, a stray argument and an empty --out= value.
    const std::vector<Case> cases{
        {{}, "--out TANKDIR is required"},
        {{"--size", "1M"}, "--out TANKDIR is required"},
        {{"--out", tank, "--blocks", "0"}, "--blocks must be"},
        {{"--out", tank, "--blocks", "two"}, "--blocks must be"},
        {{"--out", tank, "--blocks", "99999999999"}, "--blocks must be"},
        {{"--out", tank, "--size", "-1"}, "--size must be"},
        {{"--out", tank, "--size", "12Q"}, "--size must be"},
        {{"--out", tank, "--size", "1.2.3M"}, "--size must be"},
        {{"--out", tank, "--size", "9999999G"}, "--size must be"},
        {{"--out", tank, "--seed", "x"}, "--seed must be"},
        {{"--out", tank, "--seed", "-3"}, "--seed must be"},
        {{"--out", tank, "--channels", "0"}, "--channels must be"},
        {{"--out", tank, "--channels", "2000"}, "--channels must be"},
        {{"--out", tank, "--channels"}, "option --channels needs a value"},
        {{"--out", tank, "--colour", "red"}, "unknown option '--colour'"},
        {{"--out", tank, "extra"}, "unexpected argument 'extra'"},
        {{"--out="}, "--out needs a folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.Arguments));
        const ProgramRun run = RunProgram(Tool, c.Arguments);
        EXPECT_EQ(run.ExitStatus, 2);
        EXPECT_NE(run.Err.find(c.Message), std::string::npos) << run.Err;
        EXPECT_EQ(run.Out, "");
        // Checked after every case, so a case that created the folder fails here along with each
        // case after it.
        EXPECT_FALSE(wxFileName::DirExists(m_tank)) << "written despite a bad command line";
    }
}

TEST_F(MakeDemoTank, AcceptsOptionsWithEqualsSigns) {
    // Built by hand, since the fixture's Run would add a separate --out before these arguments.
    const ProgramRun run = RunProgram(
        Tool, {"--out=" + std::string(m_tank.utf8_str()), "--size=8K", "--channels=3", "--seed=7"});
    ASSERT_EQ(run.ExitStatus, 0) << run.Err;
    const BlockSummary block = CheckBlock(m_tank, 1, 3);
    EXPECT_GE(block.DataBytes, 8u * 1024);
}

TEST_F(MakeDemoTank, ATankFolderThatCannotBeMadeFailsWithAMessage) {
    // A plain file at the tank path stops the folder from being made; exit status 1 sets this
    // failure apart from the status 2 of a bad command line.
    testkit::WriteFileBytes(m_tank, {'x'});
    const ProgramRun run = Run({"--size", "4K"});
    EXPECT_EQ(run.ExitStatus, 1);
    EXPECT_NE(run.Err.find("cannot create the tank folder"), std::string::npos) << run.Err;
}

} // namespace
