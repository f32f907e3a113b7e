#pragma once

#include <memory>

#include <wx/confbase.h>
#include <wx/gdicmn.h>

// The store of what Vorlend keeps between runs (the last folder chosen with "...", the options
// dialog's place): OpenProgramConfig for "Vorlend".
std::unique_ptr<wxConfigBase> OpenVorlendConfig();

// The options dialog's place and size on the screen when it was last closed; an empty rectangle
// when none is kept.
wxRect RememberedOptionsPlace();
void RememberOptionsPlace(const wxRect& place);
