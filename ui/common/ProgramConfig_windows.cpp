#include "ui/common/ProgramConfig.h"

#include <wx/msw/regconf.h>

wxString ProgramConfigPath(const wxString& program) {
    return "HKEY_CURRENT_USER\\Software\\" + program;
}

std::unique_ptr<wxConfigBase> OpenProgramConfig(const wxString& program) {
    // No vendor name: the key is Software\<program>. With the global style the machine's key is
    // read where the user's has no value.
    auto config = std::make_unique<wxRegConfig>(program, wxEmptyString, wxEmptyString,
                                                wxEmptyString, wxCONFIG_USE_GLOBAL_FILE);
    config->SetExpandEnvVars(false); // a folder named "%x%" is a folder, not a variable
    return config;
}
