#include "ui/common/ProgramConfig.h"

#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/utils.h>

wxString ProgramConfigPath(const wxString& program) {
    wxString folder;
    // The XDG rules ignore a relative setting.
    if (!wxGetEnv("XDG_CONFIG_HOME", &folder) || !wxIsAbsolutePath(folder)) {
        folder = wxFileName::GetHomeDir() + "/.config";
    }
    return wxFileName(folder, program + ".conf").GetFullPath();
}

std::unique_ptr<wxConfigBase> OpenProgramConfig(const wxString& program) {
    const wxString configPath = ProgramConfigPath(program);
    wxFileName::Mkdir(wxFileName(configPath).GetPath(), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    auto config = std::make_unique<wxFileConfig>(program, wxEmptyString, configPath, wxEmptyString,
                                                 wxCONFIG_USE_LOCAL_FILE);
    config->SetExpandEnvVars(false); // a folder named "$x" is a folder, not a variable
    return config;
}
