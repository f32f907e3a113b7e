#include "engine/batch/BlockFolderCheck.h"

#include "engine/batch/ProblemWords.h"
#include "platform/FileSystem.h"

namespace {

// The tank's counted blocks, and the first that is a block; a failure when the tank cannot be
// listed.
Result LookAtTank(FileSystem& files, const wxString& tankFolder, FolderCheck& check) {
    const ResultOr<std::vector<wxString>> folders = TankFolders(files, tankFolder);
    if (!folders) {
        return folders.Failure();
    }
    for (const wxString& folder : folders.Value()) {
        const BlockFolderLook look = LookAtBlockFolder(files, folder);
        if (CountsAsBlock(look)) {
            check.Blocks.push_back(folder);
        }
        if (look.State == FolderState::Block && check.FirstBlock.empty()) {
            check.FirstBlock = folder;
        }
    }
    return Result();
}

} // namespace

ResultOr<std::vector<wxString>> TankBlocks(FileSystem& files, const wxString& tankFolder) {
    FolderCheck check;
    if (Result listed = LookAtTank(files, tankFolder, check); !listed) {
        return listed;
    }
    return check.Blocks;
}

FolderCheck CheckBlockFolder(FileSystem& files, const wxString& folder) {
    FolderCheck check;
    const BlockFolderLook look = LookAtBlockFolder(files, folder);
    check.Reason = BlockFolderProblem(look);
    check.TsqPath = look.Index.Path;
    check.TevPath = look.Data.Path;
    switch (look.State) {
    case FolderState::NoFolder:
    case FolderState::NotAFolder:
        check.Verdict = FolderVerdict::NoFolder;
        return check;
    case FolderState::Block: {
        File index;
        const Result opened = files.OpenForReading(index, check.TsqPath);
        check.Reason = opened ? wxString() : IndexUnreadable(check.TsqPath, opened);
        check.Verdict = opened ? FolderVerdict::Block : FolderVerdict::UnreadableIndex;
        return check;
    }
    case FolderState::NothingOfABlock:
        // Only a folder with nothing of a block's files of its own can be a tank; one whose
        // folders cannot be listed is said to be unreadable, never a folder of no blocks.
        if (Result listed = LookAtTank(files, folder, check); !listed) {
            BlockFolderLook unreadable;
            unreadable.State = FolderState::Unreadable;
            unreadable.Failure = listed;
            check.Reason = BlockFolderProblem(unreadable);
            check.Verdict = FolderVerdict::Unreadable;
            return check;
        }
        break;
    case FolderState::Unreadable:
        check.Verdict = FolderVerdict::Unreadable;
        return check;
    case FolderState::LacksAFile:
        break;
    }
    check.Verdict = check.FirstBlock.empty() ? FolderVerdict::NotABlock : FolderVerdict::Tank;
    if (check.Verdict == FolderVerdict::NotABlock) {
        check.Blocks.clear();
    }
    return check;
}
