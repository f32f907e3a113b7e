/*
 * Gives File its operations by forwarding each one to the FileSystem it was opened through, and
 * gives FileSystem the calls built from its other calls: listing a folder, the kind behind links,
 * a file's size, the guarded temporary file and a copy. A File holds a pointer to its FileSystem,
 * which must outlive it, and a negative descriptor marks it closed; Close, Release and a move
 * leave it so. SystemFileSystem hands out one shared instance, and SystemFailure builds the
 * failure the calls return.
 */
#include "platform/FileSystem.h"

#include <cerrno>
#include <vector>

#include <wx/dir.h>
#include <wx/file.h>
#include <wx/log.h>

#include "platform/BlockLock.h"
#include "platform/FolderListing.h"
#include "platform/TemporaryFileGuard.h"

// Closes what this File held, then takes the other's file system, descriptor and path; the other
// keeps -1, so its destructor closes nothing. The self check keeps a move onto itself from closing
// its own descriptor, and the move constructor runs this on a default File, whose Close does
// nothing.
File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        Close();
        m_files = other.m_files;
        m_descriptor = other.m_descriptor;
        m_path = std::move(other.m_path);
        other.m_descriptor = -1;
    }
    return *this;
}

// Detach takes the descriptor from the wxFile, so the wxFile no longer closes it and this File
// alone does.
File File::Adopt(wxFile& file, const wxString& path, FileSystem& files) {
    return File(files, file.Detach(), path);
}

File File::Adopt(wxFile& file, const wxString& path) {
    return Adopt(file, path, SystemFileSystem());
}

ResultOr<size_t> File::Read(void* data, size_t count) {
    return m_files->Read(*this, data, count);
}

ResultOr<size_t> File::Write(const void* data, size_t count) {
    return m_files->Write(*this, data, count);
}

Result File::Seek(uint64_t offset) {
    return m_files->Seek(*this, offset);
}

ResultOr<uint64_t> File::Length() {
    // A closed File answers EBADF without asking its file system.
    if (!IsOpened()) {
        return SystemFailure(Step::Read, m_path, EBADF);
    }
    return m_files->Length(*this);
}

void File::AdviseSequentialReading() {
    if (IsOpened()) {
        m_files->AdviseSequentialReading(*this);
    }
}

Result File::FlushAndClose() {
    // EBADF for a closed File; the file system's FlushAndClose releases the descriptor whether or
    // not the flush succeeds.
    if (!IsOpened()) {
        return SystemFailure(Step::Flush, m_path, EBADF);
    }
    return m_files->FlushAndClose(*this);
}

void File::Close() {
    if (IsOpened()) {
        m_files->Close(*this);
        // Set again after the file system's Close, so the File counts as closed whatever that
        // Close did with the descriptor.
        m_descriptor = -1;
    }
}

int File::Release() {
    // After this the destructor closes nothing; the path and file system stay.
    const int descriptor = m_descriptor;
    m_descriptor = -1;
    return descriptor;
}

namespace {

// The names of a folder's entries of the kinds the flags ask for (wxDIR_FILES, wxDIR_DIRS).
Result ListEntries(const wxString& folder, const wxString& pattern, int flags,
                   std::vector<wxString>& names) {
    // Emptied first, so a failure leaves no names from an earlier call.
    names.clear();
    // A folder whose entries cannot all be reached would list as one without them.
    if (Result listable = CheckFolderListable(folder); !listable) {
        return listable;
    }
    wxLogNull quiet; // the failure below says it
    // Cleared so that a failed open that sets no errno is told as ENOENT rather than as an older
    // error.
    errno = 0;
    wxDir dir;
    if (!dir.Open(folder)) {
        return SystemFailure(Step::List, folder, errno ? errno : ENOENT);
    }
    wxString name;
    // GetFirst applies the pattern and flags, GetNext keeps them, and each returns false once no
    // entry is left.
    for (bool more = dir.GetFirst(&name, pattern, flags); more; more = dir.GetNext(&name)) {
        names.push_back(name);
    }
    return Result();
}

} // namespace

Result FileSystem::ListFiles(const wxString& folder, const wxString& pattern, bool withHidden,
                             std::vector<wxString>& names) {
    // wxDIR_HIDDEN is added only when hidden entries are asked for; without it they are skipped.
    return ListEntries(folder, pattern, wxDIR_FILES | (withHidden ? wxDIR_HIDDEN : 0), names);
}

Result FileSystem::ListFolders(const wxString& folder, const wxString& pattern, bool withHidden,
                               std::vector<wxString>& names) {
    return ListEntries(folder, pattern, wxDIR_DIRS | (withHidden ? wxDIR_HIDDEN : 0), names);
}

