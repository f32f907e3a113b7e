#pragma once

#include <wx/string.h>

// Every file a sort-code transfer touches, named from the PLX file's path alone: the PLX file lies
// in the tank folder beside the block folder whose name it bears, and the block's data file is
// expected as <block folder>/<tank>_<block>.tev.
struct TransferPaths {
    wxString PlxFile;          // full path of the PLX file
    wxString BlockName;        // the PLX file's name without its extension
    wxString TankName;         // name of the folder that holds the PLX file
    wxString BlockFolder;      // the PLX file's path without its extension
    wxString ExpectedDataFile; // <block folder>/<tank name>_<block name>.tev

    // Known once the data file has been found: the index always carries its base name.
    wxString DataFile;
    wxString IndexFile; // the data file's path with the extension "tsq"
    // The file that is read and replaced: the index itself, or the file it points to when it is
    // a symbolic link (the link stays as it is). Every name below lies beside it.
    wxString ChangedIndex;
    wxString NewIndex;    // <changed index>.fixed, followed by a suffix of its own in each run
    wxString FirstBackup; // <changed index>.orig
    wxString LaterBackup; // <changed index>.backup
};

// Derives the names that depend on the PLX file only. A relative path is taken from the current
// folder and ".." means what it means to the system, so every name is a full path; nothing in the
// path is expanded ("~" is a name like any other).
TransferPaths DeriveTransferPaths(const wxString& plxPath);

// The same names for a block folder given itself: its PLX file is the folder's path plus ".plx".
TransferPaths DeriveBlockPaths(const wxString& blockFolder);

// Fills in the data file and the index names derived from it.
void SetDataFile(TransferPaths& paths, const wxString& dataFile);

// Makes another file the one read and replaced (the target of an index that is a link), with
// the new index and the backups beside it.
void SetChangedIndex(TransferPaths& paths, const wxString& changedIndex);

// What an index file would be called if the expected data file were there.
wxString ExpectedIndexFile(const TransferPaths& paths);

// The folder that holds a file: its path up to the last separator.
wxString FolderOf(const wxString& path);
