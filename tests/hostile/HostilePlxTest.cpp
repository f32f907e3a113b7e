// PLX files no converter writes, handed to the sort-code transfer. The block's index holds two
// Snip records; each row states what the transfer makes of the file, and the index afterwards
// is the old one (a failure) or carries the units of the file's spikes (completed).

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>

#include <wx/filename.h>

#include "HostileSupport.h"
#include "PlxFile.h"

namespace {

using testkit::PlxFile;

// A row: Bytes gives the whole content written as Block-3.plx. UnitsAfterward is read only when
// the transfer completes, and through at(), so a completed row with fewer than two units throws.
struct PlxCase {
    const char* Name;
    std::function<std::vector<unsigned char>()> Bytes;
    std::string Transfer;                 // DescribeTransfer
    std::vector<uint16_t> UnitsAfterward; // of the two Snip records when completed
};

// The sorted file as it should be: both channel header sets present, an event block, a
// continuous block and the two spikes with units 3 and 4, 0.1 s and 0.4 s after the mark.
PlxFile Sorted() {
    // Spike blocks of unit 3 and unit 4, with an event block and a four-sample continuous block
    // between them; their tick counts 100000 and 400000 are the 0.1 s and 0.4 s after the mark at
    // 10.0 s that the test's Snip records at 10.1 s and 10.4 s carry.
    PlxFile plx = PlxFile::WithChannels(1, 1, 1);
    plx.Blocks.push_back(testkit::MakeSpikeBlock(1, 3, {1, 2, 3}));
    testkit::SetTicks(plx.Blocks.back().Header, 100000);
    testkit::PlxBlock event;
    event.Header.BlockType = PlxEventBlock;
    event.Header.Channel = 257;
    plx.Blocks.push_back(event);
    testkit::PlxBlock continuous;
    continuous.Header.BlockType = PlxContinuousBlock;
    continuous.Header.WaveformCount = 1;
    continuous.Header.NumberOfWordsInWaveform = 4;
    continuous.Samples = {5, 6, 7, 8};
    plx.Blocks.push_back(continuous);
    plx.Blocks.push_back(testkit::MakeSpikeBlock(1, 4, {1, 2, 3}));
    testkit::SetTicks(plx.Blocks.back().Header, 400000);
    return plx;
}

// The same file with its channel headers left out and the counts set as given.
std::function<std::vector<unsigned char>()> HeaderCounts(int32_t spike, int32_t event,
                                                         int32_t continuous) {
    // Counts are captured by value; the file claims them but holds no channel headers at all, so a
    // reader going by the counts meets block data where headers should be.
    return [=] {
        PlxFile plx = Sorted();
        plx.SpikeChannels.clear();
        plx.EventChannels.clear();
        plx.ContinuousChannels.clear();
        plx.Header.SpikeChannelCount = spike;
        plx.Header.EventChannelCount = event;
        plx.Header.ContinuousChannelCount = continuous;
        return plx.Bytes();
    };
}

// The sorted file with the header of its last spike block changed; nothing follows it.
std::function<std::vector<unsigned char>()> LastSpike(int16_t waveforms, int16_t words) {
    // The samples are cleared, so the header claims waveforms × words values while the file ends
    // right after it; LastSpike(32767, 32767) claims 1,073,676,289 words.
    return [=] {
        PlxFile plx = Sorted();
        testkit::PlxBlock& spike = plx.Blocks.back();
        spike.Header.WaveformCount = waveforms;
        spike.Header.NumberOfWordsInWaveform = words;
        spike.Samples.clear();
        return plx.Bytes();
    };
}

constexpr int32_t kMostChannels = std::numeric_limits<int32_t>::max();
// Converting from uint32 keeps the bit pattern, so the count is negative; the rows with it still
// expect the transfer to complete.
constexpr auto kTwoTo31 = static_cast<int32_t>(uint32_t{1} << 31); // reads back as −2^31

std::vector<PlxCase> Cases() {
    return {
        {"AsASorterWritesIt", [] { return Sorted().Bytes(); }, "completed", {3, 4}},
        {"EmptyFile", [] { return std::vector<unsigned char>{}; }, "no PLX file", {}},
        {"ShorterThanItsFileHeader",
         [] {
             // One byte short of a whole PL_FileHeader; the row expects "no PLX file".
             std::vector<unsigned char> bytes = Sorted().Bytes();
             bytes.resize(sizeof(PL_FileHeader) - 1);
             return bytes;
         },
         "no PLX file",
         {}},
        {"Claims2To31Minus1SpikeChannels", HeaderCounts(kMostChannels, 0, 0), "no PLX file", {}},
        {"Claims2To31SpikeChannels", HeaderCounts(kTwoTo31, 0, 0), "completed", {3, 4}},
        {"ClaimsEveryCountAtItsLargest",
         HeaderCounts(kMostChannels, kMostChannels, kMostChannels),
         "no PLX file",
         {}},
        {"NegativeCounts", HeaderCounts(-1, -5, kTwoTo31), "completed", {3, 4}},
        {"WrongMagicAndVersion",
         [] {
             PlxFile plx = Sorted();
             // Both fields are wrong, yet the row expects the units to be written as in a correct
             // file.
             plx.Header.Magic = 0x12345678;
             plx.Header.FormatVersion = -7;
             return plx.Bytes();
         },
         "completed",
         {3, 4}},
        {"SpikeWithWaveformCountMinus1", LastSpike(-1, 3), "completed", {3, 4}},
        {"SpikeWithMinus32768WordsPerWaveform", LastSpike(1, -32768), "completed", {3, 4}},
        {"SpikeClaimingMoreSamplesThanTheFileHolds", LastSpike(32767, 32767), "completed", {3, 4}},
        {"ContinuousBlockWithMinus32768Words",
         [] {
             PlxFile plx = Sorted();
             // Blocks[2] is Sorted's continuous block; its samples go, so only the header with its
             // negative word count remains.
             plx.Blocks[2].Header.NumberOfWordsInWaveform = -32768;
             plx.Blocks[2].Samples.clear();
             return plx.Bytes();
         },
         "completed",
         {3, 4}},
        {"UnknownBlockTypes",
         [] {
             // Both odd blocks claim 100 × 100 words but carry no samples. The second insert also
             // goes at index 1, so the order is spike, 0x7FFF, −1, event, continuous, spike.
             PlxFile plx = Sorted();
             testkit::PlxBlock odd;
             odd.Header.BlockType = -1;
             odd.Header.WaveformCount = 100;
             odd.Header.NumberOfWordsInWaveform = 100;
             plx.Blocks.insert(plx.Blocks.begin() + 1, odd);
             odd.Header.BlockType = 0x7FFF;
             plx.Blocks.insert(plx.Blocks.begin() + 1, odd);
             return plx.Bytes();
         },
         "completed",
         {3, 4}},
        {"ThreeSpikesForTwoSnipRecords",
         [] {
             PlxFile plx = Sorted();
             // A third spike against the index's two Snip records; the row expects stage "E" and
             // the old index left as it was.
             plx.Blocks.push_back(testkit::MakeSpikeBlock(1, 1));
             return plx.Bytes();
         },
         "E",
         {}},
        {"LastBlockHeaderCutShort",
         [] {
             std::vector<unsigned char> bytes = Sorted().Bytes();
             // The default file's bytes serve only as filler; its first 15 bytes end the file with
             // a block header cut short.
             const std::vector<unsigned char> more = PlxFile{}.Bytes(); // any bytes will do
             bytes.insert(bytes.end(), more.begin(), more.begin() + 15);
             return bytes;
         },
         "completed",
         {3, 4}},
    };
}

void PrintTo(const PlxCase& row, std::ostream* out) {
    *out << row.Name;
}

class HostilePlx : public ::testing::TestWithParam<PlxCase> {};

TEST_P(HostilePlx, TheTransferGivesItsStatedOutcome) {
    const PlxCase& row = GetParam();
    testkit::TempFolder root;
    testkit::TankBuilder tank;
    // Five records in this order make indices 1 and 4 of Records() the two Snip records whose sort
    // codes a completed transfer changes.
    tank.AddMark(10.0, 1);
    tank.AddSnip("eNeu", 1, 0, 10.1, {0.5f, 0.25f, 0.125f});
    tank.AddStrobe("Strb", 10.2, 7);
    tank.AddStream("LFP1", 1, 10.3, 2, {1, 2, 3, 4});
    tank.AddSnip("eNeu", 1, 0, 10.4, {0.5f, 0.25f, 0.125f});
    const wxString blockFolder = tank.WriteBlock(root / "Rat1", "Block-3");
    const wxString plx = root / "Rat1/Block-3.plx";
    testkit::WriteFileBytes(plx, row.Bytes());
    const wxString index = blockFolder + "/Rat1_Block-3.tsq";

    hostile::RecordedProgress progress;
    const TransferResult result = TransferSortCodes(plx, progress);

    EXPECT_EQ(hostile::DescribeTransfer(result), row.Transfer);
    EXPECT_TRUE(hostile::ProgressKeepsItsRule(progress.Shown));
    // No temporary .fixed file may remain whatever the outcome.
    EXPECT_FALSE(wxFileName::Exists(index + ".fixed", wxFILE_EXISTS_ANY));
    // A copy of the builder, changed only when the transfer completes, so on failure the index
    // must equal the one first written.
    testkit::TankBuilder expected = tank;
    if (result.Completed) {
        expected.Records()[1].SortCode = row.UnitsAfterward.at(0);
        expected.Records()[4].SortCode = row.UnitsAfterward.at(1);
        // The old index must be kept byte for byte as .orig.
        EXPECT_EQ(hostile::BytesOf(index + ".orig"), tank.IndexBytes());
    }
    EXPECT_EQ(hostile::BytesOf(index), expected.IndexBytes());
}

INSTANTIATE_TEST_SUITE_P(Table, HostilePlx, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<PlxCase>& row) {
                             return std::string(row.param.Name);
                         });

} // namespace
