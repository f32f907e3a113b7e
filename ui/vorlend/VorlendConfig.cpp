#include "ui/vorlend/VorlendConfig.h"

#include <wx/log.h>

#include "ui/common/ProgramConfig.h"

namespace {

// Under the same key as the remembered folder: Software\Vorlend\OptionsDialog in the registry,
// [OptionsDialog] in the file.
const char* const kPlaceKeys[] = {"OptionsDialog/Left", "OptionsDialog/Top", "OptionsDialog/Width",
                                  "OptionsDialog/Height"};
const char* const kSortNameKey = "OptionsDialog/UnitsFromSort";

} // namespace

std::unique_ptr<wxConfigBase> OpenVorlendConfig() {
    return OpenProgramConfig("Vorlend");
}

// A place that cannot be read or kept (a configuration folder the user may not write) is no
// matter for a message: the dialog opens where the system puts it.
wxRect RememberedOptionsPlace() {
    wxLogNull quiet;
    const std::unique_ptr<wxConfigBase> config = OpenVorlendConfig();
    long values[4] = {};
    for (int i = 0; i < 4; ++i) {
        if (!config->Read(kPlaceKeys[i], &values[i])) {
            return wxRect();
        }
    }
    return wxRect(static_cast<int>(values[0]), static_cast<int>(values[1]),
                  static_cast<int>(values[2]), static_cast<int>(values[3]));
}

void RememberOptionsPlace(const wxRect& place) {
    wxLogNull quiet;
    const std::unique_ptr<wxConfigBase> config = OpenVorlendConfig();
    const long values[4] = {place.GetLeft(), place.GetTop(), place.GetWidth(), place.GetHeight()};
    for (int i = 0; i < 4; ++i) {
        config->Write(kPlaceKeys[i], values[i]);
    }
    config->Flush();
}

wxString RememberedSortName() {
    wxLogNull quiet;
    return OpenVorlendConfig()->Read(kSortNameKey, wxString());
}

void RememberSortName(const wxString& sortName) {
    wxLogNull quiet;
    const std::unique_ptr<wxConfigBase> config = OpenVorlendConfig();
    config->Write(kSortNameKey, sortName);
    config->Flush();
}
