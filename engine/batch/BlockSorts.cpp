/*
 * Lists the sorts a block keeps for one store. It reads the block's sort folder and keeps each
 * validly named subfolder whose result file for that store is a regular file. It returns the names
 * in natural order. Any failure to tell a file's kind or to list the folder ends the listing as a
 * failure.
 */
#include "engine/batch/BlockSorts.h"

#include <algorithm>

#include "base/NameOrder.h"
#include "formats/tdt/BlockFolder.h"
#include "formats/tdt/SortResultFile.h"
#include "platform/FileSystem.h"

ResultOr<std::vector<wxString>> SortNamesOf(FileSystem& files, const wxString& blockFolder,
                                            const wxString& storeName) {
    std::vector<wxString> names;
    // An empty store name gives no sorts without touching the disk.
    if (storeName.empty()) {
        return names;
    }
    const wxString sortsFolder = JoinPath(blockFolder, "sort");
    const ResultOr<FileKind> kind = files.KindFollowingLinks(sortsFolder);
    if (!kind) {
        return kind.Failure();
    }
    if (kind.Value() != FileKind::Folder) {
        return names; // a block without sorts is the usual case
    }
    std::vector<wxString> folders;
    if (Result listed = files.ListFolders(sortsFolder, wxEmptyString, true, folders); !listed) {
        return listed;
    }
    for (const wxString& name : folders) {
        // Folders whose names SortNameProblem objects to are passed over, not reported as
        // failures.
        if (!SortNameProblem(name).empty()) {
            continue;
        }
        const ResultOr<FileKind> sort =
            files.KindFollowingLinks(SortResultPath(blockFolder, name, storeName));
        if (!sort) {
            return sort.Failure();
        }
        // A missing result, or a folder at its path, leaves the sort out.
        if (sort.Value() == FileKind::RegularFile) {
            names.push_back(name);
        }
    }
    std::sort(names.begin(), names.end(), NaturallyBefore);
    return names;
}
