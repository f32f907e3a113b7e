#pragma once

#include <vector>

#include <wx/string.h>

#include "base/Result.h"

class FileSystem;

// The folder conventions of a tank: a tank folder holds one sub-folder per recording block, and
// a block folder holds an index (*.tsq) and a data file (*.tev) directly. These are the one set
// of rules the dialog, the batch, its progress, its report and vorlend-cli ask: what a block
// folder is, which folders of a tank are looked at and counted, and in which order.

// How one of a block's two files was found.
enum class BlockFileFound {
    Found,      // Path names it
    Absent,     // nothing of its pattern in the folder
    Folder,     // a folder of its pattern (Name) stands where the file should be
    HiddenOnly, // its only file has a name starting with '.' (Name)
};

struct BlockFile {
    BlockFileFound How = BlockFileFound::Absent;
    wxString Path; // found: the first file of its pattern that is not hidden, in listing order
    wxString Name; // for a folder or a hidden file in its place: that name
};

// What lies under a folder's name, looked at as a block.
enum class FolderState {
    Block,           // both files found
    NoFolder,        // nothing of that name
    NotAFolder,      // a file, a device or a dangling link of that name
    Unreadable,      // the name or the folder's entries cannot be looked at: Failure says why
    NothingOfABlock, // a folder holding nothing of a block's files
    LacksAFile,      // a folder holding something of a block's files, not both: a broken block
};

struct BlockFolderLook {
    FolderState State = FolderState::NoFolder;
    BlockFile Index; // *.tsq
    BlockFile Data;  // *.tev
    Result Failure;  // for Unreadable
};

// The folder as a block. A file Windows hides by its attribute counts (copying a block can set
// it without anyone asking); only a name starting with '.' hides a block's file.
BlockFolderLook LookAtBlockFolder(FileSystem& files, const wxString& folder);

// A folder of a tank counts among its blocks when it is a block, when it cannot be read, or when
// it holds something of a block's files (a block that lost one, which the user must hear of). A
// folder holding nothing of a block is no block of the tank.
bool CountsAsBlock(const BlockFolderLook& look);

// The folders of a tank: its direct sub-folders that are not hidden, in the order of their names
// (Block-2 before Block-10). A tank folder that cannot be listed is a failure, never "no
// folders".
ResultOr<std::vector<wxString>> TankFolders(FileSystem& files, const wxString& tankFolder);

// The full path of the first block file of the pattern ("*.tsq", "*.tev") in the folder, as
// LookAtBlockFolder finds it through the system's files; empty when there is none. For tools and
// tests that build or break blocks.
wxString FindFirstBlockFile(const wxString& folder, const wxString& pattern);

// A name starting with '.': hidden on every platform, so never taken for a block's file.
bool IsDotName(const wxString& name);

// A path in a folder; a root ("/", "C:\") ends with its separator already.
wxString JoinPath(const wxString& folder, const wxString& name);

// The tank folder of a block: the path up to its last separator, empty when it has none.
wxString TankFolderOf(const wxString& blockPath);

// What follows the last separator: a block's or file's displayed name.
wxString DisplayNameOf(const wxString& path);

// A block's PLX file lies beside the block folder and carries its name: the path plus ".plx".
wxString PlxPathForBlock(const wxString& blockPath);
