/*
 * Drives VorlendApp::OnInit end to end. The settings are preset as the options dialog would leave
 * them, and wxTEST_DIALOG answers VorlendDlg and then each overwrite question in the order asked.
 * Results are checked as PLX files on disk, as values kept in Settings, and through the progress
 * window, which is inspected while a question is modal. The cases cover cancelling, a whole tank
 * with unusable folders, one chosen block with a channel off, blocks that cannot be converted, an
 * index that fails to open, and where failed checks go.
 */
#include <unistd.h>

#include <algorithm>
#include <functional>

#include <gtest/gtest.h>
#include <wx/dir.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/gauge.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>

#include "CheckCapture.h"
#include "FileSystemTesting.h"
#include "PlxFile.h"
#include "TankBuilder.h"
#include "VorlendGuiFixtures.h"
#include "converter/VorlendDlg.h"
#include "tank/BlockFolder.h"
#include "tank/DiskFile.h"

using testkit::StoreCode;
using testkit::TankBuilder;
using testkit::TempFolder;
using vorlend_gui::OpenProgressDialog;
using vorlend_gui::ScopedVorlendApp;

namespace {

// Joins a folder and a name with the platform's path separator. It is visible only inside this
// file's anonymous namespace.
wxString operator/(const wxString& folder, const wxString& name) {
    return folder + wxFileName::GetPathSeparator() + name;
}

// The overwrite question for one PLX file, answered Yes or No. While it is asked, the progress
// window still shows the block before it, so the test looks at it then.
class ExpectOverwriteQuestion : public wxExpectModalBase<wxMessageDialog, ExpectOverwriteQuestion> {
public:
    ExpectOverwriteQuestion(const wxString& plxPath, int answer,
                            std::function<void(ProgressDialog&)> whileAsked = {})
        : m_plxPath(plxPath), m_answer(answer), m_whileAsked(std::move(whileAsked)) {}

protected:
    // Runs while the message dialog is modal. It checks the text, the caption and that the buttons
    // are Yes and No with No as the default, and no Cancel or OK. It then runs the optional check
    // on the open progress window and returns the scripted answer as the dialog's result.
    int OnInvoked(wxMessageDialog* question) const override {
        EXPECT_EQ(question->GetMessage(),
                  m_plxPath + " already exists.\n Would you like to overwrite it?");
        EXPECT_EQ(question->GetCaption(), "Question");
        const long style = question->GetMessageDialogStyle();
        // Masking keeps only the four required flags, so other style bits the dialog may carry do
        // not affect the check.
        EXPECT_EQ(style & (wxYES_NO | wxNO_DEFAULT | wxICON_EXCLAMATION | wxCENTRE),
                  wxYES_NO | wxNO_DEFAULT | wxICON_EXCLAMATION | wxCENTRE);
        EXPECT_FALSE(style & (wxCANCEL | wxOK));
        if (m_whileAsked) {
            ProgressDialog* progress = OpenProgressDialog();
            EXPECT_NE(progress, nullptr);
            if (progress) {
                m_whileAsked(*progress);
            }
        }
        return m_answer;
    }

