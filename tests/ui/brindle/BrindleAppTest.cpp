#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#ifndef _WIN32
#include <dlfcn.h>
#include <sys/mount.h>
#include <unistd.h>
#endif

#include <wx/app.h>
#include <wx/confbase.h>
#include <wx/filedlg.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/gauge.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

#include "FileSystemTesting.h"
#include "GuiTesting.h"
#include "ProgressTextsSeen.h"
#include "tests/engine/transfer/CopierFixture.h"
#include "ui/brindle/BrindleApp.h"
#include "ui/brindle/BrindleConfig.h"
#include "ui/brindle/UnitsDestinationDialog.h"
#include "ui/common/ProgressDialog.h"

using copiertest::Exists;
using copiertest::Snapshot;
using copiertest::SortedTank;
using testkit::ReadFileBytes;

// GTK's file chooser hands out only files a user picked on screen, and a dialog that a test
// answers is never on screen. The tests stand in for that user at the toolkit's edge: while
// files are staged, the chooser reports them as its (multiple) selection; otherwise GTK answers.
namespace {
std::vector<std::string>* g_stagedFiles = nullptr;

#ifndef _WIN32
template <typename Function> Function Gtk(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}
#endif

class StagedFiles {
public:
    explicit StagedFiles(std::vector<std::string> files) : m_files(std::move(files)) {
        g_stagedFiles = &m_files;
    }
    ~StagedFiles() { g_stagedFiles = nullptr; }
    StagedFiles(const StagedFiles&) = delete;
    StagedFiles& operator=(const StagedFiles&) = delete;

private:
    std::vector<std::string> m_files;
};
} // namespace

#ifndef _WIN32
extern "C" int gtk_file_chooser_get_select_multiple(void* chooser) {
    if (g_stagedFiles) {
        return 1;
    }
    return Gtk<int (*)(void*)>("gtk_file_chooser_get_select_multiple")(chooser);
}

extern "C" void* gtk_file_chooser_get_filenames(void* chooser) {
    if (!g_stagedFiles) {
        return Gtk<void* (*)(void*)>("gtk_file_chooser_get_filenames")(chooser);
    }
    auto append = Gtk<void* (*)(void*, void*)>("g_slist_append");
    auto copy = Gtk<char* (*)(const char*)>("g_strdup");
    void* list = nullptr;
    for (const auto& file : *g_stagedFiles) {
        list = append(list, copy(file.c_str()));
    }
    return list;
}
#endif

namespace {

// The progress window while a batch runs, or null.
ProgressDialog* OpenProgressDialog() {
    for (wxWindow* window : wxTopLevelWindows) {
        if (auto* progress = dynamic_cast<ProgressDialog*>(window)) {
            return progress;
        }
    }
    return nullptr;
}

// A BrindleApp next to the test program's own application object, which stays the current one.
class ScopedBrindleApp {
public:
    ScopedBrindleApp() : m_testApp(wxApp::GetInstance()), m_app(std::make_unique<BrindleApp>()) {
        wxApp::SetInstance(m_testApp);
    }
    ~ScopedBrindleApp() {
        m_app.reset();
        wxApp::SetInstance(m_testApp);
    }
    ScopedBrindleApp(const ScopedBrindleApp&) = delete;
    ScopedBrindleApp& operator=(const ScopedBrindleApp&) = delete;
    BrindleApp* operator->() { return m_app.get(); }

private:
    wxAppConsole* m_testApp;
    std::unique_ptr<BrindleApp> m_app;
};

// Brindle's first window, where the units go: the user's hand in `act` (clicks and typing, each
// sent as the control sends it), then the answer. Shown before the chooser and the progress.
class ExpectUnitsDestination : public wxExpectModalBase<UnitsDestinationDialog> {
public:
    explicit ExpectUnitsDestination(int answer = wxID_OK,
                                    std::function<void(UnitsDestinationDialog&)> act = {})
        : m_answer(answer), m_act(std::move(act)) {}

protected:
    int OnInvoked(UnitsDestinationDialog* dialog) const override {
        EXPECT_EQ(OpenProgressDialog(), nullptr);
        if (m_act) {
            m_act(*dialog);
        }
        return m_answer;
    }

