#pragma once

#include <memory>

#include <wx/confbase.h>
#include <wx/gdicmn.h>

// The store of the one value Vorlend keeps between runs (the last folder chosen with "..."):
// the toolkit's configuration class for the application name "Vorlend". On Windows that is the
// registry key Software\Vorlend of the current user (the same key of the machine is read too);
// elsewhere the file VorlendConfigPath() names.
std::unique_ptr<wxConfigBase> OpenVorlendConfig();

// The options dialog's place and size on the screen when it was last closed; an empty rectangle
// when none is kept.
wxRect RememberedOptionsPlace();
void RememberOptionsPlace(const wxRect& place);
