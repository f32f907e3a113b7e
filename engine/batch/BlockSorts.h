#pragma once

#include <vector>

#include <wx/string.h>

#include "base/Result.h"

class FileSystem;

// The sorts a block keeps for a store: the names of the folders of <block>/sort/ that hold
// <store>.SortResult, in the order of their names (sort-2 before sort-10). None when the block
// has no sort folder; a sort folder that cannot be read is a failure.
ResultOr<std::vector<wxString>> SortNamesOf(FileSystem& files, const wxString& blockFolder,
                                            const wxString& storeName);
