// The options dialog's "Units from:" list: the sorts a block keeps for the chosen spike store.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "SortFiles.h"
#include "TankBuilder.h"
#include "tests/ui/vorlend/VorlendGuiFixtures.h"
#include "ui/vorlend/VorlendConfig.h"
#include "ui/vorlend/VorlendDlg.h"

using testkit::TankBuilder;
using vorlend_gui::Choose;

namespace {

std::vector<std::string> Entries(const wxChoice* list) {
    std::vector<std::string> entries;
    for (unsigned int i = 0; i < list->GetCount(); ++i) {
        entries.push_back(list->GetString(i).ToStdString());
    }
    return entries;
}

// Two snippet stores; eNeu comes after Snp2 in code order.
TankBuilder TwoSnippetStores() {
    TankBuilder block;
    block.AddHeader();
    block.AddMark(1000.0, 0);
    block.AddSnip("eNeu", 1, 0, 1000.1, std::vector<float>(8, 0.0f));
    block.AddSnip("Snp2", 1, 0, 1000.2, std::vector<float>(8, 0.0f));
    block.AddMark(1001.0, 0);
    return block;
}

// Each test keeps what the dialog remembers in a configuration of its own (the registry's value
// is put back on Windows).
class UnitsFrom : public testing::Test {
protected:
    UnitsFrom() {
#ifndef _WIN32
        wxGetEnv("XDG_CONFIG_HOME", &m_previousConfig);
        wxSetEnv("XDG_CONFIG_HOME", tank / "config");
#endif
        m_previousSort = RememberedSortName();
        RememberSortName(wxString());
        const TankBuilder block = TwoSnippetStores();
        Sorted = block.WriteBlock(tank.Path(), "Block-1");
        Unsorted = block.WriteBlock(tank.Path(), "Block-2");
        for (const char* name : {"sort-10", "PLX", "sort-2"}) {
            testkit::WriteSort(Sorted, name, "eNeu", testkit::SortOf(block, "eNeu"));
        }
        testkit::WriteSort(Sorted, "Snp2 only", "Snp2", testkit::SortOf(block, "Snp2"));
    }
    ~UnitsFrom() override {
        RememberSortName(m_previousSort);
#ifndef _WIN32
        wxSetEnv("XDG_CONFIG_HOME", m_previousConfig);
#endif
    }

    // A dialog as ShowModal leaves it once it has initialised, showing the block.
    std::unique_ptr<VorlendDlg> OpenOn(const wxString& block) {
        auto dialog = std::make_unique<VorlendDlg>(&settings, nullptr);
        dialog->InitDialog();
        dialog->BlockPathText->SetValue(block);
        return dialog;
    }

    void ChooseSpikeStore(VorlendDlg& dialog, const wxString& store) {
        Choose(dialog.SpikeStoreChoice, dialog.SpikeStoreChoice->FindString(store));
    }

    testkit::TempFolder tank;
    wxString Sorted;
    wxString Unsorted;
    ConversionSettings settings;

private:
    wxString m_previousConfig;
    wxString m_previousSort;
};

} // namespace

TEST_F(UnitsFrom, OffersTheSortsOfTheChosenSpikeStoreAndFollowsTheStore) {
    const auto dialog = OpenOn(Sorted);
    ChooseSpikeStore(*dialog, "eNeu");
    wxChoice* units = dialog->UnitsChoice;
    EXPECT_EQ(Entries(units),
              (std::vector<std::string>{"the index", "sort PLX", "sort sort-2", "sort sort-10"}));
    EXPECT_TRUE(units->IsEnabled());
    EXPECT_EQ(units->GetSelection(), 0);
    EXPECT_EQ(settings.SortName, "");

    Choose(units, 3);
    EXPECT_EQ(settings.SortName, "sort-10");
    EXPECT_NE(dialog->StatusMessage().find("Units from the sort sort-10."), wxString::npos)
        << dialog->StatusMessage();

    ChooseSpikeStore(*dialog, "Snp2");
    EXPECT_EQ(Entries(units), (std::vector<std::string>{"the index", "sort Snp2 only"}));
    EXPECT_EQ(units->GetSelection(), 0) << "sort-10 is no sort of Snp2";
    EXPECT_EQ(settings.SortName, "");

    Choose(dialog->SpikeStoreChoice, 0); // no spikes
    EXPECT_EQ(Entries(units), std::vector<std::string>{"the index"});
    EXPECT_FALSE(units->IsEnabled());
    EXPECT_EQ(settings.SortName, "");
}

