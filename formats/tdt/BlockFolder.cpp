#include "formats/tdt/BlockFolder.h"

#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/log.h>

namespace {
const wxString kSeparator = wxFileName::GetPathSeparator();
// Every separator the platform accepts in a typed path: '/' here, '\\' and '/' on Windows.
const wxString kSeparators = wxFileName::GetPathSeparators();

size_t LastSeparator(const wxString& path) {
    return path.find_last_of(kSeparators);
}

wxString JoinPath(const wxString& folder, const wxString& name) {
    if (folder.empty() || kSeparators.find(folder.Last()) != wxString::npos) {
        return folder + name;
    }
    return folder + kSeparator + name;
}
} // namespace

wxString FindFirstBlockFile(const wxString& folder, const wxString& pattern) {
    if (!wxDir::Exists(folder)) {
        return wxString();
    }
    wxLogNull quiet; // a folder we may not list is simply not a block
    wxDir dir(folder);
    if (!dir.IsOpened()) {
        return wxString();
    }
    // Listed with the hidden ones, for Windows hides a file by an attribute that copying a
    // block can set without anyone asking: only a name starting with '.' hides a block file.
    wxString name;
    for (bool found = dir.GetFirst(&name, pattern, wxDIR_FILES | wxDIR_HIDDEN); found;
         found = dir.GetNext(&name)) {
        if (!IsDotName(name)) {
            return JoinPath(folder, name);
        }
    }
    return wxString();
}

bool IsDotName(const wxString& name) {
    return name.StartsWith(".");
}

bool IsBlockFolder(const wxString& folder) {
    wxLogNull quiet;
    wxDir dir(folder);
    return dir.IsOpened() && dir.HasFiles("*.tsq") && dir.HasFiles("*.tev");
}

std::vector<wxString> ListBlockFolders(const wxString& tankFolder) {
    std::vector<wxString> blocks;
    if (tankFolder.empty() || !wxDir::Exists(tankFolder)) {
        return blocks;
    }
    wxLogNull quiet;
    wxDir dir(tankFolder);
    if (!dir.IsOpened()) {
        return blocks;
    }
    wxString name;
    for (bool found = dir.GetFirst(&name, wxEmptyString, wxDIR_DIRS); found;
         found = dir.GetNext(&name)) {
        const wxString folder = JoinPath(tankFolder, name);
        if (IsBlockFolder(folder)) {
            blocks.push_back(folder);
        }
    }
    return blocks;
}

wxString TankFolderOf(const wxString& blockPath) {
    const size_t last = LastSeparator(blockPath);
    if (last == wxString::npos) {
        return wxString();
    }
    // A block right below the root has the root as its tank.
    return blockPath.Left(last == 0 ? 1 : last);
}

wxString DisplayNameOf(const wxString& path) {
    const size_t last = LastSeparator(path);
    return last == wxString::npos ? path : path.Mid(last + 1);
}

wxString PlxPathForBlock(const wxString& blockPath) {
    return blockPath + ".plx";
}
