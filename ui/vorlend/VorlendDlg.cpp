#include "ui/vorlend/VorlendDlg.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/dirdlg.h>
#include <wx/display.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/stdpaths.h>
#include <wx/textctrl.h>
#include <wx/utils.h>
#include <wx/valtext.h>

#include "base/Version.h"
#include "engine/batch/BlockSorts.h"
#include "engine/batch/ConversionBatch.h"
#include "engine/batch/ProblemWords.h"
#include "engine/conversion/BlockScan.h"
#include "engine/conversion/PlxOutputFile.h"
#include "engine/conversion/ScalingOptions.h"
#include "formats/plx/PlxHeaders.h"
#include "formats/tdt/BlockFolder.h"
#include "formats/tdt/StoreCode.h"
#include "formats/tdt/TankIndexRecord.h"
#include "platform/FileSystem.h"
#include "platform/PathNormalisation.h"
#include "ui/common/MondrianIcon.h"
#include "ui/common/ProgramConfig.h"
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
const long VorlendDlg::ID_UNITS_FROM = wxNewId();
const long VorlendDlg::ID_TIMESTAMP_RATE = wxNewId();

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

// An option field's check: the value as the conversion takes it (the same for vorlend-cli), or
// why not. Keys that cannot be part of a value are not taken at all.
class OptionValueValidator : public wxTextValidator {
public:
    using Check = bool (*)(const wxString& text);

    OptionValueValidator(const wxString& keys, Check check, const wxString& expected)
        : wxTextValidator(wxFILTER_INCLUDE_CHAR_LIST), m_check(check), m_expected(expected) {
        SetCharIncludes(keys);
    }
    OptionValueValidator(const OptionValueValidator&) = default;
    wxObject* Clone() const override { return new OptionValueValidator(*this); }

    // Empty when the text is a value, else what the field takes and what it holds.
    wxString IsValid(const wxString& text) const override {
        if (m_check(text)) {
            return wxString();
        }
        return text.empty() ? _("it is empty, and takes ") + m_expected
                            : wxString::Format(_("it takes %s, not \"%s\""), m_expected, text);
    }

private:
    Check m_check;
    wxString m_expected;
};

std::string Narrow(const wxString& text) {
    return text.ToStdString(wxConvUTF8);
}

bool IsMaxPreamp(const wxString& text) {
    return ParseBoundedInteger(Narrow(text), kMaxPreampLimits).has_value();
}

bool IsAdcBits(const wxString& text) {
    return ParseBoundedInteger(Narrow(text), kAdcBitsLimits).has_value();
}

bool IsTimestampRate(const wxString& text) {
    return ParseBoundedInteger(Narrow(text), kTimestampRateLimits).has_value();
}

bool IsScaleFactor(const wxString& text) {
    return ParseScaleFactor(Narrow(text)).has_value();
}

const char* const kDigits = "0123456789";
const char* const kNumberKeys = "0123456789.eE+-";

// A field whose text is no value stands out, wherever the theme puts its colours.
const wxColour kInvalidFieldColour(255, 205, 205);

// The words of a reason from the engine start a sentence here.
wxString Sentence(const wxString& words) {
    if (words.empty()) {
        return words;
    }
    return words.Left(1).Upper() + words.Mid(1) + ".";
}

} // namespace

wxString VorlendConfigPath() {
    return ProgramConfigPath("Vorlend");
}

