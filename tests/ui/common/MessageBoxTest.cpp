// Message boxes as the user meets them: shown for real, looked at inside their modal loop and
// answered with real keys and clicks; and answered by tests through wxTEST_DIALOG as
// wxMessageBox's were.

#include <cstdlib>
#include <ostream>

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/display.h>
#include <wx/frame.h>
#include <wx/msgdlg.h>
#include <wx/richmsgdlg.h>
#include <wx/stattext.h>

#include "GuiTesting.h"
#include "UserInput.h"
#include "engine/batch/BatchReport.h"
#include "ui/common/MessageBox.h"

using testkit::HandleEventsUntil;
using testkit::HasKeyboardIn;
using testkit::InsideModal;

namespace {

// How far the middle of `inner` is from the middle of `outer`.
wxPoint OffCentre(const wxRect& inner, const wxRect& outer) {
    return inner.GetPosition() + inner.GetSize() / 2 - outer.GetPosition() - outer.GetSize() / 2;
}

const wxStaticText* MessageText(const wxWindow& box) {
    for (const wxWindow* child : box.GetChildren()) {
        if (const auto* text = dynamic_cast<const wxStaticText*>(child)) {
            return text;
        }
    }
    return nullptr;
}

struct BoxCase {
    const char* Name;
    long Style;
    bool WithParent;
    int Key;
    int Answer;
};

void PrintTo(const BoxCase& boxCase, std::ostream* out) {
    *out << boxCase.Name;
}

// A window of the program off the screen's middle, so that a box centred on it and one centred
// on the screen are told apart.
class MessageBoxOnScreen : public testing::TestWithParam<BoxCase> {
protected:
    MessageBoxOnScreen()
        : program(nullptr, wxID_ANY, "Program", wxPoint(40, 50), wxSize(500, 300)) {
        // On screen and active, as the progress window is when a box comes up.
        program.Show();
        program.Raise();
        HandleEventsUntil([this] { return program.IsActive(); });
    }

