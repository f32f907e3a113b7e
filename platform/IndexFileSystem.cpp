#include "platform/IndexFileSystem.h"

#include <cerrno>
#include <vector>

#include <wx/file.h>

bool IndexFileSystem::Copy(const wxString& from, const wxString& to) {
    wxFile source;
    if (!OpenForReading(source, from)) {
        return false;
    }
    wxFile target;
    if (!CreateFresh(target, to)) {
        return false;
    }
    wxString ignored; // the copy is a backup: whoever may read the index may read it
    CopyOwnerAndMode(source, target, ignored);
    std::vector<unsigned char> buffer(1024 * 1024);
    for (;;) {
        const ssize_t got = source.Read(buffer.data(), buffer.size());
        if (got == 0) {
            if (FlushAndClose(target)) {
                return true;
            }
            break;
        }
        if (got == wxInvalidOffset) {
            errno = source.GetLastError();
            break;
        }
        if (target.Write(buffer.data(), static_cast<size_t>(got)) != static_cast<size_t>(got)) {
            errno = target.GetLastError() ? target.GetLastError() : ENOSPC;
            break;
        }
    }
    const int error = errno;
    target.Close();
    Remove(to);
    errno = error;
    return false;
}

IndexFileSystem& SystemFileSystem() {
    static IndexFileSystem system;
    return system;
}
