#ifndef _WIN32
#include <dlfcn.h>
#endif
#include <unistd.h>

#include <algorithm>
#include <map>
#include <optional>

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/display.h>
#include <wx/evtloop.h>
#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/stattext.h>
#include <wx/stdpaths.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include "EpocBlock.h"
#include "FileSystemTesting.h"
#include "TankBuilder.h"
#include "formats/tdt/StoreCode.h"
#include "platform/DiskFile.h"
#include "tests/engine/batch/BrokenTank.h"
#include "tests/ui/vorlend/VorlendGuiFixtures.h"
#include "ui/vorlend/SelectChannelDlg.h"
#include "ui/vorlend/VorlendConfig.h"
#include "ui/vorlend/VorlendDlg.h"

using testkit::StoreCode;
using testkit::TankBuilder;
using testkit::TempFolder;
using vorlend_gui::Choose;
using vorlend_gui::Click;
using vorlend_gui::Tick;

namespace {

wxString operator/(const wxString& folder, const wxString& name) {
    return folder + wxFileName::GetPathSeparator() + name;
}

std::vector<std::string> Entries(const wxItemContainerImmutable* list) {
    std::vector<std::string> entries;
    for (unsigned int i = 0; i < list->GetCount(); ++i) {
        entries.push_back(list->GetString(i).ToStdString());
    }
    return entries;
}

// The entries of a check list that are ticked.
std::vector<std::string> Ticked(const wxCheckListBox* list) {
    std::vector<std::string> ticked;
    for (unsigned int i = 0; i < list->GetCount(); ++i) {
        if (list->IsChecked(i)) {
            ticked.push_back(list->GetString(i).ToStdString());
        }
    }
    return ticked;
}

// The codes of the event stores chosen, in their order.
std::vector<std::string> EventStoreNames(const ConversionSettings& settings) {
    std::vector<std::string> names;
    for (const StoreInfo& store : settings.EventStores) {
        names.push_back(StoreCodeToText(store.Code).ToStdString());
    }
    return names;
}

bool SameStore(const StoreInfo& a, const StoreInfo& b) {
    return a.Type == b.Type && a.Code == b.Code && a.Format == b.Format &&
           a.Frequency == b.Frequency;
}

// The options dialog as ShowModal leaves it once it has initialised, but not shown: the tests
// drive its handlers the way the controls' events do.
class OptionsDialog : public testing::Test {
protected:
    OptionsDialog() { dialog.InitDialog(); }

    wxWindow* Control(const char* name) { return dialog.FindWindow(wxString(name)); }
    wxButton* BrowseButton() { return wxStaticCast(Control("ID_BUTTON1"), wxButton); }
    wxButton* CancelButton() { return wxStaticCast(dialog.FindWindow(wxID_CANCEL), wxButton); }

    // Types a path into the block field: every change of its text runs the path handler.
    void TypePath(const wxString& path) { dialog.BlockPathText->SetValue(path); }

    // The status line as the user reads it, whatever its width made of its lines.
    std::string Status() {
        wxString text = dialog.StatusText->GetLabel();
        text.Replace("\n", " ");
        return text.ToStdString();
    }