    wxString GetDefaultDescription() const override { return "where the units go"; }

private:
    int m_answer;
    std::function<void(UnitsDestinationDialog&)> m_act;
};

// Brindle's file chooser, checked as the user would meet it, then confirmed or cancelled.
class ExpectPlxChooser : public wxExpectModalBase<wxFileDialog> {
public:
    explicit ExpectPlxChooser(int answer, std::function<void(wxFileDialog&)> inspect = {})
        : m_answer(answer), m_inspect(std::move(inspect)) {}

protected:
    int OnInvoked(wxFileDialog* chooser) const override {
        EXPECT_EQ(chooser->GetMessage(), "Select PLX files in TTank");
        EXPECT_EQ(chooser->GetWildcard(), "PLX files (*.plx)|*.plx");
        EXPECT_EQ(chooser->GetParent(), nullptr);
        // (Its window name cannot be checked: wxGTK calls every file dialog "filedialog".)
        for (long flag : {wxFD_OPEN, wxFD_FILE_MUST_EXIST, wxFD_MULTIPLE, wxFD_CHANGE_DIR}) {
            EXPECT_TRUE(chooser->HasFlag(flag)) << flag;
        }
        EXPECT_FALSE(chooser->HasFlag(wxFD_SAVE));
        EXPECT_EQ(OpenProgressDialog(), nullptr);
        if (m_inspect) {
            m_inspect(*chooser);
        }
        return m_answer;
    }

    wxString GetDefaultDescription() const override { return "the PLX file chooser"; }

private:
    int m_answer;
    std::function<void(wxFileDialog&)> m_inspect;
};

// Brindle's remembered folder, kept for the test in a place of its own: on Linux a config folder
// of the test's, on Windows the registry value, taken away after.
class ScopedBrindleConfig {
public:
    ScopedBrindleConfig() {
        wxGetEnv("XDG_CONFIG_HOME", &m_previous);
        wxSetEnv("XDG_CONFIG_HOME", m_folder / "config");
    }
    ~ScopedBrindleConfig() {
        // Not the group with it: at the top level the registry version of this logs a warning.
        OpenBrindleConfig()->DeleteEntry(kPlxFolderKey, false);
        OpenBrindleConfig()->DeleteEntry(kUnitsIntoKey, false);
        OpenBrindleConfig()->DeleteEntry(kSortNameKey, false);
        wxSetEnv("XDG_CONFIG_HOME", m_previous);
    }
    ScopedBrindleConfig(const ScopedBrindleConfig&) = delete;
    ScopedBrindleConfig& operator=(const ScopedBrindleConfig&) = delete;

    void Store(const wxString& folder) {
        const std::unique_ptr<wxConfigBase> config = OpenBrindleConfig();
        config->Write(kPlxFolderKey, folder);
        config->Flush();
    }
    wxString Stored() { return OpenBrindleConfig()->Read(kPlxFolderKey, "<none>"); }

private:
    testkit::TempFolder m_folder;
    wxString m_previous;
};

// The folder the chooser opens in when Brindle starts.
wxString ChooserFolderAtStart() {
    ScopedBrindleApp app;
    wxString folder = "<not shown>";
    wxTEST_DIALOG(app->OnInit(), ExpectUnitsDestination(),
                  ExpectPlxChooser(wxID_CANCEL, [&](wxFileDialog& chooser) {
                      folder = chooser.GetDirectory();
                  }));
    return folder;
}

// One error message box as Brindle shows it; the inspector sees the program at that moment.
class ExpectError : public wxExpectModalBase<wxMessageDialog> {
public:
    explicit ExpectError(const wxString& message, std::function<void()> inspect = {})
        : m_message(message), m_inspect(std::move(inspect)) {}

