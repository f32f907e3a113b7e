#include "engine/batch/BlockFolderCheck.h"

#include <wx/dir.h>
#include <wx/filename.h>

#include "engine/batch/ConversionBatch.h"
#include "formats/tdt/BlockFolder.h"
#include "platform/FileSystem.h"

namespace {

// Why the index does not open, with the system's reason; empty when it opens.
wxString IndexOpenFailure(const wxString& tsqPath) {
    File index;
    const Result opened = SystemFileSystem().OpenForReading(index, tsqPath);
    if (opened) {
        return wxString();
    }
    return "the index file " + DisplayNameOf(tsqPath) + " cannot be read (" +
           SystemReason(opened.SystemError()) + ")";
}

} // namespace

std::vector<wxString> TankBlocks(const wxString& tankFolder) {
    std::vector<wxString> blocks;
    for (const wxString& folder : TankSubFolders(tankFolder)) {
        ConversionSettings files;
        if (FindBlockFiles(folder, files).empty()) {
            blocks.push_back(folder);
        }
    }
    return blocks;
}

FolderCheck CheckBlockFolder(const wxString& folder) {
    FolderCheck check;
    ConversionSettings files;
    check.Reason = FindBlockFiles(folder, files);
    check.TsqPath = files.TsqPath;
    check.TevPath = files.TevPath;
    if (!wxDir::Exists(folder)) {
        check.Verdict = FolderVerdict::NoFolder;
        return check;
    }
    if (check.Reason.empty()) {
        check.Reason = IndexOpenFailure(check.TsqPath);
        check.Verdict =
            check.Reason.empty() ? FolderVerdict::Block : FolderVerdict::UnreadableIndex;
        return check;
    }
    // A folder with block files of its own is a broken block, whatever its sub-folders hold.
    if (check.TsqPath.empty() && check.TevPath.empty()) {
        check.Blocks = TankBlocks(folder);
    }
    check.Verdict = check.Blocks.empty() ? FolderVerdict::NotABlock : FolderVerdict::Tank;
    return check;
}
