#include "ui/common/ProgramConfig.h"

#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/stdpaths.h>

namespace {

// The folder of the user's configuration files as the XDG rules place it ($XDG_CONFIG_HOME, or
// ~/.config), asked of the toolkit with its XDG layout only for this: the layout also moves other
// folders it gives, such as the documents folder the programs start in.
wxString UserConfigFolder() {
    wxStandardPaths& paths = wxStandardPaths::Get();
    const wxStandardPaths::FileLayout layout = paths.GetFileLayout();
    paths.SetFileLayout(wxStandardPaths::FileLayout_XDG);
    const wxString folder = paths.GetUserConfigDir();
    paths.SetFileLayout(layout);
    return folder;
}

} // namespace

wxString ProgramConfigPath(const wxString& program) {
    wxString folder = UserConfigFolder();
    // The XDG rules ignore a relative setting, which would put the file in whatever folder the
    // program was started from; the toolkit takes it as it is.
    if (!wxIsAbsolutePath(folder)) {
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