    TempFolder tank;
    ConversionSettings settings;
    VorlendDlg dialog{&settings, nullptr};
};

TEST_F(OptionsDialog, ControlsCarryTheirIdentifiersInAllocationOrderAndAreNamedAfterThem) {
    const std::vector<std::pair<long, const char*>> identifiers = {
        {VorlendDlg::ID_BLOCK_PATH, "ID_TEXTCTRL1"},
        {VorlendDlg::ID_BROWSE, "ID_BUTTON1"},
        {VorlendDlg::ID_SPIKE_STORE, "ID_CHOICE4"},
        {VorlendDlg::ID_INCLUDE_WAVEFORMS, "ID_CHECKBOX2"},
        {VorlendDlg::ID_EVENT_STORE, "EventStores"},
        {VorlendDlg::ID_LFP_STORE, "ID_CHOICE6"},
        {VorlendDlg::ID_SCALE_FACTOR, "ID_TEXTCTRL2"},
        {VorlendDlg::ID_CONVERT_ALL, "ID_CHECKBOX1"},
        {VorlendDlg::ID_SELECT_CHANNELS, "ID_BUTTON2"},
        {VorlendDlg::ID_SPIKE_SORTER, "ID_CHOICE2"},
        {VorlendDlg::ID_MAX_PREAMP, "ID_TEXTCTRL3"},
        {VorlendDlg::ID_ADC_BITS, "ID_CHOICE3"},
        {VorlendDlg::ID_TIMESTAMP_RATE, "TimestampRate"},
    };
    long previous = 0;
    for (const auto& [id, name] : identifiers) {
        EXPECT_GT(id, previous) << name;
        previous = id;
        wxWindow* control = dialog.FindWindow(id);
        ASSERT_NE(control, nullptr) << name;
        EXPECT_EQ(control->GetName(), name);
    }
    EXPECT_EQ(dialog.FindWindow(wxID_OK), dialog.ConvertButton);
    EXPECT_EQ(dialog.ConvertButton->GetLabel(), "Convert");
    EXPECT_EQ(dialog.ConvertButton->GetName(), "wxID_OK");
    EXPECT_EQ(CancelButton()->GetName(), "wxID_CANCEL");
    EXPECT_EQ(dialog.GetTitle(), "Vorlend");
    EXPECT_EQ(dialog.GetParent(), nullptr);
}

TEST_F(OptionsDialog, StartsWithOnlyThePathBrowseAndCancelEnabledAndTheDefaultsShown) {
    for (wxWindow* control :
         std::initializer_list<wxWindow*>{dialog.BlockPathText, BrowseButton(), CancelButton()}) {
        EXPECT_TRUE(control->IsEnabled()) << control->GetName();
    }
    for (wxWindow* control : std::initializer_list<wxWindow*>{
             dialog.SpikeStoreChoice, dialog.EventStoreList, dialog.LfpStoreChoice,
             dialog.IncludeWaveformsCheck, dialog.ScaleFactorText, dialog.ConvertAllCheck,
             dialog.SelectChannelsButton, dialog.SpikeSorterChoice, dialog.MaxPreampText,
             dialog.AdcBitsChoice, dialog.TimestampRateText, dialog.ConvertButton}) {
        EXPECT_FALSE(control->IsEnabled()) << control->GetName();
    }
    EXPECT_TRUE(dialog.IncludeWaveformsCheck->GetValue());
    EXPECT_FALSE(dialog.ConvertAllCheck->GetValue());
    EXPECT_EQ(dialog.ScaleFactorText->GetValue(), "1000000");
    EXPECT_EQ(dialog.SpikeSorterChoice->GetStringSelection(), "SortSpike2");
    EXPECT_EQ(Entries(dialog.SpikeSorterChoice),
              (std::vector<std::string>{"FindSpike", "SortSpike", "SortSpike2", "SortSpike3",
                                        "BoxSort"}));
    EXPECT_EQ(dialog.MaxPreampText->GetValue(), "4");
    EXPECT_EQ(Entries(dialog.AdcBitsChoice), (std::vector<std::string>{"12", "16", "24", "32"}));
    EXPECT_EQ(dialog.AdcBitsChoice->GetValue(), "16");
    EXPECT_EQ(dialog.TimestampRateText->GetValue(), "1000000");
    EXPECT_EQ(Status(), "Type the path of a block folder, or pick one with \"...\": a block "
                        "folder holds the block's index (.tsq) and data file (.tev).");
    EXPECT_TRUE(dialog.GetIcon().IsOk());
    // Showing the values wrote them back unchanged.
    EXPECT_EQ(settings.ScaleFactor, 1000000.0);
    EXPECT_EQ(settings.MaxPreampMillivolts, 4);
    EXPECT_EQ(settings.AdcBits, 16);
    EXPECT_EQ(settings.TimestampRate, 1000000);
    EXPECT_TRUE(settings.BlockPath.empty());
}

TEST(OptionsDialogStart, SpikeSorterIsFoundWhateverItsCaseAndLeftUnselectedWhenUnknown) {
    ConversionSettings settings;
    settings.SpikeSorter = "boxSORT";
    settings.IncludeWaveforms = false;
    settings.ConvertAllBlocks = true;
    settings.TimestampRate = 40000; // as a dialog shown before left it
    VorlendDlg dialog(&settings, nullptr);
    dialog.InitDialog();
    EXPECT_EQ(dialog.SpikeSorterChoice->GetStringSelection(), "BoxSort");
    EXPECT_FALSE(dialog.IncludeWaveformsCheck->GetValue());
    EXPECT_TRUE(dialog.ConvertAllCheck->GetValue());
    EXPECT_EQ(dialog.TimestampRateText->GetValue(), "40000");
    EXPECT_EQ(settings.TimestampRate, 40000);

    ConversionSettings unknown;
    unknown.SpikeSorter = "Kilosort";
    VorlendDlg other(&unknown, nullptr);
    other.InitDialog();
    EXPECT_EQ(other.SpikeSorterChoice->GetSelection(), wxNOT_FOUND);
}

TEST_F(OptionsDialog, AboutSitsAtTheLeftOfTheButtonRowAndTellsWhatTheProgramIs) {
    wxWindow* about = dialog.FindWindow(wxID_ABOUT);
    if (VorlendDlg::AboutInSystemMenu()) {
        EXPECT_EQ(about, nullptr); // the system menu carries it (OptionsDialogTest_windows.cpp)
    } else {
        ASSERT_NE(about, nullptr);
        EXPECT_EQ(about->GetLabel(), "About Vorlend...");
        EXPECT_TRUE(about->IsEnabled());
        EXPECT_LT(about->GetPosition().x, dialog.ConvertButton->GetPosition().x);
        EXPECT_EQ(about->GetPosition().y, dialog.ConvertButton->GetPosition().y);
    }
    EXPECT_LT(dialog.ConvertButton->GetPosition().x, CancelButton()->GetPosition().x);

    const wxAboutDialogInfo info = VorlendDlg::AboutInfo();
    EXPECT_EQ(info.GetName(), "Vorlend");
    // The build's version as CMake's project() states it, not a text of its own.
    EXPECT_EQ(info.GetVersion(), PROJECT_VERSION_TEXT);
    EXPECT_EQ(info.GetDescription(), "This app converts TTanks to PLX files!");
    EXPECT_TRUE(info.GetIcon().IsOk());
    EXPECT_EQ(info.GetDevelopers().size(), 1u);
}

TEST_F(OptionsDialog, ScanListsEachKindOfStoreInCodeOrderAndSelectsTheFirst) {
    TankBuilder block;
    block.AddHeader();
    block.AddSnip("eNeu", 3, 0, 1.0, std::vector<float>(8, 0.0f));
    block.AddSnip("Snp1", 1, 0, 1.1, std::vector<float>(8, 0.0f), 25000.0f);
    block.AddStream("Wav2", 5, 1.2, 2, std::vector<double>(8, 0.0), 500.0f);
    block.AddStream("LFP1", 4, 1.3, 3, std::vector<double>(8, 0.0), 1017.25f);
    block.AddStrobe("Tick", 1.4, 7.0, StrobeOff);
    block.AddStrobe("Evt1", 1.5, 2.0, StrobeOn);
    block.AddMark(1.6, static_cast<int32_t>(StoreCode("Mrk1"))); // a store of no list
    TankIndexRecord low{};
    low.Size = 10;
    low.Type = Snip;
    low.Code = 2; // codes up to 2 belong to no store
    low.Channel = 9;
    block.AddRecord(low);
    block.AddSnip("Snp1", 6, 0, 1.7, std::vector<float>(8, 0.0f), 99.0f); // not the first
    TypePath(block.WriteBlock(tank.Path(), "Block-1"));

    // Code order is that of the number: the fourth character weighs most.
    EXPECT_EQ(Entries(dialog.SpikeStoreChoice), (std::vector<std::string>{"", "Snp1", "eNeu"}));
    EXPECT_EQ(Entries(dialog.LfpStoreChoice), (std::vector<std::string>{"", "LFP1", "Wav2"}));
    EXPECT_EQ(Entries(dialog.EventStoreList), (std::vector<std::string>{"Evt1", "Tick"}));
    EXPECT_EQ(Ticked(dialog.EventStoreList), std::vector<std::string>{"Evt1"});
    for (wxChoice* list : {dialog.SpikeStoreChoice, dialog.LfpStoreChoice}) {
        EXPECT_EQ(list->GetSelection(), 1) << list->GetName();
    }
    EXPECT_TRUE(SameStore(settings.SpikeStore, {Snip, StoreCode("Snp1"), 0, 25000.0f}));
    EXPECT_TRUE(SameStore(settings.LfpStore, {Stream, StoreCode("LFP1"), 3, 1017.25f}));
    ASSERT_EQ(settings.EventStores.size(), 1u);
    EXPECT_TRUE(SameStore(settings.EventStores[0], {StrobeOn, StoreCode("Evt1"), 0, 0.0f}));
    EXPECT_EQ(dialog.StoreTable.Size(), 7u);
    ASSERT_NE(dialog.StoreTable.Find(StoreCode("Mrk1")), nullptr);
    EXPECT_EQ(settings.ChannelSelection,
              (std::map<uint16_t, bool>{{1, true}, {3, true}, {4, true}, {5, true}, {6, true}}));
    EXPECT_TRUE(dialog.ConvertButton->IsEnabled());
    EXPECT_TRUE(dialog.SelectChannelsButton->IsEnabled());
    EXPECT_EQ(settings.TsqPath,
              tank / "Block-1" / (wxFileName(tank.Path()).GetFullName() + "_Block-1.tsq"));
}

// A damaged index can name thousands of stores of one kind: every one is offered, in code
// order, and choosing one far down the list chooses that store. (GTK's list control changes its
// form beyond a couple of hundred entries; the entries and choices must not notice.)
TEST_F(OptionsDialog, ThousandsOfStoresOfOneKindAreAllOfferedAndCanBeChosen) {
    TankBuilder block;
    std::vector<uint32_t> codes;
    for (int i = 0; i < 1000; ++i) {
        const std::string name = wxString::Format("s%03d", i).ToStdString();
        block.AddSnip(name.c_str(), 1, 0, 1.0 + i, {0.f}, 100.0f + i);
        block.AddSnip("eNeu", 1, 0, 1.0 + i, {0.f});
        codes.push_back(StoreCode(name.c_str()));
    }
    block.AddStream("LFP1", 2, 2.0, 0, {0.0});
    TypePath(block.WriteBlock(tank.Path(), "Block-1"));
    codes.push_back(StoreCode("eNeu"));
    std::sort(codes.begin(), codes.end());

    std::vector<std::string> expected{""};
    for (uint32_t code : codes) {
        expected.push_back(StoreCodeToText(code).ToStdString());
    }
    EXPECT_EQ(Entries(dialog.SpikeStoreChoice), expected);
    EXPECT_EQ(Entries(dialog.LfpStoreChoice), (std::vector<std::string>{"", "LFP1"}));
    EXPECT_EQ(settings.SpikeStore.Code, codes.front());

    Choose(dialog.SpikeStoreChoice, 700);
    EXPECT_EQ(settings.SpikeStore.Code, codes[699]);
    EXPECT_EQ(settings.SpikeStore.Frequency, dialog.StoreTable.Find(codes[699])->Frequency);
    EXPECT_EQ(dialog.SpikeStoreChoice->GetStringSelection(), expected[700]);
}

TEST_F(OptionsDialog, ABlockWithoutStrobesLeavesTheEventListEmptyAndUnselected) {
    TankBuilder block;
    block.AddSnip("eNeu", 1, 0, 1.0, std::vector<float>(8, 0.0f));
    block.AddStream("LFP1", 1, 1.1, 0, std::vector<double>(8, 0.0));
    TypePath(block.WriteBlock(tank.Path(), "Block-1"));

    EXPECT_TRUE(dialog.EventStoreList->IsEmpty());
    EXPECT_TRUE(settings.EventStores.empty());
    EXPECT_EQ(dialog.EventChannelsText->GetLabel(), "");
    EXPECT_EQ(dialog.SpikeStoreChoice->GetStringSelection(), "eNeu");
    EXPECT_EQ(dialog.LfpStoreChoice->GetStringSelection(), "LFP1");
    EXPECT_TRUE(dialog.ConvertButton->IsEnabled());
}

struct ControlStateCase {
    bool Spike, Event, Lfp, ConvertAll, Enable;
    // Expected: waveforms, scale factor, channels button, sorter, preamp, A/D bits, Convert.
    bool Waveforms, Scale, Channels, Sorter, Preamp, Bits, Convert;
};

class ControlStates : public OptionsDialog, public testing::WithParamInterface<ControlStateCase> {};

TEST_P(ControlStates, FollowTheChosenStoresAndTheAllBlocksBox) {
    const ControlStateCase& c = GetParam();
    TypePath(vorlend_gui::BlockWithEveryKindOfStore().WriteBlock(tank.Path(), "Block-1"));
    dialog.SpikeStoreChoice->SetSelection(c.Spike ? 1 : 0);
    vorlend_gui::TickEntry(dialog.EventStoreList, 0, c.Event);
    dialog.LfpStoreChoice->SetSelection(c.Lfp ? 1 : 0);
    dialog.ConvertAllCheck->SetValue(c.ConvertAll);

    dialog.UpdateControlStates(c.Enable);

    for (wxWindow* control :
         std::initializer_list<wxWindow*>{dialog.SpikeStoreChoice, dialog.EventStoreList,
                                          dialog.LfpStoreChoice, dialog.ConvertAllCheck}) {
        EXPECT_EQ(control->IsEnabled(), c.Enable) << control->GetName();
    }
    EXPECT_EQ(dialog.IncludeWaveformsCheck->IsEnabled(), c.Waveforms);
    EXPECT_EQ(dialog.ScaleFactorText->IsEnabled(), c.Scale);
    EXPECT_EQ(dialog.SelectChannelsButton->IsEnabled(), c.Channels);
    EXPECT_EQ(dialog.SpikeSorterChoice->IsEnabled(), c.Sorter);
    EXPECT_EQ(dialog.MaxPreampText->IsEnabled(), c.Preamp);
    EXPECT_EQ(dialog.AdcBitsChoice->IsEnabled(), c.Bits);
    // The tick rate times every kind of block: in use wherever a conversion is.
    EXPECT_EQ(dialog.TimestampRateText->IsEnabled(), c.Convert);
    EXPECT_EQ(dialog.ConvertButton->IsEnabled(), c.Convert);
    EXPECT_TRUE(dialog.BlockPathText->IsEnabled());
    EXPECT_TRUE(BrowseButton()->IsEnabled());
    EXPECT_TRUE(CancelButton()->IsEnabled());
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, ControlStates, testing::Values(
    //               S      E      L      all    enable   wave   scale  chans  sorter preamp bits   convert
    ControlStateCase{false, false, false, false, true,    false, false, false, false, false, false, false},
    ControlStateCase{true,  false, false, false, true,    true,  false, true,  true,  true,  true,  true},
    ControlStateCase{false, true,  false, false, true,    false, false, false, false, false, false, true},
    ControlStateCase{false, false, true,  false, true,    false, true,  true,  false, true,  true,  true},
    ControlStateCase{true,  true,  true,  false, true,    true,  true,  true,  true,  true,  true,  true},
    ControlStateCase{true,  false, true,  true,  true,    true,  true,  false, true,  true,  true,  true},
    ControlStateCase{false, true,  false, true,  true,    false, false, false, false, false, false, true},
    ControlStateCase{true,  true,  true,  false, false,   false, false, false, false, false, false, false}));
// clang-format on

TEST_F(OptionsDialog, ChoosingTheEmptySpikeEntryClearsTheStoreAndItsOptions) {
    TypePath(vorlend_gui::BlockWithEveryKindOfStore().WriteBlock(tank.Path(), "Block-1"));
    ASSERT_NE(settings.SpikeStore.Code, 0u);

    Choose(dialog.SpikeStoreChoice, 0);
    EXPECT_EQ(settings.SpikeStore.Code, 0u);
    EXPECT_EQ(settings.SpikeStore.Type, 0);
    EXPECT_FALSE(dialog.IncludeWaveformsCheck->IsEnabled());
    EXPECT_FALSE(dialog.SpikeSorterChoice->IsEnabled());
    EXPECT_TRUE(dialog.MaxPreampText->IsEnabled()); // the LFP store still needs them
    EXPECT_TRUE(dialog.AdcBitsChoice->IsEnabled());
    EXPECT_TRUE(dialog.SelectChannelsButton->IsEnabled());

    Choose(dialog.LfpStoreChoice, 0);
    EXPECT_EQ(settings.LfpStore.Code, 0u);
    EXPECT_FALSE(dialog.MaxPreampText->IsEnabled());
    EXPECT_FALSE(dialog.AdcBitsChoice->IsEnabled());
    EXPECT_FALSE(dialog.SelectChannelsButton->IsEnabled());
    EXPECT_TRUE(dialog.ConvertButton->IsEnabled()); // the event store is still chosen

    Choose(dialog.SpikeStoreChoice, 1);
    EXPECT_EQ(settings.SpikeStore.Code, StoreCode("eNeu"));
    EXPECT_TRUE(dialog.SelectChannelsButton->IsEnabled());
    Tick(dialog.ConvertAllCheck, true);
    EXPECT_TRUE(settings.ConvertAllBlocks);
    EXPECT_FALSE(dialog.SelectChannelsButton->IsEnabled());
    EXPECT_TRUE(dialog.SpikeSorterChoice->IsEnabled());
}

TEST_F(OptionsDialog, ASecondBlockAddsItsStoresAndKeepsChannelsSwitchedOff) {
    TankBuilder first;
    first.AddSnip("Snp1", 1, 0, 1.0, std::vector<float>(8, 0.0f));
    first.AddSnip("Snp1", 2, 0, 1.1, std::vector<float>(8, 0.0f));
    TypePath(first.WriteBlock(tank.Path(), "Block-1"));
    settings.ChannelSelection[2] = false; // switched off in the channel dialog

    TankBuilder second;
    second.AddSnip("eNeu", 2, 0, 1.0, std::vector<float>(8, 0.0f));
    second.AddSnip("eNeu", 3, 0, 1.1, std::vector<float>(8, 0.0f));
    second.AddStream("LFP2", 3, 1.2, 0, std::vector<double>(8, 0.0));
    TypePath(second.WriteBlock(tank.Path(), "Block-2"));

    EXPECT_EQ(Entries(dialog.SpikeStoreChoice), (std::vector<std::string>{"", "Snp1", "eNeu"}));
    EXPECT_EQ(Entries(dialog.LfpStoreChoice), (std::vector<std::string>{"", "LFP2"}));
    EXPECT_EQ(dialog.SpikeStoreChoice->GetStringSelection(), "Snp1");
    EXPECT_EQ(settings.ChannelSelection,
              (std::map<uint16_t, bool>{{1, true}, {2, false}, {3, true}}));
    EXPECT_EQ(settings.BlockPath, tank / "Block-2");

    TypePath(tank / "Block-1"); // scanned again: nothing is lost, nothing doubled
    EXPECT_EQ(Entries(dialog.SpikeStoreChoice), (std::vector<std::string>{"", "Snp1", "eNeu"}));
    EXPECT_EQ(settings.ChannelSelection[2], false);
}

TEST_F(OptionsDialog, PathWithATrailingSeparatorNamesTheFolderWithoutIt) {
    const wxString block = vorlend_gui::BlockWithEveryKindOfStore().WriteBlock(tank.Path(), "B.2");
    TypePath(block + "/");
    EXPECT_EQ(settings.BlockPath, block);
    EXPECT_EQ(dialog.BlockPathText->GetValue(), block + "/");
    EXPECT_EQ(Entries(dialog.SpikeStoreChoice), (std::vector<std::string>{"", "eNeu"}));
}

// What the status line says of each kind of folder, and whether Convert can be pressed. Each
// path is typed after a good block, whose stores must not stay on offer for a path without any.
struct PathCase {
    const char* Folder; // in the tank Rat1; empty for the tank itself
    bool Convertible;
    bool StoresOffered;
    const char* Status; // what the status line starts with, or holds after "..."
    bool NeedsNobody;   // a folder only closed to a user other than root
};

class PathStatus : public testing::TestWithParam<PathCase> {};

TEST_P(PathStatus, SaysWhyConvertIsNotPossibleOrWhatItWillDo) {
    const PathCase& c = GetParam();
    brokentank::BrokenTank tank;
    const wxString unreadableIndex = brokentank::Content().WriteBlock(tank.Tank, "Block-11");
#ifndef _WIN32
    chmod(FindFirstBlockFile(unreadableIndex, "*.tsq").fn_str(), 0);
    if (c.NeedsNobody && geteuid() != 0) {
        GTEST_SKIP() << "only root can act as a user whom permissions stop";
    }
    std::optional<brokentank::ActingAsNobody> nobody;
    if (c.NeedsNobody) {
        nobody.emplace();
    }
#else
    if (c.NeedsNobody) {
        GTEST_SKIP() << "the closed folders are made with POSIX permissions";
    }
#endif
    ConversionSettings settings;
    VorlendDlg dialog(&settings, nullptr);
    dialog.InitDialog();
    dialog.BlockPathText->SetValue(tank.Tank / "Block-10");
    ASSERT_TRUE(dialog.ConvertButton->IsEnabled());

    const wxString folder = *c.Folder ? tank.Tank / c.Folder : tank.Tank;
    dialog.BlockPathText->SetValue(folder);

    wxString status = dialog.StatusText->GetLabel();
    status.Replace("\n", " ");
    const std::string expected = c.Status;
    if (expected.rfind("...", 0) == 0) {
        EXPECT_NE(status.find(expected.substr(3)), wxString::npos) << status;
    } else {
        EXPECT_EQ(status.ToStdString().substr(0, expected.size()), expected) << status;
    }
    EXPECT_EQ(dialog.ConvertButton->IsEnabled(), c.Convertible);
    EXPECT_EQ(dialog.SpikeStoreChoice->GetCount() > 1, c.StoresOffered);
    EXPECT_EQ(dialog.LfpStoreChoice->GetCount() > 1, c.StoresOffered);
    EXPECT_EQ(settings.SpikeStore.Code != 0, c.StoresOffered);
    EXPECT_EQ(settings.BlockPath, folder);
    // A tank is converted whole or not at all: its box can be ticked, nothing else.
    EXPECT_EQ(dialog.ConvertAllCheck->IsEnabled(), c.StoresOffered || !*c.Folder);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, PathStatus, testing::Values(
    PathCase{"Block-1",  true,  true,  "Converts the block Block-1 into Block-1.plx, beside it.", false},
    PathCase{"Block-99", false, false, "There is no such folder.", false},
    PathCase{"",         false, false, "This is a tank of ", false},
    PathCase{"Notes",    false, false, "No index file (.tsq) or data file (.tev) in the folder.", false},
    PathCase{"Block-2",  false, false, "No index file (.tsq) in the folder.", false},
    PathCase{"Block-3",  false, false, "No data file (.tev) in the folder.", false},
    PathCase{"Block-5",  false, false, "Its only index file, .index.tsq, is hidden.", false},
    PathCase{"Block-7",  false, true,  "...Block-7.plx is a folder, not a PLX file.", false},
    PathCase{"Block-6",  false, false, "The folder cannot be read (Permission denied).", true},
    PathCase{"Block-11", false, false, "The index file Rat1_Block-11.tsq cannot be read (Permission denied).", true}));
// clang-format on

TEST_F(OptionsDialog, ABlockWithAnExistingPlxFileSaysItWillBeReplacedAfterAsking) {
    const wxString block = vorlend_gui::BlockWithEveryKindOfStore().WriteBlock(tank.Path(), "B-1");
    testkit::WriteFileBytes(PlxPathForBlock(block), {1, 2, 3});
    TypePath(block);
    EXPECT_EQ(Status(), "Converts the block B-1 into B-1.plx, beside it. That file exists: you "
                        "will be asked before it is replaced.");
    EXPECT_TRUE(dialog.ConvertButton->IsEnabled());
}

TEST_F(OptionsDialog, ABlockWithoutAnyStoreHasNothingToExport) {
    TankBuilder block;
    block.AddMark(1.0, 0);
    TypePath(block.WriteBlock(tank.Path(), "Block-1"));
    EXPECT_EQ(Status(), "The block's index names no spike, event or LFP store: there is nothing "
                        "to export.");
    EXPECT_FALSE(dialog.ConvertButton->IsEnabled());
}

TEST_F(OptionsDialog, AllBlocksOfATankOrOfTheBlocksTankAreCountedAndConverted) {
    const TankBuilder content = vorlend_gui::BlockWithEveryKindOfStore();
    for (const char* name : {"Block-2", "Block-10"}) {
        content.WriteBlock(tank.Path(), name);
    }
    wxRemoveFile(FindFirstBlockFile(content.WriteBlock(tank.Path(), "Block-3"), "*.tev"));
    const wxString tankName = wxFileName(tank.Path()).GetFullName();

    TypePath(tank.Path());
    EXPECT_FALSE(dialog.ConvertButton->IsEnabled());
    ASSERT_TRUE(dialog.ConvertAllCheck->IsEnabled());
    Tick(dialog.ConvertAllCheck, true);
    // Counted as the batch's progress and report count them: Block-3, which lost its data file,
    // is one of them (the report says why it was not converted).
    EXPECT_EQ(Status(), "Converts all 3 blocks of the tank " + tankName +
                            ", each into a PLX file beside it.");
    EXPECT_TRUE(dialog.ConvertButton->IsEnabled());
    // The batch finds the tank, and the stores, through its first block.
    EXPECT_EQ(settings.BlockPath, tank / "Block-2");
    EXPECT_EQ(settings.SpikeStore.Code, StoreCode("eNeu"));

    Tick(dialog.ConvertAllCheck, false);
    EXPECT_FALSE(dialog.ConvertButton->IsEnabled());
    EXPECT_EQ(dialog.SpikeStoreChoice->GetCount(), 0u);
    EXPECT_EQ(settings.BlockPath, tank.Path());

    // From one of its blocks, ticked after a store was chosen: the choice stays.
    TypePath(tank / "Block-10");
    Choose(dialog.SpikeStoreChoice, 0);
    Tick(dialog.ConvertAllCheck, true);
    EXPECT_EQ(Status(), "Converts all 3 blocks of the tank " + tankName +
                            ", each into a PLX file beside it.");
    EXPECT_EQ(settings.SpikeStore.Code, 0u);
    EXPECT_EQ(settings.BlockPath, tank / "Block-10");
}

// A value typed into an option field reaches the settings only when it is one the conversion
// (and vorlend-cli) takes; anything else is marked, disables Convert and is named in the status.
struct FieldCase {
    const char* Field; // window name
    const char* Text;
    bool Valid;
    double Value; // in the settings afterwards: the typed value, or the default kept
};

class FieldValues : public OptionsDialog, public testing::WithParamInterface<FieldCase> {
protected:
    double SettingOf(const std::string& field) {
        if (field == "ID_TEXTCTRL2") {
            return settings.ScaleFactor;
        }
        if (field == "TimestampRate") {
            return settings.TimestampRate;
        }
        return field == "ID_TEXTCTRL3" ? settings.MaxPreampMillivolts : settings.AdcBits;
    }
    // Marked: not in the colour it had with its valid value at the start.
    bool Marked(wxWindow* field) { return field->GetBackgroundColour() != m_unmarked; }
    wxColour m_unmarked;
};

TEST_P(FieldValues, OnlyValidValuesReachTheSettingsAndOthersAreMarkedAndNamed) {
    const FieldCase& c = GetParam();
    TypePath(vorlend_gui::BlockWithEveryKindOfStore().WriteBlock(tank.Path(), "Block-1"));
    wxWindow* field = Control(c.Field);
    auto* entry = dynamic_cast<wxTextEntry*>(field);
    ASSERT_NE(entry, nullptr);
    m_unmarked = field->GetBackgroundColour();

    entry->SetValue(c.Text);
    EXPECT_EQ(SettingOf(c.Field), c.Value);
    EXPECT_EQ(dialog.ConvertButton->IsEnabled(), c.Valid);
    EXPECT_EQ(Marked(field), !c.Valid);
    if (c.Valid) {
        EXPECT_EQ(Status().rfind("Converts the block", 0), 0u) << Status();
    } else {
        const std::map<std::string, std::string> labels = {
            {"ID_TEXTCTRL2", "Scale factor: "},
            {"ID_TEXTCTRL3", "Max preamp volt input: "},
            {"ID_CHOICE3", "Preamp A/D resolution: "},
            {"TimestampRate", "PLX tick rate: "}};
        EXPECT_EQ(Status().rfind(labels.at(c.Field), 0), 0u) << Status();
        if (*c.Text) {
            EXPECT_NE(Status().find(std::string("not \"") + c.Text + "\""), std::string::npos)
                << Status();
        }
    }

    // Put right, the field is as any other.
    const bool tickRate = std::string(c.Field) == "TimestampRate";
    entry->SetValue(tickRate ? "40000" : "8");
    EXPECT_EQ(SettingOf(c.Field), tickRate ? 40000.0 : 8.0);
    EXPECT_TRUE(dialog.ConvertButton->IsEnabled());
    EXPECT_FALSE(Marked(field));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, FieldValues, testing::Values(
    FieldCase{"ID_TEXTCTRL2", "2000",   true,  2000.0},
    FieldCase{"ID_TEXTCTRL2", "2.5e-3", true,  0.0025},
    FieldCase{"ID_TEXTCTRL2", "0",      false, 1000000.0},
    FieldCase{"ID_TEXTCTRL2", "-5",     false, 1000000.0},
    FieldCase{"ID_TEXTCTRL2", "abc",    false, 1000000.0},
    FieldCase{"ID_TEXTCTRL2", "12abc",  false, 1000000.0},
    FieldCase{"ID_TEXTCTRL2", "1e999",  false, 1000000.0},
    FieldCase{"ID_TEXTCTRL2", "",       false, 1000000.0},
    FieldCase{"ID_TEXTCTRL3", "1",      true,  1},
    FieldCase{"ID_TEXTCTRL3", "65535",  true,  65535},
    FieldCase{"ID_TEXTCTRL3", "65536",  false, 4},
    FieldCase{"ID_TEXTCTRL3", "0",      false, 4},
    FieldCase{"ID_TEXTCTRL3", "-5",     false, 4},
    FieldCase{"ID_TEXTCTRL3", "4.5",    false, 4},
    FieldCase{"ID_TEXTCTRL3", "abc",    false, 4},
    FieldCase{"ID_TEXTCTRL3", "",       false, 4},
    FieldCase{"ID_CHOICE3",   "1",      true,  1},
    FieldCase{"ID_CHOICE3",   "32",     true,  32},
    FieldCase{"ID_CHOICE3",   "0",      false, 16},
    FieldCase{"ID_CHOICE3",   "33",     false, 16},
    FieldCase{"ID_CHOICE3",   "x",      false, 16},
    FieldCase{"TimestampRate", "1000",    true,  1000},
    FieldCase{"TimestampRate", "1000000", true,  1000000},
    FieldCase{"TimestampRate", "999",     false, 1000000},
    FieldCase{"TimestampRate", "1000001", false, 1000000},
    FieldCase{"TimestampRate", "4e4",     false, 1000000},
    FieldCase{"TimestampRate", "",        false, 1000000}));
// clang-format on

TEST_F(OptionsDialog, AFieldNotInUseDoesNotStopConvertButStaysMarked) {
    TypePath(vorlend_gui::BlockWithEveryKindOfStore().WriteBlock(tank.Path(), "Block-1"));
    dialog.ScaleFactorText->SetValue("0");
    EXPECT_FALSE(dialog.ConvertButton->IsEnabled());
    Choose(dialog.LfpStoreChoice, 0); // the scale factor only scales LFP samples
    EXPECT_TRUE(dialog.ConvertButton->IsEnabled());
    EXPECT_NE(dialog.ScaleFactorText->GetBackgroundColour(),
              dialog.BlockPathText->GetBackgroundColour());
    Choose(dialog.LfpStoreChoice, 1);
    EXPECT_FALSE(dialog.ConvertButton->IsEnabled());
    EXPECT_EQ(settings.ScaleFactor, 1000000.0);
}

TEST_F(OptionsDialog, FieldsTakeOnlyTheKeysOfANumber) {
    // Typed, not set: the keys go through the field's validator.
    const std::pair<wxWindow*, const char*> fields[] = {{dialog.MaxPreampText, "4a.-"},
                                                        {dialog.ScaleFactorText, "1x.5e+3"}};
    for (const auto& [field, keys] : fields) {
        wxValidator* validator = field->GetValidator();
        ASSERT_NE(validator, nullptr);
        std::string taken;
        for (const char* key = keys; *key; ++key) {
            wxKeyEvent press(wxEVT_CHAR);
            press.m_keyCode = *key;
            press.m_uniChar = *key;
            press.SetEventObject(field);
            // The validator skips the keys it takes, and eats the others.
            press.Skip(false);
            validator->ProcessEvent(press);
            if (press.GetSkipped()) {
                taken += *key;
            }
        }
        EXPECT_EQ(taken, field == dialog.MaxPreampText ? "4" : "1.5e+3") << field->GetName();
    }
}

TEST_F(OptionsDialog, WiderTheDialogWiderThePathField) {
    const wxSize before = dialog.GetSize();
    const int fieldBefore = dialog.BlockPathText->GetSize().GetWidth();
    dialog.SetSize(wxSize(before.GetWidth() + 300, before.GetHeight()));
    EXPECT_EQ(dialog.BlockPathText->GetSize().GetWidth(), fieldBefore + 300);
    EXPECT_TRUE(dialog.HasFlag(wxRESIZE_BORDER));
}

// A key pressed on the keyboard of the test display, into the window: there is no window
// manager to give a window the keyboard when it is clicked, so it is given as one would. Through
// the toolkit's own X connection and the X server's test extension, both loaded at run time.
// False where that cannot be done.
bool PressKeyInto(wxWindow& window, unsigned long keysym) {
#ifdef __WXGTK__
    void* xtest = dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
    const auto load = [](void* library, const char* name) { return dlsym(library, name); };
    const auto defaultDisplay =
        reinterpret_cast<void* (*)()>(load(RTLD_DEFAULT, "gdk_display_get_default"));
    const auto xDisplay =
        reinterpret_cast<void* (*)(void*)>(load(RTLD_DEFAULT, "gdk_x11_display_get_xdisplay"));
    const auto gdkWindow =
        reinterpret_cast<void* (*)(void*)>(load(RTLD_DEFAULT, "gtk_widget_get_window"));
    const auto xid =
        reinterpret_cast<unsigned long (*)(void*)>(load(RTLD_DEFAULT, "gdk_x11_window_get_xid"));
    const auto setFocus = reinterpret_cast<int (*)(void*, unsigned long, int, unsigned long)>(
        load(RTLD_DEFAULT, "XSetInputFocus"));
    const auto keycode = reinterpret_cast<unsigned char (*)(void*, unsigned long)>(
        load(RTLD_DEFAULT, "XKeysymToKeycode"));
    const auto sync = reinterpret_cast<int (*)(void*, int)>(load(RTLD_DEFAULT, "XSync"));
    const auto fakeKey = reinterpret_cast<int (*)(void*, unsigned, int, unsigned long)>(
        xtest ? load(xtest, "XTestFakeKeyEvent") : nullptr);
    if (!defaultDisplay || !xDisplay || !gdkWindow || !xid || !setFocus || !keycode || !sync ||
        !fakeKey) {
        return false;
    }
    void* display = xDisplay(defaultDisplay());
    const auto isActive =
        reinterpret_cast<int (*)(void*)>(load(RTLD_DEFAULT, "gtk_window_is_active"));
    setFocus(display, xid(gdkWindow(window.GetHandle())), 2 /* RevertToParent */, 0);
    sync(display, 0);
    // GTK hands keys to the window's focused control once it knows the window has the keyboard.
    for (int i = 0; i < 100 && isActive && !isActive(window.GetHandle()); ++i) {
        wxMilliSleep(10);
        wxYield();
    }
    const unsigned key = keycode(display, keysym);
    fakeKey(display, key, 1, 0);
    fakeKey(display, key, 0, 0);
    sync(display, 0);
    return true;
#else
    static_cast<void>(window);
    static_cast<void>(keysym);
    return false;
#endif
}

// The dialog on screen, and a key pressed as the user would, the focus in the path field.
class KeysInTheDialog : public OptionsDialog {
protected:
    void SetUp() override {
#ifndef _WIN32
        wxGetEnv("XDG_CONFIG_HOME", &m_previous);
        wxSetEnv("XDG_CONFIG_HOME", tank / "config"); // closing it keeps its place
#endif
    }
    void TearDown() override {
        dialog.Hide();
#ifndef _WIN32
        wxSetEnv("XDG_CONFIG_HOME", m_previous);
#endif
    }

