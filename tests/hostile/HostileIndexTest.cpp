// Index and data files no recording system writes, through all three engines: the options
// dialog's index scan, the conversion with the dialog's choices, and the transfer of the
// converted file's units back into the index. Each row states what the conversion makes of it.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>

#include <wx/filename.h>
#include <wx/log.h>

#include "HostileSupport.h"
#include "PlxFile.h"
#include "engine/conversion/BlockScan.h"
#include "formats/tdt/SampleFormat.h"

namespace {

using testkit::TankBuilder;

struct IndexCase {
    const char* Name;
    std::function<void(TankBuilder&)> Build;
    size_t Stores;          // what the options dialog's scan offers
    std::string Conversion; // DescribeConversion of the conversion with the dialog's choices
    std::string Transfer;   // DescribeTransfer of the converted file's units back into the index
};

constexpr int32_t kLargestSize = std::numeric_limits<int32_t>::max(); // 2^31 − 1
constexpr uint64_t kFarOffset = uint64_t{1} << 63;

// A recording's frame around the odd record: marks, so that the times are ordinary.
void Framed(TankBuilder& tank, const std::function<void(TankBuilder&)>& odd) {
    tank.AddHeader();
    tank.AddMark(1000.0, 1);
    odd(tank);
    tank.AddMark(1001.0, 2);
}

// Three float samples shared by the snippet rows; a snippet the conversion reads whole shows up as
// "spike/3", as in SnipOfAnIntegerFormat.
const std::vector<float> kWave = {0.001f, -0.001f, 0.0005f};

// Builds the table at run time, since each row holds a Build function and the snip and stream
// helpers capture the change they are given.
std::vector<IndexCase> Cases() {
    // Returns a Build that frames one eNeu snippet on channel 1 with sort code 2 at 1000.5 s, then
    // lets change edit the record AddSnip returns before WriteBlock writes the block.
    auto snip = [](std::function<void(TankIndexRecord&)> change) {
        return [change](TankBuilder& tank) {
            Framed(tank, [&](TankBuilder& t) { change(t.AddSnip("eNeu", 1, 2, 1000.5, kWave)); });
        };
    };
    // Like snip, but the framed record is an LFP1 stream on channel 1 with four Int16Samples, and
    // change edits it.
    auto stream = [](std::function<void(TankIndexRecord&)> change) {
        return [change](TankBuilder& tank) {
            Framed(tank, [&](TankBuilder& t) {
                change(t.AddStream("LFP1", 1, 1000.5, Int16Samples, {100, -100, 50, -50}));
            });
        };
    };
    return {
        {"EmptyIndexAndDataFile", [](TankBuilder&) {}, 0, "converted: no blocks; checks: none",
         "nothing to write back"},
        {"IndexOfRandomBytes",
         [](TankBuilder& tank) {
             // Seed 5 makes the bytes, and so the expected counts in this row's conversion string,
             // the same on every run.
             std::mt19937 random(5);
             std::vector<TankIndexRecord> records(100);
             // The records are filled through their raw bytes, so every field, including Type,
             // Size and DataOffset, starts as noise.
             auto* bytes = reinterpret_cast<unsigned char*>(records.data());
             for (size_t i = 0; i < records.size() * sizeof(TankIndexRecord); ++i) {
                 bytes[i] = static_cast<unsigned char>(random());
             }
             // Every record of a snippet store, so the scan offers one and the conversion reads
             // samples at random offsets.
             for (size_t i = 0; i < records.size(); i += 3) {
                 // Indices 0, 3, …, 99 are 34 records, matching the 18 + 16 spike blocks this row
                 // expects; the other 66 keep random types.
                 records[i].Type = Snip;
                 records[i].Code = 0x7543656E;
             }
             for (const auto& record : records) {
                 tank.AddRecord(record);
             }
             // Only the first three bytes are set and the remaining 61 are zero, so the data file
             // is 64 bytes long.
             const unsigned char noise[64] = {1, 2, 3};
             tank.AppendData(noise, sizeof noise);
         },
         1, // the others have types no list takes
         "converted: 18 × spike/0, 16 × spike/32767 zeros; checks: 0==db.format, "
         "pl.NumberOfWordsInWaveform<=256, wxInvalidOffset != i",
         "completed"},
        {"SnipSize0", snip([](TankIndexRecord& r) { r.Size = 0; }), 1,
         "converted: spike/0; checks: none", "completed"},
        {"SnipSize9", snip([](TankIndexRecord& r) { r.Size = 9; }), 1,
         "converted: spike/0; checks: none", "completed"},
        {"SnipSize10", snip([](TankIndexRecord& r) { r.Size = 10; }), 1,
         "converted: spike/0; checks: none", "completed"},
        {"SnipSizeLargest", snip([](TankIndexRecord& r) { r.Size = kLargestSize; }), 1,
         "converted: spike/32767; checks: nBytesInWaveform==cnt, pl.NumberOfWordsInWaveform<=256",
         "completed"},
        {"StreamSize0", stream([](TankIndexRecord& r) { r.Size = 0; }), 1,
         "converted: lfp/0; checks: none", "nothing to write back"},
        {"StreamSize9", stream([](TankIndexRecord& r) { r.Size = 9; }), 1,
         "converted: lfp/0; checks: none", "nothing to write back"},
        {"StreamSize10", stream([](TankIndexRecord& r) { r.Size = 10; }), 1,
         "converted: lfp/0; checks: none", "nothing to write back"},
        {"StreamSizeLargest", stream([](TankIndexRecord& r) { r.Size = kLargestSize; }), 1,
         "converted: lfp/512, 62 × lfp/512 zeros, lfp/511 zeros; checks: nBytesInWaveform==cnt",
         "nothing to write back"},
        {"SnipDataOffsetBeyondTheDataFile",
         snip([](TankIndexRecord& r) { r.DataOffset += 1 << 20; }), 1,
         "converted: spike/3 zeros; checks: nBytesInWaveform==cnt", "completed"},
        {"SnipDataOffsetAt2To63", snip([](TankIndexRecord& r) { r.DataOffset = kFarOffset; }), 1,
         "converted: spike/3 zeros; checks: wxInvalidOffset != i", "completed"},
        {"StreamDataOffsetAt2To63", stream([](TankIndexRecord& r) { r.DataOffset = kFarOffset; }),
         1, "converted: lfp/4 zeros; checks: wxInvalidOffset != i", "nothing to write back"},
        {"StreamDataOffsetLargestSeekable",
         stream([](TankIndexRecord& r) { r.DataOffset = kFarOffset - 1; }), 1,
         "converted: lfp/4 zeros; checks: wxInvalidOffset != i", "nothing to write back"},
        {"StreamOfAnUnsupportedFormat", stream([](TankIndexRecord& r) { r.DataFormat = 7; }), 1,
         "converted: lfp/0; checks: Uknown data format", "nothing to write back"},
        {"StreamOfANegativeFormat", stream([](TankIndexRecord& r) { r.DataFormat = -1; }), 1,
         "converted: lfp/0; checks: Uknown data format", "nothing to write back"},
        {"SnipOfAnIntegerFormat", snip([](TankIndexRecord& r) { r.DataFormat = Int16Samples; }), 1,
         "converted: spike/3; checks: 0==db.format", "completed"},
        {"SnipOfAnUnsupportedFormat", snip([](TankIndexRecord& r) { r.DataFormat = 99; }), 1,
         "converted: spike/3; checks: 0==db.format", "completed"},
        {"SnipOnChannel0AndSortCode65535", snip([](TankIndexRecord& r) {
             // The row expects no blocks from this record and nothing to write back, though the
             // scan still offers one store.
             r.Channel = 0;
             r.SortCode = 65535;
         }),
         1, "converted: no blocks; checks: none", "nothing to write back"},
        {"TimeStampNaNAndInfinite",
         [](TankBuilder& tank) {
             // These snippets are not framed, so there is no header and no mark, and the row still
             // expects three spike blocks.
             tank.AddSnip("eNeu", 1, 0, std::nan(""), kWave);
             tank.AddSnip("eNeu", 1, 0, std::numeric_limits<double>::infinity(), kWave);
             tank.AddSnip("eNeu", 1, 0, -std::numeric_limits<double>::infinity(), kWave);
         },
         1, "converted: 3 × spike/3; checks: none", "completed"},
    };
}

// Gives gtest the row's name to print, as the struct's std::function member has no printable form.
void PrintTo(const IndexCase& row, std::ostream* out) {
    *out << row.Name;
}

class HostileIndex : public ::testing::TestWithParam<IndexCase> {};

// One row runs the scan, then the conversion, then the transfer on that conversion's PLX file,
// each checked against its column.
TEST_P(HostileIndex, EveryEngineGivesItsStatedOutcome) {
    const IndexCase& row = GetParam();
    testkit::TempFolder root;
    TankBuilder tank;
    row.Build(tank);
    const wxString blockFolder = tank.WriteBlock(root / "Rat1", "Block-3");

    // The scan must open and read any index, random bytes included; only the number of stores it
    // offers varies by row.
    const BlockIndexScan scan = ScanBlockIndex(blockFolder + "/Rat1_Block-3.tsq");
    EXPECT_TRUE(scan.Opened && !scan.ReadFailed);
    EXPECT_EQ(scan.Stores.size(), row.Stores);

    ConversionSettings settings = hostile::DialogSettingsFor(blockFolder);
    hostile::RecordedProgress converting;
    testkit::CheckCapture checks;
    const wxLogNull quiet; // seeks the data file refuses are logged; the checks tell of them
    const ConversionResult converted = ConvertBlock(settings, converting);
    EXPECT_EQ(hostile::DescribeConversion(converted, settings, checks), row.Conversion);
    EXPECT_TRUE(hostile::ProgressKeepsItsRule(converting.Shown));
    // The conversion may leave only the block folder and its PLX file in the tank folder, with no
    // temporary file beside them.
    EXPECT_EQ(hostile::FolderListing(root / "Rat1"),
              (std::vector<std::string>{"Block-3", "Block-3.plx"}));

    // A sorter gives every spike unit 1; the transfer pairs them with the Snip records.
    testkit::PlxFile sorted = testkit::PlxFile::Load(settings.PlxPath);
    // Every spike block gets unit 1, so a completed transfer has a unit to write into each Snip
    // record it pairs.
    for (auto& block : sorted.Blocks) {
        if (block.Header.BlockType == PlxSpikeBlock) {
            block.Header.Unit = 1;
        }
    }
    sorted.Save(settings.PlxPath);
    // Taken from the builder that wrote the index, to compare with the file the transfer leaves or
    // keeps.
    const std::vector<unsigned char> oldIndex = tank.IndexBytes();
    hostile::RecordedProgress transferring;
    const TransferResult transferred = TransferSortCodes(settings.PlxPath, transferring);
    EXPECT_EQ(hostile::DescribeTransfer(transferred), row.Transfer);
    EXPECT_TRUE(hostile::ProgressKeepsItsRule(transferring.Shown));
    const wxString index = blockFolder + "/Rat1_Block-3.tsq";
    // A completed transfer keeps the old index as .orig; otherwise the index must be unchanged and
    // no .fixed file may remain.
    if (transferred.Completed) {
        EXPECT_EQ(hostile::BytesOf(index + ".orig"), oldIndex);
    } else {
        EXPECT_EQ(hostile::BytesOf(index), oldIndex);
        EXPECT_FALSE(wxFileName::Exists(index + ".fixed", wxFILE_EXISTS_ANY));
    }
}

// Test names come from the rows' Name fields, so these must be unique and valid gtest name
// characters.
INSTANTIATE_TEST_SUITE_P(Table, HostileIndex, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<IndexCase>& row) {
                             return std::string(row.param.Name);
                         });

} // namespace
