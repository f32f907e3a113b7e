// A block converts to what the user chose or fails with the reason: a chosen store it lacks, a
// stream in .sev files of which not one sample can be read, or ticked channels no chosen store
// has. The options are made once for a whole batch (and Vorlend's dialog keeps those of the block
// read before), so one block of a tank can lack what the others hold.
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/dir.h>
#include <wx/filefn.h>

#include "CheckCapture.h"
#include "FileSystemTesting.h"
#include "RecordedProgress.h"
#include "TankBuilder.h"
#include "engine/batch/BatchReport.h"
#include "engine/batch/ConversionBatch.h"
#include "formats/tdt/BlockFolder.h"

using testkit::TankBuilder;

namespace {

std::string Str(const wxString& text) {
    return std::string(text.utf8_str());
}

// Converts every block for real, replacing older PLX files.
class ConvertingFrontEnd : public ConversionFrontEnd {
public:
    bool MayOverwrite(const wxString&, wxString&) override { return true; }
    void BlockStarting(int, int, const wxString&) override {}
    BlockConversion Convert(const ConversionSettings& settings) override {
        return ConvertCountingChecks(settings, m_progress);
    }

private:
    testkit::RecordedProgress m_progress;
};

// The blocks of the cases: what each holds of the stores.
enum class Held {
    All,            // spikes of eNeu, LFP1 and a strobe store, on channels 1 to 4
    NoLfp,          // the same without LFP1
    SevMissing,     // eNeu, and Wav1 whose records say its samples lie in .sev files, absent
    SevUnreadable,  // the same with the .sev files there, of a header no version reads
    SevPartlyThere, // the same with channel 1's file there and channel 2's missing
    SevAndTev,      // SevMissing, with channels 3 and 4 of Wav1 recorded into the .tev
};

constexpr double kStart = 1000.0;

TankBuilder BlockHolding(Held held) {
    TankBuilder block;
    block.AddHeader();
    block.AddMark(kStart, 1);
    for (uint16_t channel = 1; channel <= 4; ++channel) {
        const double time = kStart + 0.1 * channel;
        block.AddSnip("eNeu", channel, 1, time, std::vector<float>(8, 0.001f));
        if (held == Held::All) {
            block.AddStream("LFP1", channel, time, 0, std::vector<double>(8, 0.0005));
        }
        if (held != Held::All && held != Held::NoLfp && channel <= 2) {
            block.AddRecord(
                testkit::ChannelFileRecord("Wav1", channel, time, 0, 8, 4, 40, 1017.25f));
        }
        if (held == Held::SevAndTev && channel > 2) {
            block.AddStream("Wav1", channel, time, 0, std::vector<double>(8, 0.0005));
        }
    }
    block.AddStrobe("Strb", kStart + 0.5, 3);
    block.AddMark(kStart + 10, 2);
    return block;
}

// Writes the block, and the .sev files its kind holds.
void WriteBlock(const wxString& tank, const std::string& name, Held held) {
    const wxString folder = BlockHolding(held).WriteBlock(tank, name);
    testkit::SevFileHeader sev;
    sev.Store = "Wav1";
    if (held == Held::SevUnreadable) {
        sev.Version = 4;
    }
    for (uint16_t channel : {1, 2}) {
        if (held == Held::SevUnreadable || (held == Held::SevPartlyThere && channel == 1)) {
            sev.Channel = channel;
            testkit::WriteFileBytes(
                folder + "/" +
                    testkit::SevFileName(Str(DisplayNameOf(tank)), name, "Wav1", channel),
                testkit::SevFileBytes(sev, std::vector<double>(8, 0.0005)));
        }
    }
}

struct BlockCase {
    std::string Name;
    Held Holds;
    // The reason it fails, with "T/" for the tank's folder; empty: it is converted.
    std::string Reason;
};

struct ChoiceCase {
    const char* Name;
    std::vector<BlockCase> Blocks; // the tank's blocks; the first is the one chosen
    bool AllBlocks = false;
    bool OlderFiles = false; // each block has a PLX file from before
    const char* Spike = "eNeu";
    const char* Event = "";
    const char* Lfp = "LFP1";
    std::map<uint16_t, bool> Channels = {}; // the selection; none given: channels 1 to 4 ticked
};

StoreInfo StoreNamed(const char* code, int32_t type) {
    return *code == '\0' ? StoreInfo{} : StoreInfo{type, testkit::StoreCode(code), 0, 1017.25f};
}

const std::string kUnreadableHeader =
    " is left out: its header is of version 4, which this version of Vorlend cannot read (it "
    "knows versions 0 to 3)";

// The file name of a block's .sev file of Wav1, as the tank of the test names it.
std::string SevName(const wxString& tank, const std::string& block, uint16_t channel) {
    return testkit::SevFileName(Str(DisplayNameOf(tank)), block, "Wav1", channel);
}

std::vector<std::string> Names(const wxString& folder) {
    std::vector<std::string> names;
    wxDir dir(folder);
    wxString name;
    for (bool found = dir.GetFirst(&name, wxEmptyString, wxDIR_FILES | wxDIR_DIRS | wxDIR_HIDDEN);
         found; found = dir.GetNext(&name)) {
        names.push_back(Str(name));
    }
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST(ChosenStores, ABlockWithoutWhatWasChosenFailsWithTheReasonAndLeavesNoPlxFile) {
    const std::vector<unsigned char> older = {'o', 'l', 'd'};
    const ChoiceCase cases[] = {
        {.Name = "one block lacks the chosen stream store",
         .Blocks = {{"Block-1", Held::NoLfp,
                     "the block has no store LFP1; no PLX file was written"}}},
        {.Name = "a batch of the tank: the block without the store fails, its older file as it was",
         .Blocks = {{"Block-1", Held::All, ""},
                    {"Block-2", Held::NoLfp,
                     "the block has no store LFP1; T/Block-2.plx is as it was"},
                    {"Block-10", Held::All, ""}},
         .AllBlocks = true,
         .OlderFiles = true},
        {.Name = "every store it lacks is named",
         .Blocks = {{"Block-1", Held::NoLfp,
                     "the block has no stores eNe2 and LFP1; no PLX file was written"}},
         .Spike = "eNe2"},
        {.Name = "a store of the chosen code but of another kind",
         .Blocks = {{"Block-1", Held::NoLfp,
                     "the block's eNeu is a spike store, not an event store; no PLX file was "
                     "written"}},
         .Spike = "",
         .Event = "eNeu",
         .Lfp = ""},
        {.Name = "a stream whose records lie in .sev files that are all missing",
         .Blocks = {{"Block-1", Held::SevMissing,
                     "Wav1's .sev files are missing: no sample of it can be read; no PLX file was "
                     "written"}},
         .Lfp = "Wav1"},
        {.Name = "a stream whose .sev files none can read",
         .Blocks = {{"Block-1", Held::SevUnreadable,
                     "Wav1's .sev files cannot be read: no sample of it can be read (S1" +
                         kUnreadableHeader + "); T/Block-1.plx is as it was"}},
         .OlderFiles = true,
         .Lfp = "Wav1"},
        {.Name = "a stream with one channel's .sev file there is converted from it",
         .Blocks = {{"Block-1", Held::SevPartlyThere, ""}},
         .Lfp = "Wav1"},
        {.Name = "a stream with samples in the .tev beside its missing .sev files is converted",
         .Blocks = {{"Block-1", Held::SevAndTev, ""}},
         .Lfp = "Wav1"},
        {.Name = "ticked channels that no chosen store has",
         .Blocks = {{"Block-1", Held::All,
                     "channels 5-6 are in no chosen store (eNeu has 1-4 and LFP1 has 1-4); no PLX "
                     "file was written"}},
         .Channels = {{1, false}, {2, false}, {3, false}, {4, false}, {5, true}, {6, true}}},
        {.Name = "some of the ticked channels in no chosen store",
         .Blocks = {{"Block-1", Held::All,
                     "channel 7 is in no chosen store (LFP1 has 1-4); no PLX file was written"}},
         .Spike = "",
         .Channels = {{1, false}, {3, true}, {4, true}, {7, true}}},
        {.Name = "every channel of an earlier block ticked: this block's are all exported",
         .Blocks = {{"Block-1", Held::All, ""}},
         .Channels = {{1, true}, {2, true}, {3, true}, {4, true}, {5, true}, {6, true}}},
        {.Name = "a batch of the tank exports every channel, whatever is ticked",
         .Blocks = {{"Block-1", Held::All, ""}, {"Block-2", Held::All, ""}},
         .AllBlocks = true,
         .Channels = {{1, false}, {9, true}}},
        {.Name = "events alone take no channels",
         .Blocks = {{"Block-1", Held::All, ""}},
         .Spike = "",
         .Event = "Strb",
         .Lfp = "",
         .Channels = {{1, false}, {9, true}}},
    };
    for (const ChoiceCase& c : cases) {
        SCOPED_TRACE(c.Name);
        testkit::TempFolder root;
        const wxString tank = root / "Rat1";
        for (const BlockCase& block : c.Blocks) {
            WriteBlock(tank, block.Name, block.Holds);
            if (c.OlderFiles) {
                testkit::WriteFileBytes(tank + "/" + block.Name + ".plx", older);
            }
        }
        ConversionSettings choice;
        choice.BlockPath = tank + wxFILE_SEP_PATH + c.Blocks.front().Name;
        choice.ConvertAllBlocks = c.AllBlocks;
        choice.SpikeStore = StoreNamed(c.Spike, Snip);
        if (*c.Event != '\0') {
            choice.EventStores = {StoreNamed(c.Event, StrobeOn)};
        }
        choice.LfpStore = StoreNamed(c.Lfp, Stream);
        choice.ChannelSelection = c.Channels;
        if (c.Channels.empty()) {
            choice.ChannelSelection = {{1, true}, {2, true}, {3, true}, {4, true}};
        }
        testkit::CheckCapture checks;
        ConvertingFrontEnd frontEnd;

        const ConversionBatchReport batch = RunConversionBatch(choice, frontEnd);

        ASSERT_EQ(batch.Blocks.size(), c.Blocks.size());
        size_t failed = 0;
        std::vector<std::string> namesLeft;
        for (size_t i = 0; i < c.Blocks.size(); ++i) {
            const BlockCase& expected = c.Blocks[i];
            const BlockReport& block = batch.Blocks[i];
            SCOPED_TRACE(expected.Name);
            std::string reason = expected.Reason;
            for (size_t at = 0; (at = reason.find("T/")) != std::string::npos;) {
                reason.replace(at, 2, Str(tank) + std::string(1, wxFILE_SEP_PATH));
            }
            if (const size_t at = reason.find("(S1 "); at != std::string::npos) {
                reason.replace(at + 1, 2, SevName(tank, expected.Name, 1));
            }
            EXPECT_EQ(Str(block.Reason), reason);
            EXPECT_EQ(block.Fate, reason.empty() ? BlockFate::Converted : BlockFate::Failed);
            namesLeft.push_back(expected.Name);
            if (reason.empty()) {
                namesLeft.push_back(expected.Name + ".plx");
                EXPECT_NE(testkit::ReadFileBytes(block.PlxPath), older);
            } else {
                ++failed;
                if (c.OlderFiles) {
                    namesLeft.push_back(expected.Name + ".plx");
                    EXPECT_EQ(testkit::ReadFileBytes(block.PlxPath), older);
                }
            }
        }
        EXPECT_EQ(batch.Count(BlockFate::Failed), failed);
        EXPECT_EQ(batch.Count(BlockFate::Converted), c.Blocks.size() - failed);
        // Nothing else is left in the tank: no temporary file of a failed block.
        std::sort(namesLeft.begin(), namesLeft.end());
        EXPECT_EQ(Names(tank), namesLeft);
        // Vorlend's box counts the failed blocks and names each with its reason.
        const BatchReport report = BatchReport::Of(batch);
        EXPECT_EQ(report.HasFailures(), failed > 0);
        const std::string text = Str(report.Text());
        if (c.Blocks.size() > 1 && failed > 0) {
            EXPECT_EQ(text.substr(0, text.find('\n')),
                      std::to_string(failed) + " of " + std::to_string(c.Blocks.size()) +
                          " blocks " + (failed == 1 ? "was" : "were") + " not converted.");
        }
        for (const BlockReport& block : batch.Blocks) {
            if (block.Fate == BlockFate::Failed) {
                EXPECT_NE(text.find(Str(block.Name + " was not converted: " + block.Reason + ".")),
                          std::string::npos)
                    << text;
            }
        }
        EXPECT_EQ(checks.Conditions(), std::vector<std::string>{});
    }
}
