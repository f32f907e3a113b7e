#include "platform/FileSystem.h"

#include <cerrno>
#include <vector>

#include <wx/dir.h>
#include <wx/file.h>
#include <wx/log.h>

#include "platform/BlockLock.h"
#include "platform/TemporaryFileGuard.h"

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

uint64_t File::Length() {
    return IsOpened() ? m_files->Length(*this) : 0;
}

void File::AdviseSequentialReading() {
    if (IsOpened()) {
        m_files->AdviseSequentialReading(*this);
    }
}

Result File::FlushAndClose() {
    if (!IsOpened()) {
        return SystemFailure(Step::Flush, m_path, EBADF);
    }
    return m_files->FlushAndClose(*this);
}

void File::Close() {
    if (IsOpened()) {
        m_files->Close(*this);
        m_descriptor = -1;
    }
}

int File::Release() {
    const int descriptor = m_descriptor;
    m_descriptor = -1;
    return descriptor;
}

Result FileSystem::ListFiles(const wxString& folder, const wxString& pattern, bool withHidden,
                             std::vector<wxString>& names) {
    names.clear();
    wxLogNull quiet; // the failure below says it
    errno = 0;
    wxDir dir;
    if (!wxDir::Exists(folder) || !dir.Open(folder)) {
        return SystemFailure(Step::List, folder, errno ? errno : ENOENT);
    }
    const int flags = wxDIR_FILES | (withHidden ? wxDIR_HIDDEN : 0);
    wxString name;
    for (bool more = dir.GetFirst(&name, pattern, flags); more; more = dir.GetNext(&name)) {
        names.push_back(name);
    }
    return Result();
}

Result FileSystem::CreateTemporary(File& file, TemporaryFileGuard& guard, const wxString& path) {
    int error = 0;
    const int descriptor = guard.Create(path, error);
    if (descriptor < 0) {
        return Result::Failure(Step::Create, path,
                               "cannot create " + path + ": " + wxSysErrorMsgStr(error), error);
    }
    file = File(*this, descriptor, path);
    return Result();
}

Result FileSystem::MoveTemporary(TemporaryFileGuard& guard, const wxString& finalPath) {
    const int error = guard.MoveTo(finalPath);
    if (error != 0) {
        return Result::Failure(Step::Rename, finalPath,
                               "cannot rename onto " + finalPath + ": " + wxSysErrorMsgStr(error),
                               error);
    }
    return Result();
}

bool FileSystem::RemoveIfAbandoned(const wxString& path) {
    return ::RemoveIfAbandoned(path);
}

Result FileSystem::Copy(const wxString& from, const wxString& to) {
    File source;
    if (Result opened = OpenForReading(source, from); !opened) {
        return opened;
    }
    File target;
    if (Result created = CreateFresh(target, to); !created) {
        return created;
    }
    wxString ignored; // the copy is a backup: whoever may read the index may read it
    CopyOwnerAndMode(source, target, ignored);
    std::vector<unsigned char> buffer(1024 * 1024);
    Result failure;
    for (;;) {
        const ResultOr<size_t> got = source.Read(buffer.data(), buffer.size());
        if (!got) {
            failure = got.Failure();
            break;
        }
        if (got.Value() == 0) {
            failure = target.FlushAndClose();
            if (failure) {
                return failure;
            }
            break;
        }
        const ResultOr<size_t> written = target.Write(buffer.data(), got.Value());
        if (!written || written.Value() != got.Value()) {
            failure = written ? SystemFailure(Step::Write, to, ENOSPC) : written.Failure();
            break;
        }
    }
    target.Close();
    Remove(to);
    return failure;
}

std::unique_ptr<BlockLock> FileSystem::LockBlock(const wxString& folder) {
    return std::make_unique<BlockLock>(folder);
}

FileSystem& SystemFileSystem() {
    static FileSystem system;
    return system;
}

Result SystemFailure(Step step, const wxString& path, int systemError) {
    return Result::Failure(step, path,
                           wxString("cannot ") + NameOf(step) + " " + path + ": " +
                               SystemReason(systemError),
                           systemError);
}
