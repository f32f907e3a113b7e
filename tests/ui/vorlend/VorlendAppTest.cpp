#ifndef _WIN32
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <csignal>

#include <algorithm>
#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/dir.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/gauge.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/richmsgdlg.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "CheckCapture.h"
#include "FileSystemTesting.h"
#include "PlxFile.h"
#include "ProgressTextsSeen.h"
#include "RunProgram.h"
#include "TankBuilder.h"
#include "formats/tdt/BlockFolder.h"
#include "formats/tdt/SampleFormat.h"
#include "platform/DiskFile.h"
#include "tests/engine/batch/BrokenTank.h"
#include "tests/ui/vorlend/VorlendGuiFixtures.h"
#include "ui/vorlend/FailedCheckDlg.h"
#include "ui/vorlend/OverwriteQuestion.h"
#include "ui/vorlend/VorlendDlg.h"

using testkit::StoreCode;
using testkit::TankBuilder;
using testkit::TempFolder;
using vorlend_gui::OpenProgressDialog;
using vorlend_gui::ScopedVorlendApp;

namespace {

wxString operator/(const wxString& folder, const wxString& name) {
    return folder + wxFileName::GetPathSeparator() + name;
}

// The overwrite question for one PLX file, answered Yes or No, its check box for the rest of the
// batch ticked or not. (wxTEST_DIALOG keeps only a reference: each expectation is made whole by
// its constructor.) While it is asked, the progress window still shows the block before it,
// so the test looks at it then.
class ExpectOverwriteQuestion
    : public wxExpectModalBase<wxRichMessageDialog, ExpectOverwriteQuestion> {
public:
    struct Details {
        bool ForTheWholeBatch = false; // "Do the same for the other blocks of this batch" ticked
        bool ReadOnly = false;         // the file is read-only: the question says so
    };

    ExpectOverwriteQuestion(const wxString& plxPath, int answer,
                            std::function<void(ProgressDialog&)> whileAsked = {})
        : m_plxPath(plxPath), m_answer(answer), m_whileAsked(std::move(whileAsked)) {}
    ExpectOverwriteQuestion(const wxString& plxPath, int answer, Details details)
        : m_plxPath(plxPath), m_answer(answer), m_details(details) {}

protected:
    int OnInvoked(wxRichMessageDialog* question) const override {
        EXPECT_EQ(question->GetMessage(),
                  m_plxPath + " already exists.\n Would you like to overwrite it?");
        EXPECT_EQ(question->GetCaption(), "Question");
        EXPECT_EQ(question->GetExtendedMessage(),
                  m_details.ReadOnly ? ReadOnlyPlxNote() : wxString());
        const long style = question->GetMessageDialogStyle();
        EXPECT_EQ(style & (wxYES_NO | wxNO_DEFAULT | wxICON_EXCLAMATION | wxCENTRE),
                  wxYES_NO | wxNO_DEFAULT | wxICON_EXCLAMATION | wxCENTRE);
        EXPECT_FALSE(style & (wxCANCEL | wxOK));
        EXPECT_EQ(question->GetCheckBoxText(), "Do the same for the other blocks of this batch");
        EXPECT_FALSE(question->IsCheckBoxChecked()); // each batch starts asking
        ProgressDialog* progress = OpenProgressDialog();
        EXPECT_NE(progress, nullptr);
        EXPECT_EQ(question->GetParent(), progress); // over the window the user watches
        if (m_whileAsked && progress) {
            m_whileAsked(*progress);
        }
        question->ShowCheckBox(question->GetCheckBoxText(), m_details.ForTheWholeBatch);
        return m_answer;
    }

    wxString GetDefaultDescription() const override {
        return "the overwrite question for " + m_plxPath;
    }

private:
    wxString m_plxPath;
    int m_answer;
    std::function<void(ProgressDialog&)> m_whileAsked;
    Details m_details;
};

// The batch line and its gauge, which measures the bytes of the blocks done.
void ExpectBatchShows(ProgressDialog& progress, const wxString& batchLabel, int share,
                      const wxString& item) {
    EXPECT_TRUE(progress.IsShown());
    EXPECT_EQ(progress.GetTitle(), "Converting...");
    EXPECT_EQ(progress.BatchLabel->GetLabel(), batchLabel);
    EXPECT_EQ(progress.BatchGauge->GetRange(), ProgressDialog::kBatchRange);
    EXPECT_EQ(progress.BatchGauge->GetValue(), share);
    EXPECT_EQ(progress.ItemLabel->GetLabel(), item);
}

// The one message box that ends a batch in which something was not done; the reader gets its
// text.
class ExpectReport : public wxExpectModalBase<wxMessageDialog, ExpectReport> {
public:
    explicit ExpectReport(std::function<void(const std::string&)> read) : m_read(std::move(read)) {}

protected:
    int OnInvoked(wxMessageDialog* box) const override {
        const long style = box->GetMessageDialogStyle();
        EXPECT_TRUE(style & wxOK);
        EXPECT_FALSE(style & (wxYES_NO | wxCANCEL));
        m_read(box->GetMessage().ToStdString());
        return wxID_OK;
    }

