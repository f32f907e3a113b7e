#pragma once

// The system's files with the n-th call failed in the way a disk fails: the fault walks of the
// transfers, the undos and the conversions all count and fail calls the same way.

#include <cerrno>

#include "base/Result.h"
#include "platform/FileSystem.h"

// How the disk fails at the chosen call.
enum class Fault {
    InputOutput, // the call fails with EIO
    NoSpace,     // the call fails with ENOSPC
    DiskFills,   // from the chosen call on, the first write is cut short and later ones get ENOSPC
};

inline const char* NameOf(Fault fault) {
    switch (fault) {
    case Fault::InputOutput:
        return "EIO";
    case Fault::NoSpace:
        return "ENOSPC";
    case Fault::DiskFills:
        return "disk fills";
    }
    return "?";
}

// The system's files with one call failed. Every call that can fail is counted; removals are
// not, since they are how a failed run tidies up, and neither are the looks at a name.
class FaultyFiles : public FileSystem {
public:
    FaultyFiles(int failAt, Fault fault) : m_failAt(failAt), m_fault(fault) {}

    int Calls() const { return m_calls; }
    // The call that failed, as the result must name it; Ok when none did.
    const Result& Failed() const { return m_failed; }

    Result ListFiles(const wxString& folder, const wxString& pattern, bool withHidden,
                     std::vector<wxString>& names) override {
        if (Due()) {
            return Fail(Step::List, folder);
        }
        return FileSystem::ListFiles(folder, pattern, withHidden, names);
    }
    Result OpenForReading(File& file, const wxString& path) override {
        return Due() ? Fail(Step::Open, path) : FileSystem::OpenForReading(file, path);
    }
    Result CreateFresh(File& file, const wxString& path) override {
        return Due() ? Fail(Step::Create, path) : FileSystem::CreateFresh(file, path);
    }
    Result CreateTemporary(File& file, TemporaryFileGuard& guard, const wxString& path) override {
        return Due() ? Fail(Step::Create, path) : FileSystem::CreateTemporary(file, guard, path);
    }
    Result MoveTemporary(TemporaryFileGuard& guard, const wxString& finalPath) override {
        return Due() ? Fail(Step::Rename, finalPath) : FileSystem::MoveTemporary(guard, finalPath);
    }
    ResultOr<size_t> Read(File& file, void* data, size_t count) override {
        if (Due()) {
            return Fail(Step::Read, file.Path());
        }
        return FileSystem::Read(file, data, count);
    }
    ResultOr<size_t> Write(File& file, const void* data, size_t count) override {
        const bool due = Due();
        if (m_fault != Fault::DiskFills) {
            return due ? ResultOr<size_t>(Fail(Step::Write, file.Path()))
                       : FileSystem::Write(file, data, count);
        }
        if (m_diskFull) {
            return Fail(Step::Write, file.Path());
        }
        if (m_calls < m_failAt || count < 2) {
            return FileSystem::Write(file, data, count);
        }
        m_diskFull = true; // this write takes the last room there is
        return FileSystem::Write(file, data, count / 2);
    }
    Result Seek(File& file, uint64_t offset) override {
        return Due() ? Fail(Step::Seek, file.Path()) : FileSystem::Seek(file, offset);
    }
    Result FlushAndClose(File& file) override {
        if (Due()) {
            const wxString path = file.Path();
            file.Close(); // a failed flush closes the file all the same
            return Fail(Step::Flush, path);
        }
        return FileSystem::FlushAndClose(file);
    }
    Result HardLink(const wxString& existing, const wxString& link) override {
        return Due() ? Fail(Step::Link, link) : FileSystem::HardLink(existing, link);
    }
    Result Rename(const wxString& from, const wxString& to) override {
        return Due() ? Fail(Step::Rename, to) : FileSystem::Rename(from, to);
    }
    Result MakeFolder(const wxString& path) override {
        return Due() ? Fail(Step::Create, path) : FileSystem::MakeFolder(path);
    }
    Result SyncFolder(const wxString& folder) override {
        return Due() ? Fail(Step::Flush, folder) : FileSystem::SyncFolder(folder);
    }

private:
    // Counts the call; true when it is the one to fail (a full disk fails writes only).
    bool Due() { return ++m_calls == m_failAt && m_fault != Fault::DiskFills; }

    Result Fail(Step step, const wxString& path) {
        const Result failure =
            SystemFailure(step, path, m_fault == Fault::InputOutput ? EIO : ENOSPC);
        if (m_failed.Ok()) {
            m_failed = failure;
        }
        return failure;
    }

    int m_failAt;
    Fault m_fault;
    int m_calls = 0;
    bool m_diskFull = false;
    Result m_failed;
};

inline constexpr Fault kFaults[] = {Fault::InputOutput, Fault::NoSpace, Fault::DiskFills};
