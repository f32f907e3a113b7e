#include "converter/PlxOutputFile.h"

#include <cerrno>
#include <cstdio>
#include <random>

#include <fcntl.h>
#include <unistd.h>

#include <wx/intl.h>
#include <wx/log.h>

namespace {
wxString RandomSuffix(std::mt19937& random) {
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::uniform_int_distribution<size_t> pick(0, sizeof kLetters - 2);
    wxString suffix;
    for (int i = 0; i < 6; ++i) {
        suffix += kLetters[pick(random)];
    }
    return suffix;
}
} // namespace

PlxOutputFile::PlxOutputFile(const wxString& finalPath) : m_finalPath(finalPath) {}

PlxOutputFile::~PlxOutputFile() {
    Discard();
}

bool PlxOutputFile::Create(wxString& failure) {
    std::random_device seed;
    std::mt19937 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const wxString path = m_finalPath + ".partial-" + RandomSuffix(random);
        // O_EXCL refuses any existing name, a dangling link included; the mode is the usual one
        // for a new file, narrowed by the user's umask.
        const int fd =
            ::open(path.fn_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            m_file.Attach(fd);
            m_temporaryPath = path;
            return true;
        }
        if (errno != EEXIST) {
            const int error = errno;
            wxLogSysError(error, _("can't create file '%s'"), path);
            failure = wxString::Format("cannot create a file beside %s: %s", m_finalPath,
                                       wxSysErrorMsgStr(error));
            return false;
        }
    }
    failure = wxString::Format("cannot find a free temporary name beside %s", m_finalPath);
    return false;
}

bool PlxOutputFile::Commit(wxString& failure) {
    // The data must be on the disk before the new name points at it, or a crash could leave an
    // empty file where an older PLX was.
    if (!m_file.Flush() || !m_file.Close()) {
        failure = wxString::Format("writing %s failed", m_temporaryPath);
        return false;
    }
    if (std::rename(m_temporaryPath.fn_str(), m_finalPath.fn_str()) != 0) {
        const int error = errno;
        wxLogSysError(error, _("can't rename file '%s' to '%s'"), m_temporaryPath, m_finalPath);
        failure = wxString::Format("cannot put the new file in place of %s: %s", m_finalPath,
                                   wxSysErrorMsgStr(error));
        return false;
    }
    m_committed = true;
    return true;
}

void PlxOutputFile::Discard() {
    if (m_committed || m_temporaryPath.empty()) {
        return;
    }
    m_file.Close();
    ::unlink(m_temporaryPath.fn_str());
    m_temporaryPath.clear();
}
