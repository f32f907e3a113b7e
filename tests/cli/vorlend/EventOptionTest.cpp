// vorlend-cli's --event with several epoc stores, an epoc's offsets and its scalar stores: what
// --list offers, what is converted, and what is refused before anything is written.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include <wx/filefn.h>

#include "EpocBlock.h"
#include "PlxFile.h"
#include "RunProgram.h"

using testkit::PlxFile;
using testkit::ProgramRun;

namespace {

ProgramRun Cli(const std::vector<std::string>& arguments) {
    return testkit::RunProgram(VORLEND_CLI_PATH, arguments);
}

std::string Str(const wxString& text) {
    return text.ToStdString();
}

class EventOption : public testing::Test {
protected:
    EventOption() : Block(testkit::EpocBlock().WriteBlock(Tank.Path(), "Block-1")) {}

    std::vector<std::pair<int, std::string>> EventHeaders() const {
        std::vector<std::pair<int, std::string>> headers;
        for (const PL_EventHeader& header : PlxFile::Load(Block + ".plx").EventChannels) {
            headers.emplace_back(header.Channel, header.Name);
        }
        return headers;
    }

    testkit::TempFolder Tank;
    wxString Block;
};

} // namespace

TEST_F(EventOption, ListShowsOffsetAndScalarStoresAsSuchAndOnlyChannelsThatCanBeExported) {
    const ProgramRun run = Cli({"--list", Str(Block)});
    ASSERT_EQ(run.ExitStatus, 0) << run.Err;
    const char* const lines[] = {
        "TIG/   event  float32              0          3  none\n",
        "TIG\\   offset float32              0          2  (offsets of TIG/, exported with it)\n",
        "Scl1   scalar float32              0         10  (not exported: no PLX channel holds "
        "scalars)\n",
        "Channels: 1-2\n",
        "Chosen by default: spike eNeu event TIG/ lfp LFP1\n",
    };
    for (const char* line : lines) {
        EXPECT_NE(run.Out.find(line), std::string::npos) << line << "\n" << run.Out;
    }
    EXPECT_EQ(run.Out.find("18772"), std::string::npos) << run.Out;
}

TEST_F(EventOption, SeveralStoresInTheOrderGivenWithTheOffsetsAndWarningsOfValues) {
    const ProgramRun run =
        Cli({"--event", "Word,TIG/,Tick", "--spike", "none", "--lfp", "none", Str(Block)});
    ASSERT_EQ(run.ExitStatus, 0) << run.Err;
    EXPECT_EQ(EventHeaders(), (std::vector<std::pair<int, std::string>>{
                                  {1, "TIG/"}, {2, "TIG off"}, {3, "Tick"}, {257, "Strobed"}}));
    EXPECT_NE(run.Err.find("vorlend-cli: warning: Block-1: 1 value of the event store Word is "
                           "beyond what a PLX event holds (0 to 65535) and written as its low 16 "
                           "bits: the largest, 70000, as 4464.\n"),
              std::string::npos)
        << run.Err;
    EXPECT_NE(run.Err.find("the first, 4000.5, as 4000.\n"), std::string::npos) << run.Err;
}

TEST_F(EventOption, WithoutTheOptionTheFirstStoreInCodeOrderBringsItsOffsets) {
    const ProgramRun run = Cli({Str(Block)});
    ASSERT_EQ(run.ExitStatus, 0) << run.Err;
    EXPECT_EQ(EventHeaders(),
              (std::vector<std::pair<int, std::string>>{{1, "TIG off"}, {257, "Strobed"}}));
    EXPECT_EQ(run.Err.find("warning"), std::string::npos) << run.Err;

    ASSERT_EQ(Cli({"--event", "none", "--overwrite", Str(Block)}).ExitStatus, 0);
    EXPECT_TRUE(EventHeaders().empty());
}

TEST_F(EventOption, StoresThatCannotBeChosenAreRefusedBeforeAnythingIsWritten) {
    const struct {
        std::string Events;
        std::string Message;
    } cases[] = {
        {"TIG\\", "'TIG\\' holds the offsets of the epoc TIG/, which come with it: choose TIG/"},
        {"Tick,Scl1", "the block has no strobe store 'Scl1' (it is a scalar store, which no PLX "
                      "channel holds; its strobe stores: TIG/, Cam1, Word, Tick)"},
        {"Tick,Nope", "the block has no strobe store 'Nope'"},
        {"Tick,Tick", "--event names the store 'Tick' twice"},
        {"Tick,", "--event takes store codes of 1 to 4 characters, separated by commas, or "
                  "'none', not 'Tick,'"},
        {"none,Tick", "--event takes store codes"},
        {"Ticks", "--event takes store codes"},
    };
    for (const auto& c : cases) {
        const ProgramRun run = Cli({"--event", c.Events, Str(Block)});
        EXPECT_EQ(run.ExitStatus, 2) << c.Events;
        EXPECT_NE(run.Err.find(c.Message), std::string::npos) << run.Err;
        EXPECT_EQ(run.Out, "");
    }
    EXPECT_FALSE(wxFileExists(Block + ".plx"));
}