    wxFrame program;
};

TEST_P(MessageBoxOnScreen, OpensActiveAndCentredAndTheKeyAnswersIt) {
    wxWindow* parent = GetParam().WithParent ? &program : nullptr;
    InsideModal inBox("messageBox", [&](wxDialog& box) {
        EXPECT_TRUE(HandleEventsUntil([&] { return box.IsActive() && HasKeyboardIn(box); }))
            << "the box does not have the keyboard";
        const wxRect around = parent ? program.GetScreenRect() : wxDisplay(&box).GetClientArea();
        const wxPoint offCentre = OffCentre(box.GetScreenRect(), around);
        EXPECT_LE(std::abs(offCentre.x), 1) << "off the middle by " << offCentre.x;
        EXPECT_LE(std::abs(offCentre.y), 1) << "off the middle by " << offCentre.y;
        EXPECT_EQ(box.GetTitle(), "Caption");

        testkit::PressKey(GetParam().Key);
        if (!HandleEventsUntil([&] { return !box.IsShown(); })) {
            ADD_FAILURE() << "the key did not answer the box";
            box.EndModal(wxID_ABORT);
        }
    });
    EXPECT_EQ(ShowMessageBox("The message.", "Caption", GetParam().Style, parent),
              GetParam().Answer);
    EXPECT_EQ(inBox.Times, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, MessageBoxOnScreen,
    testing::Values(
        // The end of a batch: the progress window is gone, the box has no parent.
        BoxCase{"ReportWithoutParentEnterIsOk", wxOK | wxICON_ERROR | wxCENTRE, false, WXK_RETURN,
                wxOK},
        BoxCase{"ReportEscapeIsOk", wxOK | wxICON_WARNING, true, WXK_ESCAPE, wxOK},
        BoxCase{"QuestionEnterIsTheDefaultNo", wxYES_NO | wxNO_DEFAULT | wxICON_EXCLAMATION, false,
                WXK_RETURN, wxNO},
        BoxCase{"QuestionEnterIsYes", wxYES_NO, true, WXK_RETURN, wxYES},
        BoxCase{"QuestionEscapeIsNeverYes", wxYES_NO, true, WXK_ESCAPE, wxNO},
        BoxCase{"EscapeIsCancelWhereThereIsOne", wxYES_NO | wxCANCEL, false, WXK_ESCAPE, wxCANCEL},
        // (wxCANCEL_DEFAULT is the sign bit of a 32-bit long, as on Windows)
        BoxCase{"CancelCanBeTheDefault", static_cast<long>(wxOK | wxCANCEL | wxCANCEL_DEFAULT),
                true, WXK_RETURN, wxCANCEL}),
    [](const testing::TestParamInfo<BoxCase>& boxCase) { return boxCase.param.Name; });

TEST(MessageBoxes, ALongPathWrapsAndTheBoxStaysInsideTheScreen) {
    wxString path = "C:\\Users\\lab";
    while (path.length() < 400) {
        path << "\\A folder with a long name";
    }
    path << "\\Block-2.plx";
    const wxString message = "cannot put the new file in place of " + path + ": access denied";

    InsideModal inBox("messageBox", [&](wxDialog& box) {
        const wxRect screen = wxDisplay(&box).GetClientArea();
        EXPECT_TRUE(screen.Contains(box.GetScreenRect()))
            << "the box is " << box.GetSize().x << " wide";
        const wxStaticText* text = MessageText(box);
        ASSERT_NE(text, nullptr);
        const wxString shown = text->GetLabel();
        EXPECT_GT(shown.Freq('\n'), 3);
        // Broken only between words or after a separator: nothing of it is lost.
        wxString unbroken = shown;
        unbroken.Replace("\n", "");
        wxString expected = message;
        expected.Replace(" ", "");
        unbroken.Replace(" ", "");
        EXPECT_EQ(unbroken, expected);
        box.EndModal(wxID_OK);
    });
    EXPECT_EQ(ShowMessageBox(message, "Error", wxOK | wxICON_ERROR), wxOK);
    EXPECT_EQ(inBox.Times, 1);
}

// The report of a batch of thousands of failed blocks, with long names and messages, is made to
// fit a screen 1024 pixels high once the box has wrapped it.
TEST(MessageBoxes, TheLongestEndReportFitsOnTheScreen) {
    BatchReport report(5000);
    for (int n = 5000; n > 0; --n) {
        const wxString name = wxString::Format("Rat%d-Session-%d", n, n % 7);
        report.StartBlock(name, name + ".plx");
        report.AddMessage("can't open file '/data/tank/" + name + "/x.tsq' (not a file on a disk)");
        report.NotConverted("cannot open the index file /data/tank/" + name + "/x.tsq");
    }
    InsideModal inBox("messageBox", [&](wxDialog& box) {
        EXPECT_TRUE(wxDisplay(&box).GetClientArea().Contains(box.GetScreenRect()))
            << "the box is " << box.GetSize().y << " high";
        box.EndModal(wxID_OK);
    });
    ShowMessageBox(report.Text(), "Error", wxOK | wxICON_ERROR);
    EXPECT_EQ(inBox.Times, 1);
}

TEST(MessageBoxes, ShowsAnAmpersandAsItIs) {
    InsideModal inBox("messageBox", [](wxDialog& box) {
        EXPECT_EQ(MessageText(box)->GetLabelText(), "Rats & mice.plx");
        box.EndModal(wxID_OK);
    });
    ShowMessageBox("Rats & mice.plx", "Warning", wxOK);
    EXPECT_EQ(inBox.Times, 1);
}

TEST(MessageBoxes, TheCheckBoxComesBackAsTheUserLeftIt) {
    MessageBoxCheckBox sameForOthers{"Do the same for the other blocks of this batch", false};
    InsideModal inBox("messageBox", [&](wxDialog& box) {
        wxCheckBox* check = nullptr;
        for (wxWindow* child : box.GetChildren()) {
            if (auto* found = dynamic_cast<wxCheckBox*>(child)) {
                check = found;
            }
        }
        ASSERT_NE(check, nullptr);
        EXPECT_EQ(check->GetLabel(), sameForOthers.Label);
        EXPECT_FALSE(check->GetValue());
        ASSERT_TRUE(HandleEventsUntil([&] { return box.IsActive(); }));
        testkit::ClickOn(*check);
        testkit::PressKey(WXK_RETURN);
        if (!HandleEventsUntil([&] { return !box.IsShown(); })) {
            ADD_FAILURE() << "Enter did not answer the box";
            box.EndModal(wxID_ABORT);
        }
    });
    EXPECT_EQ(ShowMessageBox("B.plx already exists.\nWould you like to overwrite it?", "Question",
                             wxYES_NO, nullptr, &sameForOthers),
              wxYES);
    EXPECT_TRUE(sameForOthers.Ticked);
}

// What another test sees of a box: wxMessageBox's message, caption and style, answered with
// the dialog's identifiers; a box with a check box as a wxRichMessageDialog.
TEST(MessageBoxes, TestsAnswerItAsTheyAnsweredWxMessageBox) {
    int answer = 0;
    wxTEST_DIALOG(answer = ShowMessageBox("Overwrite?", "Question", wxYES_NO | wxNO_DEFAULT),
                  wxExpectModal<wxMessageDialog>(wxID_NO).Describe("the question"));
    EXPECT_EQ(answer, wxNO);

    class TickAndSayYes : public wxExpectModalBase<wxRichMessageDialog> {
    protected:
        int OnInvoked(wxRichMessageDialog* box) const override {
            EXPECT_EQ(box->GetMessage(), "Overwrite?");
            EXPECT_EQ(box->GetCaption(), "Question");
            EXPECT_TRUE(box->GetMessageDialogStyle() & wxICON_QUESTION); // as wxMessageBox
            EXPECT_FALSE(box->IsCheckBoxChecked());
            box->ShowCheckBox(box->GetCheckBoxText(), true);
            return wxID_YES;
        }
    };
    MessageBoxCheckBox sameForOthers{"Do the same for the other blocks of this batch", false};
    wxTEST_DIALOG(answer =
                      ShowMessageBox("Overwrite?", "Question", wxYES_NO, nullptr, &sameForOthers),
                  TickAndSayYes());
    EXPECT_EQ(answer, wxYES);
    EXPECT_TRUE(sameForOthers.Ticked);
}

} // namespace
