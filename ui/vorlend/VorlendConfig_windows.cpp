#include "ui/vorlend/VorlendConfig.h"

#include <wx/msw/regconf.h>

std::unique_ptr<wxConfigBase> OpenVorlendConfig() {
    // No vendor name: the key is Software\Vorlend. With the global style the machine's key is
    // read where the user's has no value.
    auto config = std::make_unique<wxRegConfig>("Vorlend", wxEmptyString, wxEmptyString,
                                                wxEmptyString, wxCONFIG_USE_GLOBAL_FILE);
    config->SetExpandEnvVars(false); // a folder named "%x%" is a folder, not a variable
    return config;
}
