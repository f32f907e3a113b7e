/*
 * Names every file a transfer touches by string work on the platform's separator, starting from
 * either the PLX file or the block folder. The path is normalised first; then the block folder is
 * the PLX path without its extension, and the block and tank names are its last two components.
 * Once the data file is known, SetDataFile names the index beside it. SetChangedIndex then names
 * the new index and the backups beside whichever file will be replaced; it can be called again for
 * a link's target.
 */
#include "engine/transfer/TransferPaths.h"

#include <wx/filename.h>

#include "platform/PathNormalisation.h"

namespace {

// The platform's own separator; every split below looks only for this character.
const wxChar kSeparator = wxFileName::GetPathSeparator();

// The text after the last separator, or the whole path when there is none: "/data/T1/B3" gives
// "B3".
wxString NameOf(const wxString& path) {
    const size_t at = path.rfind(kSeparator);
    return at == wxString::npos ? path : path.substr(at + 1);
}

// The path without its extension (the part from its name's last "." on).
wxString WithoutExtension(const wxString& path) {
    // A dot that comes before the last separator belongs to a folder name, so "/a.b/c" is returned
    // unchanged while "/t/B3.plx" becomes "/t/B3".
    const size_t dot = path.rfind('.');
    const size_t separator = path.rfind(kSeparator);
    if (dot == wxString::npos || (separator != wxString::npos && dot < separator)) {
        return path;
    }
    return path.substr(0, dot);
}

// Needs BlockFolder set first. "/data/T1/B3" gives BlockName "B3" and TankName "T1", and an
// expected data file of "/data/T1/B3/T1_B3.tev".
void DeriveBlockNames(TransferPaths& paths) {
    paths.BlockName = NameOf(paths.BlockFolder);
    paths.TankName = NameOf(FolderOf(paths.BlockFolder));
    paths.ExpectedDataFile =
        paths.BlockFolder + kSeparator + paths.TankName + "_" + paths.BlockName + ".tev";
}

} // namespace

// The separator's own position marks the root: "/x" gives "/", "/data/T1/B3" gives "/data/T1", and
// a bare name gives an empty string.
wxString FolderOf(const wxString& path) {
    const size_t at = path.rfind(kSeparator);
    if (at == wxString::npos) {
        return wxString();
    }
    return at == 0 ? wxString(kSeparator) : path.substr(0, at);
}

TransferPaths DeriveTransferPaths(const wxString& plxPath) {
    TransferPaths paths;
    // Normalising first makes the folder and the names come from a full path, even when a relative
    // one was given.
    paths.PlxFile = NormalisePath(plxPath);
    paths.BlockFolder = WithoutExtension(paths.PlxFile);
    DeriveBlockNames(paths);
    return paths;
}

TransferPaths DeriveBlockPaths(const wxString& blockFolder) {
    TransferPaths paths;
    paths.BlockFolder = NormalisePath(blockFolder);
    // The PLX file's name is only derived here; whether it exists is not checked.
    paths.PlxFile = paths.BlockFolder + ".plx";
    DeriveBlockNames(paths);
    return paths;
}

void SetDataFile(TransferPaths& paths, const wxString& dataFile) {
    paths.DataFile = dataFile;
    // The index swaps the data file's extension: "/d/T1_B3.tev" gives "/d/T1_B3.tsq". Until
    // SetChangedIndex is called again, the index itself is the file to be changed.
    paths.IndexFile = WithoutExtension(dataFile) + ".tsq";
    SetChangedIndex(paths, paths.IndexFile);
}

void SetChangedIndex(TransferPaths& paths, const wxString& changedIndex) {
    paths.ChangedIndex = changedIndex;
    // Each suffix is appended to the whole name: "x.tsq" gives "x.tsq.fixed", "x.tsq.orig" and
    // "x.tsq.backup".
    paths.NewIndex = changedIndex + ".fixed";
    paths.FirstBackup = changedIndex + ".orig";
    paths.LaterBackup = changedIndex + ".backup";
}

wxString ExpectedIndexFile(const TransferPaths& paths) {
    // The same extension swap as SetDataFile, applied to the expected data file, so that it can be
    // named even when no data file is present.
    return WithoutExtension(paths.ExpectedDataFile) + ".tsq";
}
