#pragma once

#include <vector>

#include <wx/string.h>

// What a folder the user names holds, told before anything is converted, so that a front-end can
// say at once whether a conversion is possible. It is the batch's own test of a block folder
// (FindBlockFiles), so the two never disagree, with one step more: the index must also open.

enum class FolderVerdict {
    Block,           // an index that opens and a data file
    NoFolder,        // nothing, or a file, of that name
    Tank,            // no block itself, but a folder of blocks
    NotABlock,       // a folder the batch would not convert (no index, no data file, unreadable)
    UnreadableIndex, // a block whose index does not open
};

struct FolderCheck {
    FolderVerdict Verdict = FolderVerdict::NoFolder;
    // Why there is no block to convert, in the batch's words, one line, no full stop; for an
    // index that does not open, the system's reason is in it. Empty for a block.
    wxString Reason;
    wxString TsqPath; // the block's files as the batch finds them, where found
    wxString TevPath;
    // For a tank: its blocks, as TankBlocks lists them.
    std::vector<wxString> Blocks;
};

// The folder as a block to convert. A path ending in a separator is taken as it is: the caller
// normalises it.
FolderCheck CheckBlockFolder(const wxString& folder);

// The blocks the batch converts for a tank (with ConvertAllBlocks): its direct, non-hidden
// sub-folders that hold a block's files, in the order of their names (Block-2 before Block-10).
std::vector<wxString> TankBlocks(const wxString& tankFolder);
