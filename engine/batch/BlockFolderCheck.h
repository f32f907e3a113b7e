#pragma once

#include <vector>

#include <wx/string.h>

#include "base/Result.h"
#include "formats/tdt/BlockFolder.h"

class FileSystem;

// What a folder the user names holds, told before anything is converted, so that a front-end can
// say at once whether a conversion is possible: the dialog's status line and vorlend-cli ask it
// alike. It looks at the folder by the tank's rules (LookAtBlockFolder), as the batch does, so
// the two never disagree, with one step more: the index must also open.

enum class FolderVerdict {
    Block,           // an index that opens and a data file
    NoFolder,        // nothing, or a file, of that name
    Tank,            // no block itself, but a folder of blocks
    Unreadable,      // a folder that cannot be looked at or listed: Reason says why
    NotABlock,       // a folder the batch would not convert (no index, no data file)
    UnreadableIndex, // a block whose index does not open
};

struct FolderCheck {
    FolderVerdict Verdict = FolderVerdict::NoFolder;
    // Why there is no block to convert, in the batch's words (ProblemWords), one line, no full
    // stop; for an index that does not open, the system's reason is in it. Empty for a block.
    wxString Reason;
    wxString TsqPath; // the block's files as the batch finds them, where found
    wxString TevPath;
    // For a tank: its blocks as the batch counts them (CountsAsBlock), in its order, and the
    // first of them that is a block to take the stores from.
    std::vector<wxString> Blocks;
    wxString FirstBlock;
};

// The folder as a block to convert. A path ending in a separator is taken as it is: the caller
// normalises it.
FolderCheck CheckBlockFolder(FileSystem& files, const wxString& folder);

// The blocks of a tank as the batch counts them (CountsAsBlock), in its order; a failure when the
// tank cannot be listed.
ResultOr<std::vector<wxString>> TankBlocks(FileSystem& files, const wxString& tankFolder);
