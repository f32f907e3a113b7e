#pragma once

#include <vector>

#include <wx/string.h>

// The sorts a block keeps for a store: the names of the folders of <block>/sort/ that hold
// <store>.SortResult, in the order of their names (sort-2 before sort-10). None when the block
// has no sort folder or it cannot be read.
std::vector<wxString> SortNamesOf(const wxString& blockFolder, const wxString& storeName);