    // A box whose message holds the text somewhere (a failure within the batch's report).
    static ExpectError Holding(const wxString& text) {
        ExpectError expect(text);
        expect.m_whole = false;
        return expect;
    }

protected:
    int OnInvoked(wxMessageDialog* box) const override {
        if (m_whole) {
            EXPECT_EQ(box->GetMessage(), m_message);
        } else {
            EXPECT_NE(box->GetMessage().Find(m_message), wxNOT_FOUND) << box->GetMessage();
        }
        EXPECT_EQ(box->GetTitle(), "Error");
        // Given no parent, the toolkit still puts the box over the active window (the progress
        // window during a batch), so the parent is not checked.
        const long style = box->GetMessageDialogStyle();
        EXPECT_EQ(style & (wxOK | wxCANCEL | wxYES_NO), wxOK);
        EXPECT_TRUE(style & wxICON_ERROR);
        EXPECT_TRUE(style & wxCENTRE);
        if (m_inspect) {
            m_inspect();
        }
        return wxID_OK;
    }

    wxString GetDefaultDescription() const override { return "error \"" + m_message + "\""; }

private:
    wxString m_message;
    std::function<void()> m_inspect;
    bool m_whole = true;
};

wxString MismatchMessage(const SortedTank& tank) {
    return tank.Plx + " does not seem to contain the same spike data as\n" + tank.Index +
           "\nPlease check if the PLX file was exported by Vorlend correctly.";
}

void DropLastSpike(const SortedTank& tank) {
    testkit::PlxFile sorted = testkit::PlxFile::Load(tank.Plx);
    sorted.Blocks.pop_back();
    sorted.Save(tank.Plx);
}

} // namespace

TEST(BrindleApp, CancellingTheChooserEndsTheProgramAndTouchesNothing) {
    SortedTank tank;
    const auto before = Snapshot(tank.BlockFolder);
    ScopedBrindleApp app;
    bool result = true;
    wxTEST_DIALOG(result = app->OnInit(), ExpectUnitsDestination(), ExpectPlxChooser(wxID_CANCEL));
    EXPECT_FALSE(result);
    EXPECT_EQ(OpenProgressDialog(), nullptr);
    EXPECT_EQ(Snapshot(tank.BlockFolder), before);
}

TEST(BrindleApp, TheChooserOpensWhereTheLastPlxFilesWerePickedAcrossRuns) {
    SKIP_ON_WINDOWS("the chooser\'s selection is staged through GTK only");
    ScopedBrindleConfig config;
    SortedTank tank;
    EXPECT_EQ(ChooserFolderAtStart(), ""); // nothing picked yet: the platform's choice
    {
        StagedFiles chosen({tank.Plx.ToStdString()});
        ScopedBrindleApp app;
        wxTEST_DIALOG(app->OnInit(), ExpectUnitsDestination(), ExpectPlxChooser(wxID_OK));
    }
    EXPECT_EQ(config.Stored(), tank.Tank);
    EXPECT_EQ(ChooserFolderAtStart(), tank.Tank);
    EXPECT_EQ(config.Stored(), tank.Tank); // a cancelled run forgets nothing
}

TEST(BrindleApp, TheChooserOpensInTheRememberedFolderWhileItIsThere) {
    ScopedBrindleConfig config;
    testkit::TempFolder tank;
    config.Store(tank.Path());
    EXPECT_EQ(ChooserFolderAtStart(), tank.Path());
    config.Store(tank / "gone");
    EXPECT_EQ(ChooserFolderAtStart(), "");
}

TEST(BrindleApp, OneChosenFileIsCopiedSilentlyWithAFullBatchGauge) {
    SKIP_ON_WINDOWS("the chooser\'s selection is staged through GTK only");
    SortedTank tank;
    StagedFiles chosen({tank.Plx.ToStdString()});
    ScopedBrindleApp app;
    bool result = true;
    testkit::ProgressTextsSeen seen;
    wxTEST_DIALOG(result = app->OnInit(), ExpectUnitsDestination(), ExpectPlxChooser(wxID_OK));
    EXPECT_FALSE(result); // always: the program ends after its start-up
    // From the moment it is on screen, the window shows no placeholder.
    ASSERT_FALSE(seen.Texts.empty());
    EXPECT_EQ(std::count(seen.Texts.begin(), seen.Texts.end(), "Label"), 0)
        << testing::PrintToString(seen.Texts);
    EXPECT_EQ(ReadFileBytes(tank.Index), tank.NewIndex);
    EXPECT_EQ(ReadFileBytes(tank.Index + ".orig"), tank.OldIndex);
    EXPECT_EQ(OpenProgressDialog(), nullptr);
}

