// Vorlend's own box for a failed check, as the user meets it during a batch: which block, which
// file, what went wrong in words, the check's own text in small print, and Stop or Continue.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/filefn.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>

#include "FileSystemTesting.h"
#include "TankBuilder.h"
#include "formats/tdt/BlockFolder.h"
#include "tests/engine/batch/BrokenTank.h"
#include "tests/ui/vorlend/VorlendGuiFixtures.h"
#include "ui/vorlend/FailedCheckDlg.h"
#include "ui/vorlend/VorlendDlg.h"

using testkit::TempFolder;
using vorlend_gui::ScopedVorlendApp;

namespace {

// A label's text as it reads, whatever lines the box broke it into.
std::string Read(const wxStaticText* label) {
    wxString text = label->GetLabelText();
    text.Replace("\n", " ");
    return text.utf8_string();
}

// What the box shows, read off its windows as a screen reader reads them.
struct BoxTexts {
    std::string Title;
    std::string Heading;
    std::string Sentence;
    std::string File;
    std::string Check;
    std::string StopButton;
    std::string ContinueButton;
    bool Fits = false; // every text shown whole inside the box
};

// The box of a failed check, answered with Stop or Continue after it was shown and read.
class ExpectFailedCheckBox : public wxExpectModalBase<FailedCheckDlg, ExpectFailedCheckBox> {
public:
    ExpectFailedCheckBox(int answer, BoxTexts& texts) : m_answer(answer), m_texts(texts) {}

protected:
    int OnInvoked(FailedCheckDlg* box) const override {
        box->Show();
        box->Update();
        m_texts.Title = box->GetTitle().utf8_string();
        m_texts.Heading = Read(box->Heading);
        m_texts.Sentence = Read(box->Sentence);
        m_texts.File = box->File ? Read(box->File) : std::string();
        m_texts.Check = Read(box->Check);
        const auto label = [&](int id) {
            const wxWindow* button = box->FindWindow(id);
            return button ? button->GetLabel().utf8_string() : std::string();
        };
        m_texts.StopButton = label(wxID_STOP);
        m_texts.ContinueButton = label(wxID_OK);
        const wxRect inside(wxPoint(0, 0), box->GetClientSize());
        m_texts.Fits = true;
        for (const wxStaticText* text : {box->Heading, box->Sentence, box->File, box->Check}) {
            if (text && !inside.Contains(text->GetRect())) {
                m_texts.Fits = false;
            }
        }
        EXPECT_EQ(box->GetEscapeId(), wxID_OK); // Escape and the close box go on
        box->Hide();
        return m_answer;
    }

    wxString GetDefaultDescription() const override { return "the box of a failed check"; }

private:
    int m_answer;
    BoxTexts& m_texts;
};

class ExpectReport : public wxExpectModalBase<wxMessageDialog, ExpectReport> {
public:
    explicit ExpectReport(std::string& text) : m_text(text) {}

protected:
    int OnInvoked(wxMessageDialog* box) const override {
        m_text = box->GetMessage().utf8_string();
        return wxID_OK;
    }
    wxString GetDefaultDescription() const override { return "the report at the end of a batch"; }

private:
    std::string& m_text;
};

// Spikes only, so that the short data file fails one check.
ConversionSettings SpikesOf(const wxString& block) {
    ConversionSettings settings;
    settings.BlockPath = block;
    settings.ConvertAllBlocks = true;
    settings.SpikeStore = {Snip, testkit::StoreCode("eNeu"), 0, 24414.0625f};
    settings.ChannelSelection[1] = true;
    return settings;
}

// Runs Vorlend on the tank as it starts for a user, with no assertion handler of the tests:
// start-up installs the box; the test's own handler is back afterwards.
void RunWithTheBox(ScopedVorlendApp& app, int answer, BoxTexts& texts, std::string& report) {
    const wxAssertHandler_t tests = wxSetAssertHandler(nullptr);
    wxTEST_DIALOG(app->OnInit(), wxExpectDismissableModal<VorlendDlg>(wxID_OK),
                  ExpectFailedCheckBox(answer, texts), ExpectReport(report));
    wxSetAssertHandler(tests);
}

class FailedCheckBox : public testing::Test {
protected:
    void SetUp() override {
        const testkit::TankBuilder content = brokentank::Content();
        for (const char* name : {"Block-9", "Block-10"}) {
            content.WriteBlock(tank.Path(), name);
        }
        // Block-9's data file ends half way: the spikes past it have no samples to read.
        data = FindFirstBlockFile(tank / "Block-9", "*.tev");
        std::vector<unsigned char> bytes = testkit::ReadFileBytes(data);
        bytes.resize(bytes.size() / 2);
        testkit::WriteFileBytes(data, bytes);
        app->Settings = SpikesOf(tank / "Block-9");
    }

