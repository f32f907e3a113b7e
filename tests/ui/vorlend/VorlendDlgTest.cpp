#include <unistd.h>

#include <algorithm>

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "FileSystemTesting.h"
#include "TankBuilder.h"
#include "formats/tdt/StoreCode.h"
#include "platform/DiskFile.h"
#include "tests/ui/vorlend/VorlendGuiFixtures.h"
#include "ui/vorlend/SelectChannelDlg.h"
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

std::vector<std::string> Entries(const wxChoice* list) {
    std::vector<std::string> entries;
    for (unsigned int i = 0; i < list->GetCount(); ++i) {
        entries.push_back(list->GetString(i).ToStdString());
    }
    return entries;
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
        {VorlendDlg::ID_EVENT_STORE, "ID_CHOICE5"},
        {VorlendDlg::ID_LFP_STORE, "ID_CHOICE6"},
        {VorlendDlg::ID_SCALE_FACTOR, "ID_TEXTCTRL2"},
        {VorlendDlg::ID_CONVERT_ALL, "ID_CHECKBOX1"},
        {VorlendDlg::ID_SELECT_CHANNELS, "ID_BUTTON2"},
        {VorlendDlg::ID_SPIKE_SORTER, "ID_CHOICE2"},
        {VorlendDlg::ID_MAX_PREAMP, "ID_TEXTCTRL3"},
        {VorlendDlg::ID_ADC_BITS, "ID_CHOICE3"},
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
             dialog.SpikeStoreChoice, dialog.EventStoreChoice, dialog.LfpStoreChoice,
             dialog.IncludeWaveformsCheck, dialog.ScaleFactorText, dialog.ConvertAllCheck,
             dialog.SelectChannelsButton, dialog.SpikeSorterChoice, dialog.MaxPreampText,
             dialog.AdcBitsChoice, dialog.ConvertButton}) {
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
    EXPECT_EQ(Entries(dialog.AdcBitsChoice), std::vector<std::string>{"16"});
    EXPECT_EQ(dialog.AdcBitsChoice->GetSelection(), 0);
    EXPECT_TRUE(dialog.GetIcon().IsOk());
    // Showing the values wrote them back unchanged.
    EXPECT_EQ(settings.ScaleFactor, 1000000.0);
    EXPECT_EQ(settings.MaxPreampMillivolts, 4);
    EXPECT_EQ(settings.AdcBits, 16);
    EXPECT_TRUE(settings.BlockPath.empty());
}

