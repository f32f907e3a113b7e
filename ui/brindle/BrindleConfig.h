#pragma once

#include <memory>

#include <wx/confbase.h>
#include <wx/string.h>

#include "ui/brindle/UnitsDestinationDialog.h"

// What Brindle keeps between runs: the folder the PLX files were last picked from, where its file
// chooser opens the next time, and where the units were last written (the index or a sort file,
// and the sort's name).

// Brindle's configuration (OpenProgramConfig for "Brindle").
std::unique_ptr<wxConfigBase> OpenBrindleConfig();

// The name the folder is kept under.
inline constexpr char kPlxFolderKey[] = "PLX_FOLDER";

// The names the choice of where the units go is kept under: "index" or "sort file", and the name.
inline constexpr char kUnitsIntoKey[] = "UNITS_INTO";
inline constexpr char kSortNameKey[] = "SORT_NAME";

// The choice last made; the block's index and the name "PLX" before any.
UnitsDestination RememberedUnitsDestination();
void RememberUnitsDestination(const UnitsDestination& destination);
