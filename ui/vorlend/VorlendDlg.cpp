#include "ui/vorlend/VorlendDlg.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dirdlg.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "base/Version.h"
#include "engine/conversion/BlockScan.h"
#include "formats/plx/PlxHeaders.h"
#include "formats/tdt/BlockFolder.h"
#include "formats/tdt/StoreCode.h"
#include "formats/tdt/TankIndexRecord.h"
#include "platform/PathNormalisation.h"
#include "ui/common/MondrianIcon.h"
#include "ui/vorlend/AboutBox.h"
#include "ui/vorlend/ChoiceEntries.h"
#include "ui/vorlend/SelectChannelDlg.h"
#include "ui/vorlend/VorlendConfig.h"

// Allocated when the program starts, in this order.
const long VorlendDlg::ID_BLOCK_PATH = wxNewId();
const long VorlendDlg::ID_BROWSE = wxNewId();
const long VorlendDlg::ID_SPIKE_STORE = wxNewId();
const long VorlendDlg::ID_INCLUDE_WAVEFORMS = wxNewId();
const long VorlendDlg::ID_EVENT_STORE = wxNewId();
const long VorlendDlg::ID_LFP_STORE = wxNewId();
const long VorlendDlg::ID_SCALE_FACTOR = wxNewId();
const long VorlendDlg::ID_CONVERT_ALL = wxNewId();
const long VorlendDlg::ID_SELECT_CHANNELS = wxNewId();
const long VorlendDlg::ID_SPIKE_SORTER = wxNewId();
const long VorlendDlg::ID_MAX_PREAMP = wxNewId();
const long VorlendDlg::ID_ADC_BITS = wxNewId();

namespace {

const char* const kRememberedFolderKey = "TTANK_BLOCK";

// The widths are those the layout was drawn for; the heights are left to the theme, which
// needs more than the classic 21 or 23 pixels for its padding.
wxSize WidthOnly(int width) {
    return wxSize(width, -1);
}

// A theme whose padding and arrows leave too little room for a control's longest text widens
// the control to fit it rather than cutting the text off.
void WidenToFit(wxChoice* list, const wxString& longest) {
    const bool probe = list->IsEmpty();
    if (probe) {
        list->Append(longest);
    }
    const int width = std::max(list->GetMinSize().GetWidth(), list->GetBestSize().GetWidth());
    if (probe) {
        list->Clear();
    }
    list->SetMinSize(wxSize(width, -1));
}

void WidenToFit(wxTextCtrl* field, const wxString& longest) {
    const int needed =
        field->GetSizeFromTextSize(field->GetTextExtent(longest).GetWidth()).GetWidth();
    field->SetMinSize(wxSize(std::max(field->GetMinSize().GetWidth(), needed), -1));
}

// Store codes have at most four characters.
const char* const kWidestStoreName = "WWWW";

wxStaticText* MakeLabel(wxWindow* parent, const wxString& text) {
    return new wxStaticText(parent, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, 0,
                            "wxID_ANY");
}

// The number at the start of a text, as a user who typed "12abc" or " 4.5 " expects it: leading
// blanks skipped, the longest numeric prefix taken, a point as the decimal separator whatever
// the locale. No value when the text does not start with a number.
std::string LeadingNumberText(const wxString& text, bool& negative) {
    std::string chars = text.ToStdString(wxConvLibc);
    size_t start = chars.find_first_not_of(" \t\n\r\f\v");
    negative = false;
    if (start == std::string::npos) {
        return std::string();
    }
    if (chars[start] == '+' || chars[start] == '-') {
        negative = chars[start] == '-';
        ++start;
    }
    return chars.substr(start);
}

std::optional<double> ParseLeadingDouble(const wxString& text) {
    bool negative = false;
    const std::string digits = LeadingNumberText(text, negative);
    double value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end == digits.data()) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

std::optional<int32_t> ParseLeadingInteger(const wxString& text) {
    bool negative = false;
    std::string digits = LeadingNumberText(text, negative);
    if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
        return std::nullopt; // a second sign
    }
    if (negative) {
        digits.insert(digits.begin(), '-');
    }
    int32_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end == digits.data()) {
        return std::nullopt;
    }
    return value;
}

} // namespace

