#pragma once

#include <memory>

#include <wx/confbase.h>
#include <wx/string.h>

// The one value Brindle keeps between runs: the folder the PLX files were last picked from, where
// its file chooser opens the next time.

// The toolkit's configuration class for the application name "Brindle": on Windows the registry
// key Software\Brindle of the current user; elsewhere the file BrindleConfigPath() names.
std::unique_ptr<wxConfigBase> OpenBrindleConfig();

// $XDG_CONFIG_HOME/Brindle.conf, or ~/.config/Brindle.conf where that is not set (or relative).
wxString BrindleConfigPath();

// The name the folder is kept under.
inline constexpr char kPlxFolderKey[] = "PLX_FOLDER";
