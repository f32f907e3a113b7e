#include "formats/tdt/BlockFolder.h"

#include <algorithm>

#include <wx/filename.h>

#include "base/NameOrder.h"
#include "platform/FileSystem.h"

namespace {
const wxString kSeparator = wxFileName::GetPathSeparator();
// Every separator the platform accepts in a typed path: '/' here, '\\' and '/' on Windows.
const wxString kSeparators = wxFileName::GetPathSeparators();

size_t LastSeparator(const wxString& path) {
    return path.find_last_of(kSeparators);
}

// One of the block's files, by its pattern; a failure when the folder cannot be listed.
ResultOr<BlockFile> FindBlockFile(FileSystem& files, const wxString& folder,
                                  const wxString& pattern) {
    std::vector<wxString> names;
    if (Result listed = files.ListFiles(folder, pattern, true, names); !listed) {
        return listed;
    }
    BlockFile found;
    const auto visible = std::find_if(names.begin(), names.end(),
                                      [](const wxString& name) { return !IsDotName(name); });
    if (visible != names.end()) {
        found.How = BlockFileFound::Found;
        found.Path = JoinPath(folder, *visible);
        return found;
    }
    std::vector<wxString> folders;
    if (Result listed = files.ListFolders(folder, pattern, true, folders); !listed) {
        return listed;
    }
    if (!folders.empty()) {
        found.How = BlockFileFound::Folder;
        found.Name = folders.front();
    } else if (!names.empty()) {
        found.How = BlockFileFound::HiddenOnly;
        found.Name = names.front();
    }
    return found;
}

} // namespace

BlockFolderLook LookAtBlockFolder(FileSystem& files, const wxString& folder) {
    BlockFolderLook look;
    const ResultOr<FileKind> kind = files.KindOf(folder);
    const ResultOr<FileKind> behind =
        kind && kind.Value() == FileKind::SymbolicLink ? files.KindFollowingLinks(folder) : kind;
    if (!behind) {
        look.State = FolderState::Unreadable;
        look.Failure = behind.Failure();
        return look;
    }
    if (behind.Value() == FileKind::Missing) {
        // A dangling link is there, though it leads nowhere.
        look.State =
            kind.Value() == FileKind::Missing ? FolderState::NoFolder : FolderState::NotAFolder;
        return look;
    }
    if (behind.Value() != FileKind::Folder) {
        look.State = FolderState::NotAFolder;
        return look;
    }
    const ResultOr<BlockFile> index = FindBlockFile(files, folder, "*.tsq");
    const ResultOr<BlockFile> data =
        index ? FindBlockFile(files, folder, "*.tev") : ResultOr<BlockFile>(index.Failure());
    if (!data) {
        look.State = FolderState::Unreadable;
        look.Failure = data.Failure();
        return look;
    }
    look.Index = index.Value();
    look.Data = data.Value();
    if (look.Index.How == BlockFileFound::Found && look.Data.How == BlockFileFound::Found) {
        look.State = FolderState::Block;
    } else if (look.Index.How == BlockFileFound::Absent &&
               look.Data.How == BlockFileFound::Absent) {
        look.State = FolderState::NothingOfABlock;
    } else {
        look.State = FolderState::LacksAFile;
    }
    return look;
}

bool CountsAsBlock(const BlockFolderLook& look) {
    return look.State == FolderState::Block || look.State == FolderState::Unreadable ||
           look.State == FolderState::LacksAFile;
}

ResultOr<std::vector<wxString>> TankFolders(FileSystem& files, const wxString& tankFolder) {
    std::vector<wxString> names;
    if (Result listed = files.ListFolders(tankFolder, wxEmptyString, false, names); !listed) {
        return listed;
    }
    std::stable_sort(names.begin(), names.end(), NaturallyBefore);
    std::vector<wxString> folders;
    folders.reserve(names.size());
    for (const wxString& name : names) {
        folders.push_back(JoinPath(tankFolder, name));
    }
    return folders;
}

wxString FindFirstBlockFile(const wxString& folder, const wxString& pattern) {
    const ResultOr<BlockFile> found = FindBlockFile(SystemFileSystem(), folder, pattern);
    return found ? found.Value().Path : wxString();
}

bool IsDotName(const wxString& name) {
    return name.StartsWith(".");
}

wxString JoinPath(const wxString& folder, const wxString& name) {
    if (folder.empty() || kSeparators.find(folder.Last()) != wxString::npos) {
        return folder + name;
    }
    return folder + kSeparator + name;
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