    static constexpr unsigned long kReturn = 0xff0d; // X key symbols
    static constexpr unsigned long kEscape = 0xff1b;
    static constexpr unsigned long kSpace = 0x20;
    static constexpr unsigned long kDown = 0xff54;

    // The button the key pressed (wxID_OK, wxID_CANCEL), wxID_NONE when none; the dialog's
    // own handling of it goes on. The key goes to the control given, else to the path field.
    int Press(unsigned long key, wxWindow* focus = nullptr) {
        if (!dialog.IsShown()) {
            dialog.Show();
        }
        dialog.Raise();
        wxYield();
        (focus ? focus : dialog.BlockPathText)->SetFocus();
        wxYield();
        int pressed = wxID_NONE;
        const auto record = [&](wxCommandEvent& event) {
            pressed = event.GetId();
            event.Skip();
        };
        dialog.Bind(wxEVT_BUTTON, record);
#ifdef __WXMSW__
        // Keys reach a dialog's own handling (Enter for the default button) only through a
        // running message loop, as the dialog's modal one is in the program.
        wxGUIEventLoop loop;
        wxEventLoopActivator running(&loop);
#endif
        if (!PressKeyInto(dialog, key)) {
            wxUIActionSimulator().Char(key == kReturn  ? WXK_RETURN
                                       : key == kSpace ? WXK_SPACE
                                       : key == kDown  ? WXK_DOWN
                                                       : WXK_ESCAPE);
        }
        for (int i = 0; i < 50 && pressed == wxID_NONE; ++i) {
            wxMilliSleep(10);
            wxYield();
        }
        dialog.Unbind(wxEVT_BUTTON, record);
        return pressed;
    }

private:
    wxString m_previous;
};

TEST_F(KeysInTheDialog, EnterConvertsOnlyWhileConvertIsEnabled) {
    EXPECT_EQ(Press(kReturn), wxID_NONE);
    TypePath(vorlend_gui::BlockWithEveryKindOfStore().WriteBlock(tank.Path(), "Block-1"));
    dialog.MaxPreampText->SetValue("0");
    EXPECT_EQ(Press(kReturn), wxID_NONE);
    dialog.MaxPreampText->SetValue("5");
    EXPECT_EQ(Press(kReturn), wxID_OK);
    EXPECT_FALSE(dialog.IsShown());
    EXPECT_EQ(settings.MaxPreampMillivolts, 5);
}

// The event list is used by keyboard as any list: the arrows move to a store, Space ticks it.
TEST_F(KeysInTheDialog, SpaceTicksTheEventStoreAtHand) {
    TypePath(testkit::EpocBlock().WriteBlock(tank.Path(), "Block-1"));
    EXPECT_EQ(Press(kDown, dialog.EventStoreList), wxID_NONE); // from TIG/ to Cam1
    EXPECT_EQ(Press(kSpace, dialog.EventStoreList), wxID_NONE);
    for (int i = 0; i < 50 && settings.EventStores.size() < 2; ++i) {
        wxMilliSleep(10);
        wxYield();
    }
    EXPECT_EQ(Ticked(dialog.EventStoreList), (std::vector<std::string>{"TIG/", "Cam1"}));
    EXPECT_EQ(EventStoreNames(settings), (std::vector<std::string>{"TIG/", "Cam1"}));
}

TEST_F(KeysInTheDialog, EscapeCancels) {
    // Wine's program ends when Escape reaches a dialog shown without its modal loop; the
    // program's own dialog, modal, is cancelled by it there as here.
    SKIP_ON_WINDOWS("Escape into a dialog that is not modal ends the program under Wine");
    TypePath(vorlend_gui::BlockWithEveryKindOfStore().WriteBlock(tank.Path(), "Block-1"));
    EXPECT_EQ(Press(kEscape), wxID_CANCEL);
    EXPECT_FALSE(dialog.IsShown());
}

TEST_F(OptionsDialog, ListsAndBoxesWriteTheirSettings) {
    TypePath(vorlend_gui::BlockWithEveryKindOfStore().WriteBlock(tank.Path(), "Block-1"));
    Choose(dialog.SpikeSorterChoice, 4);
    EXPECT_EQ(settings.SpikeSorter, "BoxSort");
    dialog.AdcBitsChoice->SetValue("24");
    EXPECT_EQ(settings.AdcBits, 24);
    Tick(dialog.IncludeWaveformsCheck, false);
    EXPECT_FALSE(settings.IncludeWaveforms);
    Tick(dialog.ConvertAllCheck, true);
    EXPECT_TRUE(settings.ConvertAllBlocks);
    Tick(dialog.ConvertAllCheck, false);
    EXPECT_FALSE(settings.ConvertAllBlocks);
}

TEST_F(OptionsDialog, SelectChannelsOpensTheChannelDialogOverTheSelection) {
    TypePath(vorlend_gui::BlockWithEveryKindOfStore().WriteBlock(tank.Path(), "Block-1"));
    wxTEST_DIALOG(Click(dialog.SelectChannelsButton),
                  wxExpectDismissableModal<SelectChannelDlg>(wxID_CANCEL));
    EXPECT_EQ(settings.ChannelSelection, (std::map<uint16_t, bool>{{1, true}, {2, true}}));
}

// Each test keeps its remembered folder in a config folder of its own.
class RememberedFolder : public OptionsDialog {
protected:
    void SetUp() override {
        SKIP_ON_WINDOWS("the folder is kept in the registry there (OptionsDialogTest_windows.cpp)");
    }
    RememberedFolder() {
        wxGetEnv("XDG_CONFIG_HOME", &m_previous);
        wxSetEnv("XDG_CONFIG_HOME", tank / "config" / "nested");
    }
    ~RememberedFolder() override { wxSetEnv("XDG_CONFIG_HOME", m_previous); }

