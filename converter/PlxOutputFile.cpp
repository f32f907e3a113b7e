/*
 * Writes a PLX file under a random temporary name beside its final path and moves it onto that
 * path only on Commit. Create finds a free name, the caller writes through File(), and Commit
 * flushes, closes and renames. Destroying the object without a successful Commit closes and
 * deletes the temporary file.
 */
#include "converter/PlxOutputFile.h"

#include <random>

#include <wx/intl.h>
#include <wx/log.h>

#include "tank/DiskFile.h"

namespace {
wxString RandomSuffix(std::mt19937& random) {
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    // The array also counts its terminating zero, so the last letter sits at sizeof − 2: the 62
    // letters have indexes 0..61.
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
    // Only a name that is already taken leads to another try; any other creation error ends the
    // search at once. After 100 taken names Create gives up.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const wxString path = m_finalPath + ".partial-" + RandomSuffix(random);
        long error = 0;
        bool nameTaken = false;
        if (CreateNewDiskFile(m_file, path, error, nameTaken)) {
            m_temporaryPath = path;
            return true;
        }
        if (!nameTaken) {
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
    if (!FlushDiskFile(m_file) || !m_file.Close()) {
        failure = wxString::Format("writing %s failed", m_temporaryPath);
        return false;
    }
    long error = 0;
    if (!ReplaceByRename(m_temporaryPath, m_finalPath, error)) {
        wxLogSysError(error, _("can't rename file '%s' to '%s'"), m_temporaryPath, m_finalPath);
        failure = wxString::Format("cannot put the new file in place of %s: %s", m_finalPath,
                                   wxSysErrorMsgStr(error));
        return false;
    }
    // From here on Discard neither closes nor removes anything, since the temporary name has
    // become the final one.
    m_committed = true;
    return true;
}

void PlxOutputFile::Discard() {
    // An empty temporary path means Create never succeeded. Clearing it after removal makes a
    // second call do nothing.
    if (m_committed || m_temporaryPath.empty()) {
        return;
    }
    m_file.Close();
    RemoveDiskEntry(m_temporaryPath);
    m_temporaryPath.clear();
}
