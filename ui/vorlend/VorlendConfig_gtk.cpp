#include "ui/vorlend/VorlendConfig.h"

#include <wx/fileconf.h>
#include <wx/filename.h>

#include "ui/vorlend/VorlendDlg.h"

std::unique_ptr<wxConfigBase> OpenVorlendConfig() {
    const wxString configPath = VorlendConfigPath();
    wxFileName::Mkdir(wxFileName(configPath).GetPath(), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    auto config = std::make_unique<wxFileConfig>("Vorlend", wxEmptyString, configPath,
                                                 wxEmptyString, wxCONFIG_USE_LOCAL_FILE);
    config->SetExpandEnvVars(false); // a folder named "$x" is a folder, not a variable
    return config;
}
