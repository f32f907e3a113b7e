// A conversion of a block whose stream lies in .sev files, with each system call failed in turn:
// the .sev headers, the logs, the .Tbk and the samples are read through the same seam as the
// index. Whatever fails, the PLX file is whole or absent, and nothing that failed goes unsaid.

#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <string>
#include <vector>

#include <wx/filename.h>
#include <wx/log.h>

#include "CheckCapture.h"
#include "FaultyFiles.h"
#include "RecordedProgress.h"
#include "TankBuilder.h"
#include "engine/conversion/ConversionEngine.h"
#include "platform/FileSystem.h"
#include "tests/engine/transfer/CopierFixture.h"

namespace {

using Snapshot = std::map<wxString, std::vector<unsigned char>>;

bool Mentions(const std::vector<wxString>& lines, const wxString& words) {
    for (const wxString& line : lines) {
        if (line.Find(words) != wxNOT_FOUND) {
            return true;
        }
    }
    return false;
}

// A block whose stream LFP1 lies in two hour segments of one channel, with a log and a .Tbk:
// every kind of file a .sev stream is read from.
struct SevBlock {
    testkit::TempFolder Tank;
    ConversionSettings Settings;

    SevBlock() {
        testkit::TankBuilder block;
        block.AddHeader();
        block.AddMark(0.0, 1);
        block.AddMark(10.0, 2);
        Settings.BlockPath = block.WriteBlock(Tank.Path(), "Block-1");
        const std::string tank = wxFileName(Tank.Path()).GetFullName().ToStdString();
        const wxString base = Settings.BlockPath + "/" + tank + "_Block-1";
        Settings.TsqPath = base + ".tsq";
        Settings.TevPath = base + ".tev";
        Settings.PlxPath = Settings.BlockPath + ".plx";
        Settings.LfpStore = StoreInfo{Stream, testkit::StoreCode("LFP1"), 0, 1017.25f};
        Settings.ChannelSelection[1] = true;

        const testkit::SevFileHeader sev; // float32, LFP1 channel 1
        for (unsigned hour : {0u, 1u}) {
            testkit::WriteFileBytes(
                Settings.BlockPath + "/" + testkit::SevFileName(tank, "Block-1", "LFP1", 1, hour),
                testkit::SevFileBytes(sev, std::vector<double>(300, 0.001 * (hour + 1))));
        }
        const std::string log = "recording started at sample: 1\n"
                                "gap detected. last saved sample: 100, new saved sample: 200\n";
        testkit::WriteFileBytes(Settings.BlockPath + "/LFP1_log.txt",
                                std::vector<unsigned char>(log.begin(), log.end()));
        testkit::TbkStore store;
        store.Name = "LFP1";
        store.Type = Stream;
        store.NumChannels = 1;
        store.Rate = 1000.0;
        testkit::WriteTbk(Settings.BlockPath + "/" + tank + "_Block-1.Tbk", {store});
    }

    ConversionResult Convert(FileSystem& files) {
        wxLogNull quiet;
        testkit::CheckCapture checks;
        testkit::RecordedProgress progress;
        return ConvertBlock(Settings, progress, files);
    }
};

TEST(SevFaults, AConversionWhoseNthCallFailsIsWholeOrAbsentAndSaysWhatItCouldNotRead) {
    std::vector<unsigned char> whole;
    int clean = 0;
    {
        SevBlock block;
        FaultyFiles counting(0, Fault::InputOutput);
        const ConversionResult result = block.Convert(counting);
        ASSERT_TRUE(result.Completed) << result.Failure;
        ASSERT_EQ(result.Warnings, std::vector<wxString>{});
        whole = testkit::ReadFileBytes(block.Settings.PlxPath);
        clean = counting.Calls();
    }
    int samplesUnread = 0;
    int filesUnread = 0;
    for (Fault fault : {Fault::InputOutput, Fault::NoSpace}) {
        for (int n = 1; n <= clean; ++n) {
            const std::string run = "call " + std::to_string(n) + " failed with " + NameOf(fault);
            SevBlock block;
            const Snapshot before = copiertest::Snapshot(block.Tank.Path());
            FaultyFiles files(n, fault);
            const ConversionResult result = block.Convert(files);
            const Snapshot after = copiertest::Snapshot(block.Tank.Path());
            const Result& failed = files.Failed();
            if (!result.Completed) {
                EXPECT_EQ(result.Problem.FailedStep(), failed.FailedStep()) << run;
                EXPECT_EQ(result.Problem.Path(), failed.Path()) << run;
                EXPECT_EQ(after, before) << run; // no PLX file, no temporary file
                continue;
            }
            const wxString plxName = wxFileName(block.Settings.PlxPath).GetFullName();
            ASSERT_EQ(after.size(), before.size() + 1) << run;
            if (after.at(plxName) == whole) {
                continue; // a call gone around, such as the listing of leftovers, or a retried seek
            }
            // What could not be read is named in the block's report, with the system's words.
            EXPECT_TRUE(Mentions(result.Warnings, failed.Words())) << run << ": " << failed.Words();
            if (!result.DataReadProblem.Ok()) {
                // Samples that could not be read are 0, in a file of the clean run's length.
                ++samplesUnread;
                EXPECT_EQ(result.DataReadProblem.Path(), failed.Path()) << run;
                EXPECT_EQ(result.DataReadProblem.SystemError(), failed.SystemError()) << run;
                EXPECT_TRUE(Mentions(result.Warnings, "reading the .sev files of LFP1")) << run;
                EXPECT_EQ(after.at(plxName).size(), whole.size()) << run;
            } else {
                ++filesUnread; // a header, the log, the .Tbk or the folder's listing
            }
        }
    }
    // The walk reached the samples, and the headers, log and .Tbk before them.
    EXPECT_GT(samplesUnread, 0);
    EXPECT_GT(filesUnread, 0);
}

} // namespace