    TempFolder tank;
    wxString data;
    ScopedVorlendApp app;
};

} // namespace

TEST_F(FailedCheckBox, NamesTheBlockAndTheFileAndSaysWhatWentWrongInWords) {
    BoxTexts texts;
    std::string report;
    RunWithTheBox(app, wxID_OK, texts, report);

    EXPECT_EQ(texts.Title, "Vorlend");
    EXPECT_EQ(texts.Heading, "A check failed while Block-9 was converted");
    EXPECT_EQ(texts.Sentence, "The data file ends before this spike's waveform: Block-9's .tev is "
                              "shorter than its index says.");
    EXPECT_EQ(texts.File, "File: " + data.utf8_string());
    EXPECT_EQ(texts.Check, "Check: \"nBytesInWaveform==cnt\" in ConvertBlock");
    EXPECT_EQ(texts.StopButton, "Stop");
    EXPECT_EQ(texts.ContinueButton, "Continue");
    EXPECT_TRUE(texts.Fits);
    // Nothing of the developer's: no source file, no addresses.
    for (const std::string& text : {texts.Heading, texts.Sentence, texts.Check}) {
        EXPECT_EQ(text.find(".cpp"), std::string::npos) << text;
        EXPECT_EQ(text.find("0x"), std::string::npos) << text;
    }

    // Continue: the block is converted, and the report counts what the box told once.
    EXPECT_TRUE(wxFileExists(tank / "Block-9.plx"));
    EXPECT_TRUE(wxFileExists(tank / "Block-10.plx"));
    EXPECT_EQ(report, "Block-9 was converted, but:\n"
                      "    19 spike waveforms of Block-9 could not be read in full: its .tev ends "
                      "early.");
}

TEST_F(FailedCheckBox, StopEndsTheBlockAndTheRestOfTheBatch) {
    BoxTexts texts;
    std::string report;
    RunWithTheBox(app, wxID_STOP, texts, report);

    EXPECT_EQ(texts.Heading, "A check failed while Block-9 was converted");
    EXPECT_FALSE(wxFileExists(tank / "Block-9.plx"));
    EXPECT_FALSE(wxFileExists(tank / "Block-10.plx"));
    EXPECT_NE(report.find("Block-9 was not converted: stopped at a failed check, as asked"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("Block-10 was not converted: not started, as the batch was stopped."),
              std::string::npos)
        << report;
}

// A check of the toolkit itself reaches the same box, with nothing of a block to tell.
TEST(FailedCheckNotice, AToolkitCheckIsToldAsSuch) {
    const FailedCheckNotice notice =
        NoticeOfFailedCheck("wxWindow::SetSize", "width >= 0", "a negative width");
    EXPECT_EQ(notice.Block, "");
    EXPECT_EQ(notice.File, "");
    EXPECT_EQ(notice.Sentence, "Vorlend's toolkit found something that should not happen");
    EXPECT_EQ(notice.Check, "\"width >= 0\" in wxWindow::SetSize: a negative width");
}
