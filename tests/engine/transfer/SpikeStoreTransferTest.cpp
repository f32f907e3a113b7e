// The spikes of one store, or of some channels, go back into their own Snip records: a block of
// two snippet stores is converted as a user exports it (one store, all or some channels), the
// PLX file's units are changed as a sorter changes them, and the transfer into the index or a
// sort file must touch those Snip records only. Its times are checked against the block's.

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include <wx/filename.h>
#include <wx/log.h>

#include "engine/conversion/ConversionEngine.h"
#include "engine/transfer/SortCodeTransfer.h"
#include "engine/transfer/SortFileTransfer.h"
#include "formats/plx/PlxSpikeSource.h"
#include "formats/tdt/SortResultFile.h"
#include "tests/engine/transfer/CopierFixture.h"

using copiertest::GiveSnipUnits;
using copiertest::RecordingSink;
using copiertest::Snapshot;
using copiertest::SortAsASorter;
using testkit::PlxFile;
using testkit::ReadFileBytes;
using testkit::TankBuilder;

namespace {

const std::vector<float> kWave = {0.1f, -0.2f, 0.3f, -0.4f};

// A multi-probe block: two snippet stores of four channels each, their records interleaved, a
// stream beside them, 20 spikes a store from firstSpike seconds on. With marks, the start mark
// comes first; without, the stream's first record is the earliest, before any spike.
TankBuilder TwoProbeBlock(double start, bool marks = true, double firstSpike = 0.5) {
    TankBuilder block;
    block.AddHeader();
    if (marks) {
        block.AddMark(start, 0x8801);
    }
    for (int i = 0; i < 20; ++i) {
        const double time = start + firstSpike + 0.05 * i;
        block.AddStream("LFP1", 1, start + 0.05 * i, 2, {1, -2, 3, -4});
        block.AddSnip("eNe1", static_cast<uint16_t>(1 + i % 4), 0, time + 0.001, kWave);
        block.AddSnip("eNe2", static_cast<uint16_t>(1 + (i + 1) % 4), 0, time + 0.002, kWave);
    }
    if (marks) {
        block.AddMark(start + 2.0, 0x8801);
    }
    return block;
}

struct TwoProbeTank {
    testkit::TempFolder Root;
    TankBuilder Block;
    wxString BlockFolder;
    wxString Plx;
    wxString Index;

    explicit TwoProbeTank(const TankBuilder& block) : Block(block) {
        BlockFolder = block.WriteBlock(Root / "Rat1", "Block-1");
        Plx = Root / "Rat1/Block-1.plx";
        Index = BlockFolder + "/Rat1_Block-1.tsq";
    }
};

// Vorlend's export of one spike store, on the channels given (all four when none are), with the
// stream too when asked: the PLX file beside the block.
void Export(const TwoProbeTank& tank, const char* store, const std::set<uint16_t>& channels = {},
            bool withStream = false) {
    ConversionSettings settings;
    settings.BlockPath = tank.BlockFolder;
    settings.TsqPath = tank.Index;
    settings.TevPath = tank.BlockFolder + "/Rat1_Block-1.tev";
    settings.PlxPath = tank.Plx;
    settings.SpikeStore = {Snip, testkit::StoreCode(store), 0, 24414.0625f};
    if (withStream) {
        settings.LfpStore = {Stream, testkit::StoreCode("LFP1"), 2, 1017.25f};
    }
    for (uint16_t channel = 1; channel <= 4; ++channel) {
        settings.ChannelSelection[channel] = channels.empty() || channels.count(channel) > 0;
    }
    RecordingSink progress;
    const wxLogNull quiet;
    const ConversionResult converted = ConvertBlock(settings, progress);
    ASSERT_TRUE(converted.Completed) << converted.Failure;
}

TransferResult IntoIndex(const wxString& plx, const TransferOptions& options = {}) {
    RecordingSink sink;
    const wxLogNull quiet;
    return TransferSortCodes(plx, sink, options);
}

TransferResult IntoSortFile(const wxString& plx, const TransferOptions& options = {}) {
    RecordingSink sink;
    const wxLogNull quiet;
    return WriteSortFile(plx, "PLX", sink, options);
}

// Every spike of the PLX file moved by the same number of ticks, as a file of another start.
void ShiftTicks(const wxString& plxPath, int64_t ticks) {
    PlxFile plx = PlxFile::Load(plxPath);
    for (auto& block : plx.Blocks) {
        if (block.Header.BlockType == PlxSpikeBlock) {
            const int64_t now = (int64_t{block.Header.TimeStampHigh} << 32) |
                                static_cast<int64_t>(block.Header.TimeStampLow);
            testkit::SetTicks(block.Header, now + ticks);
        }
    }
    plx.Save(plxPath);
}

const std::set<uint16_t> kAllChannels = {1, 2, 3, 4};

} // namespace

