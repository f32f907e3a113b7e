#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include <wx/aboutdlg.h>
#include <wx/dialog.h>

#include "engine/batch/BlockFolderCheck.h"
#include "engine/conversion/ConversionSettings.h"
#include "engine/conversion/StoreCatalog.h"

class wxButton;
class wxCheckBox;
class wxCheckListBox;
class wxChoice;
class wxComboBox;
class wxCommandEvent;
class wxInitDialogEvent;
class wxShowEvent;
class wxSizeEvent;
class wxSizer;
class wxStaticText;
class wxTextCtrl;
class wxTextEntry;

// The options dialog: the user names a block folder, the dialog reads the block's index and
// offers its stores; every valid change of a control goes straight into the settings record, and
// "Convert" only closes the dialog with wxID_OK. A status line under the path says why "Convert"
// is not possible, or what it will do; "Convert" is enabled only when a conversion is possible.
class VorlendDlg : public wxDialog {
public:
    // The parent is not used: the dialog stands on its own.
    VorlendDlg(ConversionSettings* settings, wxWindow* parent);
    ~VorlendDlg() override = default;

    // Identifiers of the controls that have handlers, taken from wxNewId at program start.
    static const long ID_BLOCK_PATH;
    static const long ID_BROWSE;
    static const long ID_SPIKE_STORE;
    static const long ID_INCLUDE_WAVEFORMS;
    static const long ID_EVENT_STORE;
    static const long ID_LFP_STORE;
    static const long ID_SCALE_FACTOR;
    static const long ID_CONVERT_ALL;
    static const long ID_SELECT_CHANNELS;
    static const long ID_SPIKE_SORTER;
    static const long ID_MAX_PREAMP;
    static const long ID_ADC_BITS;
    static const long ID_UNITS_FROM;
    static const long ID_TIMESTAMP_RATE;

    // What the About box shows.
    static wxAboutDialogInfo AboutInfo();
    // Where windows have a system menu (Windows), "About Vorlend..." is an entry of it;
    // elsewhere a button at the left of the button row.
    static bool AboutInSystemMenu();
    void ShowAbout();

    ConversionSettings* Settings; // not owned
    // Every store met by the scans of this dialog, keyed by Code; only grows.
    StoreCatalog StoreTable;
    wxChoice* LfpStoreChoice;
    wxCheckBox* IncludeWaveformsCheck;
    // The strobe stores, each ticked to export it; Settings->EventStores keeps the order they were
    // ticked in, which EventChannelsText shows as their channels.
    wxCheckListBox* EventStoreList;
    wxStaticText* EventChannelsText;
    wxButton* SelectChannelsButton;
    wxTextCtrl* MaxPreampText;
    wxComboBox* AdcBitsChoice;     // the common resolutions, or any other typed
    wxTextCtrl* TimestampRateText; // ticks per second of the PLX file's times
    wxChoice* SpikeSorterChoice;
    wxTextCtrl* BlockPathText;
    wxChoice* SpikeStoreChoice;
    // Where the spikes' units come from: "the index", then "sort <name>" for each sort the block
    // keeps for the chosen spike store.
    wxChoice* UnitsChoice;
    wxTextCtrl* ScaleFactorText;
    wxCheckBox* ConvertAllCheck;
    wxButton* ConvertButton;
    wxStaticText* StatusText; // under the path: why Convert is not possible, or what it does

    // The status line's message, as one line (the control wraps it to its width).
    const wxString& StatusMessage() const { return m_statusMessage; }

    // Enables every option control by the stores chosen; with false, disables them all. Convert
    // also needs every option field in use to hold a valid value. Then tells the status line.
    void UpdateControlStates(bool enable);
    // Reads Settings->TsqPath and adds its stores and channels to the lists.
    void ScanBlockIndex();

