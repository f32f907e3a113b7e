#pragma once

#include <memory>

#include <wx/confbase.h>

// The store of the one value Vorlend keeps between runs (the last folder chosen with "..."):
// the toolkit's configuration class for the application name "Vorlend". On Windows that is the
// registry key Software\Vorlend of the current user (the same key of the machine is read too);
// elsewhere the file VorlendConfigPath() names.
std::unique_ptr<wxConfigBase> OpenVorlendConfig();