    // Names this expectation when it goes unmet, telling apart the questions for different PLX
    // files.
    wxString GetDefaultDescription() const override {
        return "the overwrite question for " + m_plxPath;
    }

private:
    wxString m_plxPath;
    int m_answer;
    std::function<void(ProgressDialog&)> m_whileAsked;
};

// The batch gauge's range is the number of blocks counted and its value the number of the block
// shown. The item label shows that block's display name.
void ExpectBatchShows(ProgressDialog& progress, const wxString& batchLabel, int count, int ordinal,
                      const wxString& item) {
    EXPECT_TRUE(progress.IsShown());
    EXPECT_EQ(progress.GetTitle(), "Converting...");
    EXPECT_EQ(progress.BatchLabel->GetLabel(), batchLabel);
    EXPECT_EQ(progress.BatchGauge->GetRange(), count);
    EXPECT_EQ(progress.BatchGauge->GetValue(), ordinal);
    EXPECT_EQ(progress.ItemLabel->GetLabel(), item);
}

// A block with two spikes on channels 1 and 2, strobes and a stream: what the options
// dialog would have chosen for it goes into the settings.
TankBuilder SpikeBlock() {
    TankBuilder block;
    block.AddHeader();
    block.AddMark(100.0, 0);
    block.AddSnip("eNeu", 1, 1, 100.25, std::vector<float>(32, 0.001f));
    block.AddStrobe("Tick", 100.5, 3.0);
    block.AddStream("LFP1", 1, 100.5, 0, std::vector<double>(64, 0.0005));
    block.AddSnip("eNeu", 2, 2, 100.75, std::vector<float>(32, -0.001f));
    block.AddMark(101.0, 0);
    return block;
}

// The first Snip, Stream and StrobeOn record each fill their store only while its Code is still 0,
// so calling this again on the same settings keeps the earlier choice. Channels are enabled with
// emplace, which leaves an entry that already exists unchanged; only records with a nonzero
// channel and a Code above 2 are taken.
void ChooseStoresOf(ConversionSettings& settings, const TankBuilder& block) {
    for (const TankIndexRecord& record : block.Records()) {
        const StoreInfo info{record.Type, static_cast<uint32_t>(record.Code), record.DataFormat,
                             record.Frequency};
        if (record.Type == Snip && settings.SpikeStore.Code == 0) {
            settings.SpikeStore = info;
        } else if (record.Type == Stream && settings.LfpStore.Code == 0) {
            settings.LfpStore = info;
        } else if (record.Type == StrobeOn && settings.EventStore.Code == 0) {
            settings.EventStore = info;
        }
        if (record.Channel != 0 && record.Code > 2) {
            settings.ChannelSelection.emplace(record.Channel, true);
        }
    }
}

size_t SpikeCount(const wxString& plxPath) {
    return testkit::PlxFile::Load(plxPath).SpikeBlocks().size();
}

// Each test gets a fresh folder and application. Members are destroyed in reverse order, so the
// application goes before the folder is removed.
class BatchDriver : public testing::Test {
protected:
    TempFolder tank;
    ScopedVorlendApp app;
};

TEST_F(BatchDriver, CancelledOptionsConvertNothing) {
    const wxString block = SpikeBlock().WriteBlock(tank.Path(), "Block-1");
    app->Settings.BlockPath = block;
    ChooseStoresOf(app->Settings, SpikeBlock());

    bool result = true;
    // Cancelling the options dialog must leave no PLX file and no progress window open.
    wxTEST_DIALOG(result = app->OnInit(), wxExpectDismissableModal<VorlendDlg>(wxID_CANCEL));
    EXPECT_FALSE(result);
    EXPECT_FALSE(wxFileExists(block + ".plx"));
    EXPECT_EQ(OpenProgressDialog(), nullptr);
}

TEST_F(BatchDriver, AllBlocksOfTheTankAreConvertedAskingBeforeEachOverwrite) {
    const TankBuilder content = SpikeBlock();
    // The setup holds four complete blocks, a folder with no block files, "half" without its data
    // file, and "hidden", whose only index is renamed to a dot name and marked hidden.
    for (const char* name : {"b1", "b2", "b3", "b4"}) {
        content.WriteBlock(tank.Path(), name);
    }
    wxFileName::Mkdir(tank / "notes"); // no block files: never counted, never mentioned
    content.WriteBlock(tank.Path(), "half");
    wxRemoveFile(FindFirstBlockFile(tank / "half", "*.tev"));
    // Only a hidden index: counted as a block, then skipped for want of a visible one.
    content.WriteBlock(tank.Path(), "hidden");
    const wxString hiddenIndex = FindFirstBlockFile(tank / "hidden", "*.tsq");
    wxRenameFile(hiddenIndex, tank / "hidden" / ".index.tsq");
    testkit::MakeHidden(tank / "hidden" / ".index.tsq");

    // The batch goes in listing order, whatever it is.
    const std::vector<wxString> listed = ListBlockFolders(tank.Path());
    // The listing holds b1 to b4 and hidden; notes and half are not listed. After hidden is
    // removed, blocks holds exactly b1 to b4 in listing order.
    ASSERT_EQ(listed.size(), 5u);
    std::vector<wxString> blocks;
    std::copy_if(listed.begin(), listed.end(), std::back_inserter(blocks),
                 [&](const wxString& folder) { return folder != tank / "hidden"; });
    ASSERT_EQ(blocks.size(), 4u);
    const int count = 5;
    const std::vector<unsigned char> old = {'o', 'l', 'd'};
    // Blocks 1 to 3 already have PLX files, so each raises a question. Block 0 has none and is
    // converted without one.
    for (size_t i : {1u, 2u, 3u}) {
        testkit::WriteFileBytes(blocks[i] + ".plx", old);
    }

    // BlockPath points at one block, but ConvertAllBlocks makes the whole listed tank the batch.
    app->Settings.BlockPath = blocks[2];
    app->Settings.ConvertAllBlocks = true;
    ChooseStoresOf(app->Settings, content);

    bool result = true;
    wxTEST_DIALOG(
        result = app->OnInit(), wxExpectDismissableModal<VorlendDlg>(wxID_OK),
        ExpectOverwriteQuestion(blocks[1] + ".plx", wxID_NO,
                                [&](ProgressDialog& progress) {
                                    ExpectBatchShows(progress, "File 1 out of 5", count, 1,
                                                     DisplayNameOf(blocks[0]));
                                }),
        // The skipped block took no number.
        ExpectOverwriteQuestion(blocks[2] + ".plx", wxID_YES,
                                [&](ProgressDialog& progress) {
                                    ExpectBatchShows(progress, "File 1 out of 5", count, 1,
                                                     DisplayNameOf(blocks[0]));
                                }),
        ExpectOverwriteQuestion(blocks[3] + ".plx", wxID_YES, [&](ProgressDialog& progress) {
            ExpectBatchShows(progress, "File 2 out of 5", count, 2, DisplayNameOf(blocks[2]));
            EXPECT_EQ(progress.FileGauge->GetValue(), 100); // the block before it is done
        }));

    // OnInit returns false here too, after a batch that converted blocks.
    EXPECT_FALSE(result);
    EXPECT_EQ(OpenProgressDialog(), nullptr);
    for (size_t i : {0u, 2u, 3u}) {
        ASSERT_TRUE(wxFileExists(blocks[i] + ".plx")) << blocks[i];
        EXPECT_EQ(SpikeCount(blocks[i] + ".plx"), 2u) << blocks[i];
    }
    EXPECT_EQ(testkit::ReadFileBytes(blocks[1] + ".plx"), old);
    for (const char* skipped : {"notes", "half", "hidden"}) {
        EXPECT_FALSE(wxFileExists(tank / skipped + ".plx")) << skipped;
    }
    // The PLX path of the last converted block stays in the settings, and the index and data
    // paths of the last block looked at (the hidden one, where the folder lists it last).
    EXPECT_EQ(app->Settings.PlxPath, blocks[3] + ".plx");
    EXPECT_EQ(app->Settings.TsqPath, FindFirstBlockFile(listed.back(), "*.tsq"));
    EXPECT_EQ(app->Settings.TevPath, FindFirstBlockFile(listed.back(), "*.tev"));
}

TEST_F(BatchDriver, TheChosenBlockAloneIsConvertedWhenNotAllBlocksAreAsked) {
    const TankBuilder content = SpikeBlock();
    const wxString chosen = content.WriteBlock(tank.Path(), "Block.2");
    content.WriteBlock(tank.Path(), "Block-3");
    app->Settings.BlockPath = chosen;
    ChooseStoresOf(app->Settings, content);
    // Set after ChooseStoresOf, this overrides its emplace, so only the spike on channel 1 is
    // written.
    app->Settings.ChannelSelection[2] = false;

    bool result = true;
    wxTEST_DIALOG(result = app->OnInit(), wxExpectDismissableModal<VorlendDlg>(wxID_OK));
    EXPECT_FALSE(result);
    ASSERT_TRUE(wxFileExists(tank / "Block.2.plx"));
    EXPECT_EQ(SpikeCount(tank / "Block.2.plx"), 1u); // channel 2 was switched off
    // The neighbouring block in the same tank is left untouched.
    EXPECT_FALSE(wxFileExists(tank / "Block-3.plx"));
}

TEST_F(BatchDriver, BlocksThatCannotBeConvertedEndTheRunWithoutQuestions) {
    const TankBuilder content = SpikeBlock();
    content.WriteBlock(tank.Path(), "half");
    wxRemoveFile(FindFirstBlockFile(tank / "half", "*.tev"));
    const wxString block = content.WriteBlock(tank.Path(), "Block-1");

    struct Case {
        wxString BlockPath;
        bool AllBlocks;
    };
    const Case cases[] = {
        {tank / "half", false},    // an index but no data file
        {tank / "missing", false}, // no such folder
        {"Block-1", true},         // no separator: no tank folder to list
    };
    // The same application runs every case in turn. ChooseStoresOf keeps the stores already chosen
    // because their codes are no longer 0.
    for (const Case& c : cases) {
        app->Settings.BlockPath = c.BlockPath;
        app->Settings.ConvertAllBlocks = c.AllBlocks;
        ChooseStoresOf(app->Settings, content);
        bool result = true;
        wxTEST_DIALOG(result = app->OnInit(), wxExpectDismissableModal<VorlendDlg>(wxID_OK));
        EXPECT_FALSE(result) << c.BlockPath;
        EXPECT_EQ(OpenProgressDialog(), nullptr);
    }
    wxArrayString plxFiles;
    // Neither the failing cases nor the untouched Block-1 produce a PLX file anywhere in the tank.
    EXPECT_EQ(wxDir::GetAllFiles(tank.Path(), &plxFiles, "*.plx"), 0u);
}

TEST_F(BatchDriver, AnIndexThatDoesNotOpenIsReportedByTheToolkitLogAndTheRunEnds) {
    wxFileName::Mkdir(tank / "Broken");
    // A dangling link makes the index an entry that exists but cannot be opened. The test is
    // skipped where no such link can be made or where it reads as missing.
    if (!testkit::MakeSymbolicLink("/nonexistent/x.tsq", tank / "Broken" / "x.tsq") ||
        !DiskEntryExists(tank / "Broken" / "x.tsq")) {
        GTEST_SKIP() << "no dangling link here: none can be made, or it reads as missing (Wine)";
    }
    // A small data file exists, so only opening the index fails.
    testkit::WriteFileBytes(tank / "Broken" / "x.tev", {0, 0, 0, 0});
    app->Settings.BlockPath = tank / "Broken";
    ChooseStoresOf(app->Settings, SpikeBlock());

    testkit::LogCapture log;
    bool result = true;
    wxTEST_DIALOG(result = app->OnInit(), wxExpectDismissableModal<VorlendDlg>(wxID_OK));
    EXPECT_FALSE(result);
    // The failure must reach the toolkit log with the index's full path.
    EXPECT_TRUE(log.Contains("can't open file '" + (tank / "Broken" / "x.tsq").ToStdString()))
        << testing::PrintToString(log.Messages());
    EXPECT_FALSE(wxFileExists(tank / "Broken.plx"));
}

TEST_F(BatchDriver, FailedChecksDuringTheBatchReachTheInstalledAssertionHandler) {
    TankBuilder content = SpikeBlock();
    // Moving one record's data offset far past the end of the data file makes the conversion read
    // too few sample bytes.
    content.Records()[2].DataOffset = 1 << 20; // the spike's samples lie beyond the data file
    const wxString block = content.WriteBlock(tank.Path(), "Block-1");
    app->Settings.BlockPath = block;
    ChooseStoresOf(app->Settings, content);

    testkit::CheckCapture checks;
    wxTEST_DIALOG(app->OnInit(), wxExpectDismissableModal<VorlendDlg>(wxID_OK));
    ASSERT_FALSE(checks.Checks().empty());
    // The first check captured must come from DoConversion, and exactly one must carry the
    // byte-count condition.
    EXPECT_EQ(checks.Checks()[0].Function, "VorlendApp::DoConversion");
    EXPECT_EQ(checks.Count("nBytesInWaveform==cnt"), 1u)
        << testing::PrintToString(checks.Conditions());
}

TEST_F(BatchDriver, StartUpTurnsAssertionReportsBackOnWhenAReleaseBuildSwitchedThemOff) {
    // wxSetAssertHandler returns the handler it replaces, so the test's own handler is saved while
    // the handler is switched off.
    const wxAssertHandler_t testHandler = wxSetAssertHandler(nullptr); // as NDEBUG's main does
    wxTEST_DIALOG(app->OnInit(), wxExpectDismissableModal<VorlendDlg>(wxID_CANCEL));
    // Swapping the test's handler back returns the one OnInit installed. That handler must exist
    // and differ from the test's, and the swap also restores the test's handler for the tests that
    // follow.
    const wxAssertHandler_t afterStartUp = wxSetAssertHandler(testHandler);
    EXPECT_NE(afterStartUp, nullptr);
    EXPECT_NE(afterStartUp, testHandler);
}

} // namespace
