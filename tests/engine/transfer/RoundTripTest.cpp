// The whole way round: a recorded block, converted to PLX, sorted (units changed in the PLX
// file), and the units copied back into the block's index.

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "CheckCapture.h"
#include "engine/conversion/BlockScan.h"
#include "engine/conversion/ConversionEngine.h"
#include "engine/transfer/SortCodeTransfer.h"
#include "tests/engine/transfer/CopierFixture.h"

using testkit::PlxFile;
using testkit::ReadFileBytes;
using testkit::TankBuilder;

namespace {

// A block with one snippet store on four channels among streams, strobes, marks and records of
// types no one acts on, in the random order a recording interleaves them.
TankBuilder GeneratedBlock(unsigned seed) {
    // A fixed seed gives the same block on every run, so a failure repeats.
    std::mt19937 random(seed);
    TankBuilder block;
    block.AddHeader();
    block.AddMark(5000.0, 0x8801);
    double time = 5000.0;
    for (int i = 0; i < 3000; ++i) {
        // Each record lies 0.5 ms after the last, so times strictly rise in index order.
        time += 0.0005;
        const auto channel = static_cast<uint16_t>(1 + random() % 4);
        // Three of five outcomes give a Snip record, one a stream, and one a strobe or a record of
        // another type. That is about 1800 Snip records among the 3000.
        switch (random() % 5) {
        case 0:
        case 1:
        case 2: {
            std::vector<float> wave(30);
            for (auto& sample : wave) {
                // Samples lie in steps of 1e-6 from -0.001 to 0.001.
                sample = static_cast<float>(static_cast<int>(random() % 2001) - 1000) * 1e-6f;
            }
            // Sort codes before sorting are 0, 1 or 2.
            block.AddSnip("eNeu", channel, static_cast<uint16_t>(random() % 3), time, wave);
            break;
        }
        case 3:
            block.AddStream("LFP1", channel, time, 2, std::vector<double>(64, 3.0));
            break;
        default:
            if (random() % 2) {
                block.AddStrobe("Strb", time, static_cast<double>(random() % 100));
            } else {
                TankIndexRecord other{};
                other.Size = 10;
                other.Type = 0x8A01;
                other.Code = 99;
                other.TimeStamp = time;
                block.AddRecord(other);
            }
        }
    }
    // A closing mark 1 ms after the last record.
    block.AddMark(time + 0.001, 0x8801);
    return block;
}

// Drops all progress; ShowFilePercent is the only member overridden.
class NullSink : public ProgressSink {
protected:
    void ShowFilePercent(int32_t) override {}
};

} // namespace

TEST(RoundTrip, UnitsChangedInTheConvertedPlxFileComeBackIntoEverySnipRecord) {
    const TankBuilder block = GeneratedBlock(7);
    testkit::TempFolder root;
    const wxString blockFolder = block.WriteBlock(root / "Rat7", "Block-1");

    ConversionSettings settings;
    settings.BlockPath = blockFolder;
    settings.TsqPath = blockFolder + "/Rat7_Block-1.tsq";
    settings.TevPath = blockFolder + "/Rat7_Block-1.tev";
    settings.PlxPath = blockFolder + ".plx";
    const BlockIndexScan scan = ScanBlockIndex(settings.TsqPath);
    ASSERT_TRUE(scan.Opened);
    StoreCatalog stores;
    MergeBlockScan(scan, stores, settings.ChannelSelection); // every channel selected
    settings.SpikeStore = stores.Offered().at(testkit::StoreCode("eNeu"));
    settings.LfpStore = stores.Offered().at(testkit::StoreCode("LFP1"));
    settings.EventStores = {stores.Offered().at(testkit::StoreCode("Strb"))};
    {
        testkit::CheckCapture checks;
        NullSink sink;
        const ConversionResult converted = ConvertBlock(settings, sink);
        ASSERT_TRUE(converted.Completed) << converted.Failure;
        // CheckCapture collects the conditions reported during conversion; an empty list means
        // none.
        EXPECT_EQ(checks.Conditions(), std::vector<std::string>{}); // a block without faults
    }

    // The sorter's work: a new unit for every spike.
    PlxFile sorted = PlxFile::Load(settings.PlxPath);
    std::vector<int16_t> units;
    for (auto& plxBlock : sorted.Blocks) {
        if (plxBlock.Header.BlockType == PlxSpikeBlock) {
            // Units run 1, 4, 3, 2 and repeat: n=1 gives 7%4=3 plus 1, n=2 gives 14%4=2 plus 1.
            // Neighbouring spikes never share a unit, so a pairing shifted by one record would
            // show.
            plxBlock.Header.Unit = static_cast<int16_t>(1 + (units.size() * 7) % 4);
            units.push_back(plxBlock.Header.Unit);
        }
    }
    sorted.Save(settings.PlxPath);
    // Shows the conversion wrote spikes in number; the exact pairing with Snip records is checked
    // below.
    ASSERT_GT(units.size(), 1000u);

    NullSink sink;
    const TransferResult result = TransferSortCodes(settings.PlxPath, sink);
    ASSERT_TRUE(result.Completed) << TransferMessage(result);

    const auto before = block.IndexBytes();
    const auto after = ReadFileBytes(settings.TsqPath);
    ASSERT_EQ(after.size(), before.size());
    size_t snip = 0;
    // Equal sizes let both indexes be walked at the same offsets, one whole record at a time.
    for (size_t offset = 0; offset < before.size(); offset += sizeof(TankIndexRecord)) {
        TankIndexRecord old, now;
        std::memcpy(&old, before.data() + offset, sizeof old);
        std::memcpy(&now, after.data() + offset, sizeof now);
        if (old.Type == Snip) {
            ASSERT_LT(snip, units.size());
            // A unit is stored as the record's 16-bit sort code.
            EXPECT_EQ(now.SortCode, static_cast<uint16_t>(units[snip])) << offset;
            old.SortCode = now.SortCode; // the one field allowed to differ
            ++snip;
        }
        EXPECT_EQ(std::memcmp(&old, &now, sizeof old), 0) << "record at " << offset;
    }
    EXPECT_EQ(snip, units.size());
    // .orig must hold the index exactly as the block was first written.
    EXPECT_EQ(ReadFileBytes(settings.TsqPath + ".orig"), before);
}
