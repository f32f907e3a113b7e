// What Vorlend's batch tells its front-end for the batch's progress: the bytes of each block to
// convert, in the order they come, and each block that will not be converted after all.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/filename.h>

#include "RecordedProgress.h"
#include "TankBuilder.h"
#include "engine/batch/ConversionBatch.h"
#include "formats/tdt/BlockFolder.h"

namespace {

class BytesFrontEnd : public ConversionFrontEnd {
public:
    std::vector<uint64_t> Planned;
    std::vector<std::string> Events;
    wxString Kept; // the PLX file not to overwrite
    testkit::RecordedProgress Progress;

    void BlocksPlanned(const std::vector<uint64_t>& blockBytes) override {
        Planned = blockBytes;
        Events.push_back("planned");
    }
    void BlockLeftOut() override { Events.push_back("left out"); }
    bool MayOverwrite(const wxString& plxPath, wxString& whyNot) override {
        whyNot = "kept";
        return plxPath != Kept;
    }
    void BlockStarting(int, int, const wxString& name) override {
        Events.push_back("started " + name.ToStdString());
    }
    BlockConversion Convert(const ConversionSettings& settings) override {
        return ConvertCountingChecks(settings, Progress);
    }
};

testkit::TankBuilder BlockWithSpikes(int spikes) {
    testkit::TankBuilder block;
    block.AddHeader();
    for (int n = 0; n < spikes; ++n) {
        block.AddSnip("eNeu", 1, 1, 100.0 + n, std::vector<float>(32, 0.001f));
    }
    return block;
}

uint64_t SizeOf(const wxString& path) {
    return wxFileName::GetSize(path).GetValue();
}

uint64_t BlockFileBytes(const wxString& block) {
    return SizeOf(FindFirstBlockFile(block, "*.tsq")) + SizeOf(FindFirstBlockFile(block, "*.tev"));
}

} // namespace

TEST(ConversionBatchBytes, EachBlocksFilesAreWeighedInNameOrderAndABlockKeptIsLeftOut) {
    testkit::TempFolder tank;
    const wxString big = BlockWithSpikes(400).WriteBlock(tank.Path(), "B-10");
    const wxString small = BlockWithSpikes(2).WriteBlock(tank.Path(), "B-2");
    const wxString last = BlockWithSpikes(20).WriteBlock(tank.Path(), "B-30");
    wxFileName::Mkdir(tank / "notes"); // no block: no bytes, no call
    testkit::WriteFileBytes(big + ".plx", {'o', 'l', 'd'});

    ConversionSettings choice;
    choice.BlockPath = small;
    choice.ConvertAllBlocks = true;
    choice.SpikeStore = {Snip, testkit::StoreCode("eNeu"), 0, 24414.0625f};
    BytesFrontEnd frontEnd;
    frontEnd.Kept = big + ".plx";
    RunConversionBatch(choice, frontEnd);

    EXPECT_EQ(frontEnd.Planned, (std::vector<uint64_t>{BlockFileBytes(small), BlockFileBytes(big),
                                                       BlockFileBytes(last)}));
    EXPECT_GT(BlockFileBytes(big), 100 * BlockFileBytes(small) / 2);
    EXPECT_EQ(frontEnd.Events,
              (std::vector<std::string>{"planned", "started B-2", "left out", "started B-30"}));
}
