#include "engine/conversion/PlxOutputFile.h"

#include <cerrno>
#include <random>

#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>

#include "formats/tdt/BlockFolder.h"
#include "platform/DiskFile.h"

namespace {
const char kTemporaryInfix[] = ".partial-";
const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr size_t kSuffixLength = 6;

wxString RandomSuffix(std::mt19937& random) {
    std::uniform_int_distribution<size_t> pick(0, sizeof kLetters - 2);
    wxString suffix;
    for (size_t i = 0; i < kSuffixLength; ++i) {
        suffix += kLetters[pick(random)];
    }
    return suffix;
}
} // namespace

PlxOutputFile::PlxOutputFile(const wxString& finalPath) : m_finalPath(finalPath) {}

PlxOutputFile::~PlxOutputFile() {
    Discard();
}

bool PlxOutputFile::IsTemporaryName(const wxString& name, const wxString& finalName) {
    const wxString prefix = finalName + kTemporaryInfix;
    if (name.length() != prefix.length() + kSuffixLength || !name.StartsWith(prefix)) {
        return false;
    }
    for (size_t i = prefix.length(); i < name.length(); ++i) {
        if (wxString(kLetters).Find(name[i]) == wxNOT_FOUND) {
            return false;
        }
    }
    return true;
}

std::vector<wxString> PlxOutputFile::RemoveLeftovers(const wxString& finalPath) {
    std::vector<wxString> removed;
    const wxString folder = TankFolderOf(finalPath);
    const wxString finalName = DisplayNameOf(finalPath);
    if (!wxDir::Exists(folder)) {
        return removed;
    }
    wxLogNull quiet; // a folder that cannot be listed has no leftovers we could remove
    wxDir dir(folder);
    if (!dir.IsOpened()) {
        return removed;
    }
    // Names first, removals after: a folder changed while it is listed may list names twice
    // or not at all.
    std::vector<wxString> candidates;
    wxString name;
    for (bool found = dir.GetFirst(&name, wxEmptyString, wxDIR_FILES | wxDIR_HIDDEN); found;
         found = dir.GetNext(&name)) {
        if (IsTemporaryName(name, finalName)) {
            candidates.push_back(folder + wxFileName::GetPathSeparator() + name);
        }
    }
    for (const wxString& path : candidates) {
        if (RemoveIfAbandoned(path)) {
            removed.push_back(path);
        }
    }
    return removed;
}

wxString PlxOutputFile::FolderInTheWay(const wxString& finalPath) {
    if (wxFileName::Exists(finalPath, wxFILE_EXISTS_DIR | wxFILE_EXISTS_NO_FOLLOW)) {
        return finalPath + " is a folder, not a PLX file";
    }
    return wxString();
}

bool PlxOutputFile::Create(wxString& failure) {
    RemoveLeftovers(m_finalPath);
    m_earlierFileThere = DiskEntryExists(m_finalPath);
    std::random_device seed;
    std::mt19937 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const wxString path = m_finalPath + kTemporaryInfix + RandomSuffix(random);
        int error = 0;
        const int descriptor = m_guard.Create(path, error);
        if (descriptor >= 0) {
            m_file.Attach(descriptor);
            m_temporaryPath = path;
            return true;
        }
        if (error != EEXIST) {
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
    int error = TemporaryFileGuard::FlushAndClose(m_file.Detach());
    if (error != 0) {
        failure = wxString::Format("writing the PLX file failed (%s); %s", wxSysErrorMsgStr(error),
                                   LeftAsItWas());
        return false;
    }
    error = m_guard.MoveTo(m_finalPath);
    if (error != 0) {
        // Said by the failure alone, which names the PLX file: a log message would have to name
        // the new file too, by the temporary name the user never chose.
        failure = wxString::Format("cannot put the new file in place of %s: %s", m_finalPath,
                                   wxSysErrorMsgStr(error));
        return false;
    }
    m_committed = true;
    return true;
}

wxString PlxOutputFile::LeftAsItWas() const {
    return m_earlierFileThere ? m_finalPath + " is as it was" : wxString("no PLX file was written");
}

void PlxOutputFile::Discard() {
    if (m_committed || m_temporaryPath.empty()) {
        return;
    }
    m_file.Close();
    m_guard.Remove();
    m_temporaryPath.clear();
}