TEST_F(UnitsFrom, ABlockWithoutSortsOffersTheIndexAlone) {
    const auto dialog = OpenOn(Unsorted);
    ChooseSpikeStore(*dialog, "eNeu");
    EXPECT_EQ(Entries(dialog->UnitsChoice), std::vector<std::string>{"the index"});
    EXPECT_EQ(dialog->UnitsChoice->GetSelection(), 0);
    EXPECT_FALSE(dialog->UnitsChoice->IsEnabled());
    EXPECT_TRUE(dialog->ConvertButton->IsEnabled());
    EXPECT_EQ(settings.SortName, "");
}

TEST_F(UnitsFrom, TheChoiceIsRememberedAndOfferedAgainWhereABlockHasThatSort) {
    {
        const auto dialog = OpenOn(Sorted);
        ChooseSpikeStore(*dialog, "eNeu");
        Choose(dialog->UnitsChoice, 1);
        ASSERT_EQ(settings.SortName, "PLX");
    }
    settings = ConversionSettings();
    const auto dialog = OpenOn(Sorted);
    ChooseSpikeStore(*dialog, "eNeu");
    EXPECT_EQ(dialog->UnitsChoice->GetStringSelection(), "sort PLX");
    EXPECT_EQ(settings.SortName, "PLX");

    // A block without it takes the index, and the choice stays remembered for the next one.
    dialog->BlockPathText->SetValue(Unsorted);
    ChooseSpikeStore(*dialog, "eNeu");
    EXPECT_EQ(settings.SortName, "");
    dialog->BlockPathText->SetValue(Sorted);
    ChooseSpikeStore(*dialog, "eNeu");
    EXPECT_EQ(settings.SortName, "PLX");

    Choose(dialog->UnitsChoice, 0);
    EXPECT_EQ(RememberedSortName(), "");
}

TEST_F(UnitsFrom, WithConvertAllTheStatusSaysEveryBlockNeedsTheSort) {
    const auto dialog = OpenOn(Sorted);
    ChooseSpikeStore(*dialog, "eNeu");
    Choose(dialog->UnitsChoice, 1);
    vorlend_gui::Tick(dialog->ConvertAllCheck, true);
    EXPECT_EQ(settings.SortName, "PLX");
    EXPECT_NE(dialog->StatusMessage().find("Units from each block's sort PLX: a block without "
                                           "it fails."),
              wxString::npos)
        << dialog->StatusMessage();
}

TEST_F(UnitsFrom, ALongSortNameWidensTheDialogSoTheControlsBesideItStayInside) {
    const TankBuilder block = TwoSnippetStores();
    testkit::WriteSort(Sorted, "kilosort-2024-11-05-after-merging-units", "eNeu",
                       testkit::SortOf(block, "eNeu"));
    const auto dialog = OpenOn(Unsorted);
    const int narrow = dialog->GetSize().GetWidth();
    dialog->BlockPathText->SetValue(Sorted);
    ChooseSpikeStore(*dialog, "eNeu");
    EXPECT_GT(dialog->GetSize().GetWidth(), narrow);
    const wxRect inside = dialog->GetClientRect();
    for (wxWindow* control : std::initializer_list<wxWindow*>{
             dialog->UnitsChoice, dialog->IncludeWaveformsCheck, dialog->ScaleFactorText}) {
        EXPECT_TRUE(inside.Contains(control->GetRect())) << control->GetName();
    }
}
