#pragma once

#include <memory>

#include <wx/confbase.h>
#include <wx/string.h>

// Where a desktop program keeps what it remembers between runs, by the program's name
// ("Vorlend", "Brindle"): the toolkit's configuration class for that application name. On
// Windows that is the registry key Software\<program> of the current user (the same key of the
// machine is read where the user's has no value); elsewhere the file ProgramConfigPath() names.
std::unique_ptr<wxConfigBase> OpenProgramConfig(const wxString& program);

// $XDG_CONFIG_HOME/<program>.conf, or ~/.config/<program>.conf where that is not set (or
// relative); on Windows the registry key.
wxString ProgramConfigPath(const wxString& program);
