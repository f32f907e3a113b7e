#include "engine/transfer/BlockIndex.h"

#include <cerrno>

#include <wx/dir.h>
#include <wx/filename.h>

#include "engine/transfer/TransferPaths.h"
#include "platform/IndexFileSystem.h"

bool FindDataFile(const TransferPaths& paths, wxString& dataFile) {
    dataFile.clear();
    if (wxFileName::FileExists(paths.ExpectedDataFile)) {
        dataFile = paths.ExpectedDataFile;
        return true;
    }
    if (!wxDir::Exists(paths.BlockFolder)) {
        return false;
    }
    wxDir folder(paths.BlockFolder);
    if (!folder.IsOpened()) {
        return false;
    }
    wxString name;
    if (folder.GetFirst(&name, "*.tev", wxDIR_FILES)) {
        dataFile = paths.BlockFolder + wxFileName::GetPathSeparator() + name;
    }
    return true;
}

wxString FollowIndexLink(IndexFileSystem& files, TransferPaths& paths) {
    if (files.KindOf(paths.IndexFile) != FileKind::SymbolicLink) {
        return wxString();
    }
    const wxString target = files.ResolveLinks(paths.IndexFile);
    if (target.empty()) {
        return wxString();
    }
    SetChangedIndex(paths, target);
    return paths.IndexFile + " is a symbolic link: the file changed is " + target +
           ", the file it points to, and its backups lie beside it";
}

BlockClaim ClaimBlock(const TransferPaths& paths) {
    BlockClaim claim;
    const wxString folder = FolderOf(paths.ChangedIndex);
    claim.Lock = std::make_unique<BlockLock>(folder);
    switch (claim.Lock->GetState()) {
    case BlockLock::State::Held:
        break;
    case BlockLock::State::Busy:
        claim.Busy = true;
        claim.Error = "The block " + paths.BlockFolder +
                      " is being changed by another run of Brindle or brindle-cli, so " +
                      paths.IndexFile + " was left as it is. Try again when that run has ended.";
        break;
    case BlockLock::State::Unsupported:
        claim.Warning = "The file system of " + folder +
                        " keeps no locks, so another run could have changed the block at the "
                        "same time (" +
                        SystemReason(claim.Lock->Error()) + ")";
        break;
    case BlockLock::State::Failed:
        claim.SystemError = claim.Lock->Error();
        claim.Error =
            "Could not lock " + folder + " against other runs: " + SystemReason(claim.SystemError);
        break;
    }
    return claim;
}

TransferResult FailedTransfer(TransferResult result, TransferFailure failure,
                              const wxString& message, const wxString& reason, int systemError) {
    result.Completed = false;
    result.Failure = failure;
    result.Message = message;
    result.Reason = reason;
    result.SystemError = systemError;
    return result;
}

TransferResult NoTankFolder(const TransferResult& result) {
    const wxString& folder = result.Paths.BlockFolder;
    return FailedTransfer(result, TransferFailure::TankFolder,
                          "Could not open TTank. Please chech if " + folder +
                              " is a valid TTank folder.",
                          "no tank block folder " + folder);
}

TransferResult NoDataFile(const TransferResult& result) {
    const TransferPaths& paths = result.Paths;
    return FailedTransfer(result, TransferFailure::IndexFile,
                          "Could not open " + ExpectedIndexFile(paths) +
                              ": the block folder holds no data file (.tev)",
                          "no data file (.tev) in " + paths.BlockFolder, ENOENT);
}

wxString Because(int systemError) {
    return ": " + SystemReason(systemError);
}

bool ClaimBlockFor(TransferResult& result, BlockClaim& claim) {
    claim = ClaimBlock(result.Paths);
    if (!claim.Error.empty()) {
        result = FailedTransfer(
            result, claim.Busy ? TransferFailure::BlockBusy : TransferFailure::LockFailed,
            claim.Error,
            claim.Busy ? wxString("the block is being changed by another run")
                       : "cannot lock the block" + Because(claim.SystemError),
            claim.SystemError);
        return false;
    }
    if (!claim.Warning.empty()) {
        result.Notes.push_back(claim.Warning);
    }
    return true;
}