ResultOr<FileKind> FileSystem::KindFollowingLinks(const wxString& path) {
    const ResultOr<FileKind> kind = KindOf(path);
    // Only a symbolic link is looked through: any other kind, and any failure of KindOf, comes
    // back as KindOf gave it.
    if (!kind || kind.Value() != FileKind::SymbolicLink) {
        return kind;
    }
    const ResultOr<wxString> target = ResolveLinks(path);
    if (!target) {
        const int error = target.Failure().SystemError();
        // A link whose target, or a folder on the way to it, does not exist fails to resolve with
        // ENOENT or ENOTDIR: a dangling link, told as Missing.
        return error == ENOENT || error == ENOTDIR ? ResultOr<FileKind>(FileKind::Missing)
                                                   : ResultOr<FileKind>(target.Failure());
    }
    // The resolved path has no link left in it, so KindOf tells the final kind.
    return KindOf(target.Value());
}

ResultOr<uint64_t> FileSystem::SizeOf(const wxString& path) {
    File file;
    // Through OpenForReading a folder, pipe or device is a failure here; the File closes when it
    // leaves scope.
    if (Result opened = OpenForReading(file, path); !opened) {
        return opened;
    }
    return file.Length();
}

Result FileSystem::CreateTemporary(File& file, TemporaryFileGuard& guard, const wxString& path) {
    int error = 0;
    // A negative descriptor means failure, with the system error left in error.
    const int descriptor = guard.Create(path, error);
    if (descriptor < 0) {
        return Result::Failure(Step::Create, path,
                               "cannot create " + path + ": " + wxSysErrorMsgStr(error), error);
    }
    // The File goes through this file system, so a test's file system sees every later call on it.
    file = File(*this, descriptor, path);
    return Result();
}

Result FileSystem::MoveTemporary(TemporaryFileGuard& guard, const wxString& finalPath) {
    const int error = guard.MoveTo(finalPath);
    // MoveTo returns 0 on success and the system error otherwise.
    if (error != 0) {
        return Result::Failure(Step::Rename, finalPath,
                               "cannot rename onto " + finalPath + ": " + wxSysErrorMsgStr(error),
                               error);
    }
    return Result();
}

bool FileSystem::RemoveIfAbandoned(const wxString& path) {
    // The qualifier calls the free function of that name, not this member.
    return ::RemoveIfAbandoned(path);
}

Result FileSystem::Copy(const wxString& from, const wxString& to) {
    File source;
    if (Result opened = OpenForReading(source, from); !opened) {
        return opened;
    }
    File target;
    // CreateFresh fails when anything holds the name, so a copy never overwrites a file.
    if (Result created = CreateFresh(target, to); !created) {
        return created;
    }
    wxString ignored; // the copy is a backup: whoever may read the index may read it
    // Set before any byte is written; until then the new file is readable by its owner alone.
    CopyOwnerAndMode(source, target, ignored);
    // One mebibyte per read and write, so a large file takes few calls through the file system.
    std::vector<unsigned char> buffer(1024 * 1024);
    Result failure;
    for (;;) {
        const ResultOr<size_t> got = source.Read(buffer.data(), buffer.size());
        if (!got) {
            failure = got.Failure();
            break;
        }
        // Zero bytes read is the end of the source: a successful flush returns success straight
        // away, and only a failed one falls through to the clean-up below.
        if (got.Value() == 0) {
            failure = target.FlushAndClose();
            if (failure) {
                return failure;
            }
            break;
        }
        const ResultOr<size_t> written = target.Write(buffer.data(), got.Value());
        // A write that took fewer bytes than asked, without an error, is told as a full disk
        // (ENOSPC).
        if (!written || written.Value() != got.Value()) {
            failure = written ? SystemFailure(Step::Write, to, ENOSPC) : written.Failure();
            break;
        }
    }
    // Reached only on failure: the half-made copy is closed and its name removed, and the failure
    // that stopped the loop is returned.
    target.Close();
    Remove(to);
    return failure;
}

std::unique_ptr<BlockLock> FileSystem::LockBlock(const wxString& folder) {
    return std::make_unique<BlockLock>(folder);
}

FileSystem& SystemFileSystem() {
    // A function-local static: built on first use, then the same instance for every caller.
    static FileSystem system;
    return system;
}

Result SystemFailure(Step step, const wxString& path, int systemError) {
    // For example Step::Remove on a/b with EISDIR reads "cannot ", NameOf(Step::Remove), " a/b: "
    // and the system's text for EISDIR, while the code itself stays in the Result.
    return Result::Failure(step, path,
                           wxString("cannot ") + NameOf(step) + " " + path + ": " +
                               SystemReason(systemError),
                           systemError);
}
