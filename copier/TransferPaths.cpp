#include "TransferPaths.h"

#include <wx/filename.h>

TransferPaths DeriveTransferPaths(const wxString& plxPath) {
    wxFileName plx(plxPath);
    plx.MakeAbsolute();
    TransferPaths paths;
    paths.PlxFile = plx.GetFullPath();
    paths.BlockName = plx.GetName();
    const wxArrayString& folders = plx.GetDirs();
    paths.TankName = folders.empty() ? wxString() : folders.Last();
    paths.BlockFolder = plx.GetPathWithSep() + plx.GetName();
    paths.ExpectedDataFile = paths.BlockFolder + wxFileName::GetPathSeparator() + paths.TankName +
                             "_" + paths.BlockName + ".tev";
    return paths;
}

void SetDataFile(TransferPaths& paths, const wxString& dataFile) {
    wxFileName index(dataFile);
    index.SetExt("tsq");
    paths.DataFile = dataFile;
    paths.IndexFile = index.GetFullPath();
    paths.NewIndex = paths.IndexFile + ".fixed";
    paths.FirstBackup = paths.IndexFile + ".orig";
    paths.LaterBackup = paths.IndexFile + ".backup";
}

wxString ExpectedIndexFile(const TransferPaths& paths) {
    wxFileName index(paths.ExpectedDataFile);
    index.SetExt("tsq");
    return index.GetFullPath();
}
