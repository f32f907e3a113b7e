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
    wxString IndexFile;   // the data file's path with the extension "tsq"
    wxString NewIndex;    // <index>.fixed
    wxString FirstBackup; // <index>.orig
    wxString LaterBackup; // <index>.backup
};

// Derives the names that depend on the PLX file only. A relative path is taken from the current
// folder, so every name is a full path.
TransferPaths DeriveTransferPaths(const wxString& plxPath);

// Fills in the data file and the index names derived from it.
void SetDataFile(TransferPaths& paths, const wxString& dataFile);

// What an index file would be called if the expected data file were there.
wxString ExpectedIndexFile(const TransferPaths& paths);