TEST(SpikeStoreTransfer, EachStoresFileGoesBackIntoItsOwnSnipRecordsOnlyInTurn) {
    TwoProbeTank tank(TwoProbeBlock(1000.0));
    TankBuilder expected = tank.Block;
    int shift = 0;
    for (const char* store : {"eNe2", "eNe1"}) {
        SCOPED_TRACE(store);
        Export(tank, store, {}, true);
        const std::vector<int16_t> units = SortAsASorter(tank.Plx, shift++, 4);
        ASSERT_EQ(GiveSnipUnits(expected, store, kAllChannels, units), units.size());

        const TransferResult result = IntoIndex(tank.Plx);

        ASSERT_TRUE(result.Completed) << TransferMessage(result);
        EXPECT_EQ(result.SpikeCount, 20u);
        EXPECT_EQ(result.SnipCount, 20u);
        EXPECT_EQ(result.SpikeStore, store);
        EXPECT_EQ(ReadFileBytes(tank.Index), expected.IndexBytes());
    }
}

TEST(SpikeStoreTransfer, EachStoresFileGoesIntoItsOwnSortFileWithTheOtherStoresCodesAsRecorded) {
    TankBuilder block = TwoProbeBlock(1000.0);
    // The other store's records keep codes of their own, which its sort file must not take.
    for (auto& record : block.Records()) {
        if (record.Type == Snip) {
            record.SortCode = 9;
        }
    }
    TwoProbeTank tank(block);
    int shift = 0;
    for (const char* store : {"eNe1", "eNe2"}) {
        SCOPED_TRACE(store);
        Export(tank, store);
        TankBuilder expected = tank.Block;
        const std::vector<int16_t> sorted = SortAsASorter(tank.Plx, shift++, 4);
        ASSERT_EQ(GiveSnipUnits(expected, store, kAllChannels, sorted), sorted.size());

        const TransferResult result = IntoSortFile(tank.Plx);

        ASSERT_TRUE(result.Completed) << TransferMessage(result);
        EXPECT_EQ(result.TargetFile,
                  SortResultPath(tank.BlockFolder, "PLX", wxString::FromUTF8(store)));
        SortResult sort;
        wxString reason;
        ASSERT_TRUE(ParseSortResult(ReadFileBytes(result.TargetFile), expected.Records().size(),
                                    sort, reason))
            << reason;
        for (size_t n = 1; n + 1 < expected.Records().size(); ++n) {
            EXPECT_EQ(SortCodeOfRecord(sort, n, -1),
                      static_cast<int8_t>(expected.Records()[n].SortCode))
                << "record " << n;
        }
        EXPECT_EQ(ReadFileBytes(tank.Index), block.IndexBytes());
    }
}

TEST(SpikeStoreTransfer, AFileOfSomeChannelsGoesBackIntoThoseChannelsOnlyBothWays) {
    TwoProbeTank tank(TwoProbeBlock(1000.0));
    const std::set<uint16_t> some = {2, 4};
    Export(tank, "eNe1", some);
    TankBuilder expected = tank.Block;
    const std::vector<int16_t> units = SortAsASorter(tank.Plx, 1, 4);
    ASSERT_EQ(GiveSnipUnits(expected, "eNe1", some, units), units.size());

    TransferOptions dryRun;
    dryRun.DryRun = true;
    const TransferResult counted = IntoIndex(tank.Plx, dryRun);
    ASSERT_TRUE(counted.Completed) << TransferMessage(counted);
    EXPECT_EQ(counted.SnipCount, 10u);
    EXPECT_EQ(PairedSnipRecords(counted),
              "Snip records of store eNe1 on the PLX file's 2 channels");

    const TransferResult sorted = IntoSortFile(tank.Plx);
    ASSERT_TRUE(sorted.Completed) << TransferMessage(sorted);
    SortResult sort;
    wxString reason;
    ASSERT_TRUE(
        ParseSortResult(ReadFileBytes(sorted.TargetFile), expected.Records().size(), sort, reason));
    for (size_t n = 1; n + 1 < expected.Records().size(); ++n) {
        EXPECT_EQ(SortCodeOfRecord(sort, n, -1), expected.Records()[n].SortCode) << n;
    }

    const TransferResult result = IntoIndex(tank.Plx);
    ASSERT_TRUE(result.Completed) << TransferMessage(result);
    EXPECT_EQ(ReadFileBytes(tank.Index), expected.IndexBytes());
}