    wxString StoredFolder() {
        wxFileConfig config("Vorlend", wxEmptyString, VorlendConfigPath(), wxEmptyString,
                            wxCONFIG_USE_LOCAL_FILE);
        config.SetExpandEnvVars(false);
        return config.Read("TTANK_BLOCK", "<none>");
    }

private:
    wxString m_previous;
};

TEST_F(RememberedFolder, ConfigFileFollowsTheXdgConfigHome) {
    EXPECT_EQ(VorlendConfigPath(), tank / "config" / "nested" / "Vorlend.conf");
}

TEST_F(RememberedFolder, ChosenFolderIsScannedAndRememberedAndCancelChangesNothing) {
    // A folder name that looks like a variable is stored and read back as it is.
    const wxString block =
        vorlend_gui::BlockWithEveryKindOfStore().WriteBlock(tank.Path(), "Block $HOME");
    wxString message;
    long style = 0;
    wxTEST_DIALOG(Click(BrowseButton()),
                  wxExpectModal<wxDirDialog>(block, wxID_OK, [&](wxDirDialog& chooser) {
                      message = chooser.GetMessage();
                      style = chooser.GetWindowStyle();
                  }));
    EXPECT_EQ(message, "Select a TTank block to convert");
    EXPECT_TRUE(style & wxDD_DIR_MUST_EXIST);
    EXPECT_EQ(dialog.BlockPathText->GetValue(), block);
    EXPECT_EQ(settings.BlockPath, block);
    EXPECT_EQ(Entries(dialog.SpikeStoreChoice), (std::vector<std::string>{"", "eNeu"}));
    ASSERT_TRUE(wxFileExists(tank / "config" / "nested" / "Vorlend.conf"));
    EXPECT_EQ(StoredFolder(), block);
    const std::vector<unsigned char> stored =
        testkit::ReadFileBytes(tank / "config" / "nested" / "Vorlend.conf");
    EXPECT_EQ(std::string(stored.begin(), stored.end()), "TTANK_BLOCK=" + block + "\n");

    wxTEST_DIALOG(Click(BrowseButton()), wxExpectModal<wxDirDialog>(tank / "other", wxID_CANCEL));
    EXPECT_EQ(dialog.BlockPathText->GetValue(), block);
    EXPECT_EQ(StoredFolder(), block);
}

// The folder a chooser opens at. GTK's chooser keeps it to itself (GetPath tells only the folder
// confirmed), so it is asked of the chooser, through the toolkit's GTK loaded already.
wxString StartFolderOf(wxDirDialog& chooser) {
#ifdef __WXGTK__
    using CurrentFolder = char* (*)(void*);
    using Free = void (*)(void*);
    const auto currentFolder =
        reinterpret_cast<CurrentFolder>(dlsym(RTLD_DEFAULT, "gtk_file_chooser_get_current_folder"));
    const auto free = reinterpret_cast<Free>(dlsym(RTLD_DEFAULT, "g_free"));
    if (!currentFolder || !free) {
        ADD_FAILURE() << "no GTK in the program";
        return wxString();
    }
    char* folder = currentFolder(chooser.GetHandle());
    const wxString start = folder ? wxString::FromUTF8(folder) : wxString();
    free(folder);
    return start;
#else
    return chooser.GetPath();
#endif
}

TEST_F(RememberedFolder, TheFirstChooserOpensInTheDocumentsFolderNotWhereTheProgramStarted) {
    const wxString documents = wxStandardPaths::Get().GetDocumentsDir();
    const wxString started = wxGetCwd();
    wxSetWorkingDirectory(tank.Path());
    wxString start;
    wxTEST_DIALOG(Click(BrowseButton()),
                  wxExpectModal<wxDirDialog>(wxString(), wxID_CANCEL, [&](wxDirDialog& chooser) {
                      // GTK reads the folder in the background before it takes it.
                      for (int i = 0; i < 100 && start.empty(); ++i) {
                          wxYield();
                          wxMilliSleep(5);
                          start = StartFolderOf(chooser);
                      }
                  }));
    wxSetWorkingDirectory(started);
    EXPECT_EQ(start, documents);
}

TEST_F(RememberedFolder, SizeAndPlaceAreKeptForTheNextDialog) {
    dialog.Show();
    dialog.SetSize(
        wxRect(120, 90, dialog.GetSize().GetWidth() + 250, dialog.GetSize().GetHeight()));
    wxYield();
    const wxRect left = dialog.GetRect();
    dialog.Hide();

    ConversionSettings again;
    VorlendDlg next(&again, nullptr);
    EXPECT_EQ(next.GetRect(), left);
    EXPECT_EQ(next.BlockPathText->GetSize().GetWidth(), dialog.BlockPathText->GetSize().GetWidth());
}

TEST_F(RememberedFolder, APlaceOnAScreenNoLongerThereIsBroughtBackOntoOne) {
    const int width = dialog.GetSize().GetWidth() + 100;
    RememberOptionsPlace(wxRect(20000, -5000, width, 300));
    ConversionSettings again;
    VorlendDlg next(&again, nullptr);
    EXPECT_TRUE(wxDisplay(0u).GetGeometry().Contains(next.GetRect()))
        << next.GetRect().x << "," << next.GetRect().y;
    EXPECT_EQ(next.GetSize().GetWidth(), width);
    EXPECT_EQ(next.GetSize().GetHeight(), dialog.GetSize().GetHeight()); // never taller
}

TEST_F(RememberedFolder, ATypedPathIsNeverRemembered) {
    TypePath(vorlend_gui::BlockWithEveryKindOfStore().WriteBlock(tank.Path(), "Block-1"));
    EXPECT_FALSE(wxFileExists(VorlendConfigPath()));
    EXPECT_EQ(StoredFolder(), "<none>");
}

} // namespace

