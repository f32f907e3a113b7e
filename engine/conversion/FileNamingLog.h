#pragma once

#include <wx/string.h>

// The PLX file is made under a temporary name beside its final one; a user knows it by its final
// name. A quoted name in the message that is the PLX path with something after it becomes
// "'<PLX path>' (new)".
wxString NamePlxFileBeingMade(const wxString& message, const wxString& plxPath);