VorlendDlg::VorlendDlg(ConversionSettings* settings, wxWindow*) : Settings(settings) {
    // Wider, the path field shows more of a long path.
    Create(nullptr, wxID_ANY, _("Vorlend"), wxDefaultPosition, wxDefaultSize,
           wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, "wxID_ANY");

    // The controls are made from the top down: that is the keyboard's order through them.
    auto* topBox = new wxBoxSizer(wxVERTICAL);
    topBox->Add(MakeBlockBox(), 0, wxLEFT | wxRIGHT | wxTOP | wxEXPAND, 10);
    topBox->Add(MakeExportBox(), 0, wxLEFT | wxRIGHT | wxTOP | wxEXPAND, 10);
    topBox->Add(MakeSystemBox(), 0, wxLEFT | wxRIGHT | wxTOP | wxEXPAND, 10);
    topBox->Add(MakeButtonRow(), 1, wxALL | wxEXPAND, 10);
    SetSizer(topBox);
    topBox->Fit(this);
    topBox->SetSizeHints(this);
    // Only wider: nothing in the dialog grows downwards.
    SetMaxSize(wxSize(-1, GetMinSize().GetHeight()));
    RestorePlace();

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
    blockBox->Add(pathRow, 0, wxEXPAND, 0);
    // Three lines of room whatever the message, so that the dialog does not jump as it changes;
    // its width follows the dialog's.
    StatusText = new wxStaticText(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                  wxST_NO_AUTORESIZE, "BlockStatus");
    StatusText->SetMinSize(wxSize(1, 3 * StatusText->GetCharHeight()));
    blockBox->Add(StatusText, 0, wxLEFT | wxRIGHT | wxBOTTOM | wxEXPAND, 5);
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

// A row for each kind of store with its list, and next to it the option that goes with it; under
// the spikes, where their units come from.
wxSizer* VorlendDlg::MakeStoreGrid() {
    auto* storeGrid = new wxFlexGridSizer(0, 3, 0, 0);
    AddRowLabel(storeGrid, _("Spike :"));
    SpikeStoreChoice = MakeStoreChoice(ID_SPIKE_STORE, "ID_CHOICE4");
    storeGrid->Add(SpikeStoreChoice, 0, wxALIGN_CENTER_VERTICAL, 5);
    IncludeWaveformsCheck =
        new wxCheckBox(this, ID_INCLUDE_WAVEFORMS, _("Include waveforms"), wxDefaultPosition,
                       wxDefaultSize, 0, wxDefaultValidator, "ID_CHECKBOX2");
    IncludeWaveformsCheck->SetValue(false);
    storeGrid->Add(IncludeWaveformsCheck, 1, wxLEFT | wxALIGN_CENTER_VERTICAL, 10);

    AddRowLabel(storeGrid, _("Units from :"));
    UnitsChoice = new wxChoice(this, ID_UNITS_FROM, wxDefaultPosition, wxDefaultSize, 0, nullptr, 0,
                               wxDefaultValidator, "UnitsFrom");
    UnitsChoice->Append(_("the index"));
    UnitsChoice->SetSelection(0);
    storeGrid->Add(UnitsChoice, 0, wxTOP | wxALIGN_CENTER_VERTICAL, 5);
    storeGrid->Add(new wxBoxSizer(wxHORIZONTAL), 1, wxALIGN_CENTER, 5);

    AddRowLabel(storeGrid, _("Event codes :"));
    // Several stores can be ticked (Space ticks the one at hand); four rows show at once.
    EventStoreList = new wxCheckListBox(this, ID_EVENT_STORE, wxDefaultPosition, wxDefaultSize, 0,
                                        nullptr, 0, wxDefaultValidator, "EventStores");
    EventStoreList->SetMinSize(
        wxSize(SpikeStoreChoice->GetMinSize().GetWidth() + 2 * EventStoreList->GetCharWidth(),
               5 * EventStoreList->GetCharHeight()));
    storeGrid->Add(EventStoreList, 0, wxTOP | wxBOTTOM | wxEXPAND, 5);
    // Beside it, the channel each store ticked goes on; a room of its own, so that the dialog does
    // not jump as stores are ticked.
    EventChannelsText = new wxStaticText(this, wxID_ANY, wxEmptyString, wxDefaultPosition,
                                         wxDefaultSize, wxST_NO_AUTORESIZE, "EventChannels");
    EventChannelsText->SetMinSize(
        wxSize(28 * EventChannelsText->GetCharWidth(), 5 * EventChannelsText->GetCharHeight()));
    storeGrid->Add(EventChannelsText, 1, wxLEFT | wxALIGN_CENTER_VERTICAL, 10);

    AddRowLabel(storeGrid, _("LFP :"));
    LfpStoreChoice = MakeStoreChoice(ID_LFP_STORE, "ID_CHOICE6");
    storeGrid->Add(LfpStoreChoice, 0, wxALIGN_CENTER_VERTICAL, 5);
    auto* scaleRow = new wxBoxSizer(wxHORIZONTAL);
    scaleRow->Add(MakeLabel(this, _("Scale factor :")), 0,
                  wxTOP | wxBOTTOM | wxRIGHT | wxALIGN_CENTER_VERTICAL, 5);
    ScaleFactorText = new wxTextCtrl(
        this, ID_SCALE_FACTOR, wxEmptyString, wxDefaultPosition, WidthOnly(60), wxTE_RIGHT,
        OptionValueValidator(kNumberKeys, IsScaleFactor, kScaleFactorDescription), "ID_TEXTCTRL2");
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
    auto* systemGrid = new wxFlexGridSizer(4, 2, 0, 0);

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
    MaxPreampText =
        new wxTextCtrl(this, ID_MAX_PREAMP, wxEmptyString, wxDefaultPosition, WidthOnly(50), 0,
                       OptionValueValidator(kDigits, IsMaxPreamp, DescribeLimits(kMaxPreampLimits)),
                       "ID_TEXTCTRL3");
    WidenToFit(MaxPreampText, "8888");
    preampRow->Add(MaxPreampText, 1, wxALIGN_CENTER, 5);
    preampRow->Add(MakeLabel(this, _("mV")), 0, wxALL | wxALIGN_CENTER, 5);
    systemGrid->Add(preampRow, 1, wxTOP | wxBOTTOM | wxALIGN_CENTER_VERTICAL, 4);

    AddRowLabel(systemGrid, _("Preamp A/D resolution :"));
    auto* bitsRow = new wxBoxSizer(wxHORIZONTAL);
    AdcBitsChoice = new wxComboBox(
        this, ID_ADC_BITS, wxEmptyString, wxDefaultPosition, WidthOnly(70), 0, nullptr,
        wxCB_DROPDOWN, OptionValueValidator(kDigits, IsAdcBits, DescribeLimits(kAdcBitsLimits)),
        "ID_CHOICE3");
    WidenToFit(AdcBitsChoice, "32");
    bitsRow->Add(AdcBitsChoice, 0, wxALIGN_CENTER, 5);
    bitsRow->Add(MakeLabel(this, _("bits")), 0, wxALL | wxALIGN_CENTER, 5);
    systemGrid->Add(bitsRow, 1, wxALIGN_CENTER_VERTICAL, 5);

    // At 1 MHz a PLX file's ticks pass 2^31 after 35.8 minutes, which some readers read wrong;
    // 40 kHz keeps 14.9 hours under it.
    AddRowLabel(systemGrid, _("PLX tick rate :"));
    auto* rateRow = new wxBoxSizer(wxHORIZONTAL);
    TimestampRateText = new wxTextCtrl(
        this, ID_TIMESTAMP_RATE, wxEmptyString, wxDefaultPosition, WidthOnly(70), wxTE_RIGHT,
        OptionValueValidator(kDigits, IsTimestampRate, DescribeLimits(kTimestampRateLimits)),
        "TimestampRate");
    WidenToFit(TimestampRateText, "10000000");
    TimestampRateText->SetToolTip(
        _("Ticks per second of the PLX file's times: 1000000 (the default) counts microseconds "
          "and passes 2^31 ticks after 35.8 minutes, which some readers read wrong; 40000, "
          "Plexon's own rate, keeps 14.9 hours under it."));
    rateRow->Add(TimestampRateText, 0, wxALIGN_CENTER, 5);
    rateRow->Add(MakeLabel(this, _("Hz")), 0, wxALL | wxALIGN_CENTER, 5);
    systemGrid->Add(rateRow, 1, wxALIGN_CENTER_VERTICAL, 5);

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
    // Enter converts, while Convert is enabled.
    ConvertButton->SetDefault();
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
    Bind(wxEVT_CHECKLISTBOX, &VorlendDlg::OnEventStoreChecked, this, ID_EVENT_STORE);
    Bind(wxEVT_CHOICE, &VorlendDlg::OnLfpStoreSelected, this, ID_LFP_STORE);
    Bind(wxEVT_TEXT, &VorlendDlg::OnScaleFactorChanged, this, ID_SCALE_FACTOR);
    Bind(wxEVT_CHECKBOX, &VorlendDlg::OnConvertAllClicked, this, ID_CONVERT_ALL);
    Bind(wxEVT_BUTTON, &VorlendDlg::OnSelectChannels, this, ID_SELECT_CHANNELS);
    Bind(wxEVT_CHOICE, &VorlendDlg::OnSpikeSorterSelected, this, ID_SPIKE_SORTER);
    Bind(wxEVT_CHOICE, &VorlendDlg::OnUnitsSelected, this, ID_UNITS_FROM);
    Bind(wxEVT_TEXT, &VorlendDlg::OnMaxPreampChanged, this, ID_MAX_PREAMP);
    Bind(wxEVT_TEXT, &VorlendDlg::OnAdcBitsSelected, this, ID_ADC_BITS);
    Bind(wxEVT_COMBOBOX, &VorlendDlg::OnAdcBitsSelected, this, ID_ADC_BITS);
    Bind(wxEVT_TEXT, &VorlendDlg::OnTimestampRateChanged, this, ID_TIMESTAMP_RATE);
    Bind(wxEVT_INIT_DIALOG, &VorlendDlg::OnInitDialog, this);
    Bind(wxEVT_SIZE, &VorlendDlg::OnSize, this);
    Bind(wxEVT_SHOW, &VorlendDlg::OnShow, this);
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
    // The resolutions of common A/D converters; any other can be typed.
    const wxString commonResolutions[] = {"12", "16", "24", "32"};
    AdcBitsChoice->Set(WXSIZEOF(commonResolutions), commonResolutions);
    AdcBitsChoice->SetValue(wxString::Format("%d", Settings->AdcBits));
    TimestampRateText->SetValue(wxString::Format("%d", Settings->TimestampRate));
    // Shown again (the toolkit initialises a dialog each time it is shown), it offers what its
    // path holds.
    TakeBlockPath();
}

void VorlendDlg::UpdateControlStates(bool enable) {
    m_blockAtHand = enable;
    const bool spike = SpikeStoreChoice->GetSelection() > 0;
    const bool event = !Settings->EventStores.empty();
    const bool lfp = LfpStoreChoice->GetSelection() > 0;

    SpikeStoreChoice->Enable(enable);
    EventStoreList->Enable(enable);
    LfpStoreChoice->Enable(enable);
    // A tank is converted whole, or not at all.
    ConvertAllCheck->Enable(enable || m_folder.Verdict == FolderVerdict::Tank);
    IncludeWaveformsCheck->Enable(spike && enable);
    ScaleFactorText->Enable(lfp && enable);
    SelectChannelsButton->Enable(!ConvertAllCheck->GetValue() && (spike || lfp) && enable);
    SpikeSorterChoice->Enable(spike && enable);
    UnitsChoice->Enable(spike && enable && !m_sortNames.empty());
    MaxPreampText->Enable((spike || lfp) && enable);
    AdcBitsChoice->Enable((spike || lfp) && enable);
    TimestampRateText->Enable((spike || event || lfp) && enable);

    MarkInvalidFields();
    bool convertible = false;
    const wxString status = StatusFor(convertible);
    ConvertButton->Enable((spike || event || lfp) && enable && convertible);
    ShowStatus(status);
}

std::vector<VorlendDlg::OptionField> VorlendDlg::OptionFields() const {
    return {{ScaleFactorText, ScaleFactorText, _("Scale factor")},
            {MaxPreampText, MaxPreampText, _("Max preamp volt input")},
            {AdcBitsChoice, AdcBitsChoice, _("Preamp A/D resolution")},
            {TimestampRateText, TimestampRateText, _("PLX tick rate")}};
}

// The field's own validator is the judge, so what is marked is what the field takes.
wxString VorlendDlg::WhyInvalid(const OptionField& field) {
    const auto* validator = wxDynamicCast(field.Window->GetValidator(), wxTextValidator);
    return validator ? validator->IsValid(field.Entry->GetValue()) : wxString();
}

wxWindow* VorlendDlg::InvalidField(wxString& why) const {
    for (const OptionField& field : OptionFields()) {
        // A field not in use holds no value the conversion takes.
        if (!field.Window->IsEnabled()) {
            continue;
        }
        if (const wxString reason = WhyInvalid(field); !reason.empty()) {
            why = field.Label + ": " + reason;
            return field.Window;
        }
    }
    return nullptr;
}

void VorlendDlg::MarkInvalidFields() {
    for (const OptionField& field : OptionFields()) {
        const wxString reason = WhyInvalid(field);
        const wxColour colour = reason.empty() ? wxNullColour : kInvalidFieldColour;
        if (field.Window->GetBackgroundColour() != colour || !reason.empty()) {
            field.Window->SetBackgroundColour(colour);
            field.Window->Refresh();
        }
        field.Window->SetToolTip(reason.empty() ? wxString() : Sentence(reason));
    }
}

wxString VorlendDlg::StatusFor(bool& convertible) const {
    convertible = false;
    if (BlockPathText->IsEmpty()) {
        return _("Type the path of a block folder, or pick one with \"...\": a block folder "
                 "holds the block's index (.tsq) and data file (.tev).");
    }
    switch (m_folder.Verdict) {
    case FolderVerdict::NoFolder:
    case FolderVerdict::Unreadable:
    case FolderVerdict::NotABlock:
    case FolderVerdict::UnreadableIndex:
        return Sentence(m_folder.Reason);
    case FolderVerdict::Tank:
        if (!ConvertAllCheck->GetValue()) {
            return wxString::Format(
                wxPLURAL("This is a tank of %zu block, not a block: pick a block of it, or "
                         "tick \"Convert all the blocks in the selected tank\".",
                         "This is a tank of %zu blocks, not a block: pick one of them, or "
                         "tick \"Convert all the blocks in the selected tank\".",
                         m_tankBlocks.size()),
                m_tankBlocks.size());
        }
        break;
    case FolderVerdict::Block:
        break;
    }
    wxString why;
    if (InvalidField(why)) {
        return Sentence(why);
    }
    const bool anyStore = SpikeStoreChoice->GetCount() > 1 || !EventStoreList->IsEmpty() ||
                          LfpStoreChoice->GetCount() > 1;
    if (!anyStore) {
        return _("The block's index names no spike, event or LFP store: there is nothing to "
                 "export.");
    }
    if (SpikeStoreChoice->GetSelection() <= 0 && Settings->EventStores.empty() &&
        LfpStoreChoice->GetSelection() <= 0) {
        return _("Choose a store to export: spike, event code or LFP.");
    }
    convertible = true;
    const bool sorted = SpikeStoreChoice->GetSelection() > 0 && !Settings->SortName.empty();
    if (ConvertAllCheck->GetValue()) {
        wxString status = wxString::Format(
            wxPLURAL("Converts the %zu block of the tank %s, each into a PLX file beside it.",
                     "Converts all %zu blocks of the tank %s, each into a PLX file beside it.",
                     m_tankBlocks.size()),
            m_tankBlocks.size(), DisplayNameOf(TankFolderOf(Settings->BlockPath)));
        if (sorted) {
            status += wxString::Format(_(" Units from each block's sort %s: a block without it "
                                         "fails."),
                                       Settings->SortName);
        }
        return status;
    }
    const wxString plxPath = PlxPathForBlock(Settings->BlockPath);
    if (const wxString inTheWay = PlxOutputFile::FolderInTheWay(plxPath); !inTheWay.empty()) {
        convertible = false;
        return Sentence(inTheWay);
    }
    wxString status = wxString::Format(_("Converts the block %s into %s, beside it."),
                                       DisplayNameOf(Settings->BlockPath), DisplayNameOf(plxPath));
    if (sorted) {
        status += wxString::Format(_(" Units from the sort %s."), Settings->SortName);
    }
    if (wxFileExists(plxPath)) {
        status += _(" That file exists: you will be asked before it is replaced.");
    }
    return status;
}

void VorlendDlg::ShowStatus(const wxString& message) {
    m_statusMessage = message;
    StatusText->SetLabelText(message);
    const int width = StatusText->GetClientSize().GetWidth();
    if (width > 0) {
        StatusText->Wrap(width);
    }
}

void VorlendDlg::OnSize(wxSizeEvent&) {
    Layout();
    ShowStatus(m_statusMessage);
}

void VorlendDlg::OnBlockPathChanged(wxCommandEvent&) {
    TakeBlockPath();
}

void VorlendDlg::TakeBlockPath() {
    // "/t/B/", "/t/B/." and "/t/B//" all name the block B of the tank /t; the field keeps the
    // text as it was typed.
    Settings->BlockPath = NormalisePath(BlockPathText->GetValue());
    Settings->TsqPath.clear();
    Settings->TevPath.clear();
    FileSystem& files = SystemFileSystem();
    m_folder =
        Settings->BlockPath.empty() ? FolderCheck{} : CheckBlockFolder(files, Settings->BlockPath);
    m_tankBlocks.clear();
    if (m_folder.Verdict == FolderVerdict::Tank) {
        m_tankBlocks = m_folder.Blocks;
        if (ConvertAllCheck->GetValue()) {
            // The batch takes the tank, and the stores, from a block of it.
            Settings->BlockPath = m_folder.FirstBlock;
            const FolderCheck first = CheckBlockFolder(files, Settings->BlockPath);
            if (first.Verdict != FolderVerdict::Block) {
                m_folder = first;
            }
        }
    } else if (m_folder.Verdict == FolderVerdict::Block && ConvertAllCheck->GetValue()) {
        CountTankBlocks();
    }
    const bool convertAllOfTank =
        m_folder.Verdict == FolderVerdict::Tank && ConvertAllCheck->GetValue();
    if (m_folder.Verdict != FolderVerdict::Block && !convertAllOfTank) {
        // No stores of an earlier block stay on offer for a path that has none.
        ClearStoreLists();
        UpdateControlStates(false);
        return;
    }
    const BlockFolderLook look = LookAtBlockFolder(files, Settings->BlockPath);
    Settings->TsqPath = look.Index.Path;
    Settings->TevPath = look.Data.Path;
    ScanBlockIndex();
}

void VorlendDlg::ClearStoreLists() {
    for (wxChoice* list : {SpikeStoreChoice, LfpStoreChoice}) {
        list->Clear();
    }
    EventStoreList->Clear();
    Settings->SpikeStore = StoreInfo{};
    Settings->EventStores.clear();
    Settings->LfpStore = StoreInfo{};
    ShowEventChannels();
    OfferSorts();
}

void VorlendDlg::ScanBlockIndex() {
    const BlockIndexScan scan = ::ScanBlockIndex(Settings->TsqPath);
    if (!scan.Opened) {
        // It opened when the folder was checked: the status line says why it no longer does.
        m_folder.Verdict = FolderVerdict::UnreadableIndex;
        m_folder.Reason = IndexUnreadable(Settings->TsqPath, scan.Failure);
        ClearStoreLists();
        UpdateControlStates(false);
        return;
    }
    MergeBlockScan(scan, StoreTable, Settings->ChannelSelection);

    // The choice lists are the empty entry, then their stores in ascending code order; the event
    // list has its stores alone (an epoc's offsets go with its onset store).
    const auto entriesOf = [this](StoreKind kind, wxArrayString entries) {
        for (const StoreInfo& store : StoreTable.Choices(kind)) {
            entries.Add(StoreCodeToText(store.Code));
        }
        return entries;
    };
    const wxArrayString noStore(1, &wxEmptyString);
    for (auto [list, kind] : {std::pair{SpikeStoreChoice, StoreKind::Spike},
                              std::pair{LfpStoreChoice, StoreKind::Lfp}}) {
        const wxArrayString entries = entriesOf(kind, noStore);
        list->Clear();
        PrepareChoiceForEntries(*list, entries.size());
        list->Append(entries);
        list->SetSelection(list->GetCount() > 1 ? 1 : wxNOT_FOUND);
    }
    EventStoreList->Clear();
    EventStoreList->Append(entriesOf(StoreKind::Event, wxArrayString()));
    // The first strobe store is ticked, as the first store of each other kind is chosen.
    Settings->EventStores.clear();
    if (!EventStoreList->IsEmpty()) {
        EventStoreList->Check(0);
        // The store at hand is the first on every system, so the arrows and Space start there
        // (a Windows list has none until one is chosen).
        EventStoreList->SetSelection(0);
    }

    wxCommandEvent selected(wxEVT_CHOICE);
    OnSpikeStoreSelected(selected);
    TakeEventStores();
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
    OfferSorts();
}

void VorlendDlg::OfferSorts() {
    m_sortNames.clear();
    if (Settings->SpikeStore.Code != 0) {
        // A sort folder that cannot be read offers no sort; converting with one names why.
        const ResultOr<std::vector<wxString>> sorts = SortNamesOf(
            SystemFileSystem(), Settings->BlockPath, StoreCodeToText(Settings->SpikeStore.Code));
        if (sorts) {
            m_sortNames = sorts.Value();
        }
    }
    UnitsChoice->Clear();
    UnitsChoice->Append(_("the index"));
    for (const wxString& name : m_sortNames) {
        UnitsChoice->Append(wxString::Format(_("sort %s"), name));
    }
    const wxString remembered = RememberedSortName();
    const auto found = std::find(m_sortNames.begin(), m_sortNames.end(), remembered);
    const bool offered = !remembered.empty() && found != m_sortNames.end();
    UnitsChoice->SetSelection(offered ? 1 + static_cast<int>(found - m_sortNames.begin()) : 0);
    Settings->SortName = offered ? remembered : wxString();
    // As wide as its longest entry: a long sort name widens the dialog rather than hide
    // the controls beside it.
    UnitsChoice->InvalidateBestSize();
    WidenToFitContents();
    UpdateControlStates(m_blockAtHand);
}

void VorlendDlg::WidenToFitContents() {
    const int needed = GetSizer()->ComputeFittingWindowSize(this).GetWidth();
    SetMinSize(wxSize(needed, GetMinSize().GetHeight()));
    if (GetSize().GetWidth() < needed) {
        SetSize(wxSize(needed, GetSize().GetHeight()));
    }
    Layout();
}

void VorlendDlg::OnUnitsSelected(wxCommandEvent&) {
    const int selection = UnitsChoice->GetSelection();
    Settings->SortName =
        selection > 0 ? m_sortNames[static_cast<size_t>(selection - 1)] : wxString();
    RememberSortName(Settings->SortName);
    UpdateControlStates(m_blockAtHand);
}

void VorlendDlg::OnEventStoreChecked(wxCommandEvent&) {
    TakeEventStores();
}

void VorlendDlg::TakeEventStores() {
    std::vector<uint32_t> ticked;
    for (unsigned int i = 0; i < EventStoreList->GetCount(); ++i) {
        if (EventStoreList->IsChecked(i)) {
            ticked.push_back(StoreCodeFromText(EventStoreList->GetString(i)));
        }
    }
    const auto isTicked = [&ticked](uint32_t code) {
        return std::find(ticked.begin(), ticked.end(), code) != ticked.end();
    };
    std::vector<StoreInfo>& chosen = Settings->EventStores;
    chosen.erase(std::remove_if(chosen.begin(), chosen.end(),
                                [&](const StoreInfo& store) { return !isTicked(store.Code); }),
                 chosen.end());
    for (uint32_t code : ticked) {
        const bool kept = std::any_of(chosen.begin(), chosen.end(), [code](const StoreInfo& store) {
            return store.Code == code;
        });
        const StoreInfo* store = StoreTable.Find(code);
        if (!kept && store != nullptr) {
            chosen.push_back(*store);
        }
    }
    ShowEventChannels();
    UpdateControlStates(true);
}

// "Strobed: Tick, 1: TIG/, 2: TIG off": the PLX channel of each store ticked, and of the offsets
// an onset store brings, as the conversion numbers them.
void VorlendDlg::ShowEventChannels() {
    wxString text;
    int next = 1;
    for (size_t i = 0; i < Settings->EventStores.size(); ++i) {
        const StoreInfo& store = Settings->EventStores[i];
        text += (text.empty() ? wxString() : wxString(", ")) +
                (i == 0 ? wxString(_("Strobed")) : wxString::Format("%d", next++)) + ": " +
                StoreCodeToText(store.Code);
        const bool hasOffsets = std::any_of(
            StoreTable.Offered().begin(), StoreTable.Offered().end(), [&](const auto& offered) {
                return StoreTable.OnsetStoreOf(offered.second) != nullptr &&
                       StoreTable.OnsetStoreOf(offered.second)->Code == store.Code;
            });
        if (hasOffsets) {
            const std::string name = OffsetsChannelName(store.Code);
            text += wxString::Format(", %d: %s", next++,
                                     wxString(name.data(), wxConvISO8859_1, name.size()));
        }
    }
    EventChannelsText->SetLabelText(text.empty() ? wxString() : _("Channels: ") + text);
    EventChannelsText->Wrap(EventChannelsText->GetMinSize().GetWidth());
}

void VorlendDlg::OnLfpStoreSelected(wxCommandEvent&) {
    SelectStore(LfpStoreChoice, Settings->LfpStore);
}

void VorlendDlg::OnIncludeWaveformsClicked(wxCommandEvent&) {
    Settings->IncludeWaveforms = IncludeWaveformsCheck->GetValue();
}

void VorlendDlg::OnConvertAllClicked(wxCommandEvent&) {
    Settings->ConvertAllBlocks = ConvertAllCheck->GetValue();
    if (m_folder.Verdict != FolderVerdict::Block ||
        Settings->BlockPath != NormalisePath(BlockPathText->GetValue())) {
        // A tank: its stores come from its first block while the box is ticked, from none when
        // it is not.
        TakeBlockPath();
        return;
    }
    // A block: the stores chosen stay; the blocks of its tank are counted.
    m_tankBlocks.clear();
    if (Settings->ConvertAllBlocks) {
        CountTankBlocks();
    }
    UpdateControlStates(m_blockAtHand);
}

void VorlendDlg::CountTankBlocks() {
    const wxString tank = TankFolderOf(Settings->BlockPath);
    const ResultOr<std::vector<wxString>> blocks = TankBlocks(SystemFileSystem(), tank);
    if (blocks) {
        m_tankBlocks = blocks.Value();
        return;
    }
    // A tank that cannot be listed has no blocks to count, and nothing of it is converted.
    m_tankBlocks.clear();
    m_folder.Verdict = FolderVerdict::Unreadable;
    m_folder.Reason = TankUnreadable(tank, blocks.Failure());
}

// Only a valid value reaches the settings: a field that holds none (emptied to type a new value,
// or mistyped) leaves the last valid one there, and Convert is disabled until it holds one.
void VorlendDlg::OnScaleFactorChanged(wxCommandEvent&) {
    if (const auto value = ParseScaleFactor(Narrow(ScaleFactorText->GetValue()))) {
        Settings->ScaleFactor = *value;
    }
    UpdateControlStates(m_blockAtHand);
}

void VorlendDlg::OnMaxPreampChanged(wxCommandEvent&) {
    if (const auto value =
            ParseBoundedInteger(Narrow(MaxPreampText->GetValue()), kMaxPreampLimits)) {
        Settings->MaxPreampMillivolts = *value;
    }
    UpdateControlStates(m_blockAtHand);
}

// The event carries the new text, whether typed or chosen from the list.
void VorlendDlg::OnAdcBitsSelected(wxCommandEvent& event) {
    if (const auto value = ParseBoundedInteger(Narrow(event.GetString()), kAdcBitsLimits)) {
        Settings->AdcBits = *value;
    }
    UpdateControlStates(m_blockAtHand);
}

void VorlendDlg::OnTimestampRateChanged(wxCommandEvent&) {
    if (const auto value =
            ParseBoundedInteger(Narrow(TimestampRateText->GetValue()), kTimestampRateLimits)) {
        Settings->TimestampRate = *value;
    }
    UpdateControlStates(m_blockAtHand);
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

    // The first time, the chooser starts where users keep their files, not wherever the
    // program happened to be started.
    wxString startFolder;
    if (!config->Read(kRememberedFolderKey, &startFolder) || !wxDirExists(startFolder)) {
        startFolder = wxStandardPaths::Get().GetDocumentsDir();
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

void VorlendDlg::OnShow(wxShowEvent& event) {
    if (!event.IsShown()) {
        RememberOptionsPlace(GetRect());
    }
    event.Skip();
}

// Where the dialog was last closed, at the size it had, if that place is still on a screen (a
// second monitor may have gone since); at the size it had, centred, if not.
void VorlendDlg::RestorePlace() {
    wxRect place = RememberedOptionsPlace();
    if (place.IsEmpty()) {
        return;
    }
    place.SetWidth(std::max(place.GetWidth(), GetMinSize().GetWidth()));
    place.SetHeight(GetMinSize().GetHeight());
    // The middle of the title bar: where the user takes the window to move it.
    const wxPoint handle(place.GetLeft() + place.GetWidth() / 2, place.GetTop() + 10);
    const int screen = wxDisplay::GetFromPoint(handle);
    const wxRect area =
        wxDisplay(screen == wxNOT_FOUND ? 0u : static_cast<unsigned>(screen)).GetClientArea();
    place.SetWidth(std::max(std::min(place.GetWidth(), area.GetWidth()), GetMinSize().GetWidth()));
    SetSize(place.GetSize());
    if (screen == wxNOT_FOUND) {
        CentreOnScreen();
    } else {
        Move(place.GetPosition());
    }
}