TEST(BrindleApp, AfterAFailureOneReportNamesEveryFileAndTheFilesAfterItAreNeverOpened) {
    SKIP_ON_WINDOWS("the chooser\'s selection is staged through GTK only");
    struct Case {
        const char* Name;
        std::function<wxString(const SortedTank&)> Arrange; // returns the failure's lines
    };
    const Case cases[] = {
        {"fewer spikes than Snip records",
         [](const SortedTank& tank) {
             const size_t snips = testkit::PlxFile::Load(tank.Plx).SpikeBlocks().size();
             DropLastSpike(tank);
             return MismatchMessage(tank) +
                    wxString::Format("\n%zu spikes in the PLX file, %zu Snip records in the index",
                                     snips - 1, snips);
         }},
        {"an index that cannot be read",
         [](const SortedTank& tank) {
             // Root reads any file, so the index is made something no one reads as a file.
             wxRemoveFile(tank.Index);
             wxFileName::Mkdir(tank.Index);
             return "Could not open " + tank.Index + ": Is a directory";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        SortedTank first, second;
        const wxString failure = c.Arrange(second);
        testkit::TempFolder elsewhere;
        // Were the third file ever tried, it would fail too, and the report would say so.
        const wxString third = elsewhere / "Never.plx";
        const auto secondBefore = Snapshot(second.BlockFolder);
        StagedFiles chosen(
            {first.Plx.ToStdString(), second.Plx.ToStdString(), third.ToStdString()});

        ScopedBrindleApp app;
        bool result = true;
        wxTEST_DIALOG(
            result = app->OnInit(), ExpectUnitsDestination(), ExpectPlxChooser(wxID_OK),
            ExpectError(
                "The sort codes of 1 of 3 PLX files were transferred; 1 failed and 1 "
                "was not tried.\n\nTransferred:\n" +
                    first.Plx + " into " + first.Index + "; the index it replaced is kept as " +
                    first.Index + ".orig.\n\nFailed:\n" + second.Plx + ":\n" + failure +
                    "\nThe index " + second.Index + " of the block " + second.BlockFolder +
                    " was left as it was.\n\nNot tried after the failure:\n" + third,
                [] {
                    // Closed, as the batch left it.
                    ProgressDialog* progress = OpenProgressDialog();
                    ASSERT_NE(progress, nullptr);
                    EXPECT_FALSE(progress->IsShown());
                    EXPECT_EQ(progress->GetTitle(), "Copying sortcodes...");
                    EXPECT_EQ(progress->BatchLabel->GetLabel(), "File 2 out of 3");
                    // By bytes: the first file done, the second as far as it got before it
                    // failed (the third is not there and weighs nothing).
                    EXPECT_EQ(progress->BatchGauge->GetRange(), ProgressDialog::kBatchRange);
                    EXPECT_GT(progress->BatchGauge->GetValue(), 0);
                    EXPECT_LE(progress->BatchGauge->GetValue(), ProgressDialog::kBatchRange);
                    EXPECT_EQ(progress->ItemLabel->GetLabel(), "Block-3.plx");
                }));

        EXPECT_FALSE(result);
        EXPECT_EQ(ReadFileBytes(first.Index), first.NewIndex);
        EXPECT_EQ(Snapshot(second.BlockFolder), secondBefore);
        EXPECT_EQ(OpenProgressDialog(), nullptr);
    }
}

TEST(BrindleApp, CopyingShowsEachFailureInOneErrorBoxWithItsReasonAndSaysStop) {
    struct Case {
        const char* Name;
        std::function<wxString(SortedTank&)> Arrange; // returns the message
    };
    const Case cases[] = {
        {"A",
         [](SortedTank& tank) {
             wxRenameFile(tank.BlockFolder, tank.Tank + "/Moved");
             return "Could not open TTank. Please chech if " + tank.BlockFolder +
                    " is a valid TTank folder.";
         }},
        {"B",
         [](SortedTank& tank) {
             wxRemoveFile(tank.Plx);
             return "Could not open " + tank.Plx + ": No such file or directory";
         }},
        {"C",
         [](SortedTank& tank) {
             wxRemoveFile(tank.Index);
             return "Could not open " + tank.Index + ": No such file or directory";
         }},
        {"E",
         [](SortedTank& tank) {
             DropLastSpike(tank);
             return MismatchMessage(tank);
         }},
        {"first backup name taken",
         [](SortedTank& tank) {
             wxFileName::Mkdir(tank.Index + ".orig");
             return "Could not keep " + tank.Index + " as " + tank.Index +
                    ".orig: the name is taken by a folder, so the index as it was recorded would "
                    "have no backup; move it away and try again. Nothing was changed.";
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        SortedTank tank;
        const wxString message = c.Arrange(tank);
        testkit::LogCapture log; // a toolkit log message would become a second box
        ProgressDialog progress("Copying sortcodes...");
        bool result = true;
        wxTEST_DIALOG(result = BrindleApp::Copying(tank.Plx, &progress),
                      ExpectError::Holding(tank.Plx + ":\n" + message + "\n"));
        EXPECT_FALSE(result);
        EXPECT_TRUE(log.Messages().empty()) << log.Messages().front();
        progress.Destroy();
    }
}

TEST(BrindleApp, AFullDiskIsOneBoxNamingTheFileAndTheReason) {
    SKIP_ON_WINDOWS("a small file system of its own is mounted with Linux\'s tmpfs");
#ifndef _WIN32
    testkit::TempFolder root;
    const wxString small = root / "small";
    ASSERT_TRUE(wxFileName::Mkdir(small));
    if (mount("tmpfs", small.fn_str(), "tmpfs", 0, "size=64k") != 0) {
        GTEST_SKIP() << "cannot mount a small file system here (needs root)";
    }
    struct Unmount {
        wxString Folder;
        ~Unmount() { umount2(Folder.fn_str(), MNT_DETACH); }
    } unmount{small};
    testkit::TankBuilder block = copiertest::RecordedBlock();
    for (int i = 0; i < 1000; ++i) { // an index of 40 kB: no room for a second one
        block.AddSnip("eNeu", 1, 0, 2000.0 + i, {0.5f});
    }
    const testkit::PlxFile sorted = copiertest::SortedPlxFor(block, {4});
    const wxString blockFolder = block.WriteBlock(small + "/Rat1", "Block-3");
    sorted.Save(root / "Block-3.plx"); // it would not fit as well: a link stands in its place
    ASSERT_EQ(symlink((root / "Block-3.plx").fn_str(), (small + "/Rat1/Block-3.plx").fn_str()), 0);
    const wxString index = blockFolder + "/Rat1_Block-3.tsq";

    testkit::LogCapture log;
    ProgressDialog progress("Copying sortcodes...");
    wxString shown;
    bool result = true;
    class ExpectAnyError : public wxExpectModalBase<wxMessageDialog> {
    public:
        explicit ExpectAnyError(wxString& shown) : m_shown(shown) {}

    protected:
        int OnInvoked(wxMessageDialog* box) const override {
            m_shown = box->GetMessage();
            EXPECT_EQ(box->GetTitle(), "Error");
            return wxID_OK;
        }

    private:
        wxString& m_shown;
    };
    wxTEST_DIALOG(result = BrindleApp::Copying(small + "/Rat1/Block-3.plx", &progress),
                  ExpectAnyError(shown));
    progress.Destroy();

    EXPECT_FALSE(result);
    EXPECT_NE(shown.Find("\nCould not write the new index beside " + index +
                         ": No space left on device\nThe index " + index),
              wxNOT_FOUND)
        << shown;
    EXPECT_EQ(shown.Find(".fixed"), wxNOT_FOUND) << shown;
    EXPECT_TRUE(log.Messages().empty()) << log.Messages().front();
    EXPECT_EQ(ReadFileBytes(index), block.IndexBytes());
#endif
}

TEST(BrindleApp, ALinkedIndexIsChangedWhereItPointsAndOneWarningSaysWhere) {
    SKIP_ON_WINDOWS("links are made with symlink(2)");
#ifndef _WIN32
    SortedTank tank;
    const wxString target = tank.Root / "Rat1_Block-3.tsq";
    ASSERT_TRUE(wxRenameFile(tank.Index, target));
    ASSERT_EQ(symlink(target.fn_str(), tank.Index.fn_str()), 0);
    ProgressDialog progress("Copying sortcodes...");
    bool result = false;
    class ExpectWarning : public wxExpectModalBase<wxMessageDialog> {
    public:
        explicit ExpectWarning(wxString message) : m_message(std::move(message)) {}

    protected:
        int OnInvoked(wxMessageDialog* box) const override {
            EXPECT_EQ(box->GetMessage(), m_message);
            EXPECT_EQ(box->GetTitle(), "Warning");
            EXPECT_TRUE(box->GetMessageDialogStyle() & wxICON_WARNING);
            return wxID_OK;
        }

    private:
        wxString m_message;
    };
    wxTEST_DIALOG(result = BrindleApp::Copying(tank.Plx, &progress),
                  ExpectWarning(tank.Index + " is a symbolic link: the file changed is " + target +
                                ", the file it points to, and its backups lie beside it."));
    progress.Destroy();
    EXPECT_TRUE(result);
    EXPECT_EQ(ReadFileBytes(target), tank.NewIndex);
    EXPECT_EQ(ReadFileBytes(target + ".orig"), tank.OldIndex);
#endif
}

TEST(BrindleApp, ASuccessfulCopyShowsNothingAndFillsTheFileGauge) {
    SortedTank tank;
    ProgressDialog progress("Copying sortcodes...");
    progress.LastPercent = 100; // as a previous file left it
    bool result = false;
    {
        testkit::FailingModalHook noDialogExpected(__FILE__, __LINE__, "");
        result = BrindleApp::Copying(tank.Plx, &progress);
    }
    EXPECT_TRUE(result);
    EXPECT_EQ(progress.FileGauge->GetValue(), 100);
    EXPECT_EQ(progress.LastPercent, 100);
    EXPECT_EQ(ReadFileBytes(tank.Index), tank.NewIndex);
    progress.Destroy();
}

namespace {

// A radio button chosen as a click chooses it: on, and its event sent.
void Choose(wxRadioButton* button) {
    button->SetValue(true);
    wxCommandEvent chosen(wxEVT_RADIOBUTTON, button->GetId());
    chosen.SetEventObject(button);
    chosen.SetInt(1);
    button->HandleWindowEvent(chosen);
}

bool FilesCanBeChosen(const UnitsDestinationDialog& dialog) {
    return dialog.FindWindow(wxID_OK)->IsEnabled();
}

} // namespace

TEST(BrindleApp, UnitsGoIntoASortFileWhenChosenAndTheChoiceIsRememberedAcrossRuns) {
    SKIP_ON_WINDOWS("the chooser\'s selection is staged through GTK only");
    ScopedBrindleConfig config;
    const testkit::TankBuilder block = copiertest::SingleStoreBlock();
    SortedTank tank(block, copiertest::SortedPlxFor(block, {1, 2}));
    {
        StagedFiles chosen({tank.Plx.ToStdString()});
        ScopedBrindleApp app;
        wxTEST_DIALOG(app->OnInit(),
                      ExpectUnitsDestination(wxID_OK,
                                             [](UnitsDestinationDialog& dialog) {
                                                 // First start: as before.
                                                 EXPECT_TRUE(dialog.IndexChoice()->GetValue());
                                                 EXPECT_EQ(dialog.SortNameField()->GetValue(),
                                                           "PLX");
                                                 EXPECT_FALSE(dialog.SortNameField()->IsEnabled());
                                                 Choose(dialog.SortFileChoice());
                                                 EXPECT_TRUE(dialog.SortNameField()->IsEnabled());
                                                 dialog.SortNameField()->SetValue("Mine");
                                             }),
                      ExpectPlxChooser(wxID_OK));
    }
    EXPECT_TRUE(Exists(copiertest::SortFileOf(tank, "Mine")));
    EXPECT_EQ(ReadFileBytes(tank.Index), tank.OldIndex);
    EXPECT_FALSE(Exists(tank.Index + ".orig"));

    // The next start offers the same, and a cancelled chooser forgets nothing.
    for (int run = 0; run < 2; ++run) {
        ScopedBrindleApp app;
        wxTEST_DIALOG(app->OnInit(),
                      ExpectUnitsDestination(wxID_OK,
                                             [](UnitsDestinationDialog& dialog) {
                                                 EXPECT_TRUE(dialog.SortFileChoice()->GetValue());
                                                 EXPECT_EQ(dialog.SortNameField()->GetValue(),
                                                           "Mine");
                                                 Choose(dialog.IndexChoice());
                                             }),
                      ExpectPlxChooser(wxID_CANCEL));
    }
}

TEST(BrindleApp, ASortNameThatCannotNameAFolderIsToldAndKeepsTheFilesFromBeingChosen) {
    ScopedBrindleConfig config;
    SortedTank tank;
    const auto before = Snapshot(tank.BlockFolder);
    ScopedBrindleApp app;
    bool result = true;
    wxTEST_DIALOG(
        result = app->OnInit(),
        ExpectUnitsDestination(wxID_CANCEL, [](UnitsDestinationDialog& dialog) {
            Choose(dialog.SortFileChoice());
            for (const char* bad : {"a/b", "..", ""}) {
                dialog.SortNameField()->SetValue(bad);
                EXPECT_FALSE(FilesCanBeChosen(dialog)) << bad;
                EXPECT_TRUE(
                    dialog.NameProblem()->GetLabel().StartsWith("The name cannot be used: "))
                    << bad;
            }
            EXPECT_NE(dialog.NameProblem()->GetLabel().Find("a sort needs a name"), wxNOT_FOUND);
            // The index needs no name.
            Choose(dialog.IndexChoice());
            EXPECT_TRUE(FilesCanBeChosen(dialog));
            EXPECT_EQ(dialog.NameProblem()->GetLabel(), "");
            Choose(dialog.SortFileChoice());
            dialog.SortNameField()->SetValue("Sort 2");
            EXPECT_TRUE(FilesCanBeChosen(dialog));
            EXPECT_EQ(dialog.NameProblem()->GetLabel(), "");
        }));
    // Cancelled: no chooser, nothing touched, nothing remembered.
    EXPECT_FALSE(result);
    EXPECT_EQ(Snapshot(tank.BlockFolder), before);
    EXPECT_EQ(OpenBrindleConfig()->Read(kUnitsIntoKey, "<none>"), "<none>");
}

// A PLX file without spikes is no failure: one information box says there was nothing to write
// back, and the block has no new index and no backup.
TEST(BrindleApp, AFileWithoutSpikesIsToldAsNothingToWriteBackAndLeavesTheBlockAlone) {
    testkit::TankBuilder block = copiertest::RecordedBlock();
    testkit::PlxFile sorted = copiertest::SortedPlxFor(block, {1});
    std::erase_if(sorted.Blocks, [](const testkit::PlxBlock& data) {
        return data.Header.BlockType == PlxSpikeBlock;
    });
    SortedTank tank(block, sorted);
    const auto before = copiertest::Snapshot(tank.BlockFolder);
    ProgressDialog progress("Copying sortcodes...");
    bool result = false;
    wxString shown;
    class ExpectInformation : public wxExpectModalBase<wxMessageDialog> {
    public:
        explicit ExpectInformation(wxString& shown) : m_shown(shown) {}

    protected:
        int OnInvoked(wxMessageDialog* box) const override {
            m_shown = box->GetMessage();
            EXPECT_TRUE(box->GetMessageDialogStyle() & wxICON_INFORMATION);
            return wxID_OK;
        }

    private:
        wxString& m_shown;
    };
    wxTEST_DIALOG(result = BrindleApp::Copying(tank.Plx, &progress), ExpectInformation(shown));
    progress.Destroy();

    EXPECT_TRUE(result);
    EXPECT_TRUE(shown.StartsWith("The sort codes of 0 of 1 PLX file were transferred; 0 failed, 1 "
                                 "had no spikes to write back."))
        << shown;
    EXPECT_NE(
        shown.Find("Nothing to write back (no spikes; the block was left as it is):\n" + tank.Plx),
        wxNOT_FOUND)
        << shown;
    EXPECT_EQ(copiertest::Snapshot(tank.BlockFolder), before);
}