wxString VorlendConfigPath() {
    wxString folder;
    // The XDG rules ignore a relative setting.
    if (!wxGetEnv("XDG_CONFIG_HOME", &folder) || !wxIsAbsolutePath(folder)) {
        folder = wxFileName::GetHomeDir() + "/.config";
    }
    return wxFileName(folder, "Vorlend.conf").GetFullPath();
}

VorlendDlg::VorlendDlg(ConversionSettings* settings, wxWindow*) : Settings(settings) {
    Create(nullptr, wxID_ANY, _("Vorlend"), wxDefaultPosition, wxDefaultSize,
           wxDEFAULT_DIALOG_STYLE, "wxID_ANY");

    // The controls are made from the top down: that is the keyboard's order through them.
    auto* topBox = new wxBoxSizer(wxVERTICAL);
    topBox->Add(MakeBlockBox(), 0, wxLEFT | wxRIGHT | wxTOP | wxEXPAND, 10);
    topBox->Add(MakeExportBox(), 0, wxLEFT | wxRIGHT | wxTOP | wxEXPAND, 10);
    topBox->Add(MakeSystemBox(), 0, wxLEFT | wxRIGHT | wxTOP | wxEXPAND, 10);
    topBox->Add(MakeButtonRow(), 1, wxALL | wxEXPAND, 10);
    SetSizer(topBox);
    topBox->Fit(this);
    topBox->SetSizeHints(this);

    BindHandlers();
}