// A block of several epoc stores: each can be ticked, the ticked ones keep the order they were
// ticked in, and the line beside the list says the channel each goes on. An epoc's offsets are
// no entry of their own, nor is a scalar store one anywhere, nor are their channels offered.
TEST_F(OptionsDialog, SeveralEventStoresAreTickedInTheirOrderAndOffsetsAndScalarsAreNotOffered) {
    TypePath(testkit::EpocBlock().WriteBlock(tank.Path(), "Block-1"));

    EXPECT_EQ(Entries(dialog.EventStoreList),
              (std::vector<std::string>{"TIG/", "Cam1", "Word", "Tick"}));
    EXPECT_EQ(Entries(dialog.SpikeStoreChoice), (std::vector<std::string>{"", "eNeu"}));
    EXPECT_EQ(Entries(dialog.LfpStoreChoice), (std::vector<std::string>{"", "LFP1"}));
    EXPECT_EQ(settings.ChannelSelection, (std::map<uint16_t, bool>{{1, true}, {2, true}}));
    EXPECT_EQ(Ticked(dialog.EventStoreList), std::vector<std::string>{"TIG/"});
    EXPECT_EQ(EventStoreNames(settings), std::vector<std::string>{"TIG/"});
    // The line as the user reads it, whatever its width made of its lines.
    const auto channels = [this] {
        wxString text = dialog.EventChannelsText->GetLabel();
        text.Replace("\n", " ");
        return text.ToStdString();
    };
    EXPECT_EQ(channels(), "Channels: Strobed: TIG/, 1: TIG off");

    vorlend_gui::TickEntry(dialog.EventStoreList, 3, true); // Tick
    vorlend_gui::TickEntry(dialog.EventStoreList, 1, true); // Cam1
    EXPECT_EQ(EventStoreNames(settings), (std::vector<std::string>{"TIG/", "Tick", "Cam1"}));
    EXPECT_EQ(channels(), "Channels: Strobed: TIG/, 1: TIG off, 2: Tick, 3: Cam1");

    vorlend_gui::TickEntry(dialog.EventStoreList, 0, false); // TIG/
    EXPECT_EQ(EventStoreNames(settings), (std::vector<std::string>{"Tick", "Cam1"}));
    EXPECT_EQ(channels(), "Channels: Strobed: Tick, 1: Cam1");
    EXPECT_EQ(settings.EventStores[0].Type, StrobeOn);

    // Events alone are something to convert; nothing ticked and no other store is not.
    Choose(dialog.SpikeStoreChoice, 0);
    Choose(dialog.LfpStoreChoice, 0);
    EXPECT_TRUE(dialog.ConvertButton->IsEnabled());
    vorlend_gui::TickEntry(dialog.EventStoreList, 1, false);
    vorlend_gui::TickEntry(dialog.EventStoreList, 3, false);
    EXPECT_TRUE(settings.EventStores.empty());
    EXPECT_EQ(channels(), "");
    EXPECT_FALSE(dialog.ConvertButton->IsEnabled());
    EXPECT_EQ(Status(), "Choose a store to export: spike, event code or LFP.");
}