    void OnInitDialog(wxInitDialogEvent& event);
    void OnBlockPathChanged(wxCommandEvent& event);
    void OnBrowse(wxCommandEvent& event);
    void OnSpikeStoreSelected(wxCommandEvent& event);
    void OnIncludeWaveformsClicked(wxCommandEvent& event);
    void OnEventStoreChecked(wxCommandEvent& event);
    void OnLfpStoreSelected(wxCommandEvent& event);
    void OnScaleFactorChanged(wxCommandEvent& event);
    void OnConvertAllClicked(wxCommandEvent& event);
    void OnSelectChannels(wxCommandEvent& event);
    void OnSpikeSorterSelected(wxCommandEvent& event);
    void OnUnitsSelected(wxCommandEvent& event);
    void OnMaxPreampChanged(wxCommandEvent& event);
    // A resolution chosen from the list or typed.
    void OnAdcBitsSelected(wxCommandEvent& event);
    void OnTimestampRateChanged(wxCommandEvent& event);
    void OnAbout(wxCommandEvent& event);
#ifdef __WXMSW__
    // Shows the About box for the system menu's entry, before the system takes the command.
    bool MSWTranslateMessage(WXMSG* message) override;
#endif

private:
    // The block the path names (or, for a tank with "Convert all" ticked, its first block) is
    // checked, and its stores offered; a path without a block to convert offers none.
    void TakeBlockPath();
    // Empties the store lists and the stores chosen.
    void ClearStoreLists();
    // A text field of the options, checked by its validator.
    struct OptionField {
        wxWindow* Window;
        wxTextEntry* Entry;
        wxString Label; // as the dialog labels it
    };
    std::vector<OptionField> OptionFields() const;
    // What is wrong with the field's text, or empty.
    static wxString WhyInvalid(const OptionField& field);
    // The first option field in use whose text is no valid value, with why; null when none.
    wxWindow* InvalidField(wxString& why) const;
    // Marks each option field whose text is no valid value.
    void MarkInvalidFields();
    // What the status line says now, and whether Convert may be pressed.
    wxString StatusFor(bool& convertible) const;
    void ShowStatus(const wxString& message);
    void OnSize(wxSizeEvent& event);
    // The dialog's place and size are kept when it is closed and restored when it is made again.
    void OnShow(wxShowEvent& event);
    void RestorePlace();

    // The parts of the dialog from the top down; each makes its controls and lays them out.
    wxSizer* MakeBlockBox();
    wxSizer* MakeExportBox();
    wxSizer* MakeStoreGrid();
    wxSizer* MakeSystemBox();
    wxSizer* MakeButtonRow();
    // A store list, as wide as a four-character code needs.
    wxChoice* MakeStoreChoice(long id, const char* name);
    // A label at the start of a row of a grid, aligned to the right.
    void AddRowLabel(wxSizer* grid, const wxString& text);
    void BindHandlers();

    void SelectStore(wxChoice* list, StoreInfo& store);
    // The stores ticked, into Settings->EventStores: those ticked before keep their places, newly
    // ticked ones follow in the list's order; then the channels they go on are shown.
    void TakeEventStores();
    void ShowEventChannels();
    // Offers the sorts of the block and spike store at hand, the remembered one chosen where the
    // block has it, else the index.
    void OfferSorts();
    // The dialog's least width follows what its controls need now; it is widened to it.
    void WidenToFitContents();
    void AddAboutToSystemMenu();
    // The blocks of the tank of the block at hand, for "Convert all"; a tank that cannot be
    // listed makes the folder at hand one that cannot be converted, and says why.
    void CountTankBlocks();

    FolderCheck m_folder; // what the path names, as last checked
    // The blocks "Convert all" converts, while it is ticked or the path names a tank.
    std::vector<wxString> m_tankBlocks;
    bool m_blockAtHand = false; // the option controls are enabled
    wxString m_statusMessage;
    std::vector<wxString> m_sortNames; // UnitsChoice's entries after the first
};

// The per-user file that keeps the last folder chosen with "...":
// $XDG_CONFIG_HOME/Vorlend.conf, or ~/.config/Vorlend.conf when that is not set.
wxString VorlendConfigPath();