wxSizer* VorlendDlg::MakeBlockBox() {
    auto* blockBox = new wxStaticBoxSizer(wxVERTICAL, this, _("TTank Block"));
    auto* pathRow = new wxBoxSizer(wxHORIZONTAL);
    BlockPathText = new wxTextCtrl(this, ID_BLOCK_PATH, wxEmptyString, wxDefaultPosition,
                                   WidthOnly(256), 0, wxDefaultValidator, "ID_TEXTCTRL1");
    pathRow->Add(BlockPathText, 1, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    // GTK draws a button's frame wider than 23 pixels: the narrowest the theme allows.
    auto* browseButton = new wxButton(this, ID_BROWSE, _("..."), wxDefaultPosition, wxDefaultSize,
                                      wxBU_EXACTFIT, wxDefaultValidator, "ID_BUTTON1");
    pathRow->Add(browseButton, 0, wxTOP | wxBOTTOM | wxALIGN_CENTER_VERTICAL, 5);
    blockBox->Add(pathRow, 0, wxBOTTOM | wxEXPAND, 5);
    return blockBox;
}

wxSizer* VorlendDlg::MakeExportBox() {
    auto* exportBox = new wxStaticBoxSizer(wxVERTICAL, this, _("Data to export"));
    exportBox->Add(MakeStoreGrid(), 1, wxTOP | wxBOTTOM | wxALIGN_CENTER, 5);
    ConvertAllCheck =
        new wxCheckBox(this, ID_CONVERT_ALL, _("Convert all the blocks in the selected tank"),
                       wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "ID_CHECKBOX1");
    ConvertAllCheck->SetValue(false);
    exportBox->Add(ConvertAllCheck, 0, wxLEFT | wxRIGHT | wxTOP, 5);
    SelectChannelsButton =
        new wxButton(this, ID_SELECT_CHANNELS, _("Select channels to export"), wxDefaultPosition,
                     wxDefaultSize, 0, wxDefaultValidator, "ID_BUTTON2");
    exportBox->Add(SelectChannelsButton, 0, wxALL | wxEXPAND, 5);
    return exportBox;
}

// Three rows: each kind of store with its list, and next to it the option that goes with it.
wxSizer* VorlendDlg::MakeStoreGrid() {
    auto* storeGrid = new wxFlexGridSizer(3, 3, 0, 0);
    AddRowLabel(storeGrid, _("Spike :"));
    SpikeStoreChoice = MakeStoreChoice(ID_SPIKE_STORE, "ID_CHOICE4");
    storeGrid->Add(SpikeStoreChoice, 0, wxALIGN_CENTER_VERTICAL, 5);
    IncludeWaveformsCheck =
        new wxCheckBox(this, ID_INCLUDE_WAVEFORMS, _("Include waveforms"), wxDefaultPosition,
                       wxDefaultSize, 0, wxDefaultValidator, "ID_CHECKBOX2");
    IncludeWaveformsCheck->SetValue(false);
    storeGrid->Add(IncludeWaveformsCheck, 1, wxLEFT | wxALIGN_CENTER_VERTICAL, 10);

    AddRowLabel(storeGrid, _("Event code :"));
    EventStoreChoice = MakeStoreChoice(ID_EVENT_STORE, "ID_CHOICE5");
    storeGrid->Add(EventStoreChoice, 0, wxTOP | wxBOTTOM | wxALIGN_CENTER_VERTICAL, 5);
    storeGrid->Add(new wxBoxSizer(wxHORIZONTAL), 1, wxALIGN_CENTER, 5);

    AddRowLabel(storeGrid, _("LFP :"));
    LfpStoreChoice = MakeStoreChoice(ID_LFP_STORE, "ID_CHOICE6");
    storeGrid->Add(LfpStoreChoice, 0, wxALIGN_CENTER_VERTICAL, 5);
    auto* scaleRow = new wxBoxSizer(wxHORIZONTAL);
    scaleRow->Add(MakeLabel(this, _("Scale factor :")), 0,
                  wxTOP | wxBOTTOM | wxRIGHT | wxALIGN_CENTER_VERTICAL, 5);
    ScaleFactorText = new wxTextCtrl(this, ID_SCALE_FACTOR, wxEmptyString, wxDefaultPosition,
                                     WidthOnly(60), wxTE_RIGHT, wxDefaultValidator, "ID_TEXTCTRL2");
    WidenToFit(ScaleFactorText, "10000000");
    scaleRow->Add(ScaleFactorText, 0, wxALIGN_CENTER_VERTICAL, 5);
    storeGrid->Add(scaleRow, 0, wxLEFT | wxALIGN_CENTER, 10);
    return storeGrid;
}

wxChoice* VorlendDlg::MakeStoreChoice(long id, const char* name) {
    auto* list = new wxChoice(this, id, wxDefaultPosition, WidthOnly(70), 0, nullptr, 0,
                              wxDefaultValidator, name);
    WidenToFit(list, kWidestStoreName);
    return list;
}

void VorlendDlg::AddRowLabel(wxSizer* grid, const wxString& text) {
    grid->Add(MakeLabel(this, text), 0, wxALL | wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL, 5);
}

wxSizer* VorlendDlg::MakeSystemBox() {
    auto* systemBox = new wxStaticBoxSizer(wxVERTICAL, this, _("TDT system information"));
    auto* systemGrid = new wxFlexGridSizer(3, 2, 0, 0);

    AddRowLabel(systemGrid, _("Spike sorter :"));
    auto* sorterRow = new wxBoxSizer(wxHORIZONTAL);
    SpikeSorterChoice = new wxChoice(this, ID_SPIKE_SORTER, wxDefaultPosition, WidthOnly(90), 0,
                                     nullptr, 0, wxDefaultValidator, "ID_CHOICE2");
    for (const SpikeSorter& sorter : kSpikeSorters) {
        SpikeSorterChoice->Append(wxGetTranslation(sorter.Name));
    }
    WidenToFit(SpikeSorterChoice, wxEmptyString);
    sorterRow->Add(SpikeSorterChoice, 1, wxALIGN_CENTER_VERTICAL, 5);
    systemGrid->Add(sorterRow, 1, wxALIGN_CENTER_VERTICAL, 5);

    AddRowLabel(systemGrid, _("Max preamp volt input :"));
    auto* preampRow = new wxBoxSizer(wxHORIZONTAL);
    preampRow->Add(MakeLabel(this, _("+/-")), 0, wxTOP | wxBOTTOM | wxRIGHT | wxALIGN_CENTER, 5);
    MaxPreampText = new wxTextCtrl(this, ID_MAX_PREAMP, wxEmptyString, wxDefaultPosition,
                                   WidthOnly(50), 0, wxDefaultValidator, "ID_TEXTCTRL3");
    WidenToFit(MaxPreampText, "8888");
    preampRow->Add(MaxPreampText, 1, wxALIGN_CENTER, 5);
    preampRow->Add(MakeLabel(this, _("mV")), 0, wxALL | wxALIGN_CENTER, 5);
    systemGrid->Add(preampRow, 1, wxTOP | wxBOTTOM | wxALIGN_CENTER_VERTICAL, 4);

    AddRowLabel(systemGrid, _("Preamp A/D resolution :"));
    auto* bitsRow = new wxBoxSizer(wxHORIZONTAL);
    AdcBitsChoice = new wxChoice(this, ID_ADC_BITS, wxDefaultPosition, WidthOnly(70), 0, nullptr, 0,
                                 wxDefaultValidator, "ID_CHOICE3");
    WidenToFit(AdcBitsChoice, "32");
    bitsRow->Add(AdcBitsChoice, 0, wxALIGN_CENTER, 5);
    bitsRow->Add(MakeLabel(this, _("bits")), 0, wxALL | wxALIGN_CENTER, 5);
    systemGrid->Add(bitsRow, 1, wxALIGN_CENTER_VERTICAL, 5);

    systemBox->Add(systemGrid, 0, wxTOP | wxBOTTOM | wxALIGN_CENTER, 5);
    return systemBox;
}

// Where dialogs have no system menu, "About" sits where GNOME puts it: at the left of the
// button row.
wxSizer* VorlendDlg::MakeButtonRow() {
    auto* buttonRow = new wxBoxSizer(wxHORIZONTAL);
    if (!AboutInSystemMenu()) {
        auto* aboutButton = new wxButton(this, wxID_ABOUT, _("About Vorlend..."), wxDefaultPosition,
                                         wxDefaultSize, 0, wxDefaultValidator, "wxID_ABOUT");
        buttonRow->Add(aboutButton, 0, wxALIGN_CENTER_VERTICAL, 0);
    }
    buttonRow->AddStretchSpacer(1);
    ConvertButton = new wxButton(this, wxID_OK, _("Convert"), wxDefaultPosition, wxDefaultSize, 0,
                                 wxDefaultValidator, "wxID_OK");
    buttonRow->Add(ConvertButton, 0, wxRIGHT | wxALIGN_CENTER_VERTICAL, 6);
    auto* cancelButton = new wxButton(this, wxID_CANCEL, _("Cancel"), wxDefaultPosition,
                                      wxDefaultSize, 0, wxDefaultValidator, "wxID_CANCEL");
    buttonRow->Add(cancelButton, 0, wxRIGHT | wxALIGN_CENTER_VERTICAL, 3);
    return buttonRow;
}

void VorlendDlg::BindHandlers() {
    Bind(wxEVT_TEXT, &VorlendDlg::OnBlockPathChanged, this, ID_BLOCK_PATH);
    Bind(wxEVT_BUTTON, &VorlendDlg::OnBrowse, this, ID_BROWSE);
    Bind(wxEVT_CHOICE, &VorlendDlg::OnSpikeStoreSelected, this, ID_SPIKE_STORE);
    Bind(wxEVT_CHECKBOX, &VorlendDlg::OnIncludeWaveformsClicked, this, ID_INCLUDE_WAVEFORMS);
    Bind(wxEVT_CHOICE, &VorlendDlg::OnEventStoreSelected, this, ID_EVENT_STORE);
    Bind(wxEVT_CHOICE, &VorlendDlg::OnLfpStoreSelected, this, ID_LFP_STORE);
    Bind(wxEVT_TEXT, &VorlendDlg::OnScaleFactorChanged, this, ID_SCALE_FACTOR);
    Bind(wxEVT_CHECKBOX, &VorlendDlg::OnConvertAllClicked, this, ID_CONVERT_ALL);
    Bind(wxEVT_BUTTON, &VorlendDlg::OnSelectChannels, this, ID_SELECT_CHANNELS);
    Bind(wxEVT_CHOICE, &VorlendDlg::OnSpikeSorterSelected, this, ID_SPIKE_SORTER);
    Bind(wxEVT_TEXT, &VorlendDlg::OnMaxPreampChanged, this, ID_MAX_PREAMP);
    Bind(wxEVT_CHOICE, &VorlendDlg::OnAdcBitsSelected, this, ID_ADC_BITS);
    Bind(wxEVT_INIT_DIALOG, &VorlendDlg::OnInitDialog, this);
    Bind(wxEVT_BUTTON, &VorlendDlg::OnAbout, this, wxID_ABOUT);
}

wxAboutDialogInfo VorlendDlg::AboutInfo() {
    wxAboutDialogInfo info;
    info.SetName("Vorlend");
    info.SetVersion(VORLEND_VERSION_TEXT);
    info.SetDescription(_("This app converts TTanks to PLX files!"));
    info.SetIcon(MondrianIcon());
    info.AddDeveloper("The Vorlend developers");
    return info;
}

void VorlendDlg::OnInitDialog(wxInitDialogEvent&) {
    SetIcon(MondrianIcon());
    AddAboutToSystemMenu();
    ConvertAllCheck->SetValue(Settings->ConvertAllBlocks);
    IncludeWaveformsCheck->SetValue(Settings->IncludeWaveforms);
    ScaleFactorText->SetValue(wxString::Format("%.0f", Settings->ScaleFactor));
    for (unsigned int i = 0; i < SpikeSorterChoice->GetCount(); ++i) {
        if (SpikeSorterChoice->GetString(i).IsSameAs(Settings->SpikeSorter, false)) {
            SpikeSorterChoice->SetSelection(static_cast<int>(i));
            break;
        }
    }
    MaxPreampText->SetValue(wxString::Format("%d", Settings->MaxPreampMillivolts));
    AdcBitsChoice->Append("16");
    AdcBitsChoice->SetSelection(0);
    UpdateControlStates(false);
}

void VorlendDlg::UpdateControlStates(bool enable) {
    const bool spike = SpikeStoreChoice->GetSelection() > 0;
    const bool event = EventStoreChoice->GetSelection() > 0;
    const bool lfp = LfpStoreChoice->GetSelection() > 0;

    SpikeStoreChoice->Enable(enable);
    EventStoreChoice->Enable(enable);
    LfpStoreChoice->Enable(enable);
    ConvertAllCheck->Enable(enable);
    IncludeWaveformsCheck->Enable(spike && enable);
    ScaleFactorText->Enable(lfp && enable);
    SelectChannelsButton->Enable(!ConvertAllCheck->GetValue() && (spike || lfp) && enable);
    SpikeSorterChoice->Enable(spike && enable);
    MaxPreampText->Enable((spike || lfp) && enable);
    AdcBitsChoice->Enable((spike || lfp) && enable);
    ConvertButton->Enable((spike || event || lfp) && enable);
}

void VorlendDlg::OnBlockPathChanged(wxCommandEvent&) {
    // "/t/B/", "/t/B/." and "/t/B//" all name the block B of the tank /t; the field keeps the
    // text as it was typed.
    Settings->BlockPath = NormalisePath(BlockPathText->GetValue());
    if (!wxDirExists(Settings->BlockPath)) {
        UpdateControlStates(false);
        return;
    }
    Settings->TsqPath = FindFirstBlockFile(Settings->BlockPath, "*.tsq");
    if (!Settings->TsqPath.empty()) {
        ScanBlockIndex();
    }
}

void VorlendDlg::ScanBlockIndex() {
    const BlockIndexScan scan = ::ScanBlockIndex(Settings->TsqPath);
    if (!scan.Opened) {
        return;
    }
    MergeBlockScan(scan, StoreTable, Settings->ChannelSelection);

    // Each list is the empty entry, then its stores in ascending code order.
    wxArrayString spikeStores(1, &wxEmptyString);
    wxArrayString eventStores(1, &wxEmptyString);
    wxArrayString lfpStores(1, &wxEmptyString);
    for (const auto& [code, store] : StoreTable.Offered()) {
        switch (StoreKindOf(store.Type)) {
        case StoreKind::Spike:
            spikeStores.Add(StoreCodeToText(code));
            break;
        case StoreKind::Event:
            eventStores.Add(StoreCodeToText(code));
            break;
        case StoreKind::Lfp:
            lfpStores.Add(StoreCodeToText(code));
            break;
        case StoreKind::Other:
            break;
        }
    }
    for (auto [list, entries] :
         {std::pair{SpikeStoreChoice, &spikeStores}, std::pair{EventStoreChoice, &eventStores},
          std::pair{LfpStoreChoice, &lfpStores}}) {
        list->Clear();
        PrepareChoiceForEntries(*list, entries->size());
        list->Append(*entries);
    }

    wxCommandEvent selected(wxEVT_CHOICE);
    for (wxChoice* list : {SpikeStoreChoice, EventStoreChoice, LfpStoreChoice}) {
        list->SetSelection(list->GetCount() > 1 ? 1 : wxNOT_FOUND);
    }
    OnSpikeStoreSelected(selected);
    OnEventStoreSelected(selected);
    OnLfpStoreSelected(selected);
    UpdateControlStates(true);
}

void VorlendDlg::SelectStore(wxChoice* list, StoreInfo& store) {
    store = StoreInfo{};
    const int selection = list->GetSelection();
    if (selection > 0) {
        if (const StoreInfo* found =
                StoreTable.Find(StoreCodeFromText(list->GetString(selection)))) {
            store = *found;
        }
    }
    UpdateControlStates(true);
}

void VorlendDlg::OnSpikeStoreSelected(wxCommandEvent&) {
    SelectStore(SpikeStoreChoice, Settings->SpikeStore);
}

void VorlendDlg::OnEventStoreSelected(wxCommandEvent&) {
    SelectStore(EventStoreChoice, Settings->EventStore);
}

void VorlendDlg::OnLfpStoreSelected(wxCommandEvent&) {
    SelectStore(LfpStoreChoice, Settings->LfpStore);
}

void VorlendDlg::OnIncludeWaveformsClicked(wxCommandEvent&) {
    Settings->IncludeWaveforms = IncludeWaveformsCheck->GetValue();
}

void VorlendDlg::OnConvertAllClicked(wxCommandEvent&) {
    Settings->ConvertAllBlocks = ConvertAllCheck->GetValue();
    UpdateControlStates(true);
}

// A field that holds no number yet (emptied to type a new value, a lone sign) keeps the value
// it had, so the settings always hold a number.
void VorlendDlg::OnScaleFactorChanged(wxCommandEvent&) {
    if (const auto value = ParseLeadingDouble(ScaleFactorText->GetValue())) {
        Settings->ScaleFactor = *value;
    }
}

void VorlendDlg::OnMaxPreampChanged(wxCommandEvent&) {
    if (const auto value = ParseLeadingInteger(MaxPreampText->GetValue())) {
        Settings->MaxPreampMillivolts = *value;
    }
}

void VorlendDlg::OnAdcBitsSelected(wxCommandEvent&) {
    if (const auto value = ParseLeadingInteger(AdcBitsChoice->GetStringSelection())) {
        Settings->AdcBits = *value;
    }
}

void VorlendDlg::OnSpikeSorterSelected(wxCommandEvent&) {
    Settings->SpikeSorter = SpikeSorterChoice->GetStringSelection();
}

void VorlendDlg::OnSelectChannels(wxCommandEvent&) {
    SelectChannelDlg dialog(&Settings->ChannelSelection);
    dialog.ShowModal();
}

void VorlendDlg::OnBrowse(wxCommandEvent&) {
    const std::unique_ptr<wxConfigBase> config = OpenVorlendConfig();

    wxString startFolder;
    if (!config->Read(kRememberedFolderKey, &startFolder)) {
        startFolder = wxGetCwd();
    }
    wxDirDialog chooser(this, _("Select a TTank block to convert"), startFolder,
                        wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST, wxDefaultPosition, wxDefaultSize,
                        "wxDirCtrl");
    if (chooser.ShowModal() != wxID_OK) {
        return;
    }
    const wxString chosen = chooser.GetPath();
    BlockPathText->SetValue(chosen);
    config->Write(kRememberedFolderKey, chosen);
    config->Flush();
}

void VorlendDlg::OnAbout(wxCommandEvent&) {
    ShowAbout();
}

void VorlendDlg::ShowAbout() {
    ShowAboutBox(AboutInfo(), this);
}