    wxString GetDefaultDescription() const override { return "the report at the end of a batch"; }

private:
    std::function<void(const std::string&)> m_read;
};

std::string Path(const wxString& path) {
    return path.ToStdString();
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

void ChooseStoresOf(ConversionSettings& settings, const TankBuilder& block) {
    for (const TankIndexRecord& record : block.Records()) {
        const StoreInfo info{record.Type, static_cast<uint32_t>(record.Code), record.DataFormat,
                             record.Frequency};
        if (record.Type == Snip && settings.SpikeStore.Code == 0) {
            settings.SpikeStore = info;
        } else if (record.Type == Stream && settings.LfpStore.Code == 0) {
            settings.LfpStore = info;
        } else if (record.Type == StrobeOn && settings.EventStores.empty()) {
            settings.EventStores = {info};
        }
        if (record.Channel != 0 && record.Code > 2) {
            settings.ChannelSelection.emplace(record.Channel, true);
        }
    }
}

size_t SpikeCount(const wxString& plxPath) {
    return testkit::PlxFile::Load(plxPath).SpikeBlocks().size();
}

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
    wxTEST_DIALOG(result = app->OnInit(), wxExpectDismissableModal<VorlendDlg>(wxID_CANCEL));
    EXPECT_FALSE(result);
    EXPECT_FALSE(wxFileExists(block + ".plx"));
    EXPECT_EQ(OpenProgressDialog(), nullptr);
}

TEST_F(BatchDriver, AllBlocksOfTheTankAreConvertedAskingBeforeEachOverwrite) {
    const TankBuilder content = SpikeBlock();
    for (const char* name : {"b1", "b2", "b3", "b4"}) {
        content.WriteBlock(tank.Path(), name);
    }
    wxFileName::Mkdir(tank / "notes"); // no block files: never counted, never mentioned
    // A block that lost its data file is no block to convert, but is named in the report.
    content.WriteBlock(tank.Path(), "half");
    wxRemoveFile(FindFirstBlockFile(tank / "half", "*.tev"));
    // Only a hidden index: counted as a block, then skipped for want of a visible one.
    content.WriteBlock(tank.Path(), "hidden");
    const wxString hiddenIndex = FindFirstBlockFile(tank / "hidden", "*.tsq");
    wxRenameFile(hiddenIndex, tank / "hidden" / ".index.tsq");
    testkit::MakeHidden(tank / "hidden" / ".index.tsq");

    // The batch goes in the order of the blocks' names, whatever order the folder lists them in.
    // The progress counts the blocks the report counts: the folders that lost a file as well.
    // The blocks weigh the same.
    const std::vector<wxString> blocks = {tank / "b1", tank / "b2", tank / "b3", tank / "b4"};
    const std::vector<unsigned char> old = {'o', 'l', 'd'};
    for (size_t i : {1u, 2u, 3u}) {
        testkit::WriteFileBytes(blocks[i] + ".plx", old);
    }

    app->Settings.BlockPath = blocks[2];
    app->Settings.ConvertAllBlocks = true;
    ChooseStoresOf(app->Settings, content);

    bool result = true;
    wxTEST_DIALOG(result = app->OnInit(), wxExpectDismissableModal<VorlendDlg>(wxID_OK),
                  ExpectOverwriteQuestion(blocks[1] + ".plx", wxID_NO,
                                          [&](ProgressDialog& progress) {
                                              ExpectBatchShows(progress, "File 1 out of 6", 250,
                                                               DisplayNameOf(blocks[0]));
                                          }),
                  // The skipped block keeps its number, which is passed over; its bytes leave the
                  // batch.
                  ExpectOverwriteQuestion(blocks[2] + ".plx", wxID_YES,
                                          [&](ProgressDialog& progress) {
                                              ExpectBatchShows(progress, "File 1 out of 6", 333,
                                                               DisplayNameOf(blocks[0]));
                                          }),
                  ExpectOverwriteQuestion(blocks[3] + ".plx", wxID_YES,
                                          [&](ProgressDialog& progress) {
                                              ExpectBatchShows(progress, "File 3 out of 6", 666,
                                                               DisplayNameOf(blocks[2]));
                                              // the block before it is done
                                              EXPECT_EQ(progress.FileGauge->GetValue(), 100);
                                          }),
                  // The block the user chose not to overwrite is no failure.
                  ExpectReport([&](const std::string& text) {
                      EXPECT_EQ(text,
                                "2 of 6 blocks were not converted.\n\n"
                                "half was not converted: no data file (.tev) in the folder.\n\n"
                                "hidden was not converted: its only index file, .index.tsq, is "
                                "hidden.");
                  }));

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
    // The paths of the last converted block stay in the settings.
    EXPECT_EQ(app->Settings.PlxPath, blocks[3] + ".plx");
    EXPECT_EQ(app->Settings.TsqPath, FindFirstBlockFile(blocks[3], "*.tsq"));
    EXPECT_EQ(app->Settings.TevPath, FindFirstBlockFile(blocks[3], "*.tev"));
}

// "Do the same for the other blocks of this batch": the first question's answer stands for every
// other existing PLX file; no other question is asked (an unexpected one fails the test).
struct WholeBatchCase {
    const char* Name;
    int Answer;
    bool Overwritten;
};

class WholeBatchAnswer : public BatchDriver, public testing::WithParamInterface<WholeBatchCase> {};

TEST_P(WholeBatchAnswer, IsAskedOnceAndStandsForEveryExistingPlxFile) {
    const TankBuilder content = SpikeBlock();
    const std::vector<unsigned char> old = {'o', 'l', 'd'};
    std::vector<wxString> blocks;
    for (const char* name : {"b1", "b2", "b3", "b4"}) {
        blocks.push_back(content.WriteBlock(tank.Path(), name));
    }
    for (size_t i : {1u, 2u, 3u}) { // b1 has no PLX file yet
        testkit::WriteFileBytes(blocks[i] + ".plx", old);
    }
    app->Settings.BlockPath = blocks[0];
    app->Settings.ConvertAllBlocks = true;
    ChooseStoresOf(app->Settings, content);

    wxTEST_DIALOG(
        app->OnInit(), wxExpectDismissableModal<VorlendDlg>(wxID_OK),
        ExpectOverwriteQuestion(blocks[1] + ".plx", GetParam().Answer, {.ForTheWholeBatch = true}));

    ASSERT_TRUE(wxFileExists(blocks[0] + ".plx"));
    EXPECT_EQ(SpikeCount(blocks[0] + ".plx"), 2u);
    for (size_t i : {1u, 2u, 3u}) {
        if (GetParam().Overwritten) {
            EXPECT_EQ(SpikeCount(blocks[i] + ".plx"), 2u) << blocks[i];
        } else {
            EXPECT_EQ(testkit::ReadFileBytes(blocks[i] + ".plx"), old) << blocks[i];
        }
    }
}

INSTANTIATE_TEST_SUITE_P(YesOrNo, WholeBatchAnswer,
                         testing::Values(WholeBatchCase{"Yes", wxID_YES, true},
                                         WholeBatchCase{"No", wxID_NO, false}),
                         [](const auto& row) { return std::string(row.param.Name); });

// Only the read-only file's question says so, with what then becomes of it on this system.
TEST_F(BatchDriver, TheQuestionSaysWhenThePlxFileIsReadOnly) {
    const TankBuilder content = SpikeBlock();
    const wxString locked = content.WriteBlock(tank.Path(), "b1");
    const wxString open = content.WriteBlock(tank.Path(), "b2");
    testkit::WriteFileBytes(locked + ".plx", {'o', 'l', 'd'});
    testkit::WriteFileBytes(open + ".plx", {'o', 'l', 'd'});
    ASSERT_TRUE(wxFileName(locked + ".plx").SetPermissions(wxS_IRUSR | wxS_IRGRP | wxS_IROTH));
    app->Settings.BlockPath = locked;
    app->Settings.ConvertAllBlocks = true;
    ChooseStoresOf(app->Settings, content);

    wxTEST_DIALOG(app->OnInit(), wxExpectDismissableModal<VorlendDlg>(wxID_OK),
                  ExpectOverwriteQuestion(locked + ".plx", wxID_NO, {.ReadOnly = true}),
                  ExpectOverwriteQuestion(open + ".plx", wxID_NO));
    // So that the folder can go on every system.
    wxFileName(locked + ".plx").SetPermissions(wxS_IRUSR | wxS_IWUSR);
}

// From the moment the window is on screen, and behind a question asked before the first block.
TEST_F(BatchDriver, TheProgressWindowNeverShowsAPlaceholder) {
    const TankBuilder content = SpikeBlock();
    const wxString first = content.WriteBlock(tank.Path(), "b1");
    content.WriteBlock(tank.Path(), "b2");
    testkit::WriteFileBytes(first + ".plx", {'o', 'l', 'd'});
    app->Settings.BlockPath = first;
    app->Settings.ConvertAllBlocks = true;
    ChooseStoresOf(app->Settings, content);

    testkit::ProgressTextsSeen seen;
    wxTEST_DIALOG(app->OnInit(), wxExpectDismissableModal<VorlendDlg>(wxID_OK),
                  ExpectOverwriteQuestion(first + ".plx", wxID_YES, [](ProgressDialog& progress) {
                      EXPECT_EQ(progress.BatchLabel->GetLabel(), "2 blocks to convert");
                      EXPECT_EQ(progress.ItemLabel->GetLabel(), "");
                  }));
    ASSERT_FALSE(seen.Texts.empty());
    EXPECT_EQ(std::count(seen.Texts.begin(), seen.Texts.end(), "Label"), 0)
        << testing::PrintToString(seen.Texts);
}

// A tank of forty blocks of which all but the first lost their data files: the report names
// every one of them, in the order of their names, whatever order the folder lists them in.
TEST_F(BatchDriver, TheReportNamesEveryBlockNotConvertedInNameOrder) {
    const TankBuilder content = SpikeBlock();
    for (int n = 1; n <= 40; ++n) {
        const wxString block = content.WriteBlock(tank.Path(), wxString::Format("Block-%d", n));
        if (n > 1) {
            wxRemoveFile(FindFirstBlockFile(block, "*.tev"));
        }
    }
    app->Settings.BlockPath = tank / "Block-1";
    app->Settings.ConvertAllBlocks = true;
    ChooseStoresOf(app->Settings, content);

    std::string expected = "39 of 40 blocks were not converted.\n";
    for (int n = 2; n <= 13; ++n) {
        expected += "\nBlock-" + std::to_string(n) +
                    " was not converted: no data file (.tev) in the folder.\n";
    }
    expected += "\nBlock-14 to Block-40 were not converted: no data file (.tev) in the folder.";
    wxTEST_DIALOG(app->OnInit(), wxExpectDismissableModal<VorlendDlg>(wxID_OK),
                  ExpectReport([&](const std::string& text) { EXPECT_EQ(text, expected); }));
    EXPECT_TRUE(wxFileExists(tank / "Block-1.plx"));
}

TEST_F(BatchDriver, TheChosenBlockAloneIsConvertedWhenNotAllBlocksAreAsked) {
    const TankBuilder content = SpikeBlock();
    const wxString chosen = content.WriteBlock(tank.Path(), "Block.2");
    content.WriteBlock(tank.Path(), "Block-3");
    app->Settings.BlockPath = chosen;
    ChooseStoresOf(app->Settings, content);
    app->Settings.ChannelSelection[2] = false;

    bool result = true;
    wxTEST_DIALOG(result = app->OnInit(), wxExpectDismissableModal<VorlendDlg>(wxID_OK));
    EXPECT_FALSE(result);
    ASSERT_TRUE(wxFileExists(tank / "Block.2.plx"));
    EXPECT_EQ(SpikeCount(tank / "Block.2.plx"), 1u); // channel 2 was switched off
    EXPECT_FALSE(wxFileExists(tank / "Block-3.plx"));
}

// The options dialog keeps the stores of the block read before: a block of the tank without one
// of them fails, is named in the report with the reason, and keeps its older PLX file.
TEST_F(BatchDriver, ABlockWithoutAChosenStoreFailsInTheReportAndKeepsItsOlderFile) {
    const TankBuilder content = SpikeBlock();
    const wxString first = content.WriteBlock(tank.Path(), "b1");
    TankBuilder withoutStream;
    for (const TankIndexRecord& record : content.Records()) {
        if (record.Type != Stream) {
            withoutStream.AddRecord(record);
        }
    }
    const wxString second = withoutStream.WriteBlock(tank.Path(), "b2");
    const std::vector<unsigned char> old = {'o', 'l', 'd'};
    testkit::WriteFileBytes(second + ".plx", old);
    app->Settings.BlockPath = first;
    app->Settings.ConvertAllBlocks = true;
    ChooseStoresOf(app->Settings, content);

    bool result = true;
    wxTEST_DIALOG(result = app->OnInit(), wxExpectDismissableModal<VorlendDlg>(wxID_OK),
                  ExpectOverwriteQuestion(second + ".plx", wxID_YES),
                  ExpectReport([&](const std::string& text) {
                      EXPECT_EQ(text, "1 of 2 blocks was not converted.\n\n"
                                      "b2 was not converted: the block has no store LFP1; " +
                                          Path(second + ".plx") + " is as it was.");
                  }));
    EXPECT_FALSE(result);
    EXPECT_EQ(SpikeCount(first + ".plx"), 2u);
    EXPECT_EQ(testkit::ReadFileBytes(second + ".plx"), old);
    wxArrayString left;
    wxDir::GetAllFiles(tank.Path(), &left, "*.plx*", wxDIR_FILES);
    EXPECT_EQ(left.size(), 2u) << testing::PrintToString(
        std::vector<wxString>(left.begin(), left.end()));
}

TEST_F(BatchDriver, EachBlockThatCannotBeConvertedIsNamedWithItsReasonInOneReport) {
    const TankBuilder content = SpikeBlock();
    content.WriteBlock(tank.Path(), "half");
    wxRemoveFile(FindFirstBlockFile(tank / "half", "*.tev"));
    content.WriteBlock(tank.Path(), "tevfolder");
    wxRemoveFile(FindFirstBlockFile(tank / "tevfolder", "*.tev"));
    wxFileName::Mkdir(tank / "tevfolder" / "x.tev");
    wxFileName::Mkdir(tank / "notes" / "drafts", wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    testkit::WriteFileBytes(tank / "afile", {1});
    content.WriteBlock(tank.Path(), "Taken");
    wxFileName::Mkdir(tank / "Taken.plx"); // a folder where the PLX file would go

    struct Case {
        wxString BlockPath;
        bool AllBlocks;
        std::string Report;
    };
    const Case cases[] = {
        {tank / "half", false, "half was not converted: no data file (.tev) in the folder."},
        {tank / "tevfolder", false,
         "tevfolder was not converted: x.tev is a folder, not the block's data file."},
        // A folder typed after a first scan kept "Convert" enabled.
        {tank / "notes", false,
         "notes was not converted: no index file (.tsq) or data file (.tev) in the folder."},
        {tank / "missing", false, "missing was not converted: there is no such folder."},
        {tank / "afile", false, "afile was not converted: it is not a folder."},
        // Refused before anything is converted: nothing for the file layer to say.
        {tank / "Taken", false,
         "Taken was not converted: " + Path(tank / "Taken.plx") + " is a folder, not a PLX file."},
        {tank / "Taken", true,
         "3 of 3 blocks were not converted.\n\n"
         "half was not converted: no data file (.tev) in the folder.\n\n"
         "Taken was not converted: " +
             Path(tank / "Taken.plx") +
             " is a folder, not a PLX file.\n\n"
             "tevfolder was not converted: x.tev is a folder, not the block's data file."},
        {tank / "notes" / "drafts", true,
         "No block folder (a folder holding a .tsq and a .tev file) was found in " +
             Path(tank / "notes") + "."},
    };
    for (const Case& c : cases) {
        app->Settings.BlockPath = c.BlockPath;
        app->Settings.ConvertAllBlocks = c.AllBlocks;
        ChooseStoresOf(app->Settings, content);
        bool result = true;
        wxTEST_DIALOG(result = app->OnInit(), wxExpectDismissableModal<VorlendDlg>(wxID_OK),
                      ExpectReport([&](const std::string& text) { EXPECT_EQ(text, c.Report); }));
        EXPECT_FALSE(result) << c.BlockPath;
        EXPECT_EQ(OpenProgressDialog(), nullptr);
    }
    wxArrayString plxFiles;
    EXPECT_EQ(wxDir::GetAllFiles(tank.Path(), &plxFiles, "*.plx"), 0u);
}

// A file that cannot be opened is said once, in the report's own words with the system's
// reason; the toolkit's message of it is not shown beside them.
TEST_F(BatchDriver, AFileThatDoesNotOpenIsSaidOnceInTheReport) {
    wxFileName::Mkdir(tank / "Broken");
    if (!testkit::MakeSymbolicLink("/nonexistent/x.tsq", tank / "Broken" / "x.tsq") ||
        !DiskEntryExists(tank / "Broken" / "x.tsq")) {
        GTEST_SKIP() << "no dangling link here: none can be made, or it reads as missing (Wine)";
    }
    testkit::WriteFileBytes(tank / "Broken" / "x.tev", {0, 0, 0, 0});
    app->Settings.BlockPath = tank / "Broken";
    ChooseStoresOf(app->Settings, SpikeBlock());

    testkit::LogCapture log;
    bool result = true;
    const std::string index = Path(tank / "Broken" / "x.tsq");
    wxTEST_DIALOG(result = app->OnInit(), wxExpectDismissableModal<VorlendDlg>(wxID_OK),
                  ExpectReport([&](const std::string& text) {
                      EXPECT_EQ(text, "Broken was not converted: cannot open the index file " +
                                          index + " (No such file or directory).");
                  }));
    EXPECT_FALSE(result);
    EXPECT_TRUE(log.Messages().empty()) << testing::PrintToString(log.Messages());
    EXPECT_FALSE(wxFileExists(tank / "Broken.plx"));
}

// A PLX file that cannot be written whole (here: the process may write no more than 64 KB to
// a file, as a full disk refuses the rest): the report names the PLX file, never a file
// descriptor or the temporary name the file is made under, and says what is left at its path:
// the older PLX file as it was, or none.
TEST_F(BatchDriver, AFailedWriteIsReportedUnderThePlxFilesName) {
    SKIP_ON_WINDOWS("a full disk is made with a file size limit, which Windows lacks");
#ifndef _WIN32
    TankBuilder content;
    for (int i = 0; i < 2000; ++i) {
        content.AddSnip("eNeu", 1, 0, 1.0 + i * 0.001, std::vector<float>(32, 0.001f));
    }
    const wxString block = content.WriteBlock(tank.Path(), "Block-2");
    const std::string plx = Path(block + ".plx");
    const std::vector<unsigned char> older = {'o', 'l', 'd'};
    app->Settings.BlockPath = block;
    ChooseStoresOf(app->Settings, content);

    for (const bool olderThere : {false, true}) {
        SCOPED_TRACE(olderThere ? "an older PLX file" : "no older PLX file");
        if (olderThere) {
            testkit::WriteFileBytes(block + ".plx", older);
        }
        testkit::CheckCapture checks; // the write's own check is reported as the batch goes
        std::string report;
        {
            rlimit previous{};
            getrlimit(RLIMIT_FSIZE, &previous);
            rlimit small = previous;
            small.rlim_cur = 64 * 1024;
            ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
            const auto previousSignal = std::signal(SIGXFSZ, SIG_IGN);
            const auto read = [&](const std::string& text) { report = text; };
            if (olderThere) {
                wxTEST_DIALOG(app->OnInit(), wxExpectDismissableModal<VorlendDlg>(wxID_OK),
                              ExpectOverwriteQuestion(block + ".plx", wxID_YES),
                              ExpectReport(read));
            } else {
                wxTEST_DIALOG(app->OnInit(), wxExpectDismissableModal<VorlendDlg>(wxID_OK),
                              ExpectReport(read));
            }
            std::signal(SIGXFSZ, previousSignal);
            setrlimit(RLIMIT_FSIZE, &previous);
        }
        EXPECT_EQ(report.rfind("Block-2 was not converted: writing the PLX file failed (File too "
                               "large); " +
                                   (olderThere ? plx + " is as it was"
                                               : std::string("no PLX file was written")) +
                                   ".\n",
                               0),
                  0u)
            << report;
        // Said once: the toolkit's own message of it is not shown beside.
        EXPECT_EQ(report.find("can't write"), std::string::npos) << report;
        EXPECT_EQ(report.find("descriptor"), std::string::npos) << report;
        // The first refused write, and nothing after it: the block stopped there.
        EXPECT_EQ(checks.Checks().size(), 1u) << testing::PrintToString(checks.Conditions());
        EXPECT_EQ(report.find(".partial"), std::string::npos) << report;
        if (olderThere) {
            EXPECT_EQ(testkit::ReadFileBytes(block + ".plx"), older);
        } else {
            EXPECT_FALSE(wxFileExists(block + ".plx"));
        }
        wxArrayString leftovers;
        EXPECT_EQ(wxDir::GetAllFiles(tank.Path(), &leftovers, "*.plx?*", wxDIR_FILES), 0u);
    }
#endif
}

// A data file that cannot give the samples of any record, a snippet store that is not float32,
// or a stream store whose records are half of a format no one knows: the same check fails for
// many records. Each check reaches the assertion handler once per block, and the report counts
// the records that failed it, each once, though both passes over the index look at them.
TEST_F(BatchDriver, EachFailedCheckIsReportedOnceABlockAndCountedInTheReport) {
    const auto snips = [](std::function<void(TankIndexRecord&)> spoil) {
        return [spoil](TankBuilder& content) {
            for (int i = 0; i < 5321; ++i) {
                spoil(content.AddSnip("eNeu", 1 + i % 2, 0, 1.0 + i * 0.01,
                                      std::vector<float>(8, 0.f)));
            }
        };
    };
    struct Case {
        const char* Condition;
        const char* Function;
        const char* Told; // after the block's name
        std::function<void(TankBuilder&)> Build;
    };
    const Case cases[] = {
        {"nBytesInWaveform==cnt", "ConvertBlock",
         "5 321 spike waveforms of %s could not be read in full: its .tev ends early.",
         snips([](TankIndexRecord& spike) { spike.DataOffset += 1 << 20; })}, // past the data
        {"0==db.format", "ConvertBlock",
         "5 321 spike waveforms of %s are not stored as 32-bit floats: they were read as "
         "floats, and their values are likely wrong.",
         snips([](TankIndexRecord& spike) { spike.DataFormat = Int16Samples; })},
        {"Uknown data format", "GetNPer",
         "10 records of %s have a sample format Vorlend does not know: their samples were left "
         "out.",
         [](TankBuilder& content) {
             for (int i = 0; i < 20; ++i) {
                 content.AddStream("LFP1", 1, 1.0 + i * 0.01, Int16Samples, {1, 2, 3, 4})
                     .DataFormat = i % 2 == 0 ? 7 : Int16Samples;
             }
         }},
    };
    for (const Case& c : cases) {
        TankBuilder content;
        c.Build(content);
        app->Settings = ConversionSettings{};
        ChooseStoresOf(app->Settings, content);
        for (const char* name : {"Block-3", "Block-4"}) {
            app->Settings.BlockPath = content.WriteBlock(tank.Path(), name);
        }
        app->Settings.ConvertAllBlocks = true;

        testkit::CheckCapture checks;
        std::string report;
        wxTEST_DIALOG(app->OnInit(), wxExpectDismissableModal<VorlendDlg>(wxID_OK),
                      ExpectReport([&](const std::string& text) { report = text; }));
        EXPECT_EQ(checks.Count(c.Condition), 2u) << c.Condition; // once for each block
        EXPECT_EQ(checks.Checks().size(), 2u) << testing::PrintToString(checks.Conditions());
        EXPECT_EQ(checks.Checks()[0].Function, c.Function);
        for (const char* name : {"Block-3", "Block-4"}) {
            EXPECT_NE(report.find(std::string(name) + " was converted, but:\n    " +
                                  wxString::Format(c.Told, name).ToStdString()),
                      std::string::npos)
                << report;
            EXPECT_TRUE(wxFileExists(tank / name + ".plx"));
            wxRemoveFile(tank / name + ".plx");
        }
    }
}

// "Stop" on the box of a failed check: the toolkit marks the request for a debugger to break
// on. The block stops and leaves its older PLX file as it was, the blocks after it are not
// started, and the mark is cleared, so no later check of the toolkit breaks on it.
TEST_F(BatchDriver, StopOnAFailedCheckStopsTheBlockAndTheRestOfTheBatch) {
    const TankBuilder content = SpikeBlock();
    for (const char* name : {"b1", "b2", "b3"}) {
        content.WriteBlock(tank.Path(), name);
    }
    const std::vector<wxString> blocks = {tank / "b1", tank / "b2", tank / "b3"}; // name order
    TankBuilder int16Spikes = SpikeBlock(); // fails "0==db.format" at its first spike
    for (const TankIndexRecord& record : content.Records()) {
        if (record.Type == Snip) {
            int16Spikes.AddSnip("eNeu", 3, 0, 100.9, std::vector<float>(32, 0.f)).DataFormat =
                Int16Samples;
        }
    }
    int16Spikes.WriteBlock(tank.Path(), wxFileName(blocks[1]).GetFullName());
    const std::vector<unsigned char> old = {'o', 'l', 'd'};
    testkit::WriteFileBytes(blocks[1] + ".plx", old);
    app->Settings.BlockPath = blocks[0];
    app->Settings.ConvertAllBlocks = true;
    ChooseStoresOf(app->Settings, content);

    static int s_boxesShown;
    s_boxesShown = 0;
    const wxAssertHandler_t previous = wxSetAssertHandler(
        [](const wxString&, int, const wxString&, const wxString&, const wxString&) {
            ++s_boxesShown;
            wxTrapInAssert = true; // what "Stop" does
        });
    std::string report;
    wxTEST_DIALOG(app->OnInit(), wxExpectDismissableModal<VorlendDlg>(wxID_OK),
                  ExpectOverwriteQuestion(blocks[1] + ".plx", wxID_YES),
                  ExpectReport([&](const std::string& text) { report = text; }));
    wxSetAssertHandler(previous);

    EXPECT_EQ(s_boxesShown, 1);
    EXPECT_FALSE(wxTrapInAssert);
    EXPECT_EQ(SpikeCount(blocks[0] + ".plx"), 2u);
    EXPECT_EQ(testkit::ReadFileBytes(blocks[1] + ".plx"), old);
    EXPECT_FALSE(wxFileExists(blocks[2] + ".plx"));
    const auto name = [](const wxString& block) {
        return wxFileName(block).GetFullName().ToStdString();
    };
    for (const std::string& line :
         {name(blocks[1]) + " was not converted: stopped at a failed check, as asked; " +
              Path(blocks[1]) + ".plx is as it was.",
          name(blocks[2]) + " was not converted: not started, as the batch was stopped."}) {
        EXPECT_NE(report.find(line), std::string::npos) << line << "\n" << report;
    }
    // Named as a block, not as letters of the random temporary folder ("b1" in ".../b67b8b17").
    EXPECT_EQ(report.find(name(blocks[0]) + " was"), std::string::npos) << report;
}

// Every kind of broken block in one tank, converted as the user "nobody" (whom the folder that
// may not be read stops, as root it does not): the report names each block that was not
// converted with the reason vorlend-cli gives it (see its tests and the batch's), and the one
// converted with failed checks; folders that hold nothing of a block go unmentioned.
TEST_F(BatchDriver, TheReportOfABrokenTankNamesEachBlockWithItsReason) {
    SKIP_ON_WINDOWS("a folder that may not be read is made with POSIX access rights");
#ifndef _WIN32
    brokentank::BrokenTank broken;
    app->Settings.BlockPath = brokentank::Join(broken.Tank, "Block-1");
    app->Settings.ConvertAllBlocks = true;
    ChooseStoresOf(app->Settings, brokentank::Content());

    testkit::CheckCapture checks; // the short block's check is reported as the batch goes
    std::string report;
    {
        brokentank::ActingAsNobody nobody;
        wxTEST_DIALOG(app->OnInit(), wxExpectDismissableModal<VorlendDlg>(wxID_OK),
                      ExpectReport([&](const std::string& text) { report = text; }));
    }
    // Once for the spikes past the data file's end, once for the stream past it.
    EXPECT_EQ(checks.Count(brokentank::kShortDataCheck), 2u);
    // In the order of the blocks' names, each after a blank line.
    std::vector<std::string> told = {"6 of 10 blocks were not converted.\n"};
    for (const brokentank::Expected& block : broken.Blocks()) {
        const std::string name = block.Name;
        switch (block.Fate) {
        case brokentank::Expected::Converted:
            EXPECT_EQ(report.find(name + " "), std::string::npos) << report;
            break;
        case brokentank::Expected::ConvertedWithChecks:
        case brokentank::Expected::ConvertedWithWarning:
            told.push_back("\n" + name + " was converted, but:\n    " + block.Reason + ".");
            break;
        case brokentank::Expected::NotABlock:
        case brokentank::Expected::Failed:
            told.push_back("\n" + name + " was not converted: " + block.Reason + ".");
            break;
        }
        EXPECT_EQ(wxFileExists(broken.Tank + "/" + name + ".plx"),
                  block.Fate == brokentank::Expected::Converted ||
                      block.Fate == brokentank::Expected::ConvertedWithChecks ||
                      block.Fate == brokentank::Expected::ConvertedWithWarning)
            << name;
    }
    size_t from = 0;
    for (const std::string& part : told) {
        const size_t at = report.find(part, from);
        EXPECT_NE(at, std::string::npos) << "in this order: " << part << "\n" << report;
        from = at == std::string::npos ? from : at;
    }
    EXPECT_EQ(report.rfind(told[0], 0), 0u) << report;
    for (const char* unmentioned : {"Notes", "Block-7.plx was", "Block-7.plx to"}) {
        EXPECT_EQ(report.find(unmentioned), std::string::npos) << report;
    }
#endif
}

#ifndef _WIN32
// The numbers of "<what> <k> of <N>" in the texts, N of each.
std::vector<int> CountsIn(const std::vector<std::string>& texts, const std::string& what) {
    const std::regex counted(what + " [0-9]+ (of|out of) ([0-9]+)");
    std::vector<int> counts;
    for (const std::string& text : texts) {
        for (auto match = std::sregex_iterator(text.begin(), text.end(), counted);
             match != std::sregex_iterator(); ++match) {
            counts.push_back(std::stoi((*match)[2]));
        }
    }
    return counts;
}
#endif

// A tank of every kind of broken folder: the dialog's status line, the progress window's "out
// of N", the report's "of N" and vorlend-cli's "Block k of N" count the same blocks, those the
// tank's rules count (Notes and Block-7.plx hold nothing of a block and are none).
TEST_F(BatchDriver, TheStatusLineTheProgressTheReportAndVorlendCliCountTheSameBlocks) {
    SKIP_ON_WINDOWS("the folder that may not be read is made with POSIX access rights");
#ifndef _WIN32
    brokentank::BrokenTank broken;
    const int blocks = static_cast<int>(broken.Blocks().size());
    std::optional<brokentank::ActingAsNobody> nobody(std::in_place);

    ConversionSettings typed;
    VorlendDlg dialog(&typed, nullptr);
    dialog.InitDialog();
    dialog.BlockPathText->SetValue(broken.Tank);
    wxString status = dialog.StatusText->GetLabel();
    status.Replace("\n", " ");
    EXPECT_EQ(status.ToStdString().rfind(
                  wxString::Format("This is a tank of %d blocks", blocks).ToStdString(), 0),
              0u)
        << status;

    app->Settings.BlockPath = brokentank::Join(broken.Tank, "Block-1");
    app->Settings.ConvertAllBlocks = true;
    ChooseStoresOf(app->Settings, brokentank::Content());
    testkit::CheckCapture checks; // the short block's checks
    testkit::ProgressTextsSeen seen;
    std::string report;
    wxTEST_DIALOG(app->OnInit(), wxExpectDismissableModal<VorlendDlg>(wxID_OK),
                  ExpectReport([&](const std::string& text) { report = text; }));
    const std::vector<int> progress = CountsIn(seen.Texts, "File");
    ASSERT_FALSE(progress.empty()) << testing::PrintToString(seen.Texts);
    EXPECT_EQ(progress, std::vector<int>(progress.size(), blocks));
    EXPECT_EQ(report.substr(0, report.find('\n')),
              wxString::Format("6 of %d blocks were not converted.", blocks).ToStdString());
    nobody.reset();

    testkit::RunOptions asNobody;
    asNobody.AsUnprivilegedUser = true;
    const testkit::ProgramRun run =
        testkit::RunProgram(VORLEND_CLI_PATH,
                            {"--all-blocks", "--overwrite",
                             std::string(brokentank::Join(broken.Tank, "Block-1").utf8_str())},
                            asNobody);
    const std::vector<int> cli = CountsIn({run.Err}, "Block");
    ASSERT_FALSE(cli.empty()) << run.Err;
    EXPECT_EQ(cli, std::vector<int>(cli.size(), blocks)) << run.Err;
#endif
}

TEST_F(BatchDriver, BlockPathsAreNormalisedBeforeThePlxPathAndTheTankAreDerived) {
    const TankBuilder content = SpikeBlock();
    const wxString block = content.WriteBlock(tank.Path(), "B");
    content.WriteBlock(tank.Path(), "C");
    content.WriteBlock(block, "inner"); // a block inside the block: never the tank's
    ChooseStoresOf(app->Settings, content);

    for (const char* typed : {"/.", "//", "/./", "/inner/..", "///"}) {
        app->Settings.BlockPath = block + typed;
        app->Settings.ConvertAllBlocks = false;
        wxTEST_DIALOG(app->OnInit(), wxExpectDismissableModal<VorlendDlg>(wxID_OK));
        EXPECT_TRUE(wxFileExists(tank / "B.plx")) << typed;
        EXPECT_EQ(app->Settings.PlxPath, tank / "B.plx") << typed;
        wxRemoveFile(tank / "B.plx");
    }
    wxArrayString inside;
    EXPECT_EQ(wxDir::GetAllFiles(block, &inside, "*.plx", wxDIR_FILES | wxDIR_HIDDEN), 0u);

    app->Settings.BlockPath = block + "/.";
    app->Settings.ConvertAllBlocks = true;
    wxTEST_DIALOG(app->OnInit(), wxExpectDismissableModal<VorlendDlg>(wxID_OK));
    EXPECT_TRUE(wxFileExists(tank / "B.plx"));
    EXPECT_TRUE(wxFileExists(tank / "C.plx"));
    EXPECT_FALSE(wxFileExists(block / "inner.plx"));
}

// Failed checks reach Vorlend's own box whatever the build left installed: nothing (a release
// build's main switches reports off) or the toolkit's own box (a debug build's). A handler
// installed on purpose, as a test's, stays.
TEST_F(BatchDriver, StartUpInstallsVorlendsBoxForFailedChecksInEveryBuild) {
    const wxAssertHandler_t testHandler = wxSetAssertHandler(nullptr);
    wxSetDefaultAssertHandler();
    const wxAssertHandler_t toolkits = wxSetAssertHandler(nullptr);
    const struct {
        const char* Name;
        wxAssertHandler_t Before;
        wxAssertHandler_t After;
    } cases[] = {
        {"release build", nullptr, ShowFailedCheckBox},
        {"debug build", toolkits, ShowFailedCheckBox},
        {"a handler of its own", testHandler, testHandler},
    };
    for (const auto& c : cases) {
        wxSetAssertHandler(c.Before);
        wxTEST_DIALOG(app->OnInit(), wxExpectDismissableModal<VorlendDlg>(wxID_CANCEL));
        EXPECT_EQ(wxSetAssertHandler(testHandler), c.After) << c.Name;
    }
}

} // namespace