TEST(OptionsDialogStart, SpikeSorterIsFoundWhateverItsCaseAndLeftUnselectedWhenUnknown) {
    ConversionSettings settings;
    settings.SpikeSorter = "boxSORT";
    settings.IncludeWaveforms = false;
    settings.ConvertAllBlocks = true;
    VorlendDlg dialog(&settings, nullptr);
    dialog.InitDialog();
    EXPECT_EQ(dialog.SpikeSorterChoice->GetStringSelection(), "BoxSort");
    EXPECT_FALSE(dialog.IncludeWaveformsCheck->GetValue());
    EXPECT_TRUE(dialog.ConvertAllCheck->GetValue());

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
    EXPECT_EQ(Entries(dialog.EventStoreChoice), (std::vector<std::string>{"", "Evt1", "Tick"}));
    for (wxChoice* list :
         {dialog.SpikeStoreChoice, dialog.LfpStoreChoice, dialog.EventStoreChoice}) {
        EXPECT_EQ(list->GetSelection(), 1) << list->GetName();
    }
    EXPECT_TRUE(SameStore(settings.SpikeStore, {Snip, StoreCode("Snp1"), 0, 25000.0f}));
    EXPECT_TRUE(SameStore(settings.LfpStore, {Stream, StoreCode("LFP1"), 3, 1017.25f}));
    EXPECT_TRUE(SameStore(settings.EventStore, {StrobeOn, StoreCode("Evt1"), 0, 0.0f}));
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

    EXPECT_EQ(Entries(dialog.EventStoreChoice), std::vector<std::string>{""});
    EXPECT_EQ(dialog.EventStoreChoice->GetSelection(), wxNOT_FOUND);
    EXPECT_EQ(settings.EventStore.Code, 0u);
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
    dialog.EventStoreChoice->SetSelection(c.Event ? 1 : 0);
    dialog.LfpStoreChoice->SetSelection(c.Lfp ? 1 : 0);
    dialog.ConvertAllCheck->SetValue(c.ConvertAll);

    dialog.UpdateControlStates(c.Enable);

    for (wxWindow* control :
         std::initializer_list<wxWindow*>{dialog.SpikeStoreChoice, dialog.EventStoreChoice,
                                          dialog.LfpStoreChoice, dialog.ConvertAllCheck}) {
        EXPECT_EQ(control->IsEnabled(), c.Enable) << control->GetName();
    }
    EXPECT_EQ(dialog.IncludeWaveformsCheck->IsEnabled(), c.Waveforms);
    EXPECT_EQ(dialog.ScaleFactorText->IsEnabled(), c.Scale);
    EXPECT_EQ(dialog.SelectChannelsButton->IsEnabled(), c.Channels);
    EXPECT_EQ(dialog.SpikeSorterChoice->IsEnabled(), c.Sorter);
    EXPECT_EQ(dialog.MaxPreampText->IsEnabled(), c.Preamp);
    EXPECT_EQ(dialog.AdcBitsChoice->IsEnabled(), c.Bits);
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

TEST_F(OptionsDialog, APathThatIsNoFolderDisablesTheOptionsAndAFolderWithoutIndexChangesNothing) {
    TypePath(vorlend_gui::BlockWithEveryKindOfStore().WriteBlock(tank.Path(), "Block-1"));
    ASSERT_TRUE(dialog.ConvertButton->IsEnabled());

    wxFileName::Mkdir(tank / "notes");
    TypePath(tank / "notes");
    EXPECT_TRUE(dialog.ConvertButton->IsEnabled());
    EXPECT_EQ(Entries(dialog.SpikeStoreChoice), (std::vector<std::string>{"", "eNeu"}));
    EXPECT_TRUE(settings.TsqPath.empty());

    TypePath(tank / "Block-");
    EXPECT_FALSE(dialog.ConvertButton->IsEnabled());
    EXPECT_FALSE(dialog.SpikeStoreChoice->IsEnabled());
    EXPECT_FALSE(dialog.MaxPreampText->IsEnabled());
    EXPECT_TRUE(dialog.BlockPathText->IsEnabled());
    EXPECT_EQ(settings.BlockPath, tank / "Block-");
    EXPECT_NE(settings.SpikeStore.Code, 0u); // the last choice stays; Convert is off
}

TEST_F(OptionsDialog, AnIndexThatDoesNotOpenIsLoggedAndChangesNothing) {
    TypePath(vorlend_gui::BlockWithEveryKindOfStore().WriteBlock(tank.Path(), "Block-1"));
    wxFileName::Mkdir(tank / "Broken");
    // A link to nowhere is listed like a file but cannot be opened.
    if (!testkit::MakeSymbolicLink("/nonexistent/x.tsq", tank / "Broken" / "x.tsq") ||
        !DiskEntryExists(tank / "Broken" / "x.tsq")) {
        GTEST_SKIP() << "no dangling link here: none can be made, or it reads as missing (Wine)";
    }

    testkit::LogCapture log;
    TypePath(tank / "Broken");
    EXPECT_TRUE(log.Contains("can't open file")) << testing::PrintToString(log.Messages());
    EXPECT_EQ(Entries(dialog.SpikeStoreChoice), (std::vector<std::string>{"", "eNeu"}));
    EXPECT_TRUE(dialog.ConvertButton->IsEnabled());
}

TEST_F(OptionsDialog, NumberFieldsTakeTheLeadingNumberOfTheirText) {
    struct Case {
        const char* Scale;
        double ScaleFactor;
        const char* Preamp;
        int32_t Millivolts;
    };
    const Case cases[] = {
        {"12abc", 12.0, "4.5", 4}, {"  2.5e3 V", 2500.0, " +7mV", 7}, {"-0.25", -0.25, "-3", -3},
        {"1e", 1.0, "12 34", 12},  {"3,5", 3.0, "0x1F", 0},
    };
    for (const Case& c : cases) {
        dialog.ScaleFactorText->SetValue(c.Scale);
        dialog.MaxPreampText->SetValue(c.Preamp);
        EXPECT_EQ(settings.ScaleFactor, c.ScaleFactor) << c.Scale;
        EXPECT_EQ(settings.MaxPreampMillivolts, c.Millivolts) << c.Preamp;
    }
}

TEST_F(OptionsDialog, AFieldWithoutANumberKeepsTheLastNumberUntilOneIsTyped) {
    dialog.ScaleFactorText->SetValue("");
    dialog.MaxPreampText->SetValue("-");
    EXPECT_EQ(settings.ScaleFactor, 1000000.0);
    EXPECT_EQ(settings.MaxPreampMillivolts, 4);
    for (const char* typed : {"2", "20", "200", "2000"}) {
        dialog.ScaleFactorText->SetValue(typed);
    }
    EXPECT_EQ(settings.ScaleFactor, 2000.0);
}

TEST_F(OptionsDialog, ListsAndBoxesWriteTheirSettings) {
    TypePath(vorlend_gui::BlockWithEveryKindOfStore().WriteBlock(tank.Path(), "Block-1"));
    Choose(dialog.SpikeSorterChoice, 4);
    EXPECT_EQ(settings.SpikeSorter, "BoxSort");
    settings.AdcBits = 0;
    Choose(dialog.AdcBitsChoice, 0);
    EXPECT_EQ(settings.AdcBits, 16);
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

TEST_F(RememberedFolder, ATypedPathIsNeverRemembered) {
    TypePath(vorlend_gui::BlockWithEveryKindOfStore().WriteBlock(tank.Path(), "Block-1"));
    EXPECT_FALSE(wxFileExists(VorlendConfigPath()));
    EXPECT_EQ(StoredFolder(), "<none>");
}

} // namespace
