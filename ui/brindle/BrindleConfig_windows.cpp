#include "ui/brindle/BrindleConfig.h"

#include <wx/msw/regconf.h>

wxString BrindleConfigPath() {
    return "HKEY_CURRENT_USER\\Software\\Brindle";
}

std::unique_ptr<wxConfigBase> OpenBrindleConfig() {
    // No vendor name: the key is Software\Brindle.
    auto config = std::make_unique<wxRegConfig>("Brindle", wxEmptyString, wxEmptyString,
                                                wxEmptyString, wxCONFIG_USE_LOCAL_FILE);
    config->SetExpandEnvVars(false); // a folder named "%x%" is a folder, not a variable
    return config;
}
