#pragma once

#include <cstdint>
#include <string>

#include <wx/string.h>

#include "engine/conversion/BlockScan.h"

// vorlend-cli's --list: a block's stores and channels as a table on stdout.

// The table of the block's stores, the channels, and the stores the options dialog would choose.
// The block's name is printed as it is given.
void PrintListing(const std::string& block, const BlockIndexScan& scan);

// The sorts the block keeps for each of its snippet stores, which --sort can name: one line a
// store, "none" where it has none.
void PrintSorts(const wxString& block, const BlockIndexScan& scan);
