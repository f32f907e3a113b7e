#pragma once

#include <memory>

#include <wx/confbase.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

// The store of what Vorlend keeps between runs (the last folder chosen with "...", the options
// dialog's place): OpenProgramConfig for "Vorlend".
std::unique_ptr<wxConfigBase> OpenVorlendConfig();

// The options dialog's place and size on the screen when it was last closed; an empty rectangle
// when none is kept.
wxRect RememberedOptionsPlace();
void RememberOptionsPlace(const wxRect& place);

// The sort whose units the spikes took when the options dialog was last used: offered first again
// where a block has a sort of that name. Empty for the index's own units.
wxString RememberedSortName();
void RememberSortName(const wxString& sortName);
