#include <algorithm>
#include <functional>

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/display.h>
#include <wx/scrolwin.h>

#include "UserInput.h"
#include "tests/ui/vorlend/VorlendGuiFixtures.h"
#include "ui/vorlend/SelectChannelDlg.h"

using vorlend_gui::Click;
using vorlend_gui::Tick;

namespace {

std::vector<std::string> Labels(const SelectChannelDlg& dialog) {
    std::vector<std::string> labels;
    for (const wxCheckBox* box : dialog.CheckBoxes) {
        labels.push_back(box->GetLabel().ToStdString());
    }
    return labels;
}

// The part of the screen in which a window's children can be seen.
wxRect VisibleArea(const wxWindow& window) {
    return wxRect(window.ClientToScreen(wxPoint(0, 0)), window.GetClientSize());
}

// Runs the dialog's own modal loop and, once it runs, does what the user does in it. A dialog
// still open afterwards is a failure and is closed, so the test never waits for a click.
int RunModal(SelectChannelDlg& dialog, std::function<void()> user) {
    dialog.CallAfter([&dialog, user] {
        user();
        if (dialog.IsShown()) { // (a dialog is modal until its loop has ended, on Windows)
            ADD_FAILURE() << "the channel dialog stayed open";
            dialog.EndModal(wxID_ABORT);
        }
    });
    return dialog.ShowModal();
}

TEST(ChannelDialog, ShowsOneBoxPerChannelInAscendingOrderWithItsState) {
    std::map<uint16_t, bool> selection = {{12, true}, {3, false}, {123, true}, {7, true}};
    SelectChannelDlg dialog(&selection);

    EXPECT_EQ(dialog.GetTitle(), "Choose channels to export");
    EXPECT_EQ(dialog.GetName(), "id");
    EXPECT_EQ(dialog.GetParent(), nullptr);
    // The number is right-aligned in a field of two, and a third digit widens it.
    EXPECT_EQ(Labels(dialog), (std::vector<std::string>{"Ch  3", "Ch  7", "Ch 12", "Ch 123"}));
    const std::vector<std::string> names = {"ID_CHECKBOX3", "ID_CHECKBOX7", "ID_CHECKBOX12",
                                            "ID_CHECKBOX123"};
    const std::vector<bool> ticked = {false, true, true, true};
    for (size_t i = 0; i < dialog.CheckBoxes.size(); ++i) {
        EXPECT_EQ(dialog.CheckBoxes[i]->GetName(), names[i]);
        EXPECT_EQ(dialog.CheckBoxes[i]->GetValue(), ticked[i]) << names[i];
    }
    EXPECT_EQ(dialog.FindWindow(wxID_OK)->GetLabel(), "Ok");
    EXPECT_EQ(dialog.FindWindow(wxID_OK)->GetName(), "ID_BUTTON1");
    EXPECT_EQ(dialog.FindWindow(wxID_CANCEL)->GetLabel(), "Cancel");
    EXPECT_EQ(dialog.FindWindow(wxID_CANCEL)->GetName(), "ID_BUTTON2");
}

TEST(ChannelDialog, FiveBoxesFillARowAndASixthStartsTheNext) {
    std::map<uint16_t, bool> selection;
    for (uint16_t channel = 1; channel <= 6; ++channel) {
        selection[channel] = true;
    }
    SelectChannelDlg dialog(&selection);
    const auto& boxes = dialog.CheckBoxes;
    ASSERT_EQ(boxes.size(), 6u);
    for (size_t i = 1; i < 5; ++i) {
        EXPECT_EQ(boxes[i]->GetPosition().y, boxes[0]->GetPosition().y);
        EXPECT_GT(boxes[i]->GetPosition().x, boxes[i - 1]->GetPosition().x);
    }
    EXPECT_GT(boxes[5]->GetPosition().y, boxes[0]->GetPosition().y);
    EXPECT_EQ(boxes[5]->GetPosition().x, boxes[0]->GetPosition().x);
    // The buttons sit at the right, under the grid.
    wxWindow* ok = dialog.FindWindow(wxID_OK);
    wxWindow* cancel = dialog.FindWindow(wxID_CANCEL);
    EXPECT_GT(ok->GetPosition().y, boxes[5]->GetPosition().y);
    EXPECT_LT(ok->GetPosition().x, cancel->GetPosition().x);
    EXPECT_GT(cancel->GetRect().GetRight(), boxes[4]->GetRect().GetRight() - 10);
}

TEST(ChannelDialog, OkWritesEveryBoxBackAndKeepsTheEntries) {
    std::map<uint16_t, bool> selection = {{1, true}, {2, false}, {9, true}};
    SelectChannelDlg dialog(&selection);
    const int result = RunModal(dialog, [&] {
        dialog.CheckBoxes[0]->SetValue(false);
        dialog.CheckBoxes[1]->SetValue(true);
        dialog.CheckBoxes[2]->SetValue(false);
        Click(dialog.FindWindow(wxID_OK));
    });
    EXPECT_EQ(result, wxID_OK);
    EXPECT_EQ(selection, (std::map<uint16_t, bool>{{1, false}, {2, true}, {9, false}}));
}

struct WayOut {
    const char* Name;
    std::function<void(SelectChannelDlg&)> Leave;
};

class ChannelDialogClosed : public testing::TestWithParam<WayOut> {};

TEST_P(ChannelDialogClosed, WithoutOkWritesNothing) {
    std::map<uint16_t, bool> selection = {{1, true}, {2, false}, {9, true}};
    const auto before = selection;
    SelectChannelDlg dialog(&selection);
    const int result = RunModal(dialog, [&] {
        for (wxCheckBox* box : dialog.CheckBoxes) {
            box->SetValue(!box->GetValue());
        }
        GetParam().Leave(dialog);
    });
    EXPECT_EQ(result, wxID_CANCEL);
    EXPECT_EQ(selection, before);

    SelectChannelDlg again(&selection); // the next opening shows the old states
    EXPECT_TRUE(again.CheckBoxes[0]->GetValue());
    EXPECT_FALSE(again.CheckBoxes[1]->GetValue());
}

INSTANTIATE_TEST_SUITE_P(
    Ways, ChannelDialogClosed,
    testing::Values(WayOut{"CancelButton",
                           [](SelectChannelDlg& dialog) { Click(dialog.FindWindow(wxID_CANCEL)); }},
                    WayOut{"EscapeKey",
                           [](SelectChannelDlg& dialog) {
                               wxKeyEvent escape(wxEVT_CHAR_HOOK);
                               escape.m_keyCode = WXK_ESCAPE;
                               escape.SetEventObject(&dialog);
                               dialog.GetEventHandler()->ProcessEvent(escape);
                           }},
                    WayOut{"CloseBox", [](SelectChannelDlg& dialog) { dialog.Close(); }}),
    [](const testing::TestParamInfo<WayOut>& way) { return way.param.Name; });

struct EveryBox {
    const char* Button;
    bool Ticked;
};

class ChannelDialogEveryBox : public testing::TestWithParam<EveryBox> {};

TEST_P(ChannelDialogEveryBox, OneButtonSetsThemAllAndOkWritesThem) {
    std::map<uint16_t, bool> selection = {{1, true}, {2, false}, {200, true}, {256, false}};
    SelectChannelDlg dialog(&selection);
    const int result = RunModal(dialog, [&] {
        Click(dialog.FindWindow(GetParam().Button));
        for (const wxCheckBox* box : dialog.CheckBoxes) {
            EXPECT_EQ(box->GetValue(), GetParam().Ticked) << box->GetLabel();
        }
        Click(dialog.FindWindow(wxID_OK));
    });
    EXPECT_EQ(result, wxID_OK);
    for (const auto& [channel, selected] : selection) {
        EXPECT_EQ(selected, GetParam().Ticked) << channel;
    }
    EXPECT_EQ(selection.size(), 4u);
}

INSTANTIATE_TEST_SUITE_P(Buttons, ChannelDialogEveryBox,
                         testing::Values(EveryBox{"ID_BUTTON_ALL", true},
                                         EveryBox{"ID_BUTTON_NONE", false}),
                         [](const testing::TestParamInfo<EveryBox>& button) {
                             return std::string(button.param.Ticked ? "All" : "None");
                         });

TEST(ChannelDialog, AllAndNoneSitLeftOfOkOnTheButtonRow) {
    std::map<uint16_t, bool> selection = {{1, true}};
    SelectChannelDlg dialog(&selection);
    const wxWindow* all = dialog.FindWindow("ID_BUTTON_ALL");
    const wxWindow* none = dialog.FindWindow("ID_BUTTON_NONE");
    const wxWindow* ok = dialog.FindWindow(wxID_OK);
    EXPECT_EQ(all->GetLabel(), "All");
    EXPECT_EQ(none->GetLabel(), "None");
    EXPECT_LT(all->GetPosition().x, none->GetPosition().x);
    EXPECT_LT(none->GetRect().GetRight(), ok->GetPosition().x);
    EXPECT_EQ(all->GetPosition().y, ok->GetPosition().y);
}

// A real Enter, the focus on a check box: Ok, with every box as it was, not the box flipped.
TEST(ChannelDialog, EnterOnACheckBoxPressesOk) {
    std::map<uint16_t, bool> selection = {{1, true}, {2, false}, {3, true}};
    SelectChannelDlg dialog(&selection);
    const int result = RunModal(dialog, [&] {
        dialog.Raise(); // as a window manager gives a new window the keyboard
        dialog.CheckBoxes[1]->SetFocus();
        ASSERT_TRUE(testkit::HandleEventsUntil([&] {
            return dialog.IsActive() && wxWindow::FindFocus() == dialog.CheckBoxes[1];
        })) << "the check box never had the keyboard";
        dialog.CheckBoxes[0]->SetValue(false);
        testkit::PressKey(WXK_RETURN);
        testkit::HandleEventsUntil([&] { return !dialog.IsShown(); });
    });
    EXPECT_EQ(result, wxID_OK);
    EXPECT_EQ(selection, (std::map<uint16_t, bool>{{1, false}, {2, false}, {3, true}}));
}

TEST(ChannelDialog, AnEmptyListGivesOnlyTheButtonsAndStaysEmpty) {
    std::map<uint16_t, bool> selection;
    SelectChannelDlg dialog(&selection);
    EXPECT_TRUE(dialog.CheckBoxes.empty());
    EXPECT_NE(dialog.FindWindow(wxID_OK), nullptr);
    const int result = RunModal(dialog, [&] { Click(dialog.FindWindow(wxID_OK)); });
    EXPECT_EQ(result, wxID_OK);
    EXPECT_TRUE(selection.empty());
}

struct RigSize {
    const char* Name;
    uint16_t Channels;
    bool GridScrolls;
};

class ChannelDialogOnTheDisplay : public testing::TestWithParam<RigSize> {};

// However many channels the rig has, Ok stays on the display and the last box can be brought
// into view, ticked and written back. Only a grid taller than the display scrolls.
TEST_P(ChannelDialogOnTheDisplay, OkStaysOnItAndTheLastBoxCanBeReachedAndWritten) {
    std::map<uint16_t, bool> selection;
    for (uint16_t channel = 1; channel <= GetParam().Channels; ++channel) {
        selection[channel] = true;
    }
    SelectChannelDlg dialog(&selection);
    ASSERT_EQ(dialog.CheckBoxes.size(), selection.size());
    for (uint16_t channel = 1; channel <= GetParam().Channels; ++channel) {
        EXPECT_EQ(dialog.FindWindow(wxString::Format("ID_CHECKBOX%d", channel)),
                  dialog.CheckBoxes[channel - 1])
            << channel;
    }
    wxCheckBox* last = dialog.CheckBoxes.back();
    wxWindow* grid = last->GetParent();
    for (const wxCheckBox* box : dialog.CheckBoxes) {
        ASSERT_EQ(box->GetParent(), grid);
    }
    const auto* scroller = dynamic_cast<wxScrolledWindow*>(grid);
    const wxRect display = wxDisplay(&dialog).GetClientArea();
    if (GetParam().GridScrolls) {
        ASSERT_NE(scroller, nullptr);
        EXPECT_GT(scroller->GetVirtualSize().y, display.height); // else nothing needs to scroll
    } else {
        EXPECT_EQ(grid, &dialog); // the whole grid is on the dialog, as tall as it is
    }

    const int result = RunModal(dialog, [&] {
        wxWindow* ok = dialog.FindWindow(wxID_OK);
        EXPECT_TRUE(display.Contains(ok->GetScreenRect())) << "Ok is off the display";
        EXPECT_TRUE(display.Contains(dialog.GetScreenRect()));
        EXPECT_EQ(VisibleArea(*grid).Contains(last->GetScreenRect()), !GetParam().GridScrolls);

        // The toolkit tells the windows above a box that it got the keyboard focus.
        wxChildFocusEvent focus(last);
        last->GetEventHandler()->ProcessEvent(focus);
        EXPECT_TRUE(VisibleArea(*grid).Contains(last->GetScreenRect())) << "last box hidden";

        Tick(last, false);
        Click(ok);
    });
    EXPECT_EQ(result, wxID_OK);
    EXPECT_EQ(selection.size(), GetParam().Channels);
    EXPECT_FALSE(selection.rbegin()->second);
    EXPECT_EQ(std::count_if(selection.begin(), selection.end(),
                            [](const auto& entry) { return entry.second; }),
              GetParam().Channels - 1);
}

INSTANTIATE_TEST_SUITE_P(Rigs, ChannelDialogOnTheDisplay,
                         testing::Values(RigSize{"EightChannels", 8, false},
                                         RigSize{"FourHundredChannels", 400, true}),
                         [](const testing::TestParamInfo<RigSize>& rig) { return rig.param.Name; });

} // namespace
