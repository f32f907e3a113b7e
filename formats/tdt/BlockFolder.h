#pragma once

#include <vector>

#include <wx/string.h>

// The folder conventions of a tank: a tank folder holds one sub-folder per recording block, and
// a block folder holds an index (*.tsq) and a data file (*.tev) directly.

// Full path of the first file directly in the folder matching the pattern ("*.tsq", "*.tev")
// whose name does not start with '.', in the order the folder lists its entries; empty when there
// is none or the folder cannot be opened. A file Windows hides by its attribute counts.
wxString FindFirstBlockFile(const wxString& folder, const wxString& pattern);

// A name starting with '.': hidden on every platform, so never taken for a block's file.
bool IsDotName(const wxString& name);

// A block folder holds at least one file of each pattern; hidden files count here.
bool IsBlockFolder(const wxString& folder);

// The block folders among the direct, non-hidden sub-folders of a tank folder, in listing order
// (no sorting). Empty when the tank folder cannot be opened.
std::vector<wxString> ListBlockFolders(const wxString& tankFolder);

// The tank folder of a block: the path up to its last separator, empty when it has none.
wxString TankFolderOf(const wxString& blockPath);

// What follows the last separator: a block's or file's displayed name.
wxString DisplayNameOf(const wxString& path);

// A block's PLX file lies beside the block folder and carries its name: the path plus ".plx".
wxString PlxPathForBlock(const wxString& blockPath);