// A PLX file of another block, or one whose spikes all moved, is refused with the count and the
// first pair, and neither destination changes anything of the block.
TEST(SpikeStoreTransfer, SpikesWhoseTimesDifferFromTheBlocksAreRefusedAndNothingChanges) {
    struct Case {
        const char* Name;
        double OtherStart; // of the block the PLX file comes from; 0 for this one's
        int64_t Shift;     // ticks every spike is moved by
        uint64_t Mismatches;
    };
    const Case cases[] = {
        {"another block of the same spikes", 2000.0, 0, 20},
        {"every spike a second late", 0, 1000000, 20},
        {"every spike two ticks early", 0, -2, 20},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.Name);
        TwoProbeTank tank(TwoProbeBlock(1000.0));
        if (row.OtherStart != 0) {
            // The other block: as many spikes of the same store, from 0.6 s after its start.
            TwoProbeTank other(TwoProbeBlock(row.OtherStart, true, 0.6));
            Export(other, "eNe1");
            ASSERT_TRUE(wxCopyFile(other.Plx, tank.Plx));
        } else {
            Export(tank, "eNe1");
        }
        SortAsASorter(tank.Plx, 0, 4);
        ShiftTicks(tank.Plx, row.Shift);
        const auto before = Snapshot(tank.BlockFolder);

        for (const bool intoSortFile : {false, true}) {
            const TransferResult result =
                intoSortFile ? IntoSortFile(tank.Plx) : IntoIndex(tank.Plx);

            EXPECT_EQ(result.Stage, TransferStage::TimesDiffer) << TransferMessage(result);
            EXPECT_EQ(result.TimeMismatchCount, row.Mismatches);
            EXPECT_EQ(result.FirstMismatchSpike, 1u);
            EXPECT_NE(TransferMessage(result).Find("the spikes' times differ from the block's: is "
                                                   "this PLX file from another block?"),
                      wxNOT_FOUND);
            EXPECT_EQ(Snapshot(tank.BlockFolder), before);
        }
    }
}

TEST(SpikeStoreTransfer, TheFirstDifferingPairIsToldWithBothTimes) {
    TwoProbeTank tank(TwoProbeBlock(1000.0));
    Export(tank, "eNe2");
    PlxFile plx = PlxFile::Load(tank.Plx);
    // The third spike (channel 4, 0.602 s after the start) a millisecond late, the rest right.
    int seen = 0;
    for (auto& block : plx.Blocks) {
        if (block.Header.BlockType == PlxSpikeBlock && ++seen == 3) {
            testkit::SetTicks(block.Header, 603000);
        }
    }
    plx.Save(tank.Plx);

    const TransferResult result = IntoIndex(tank.Plx);

    ASSERT_EQ(result.Stage, TransferStage::TimesDiffer);
    EXPECT_EQ(TransferReason(result),
              "the spikes' times differ from the block's: is this PLX file from another block? "
              "(1 of 20 spikes differs by more than a tick; the first, spike 3 (channel 4), is at "
              "0.603000 s in the PLX file and at 0.602000 s in the index)");
}

// Without marks the conversion starts the block at its earliest exported record, which may be
// another store's: the file's record names that start, so its spikes are not taken for late.
TEST(SpikeStoreTransfer, ABlockWithoutMarksStartsWhereTheConversionStartedIt) {
    for (const bool withStream : {false, true}) {
        SCOPED_TRACE(withStream ? "the stream exported too" : "the spikes alone");
        TwoProbeTank tank(TwoProbeBlock(1700000000.25, false));
        Export(tank, "eNe1", {}, withStream);
        TankBuilder expected = tank.Block;
        const std::vector<int16_t> sorted = SortAsASorter(tank.Plx, 2, 4);
        ASSERT_EQ(GiveSnipUnits(expected, "eNe1", kAllChannels, sorted), sorted.size());

        const TransferResult result = IntoIndex(tank.Plx);

        ASSERT_TRUE(result.Completed) << TransferMessage(result);
        EXPECT_EQ(ReadFileBytes(tank.Index), expected.IndexBytes());
    }
}

// A file of an older converter says nothing of its store: its spikes pair with every Snip record
// as before, so one store's spikes of a two-store block do not go back.
TEST(SpikeStoreTransfer, AFileWithoutTheRecordPairsWithEverySnipRecordAsBefore) {
    TwoProbeTank tank(TwoProbeBlock(1000.0));
    Export(tank, "eNe1");
    PlxFile plx = PlxFile::Load(tank.Plx);
    std::memset(reinterpret_cast<unsigned char*>(&plx.Header) + kPlxSpikeSourceOffset, 0,
                sizeof(PlxSpikeSource));
    plx.Save(tank.Plx);
    const auto before = Snapshot(tank.BlockFolder);

    const TransferResult result = IntoIndex(tank.Plx);

    EXPECT_EQ(result.Stage, TransferStage::CountMismatch);
    EXPECT_EQ(TransferReason(result), "20 spikes in the PLX file, 40 Snip records in the index");
    EXPECT_EQ(Snapshot(tank.BlockFolder), before);
}

TEST(SpikeStoreTransfer, AFileOfOneStoreWithoutSpikesLeavesBothDestinationsUntouched) {
    TwoProbeTank tank(TwoProbeBlock(1000.0));
    Export(tank, "eNe1", {7}); // a channel the store does not have: no spikes at all
    ASSERT_TRUE(PlxFile::Load(tank.Plx).SpikeBlocks().empty());
    const auto before = Snapshot(tank.BlockFolder);

    for (const bool intoSortFile : {false, true}) {
        const TransferResult result = intoSortFile ? IntoSortFile(tank.Plx) : IntoIndex(tank.Plx);

        EXPECT_EQ(result.Stage, TransferStage::NoSpikes);
        EXPECT_EQ(Snapshot(tank.BlockFolder), before); // no sort folder either
    }
}
