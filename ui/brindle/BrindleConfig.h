#pragma once

#include <memory>

#include <wx/confbase.h>
#include <wx/string.h>

// The one value Brindle keeps between runs: the folder the PLX files were last picked from, where
// its file chooser opens the next time.

// Brindle's configuration (OpenProgramConfig for "Brindle").
std::unique_ptr<wxConfigBase> OpenBrindleConfig();

// The name the folder is kept under.
inline constexpr char kPlxFolderKey[] = "PLX_FOLDER";
