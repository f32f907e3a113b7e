#include "engine/conversion/PlxOutputFile.h"

#include <cerrno>
#include <random>

#include <wx/filename.h>
#include <wx/log.h>

#include "formats/tdt/BlockFolder.h"
#include "platform/HeldFile.h"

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

PlxOutputFile::PlxOutputFile(const wxString& finalPath, FileSystem& files)
    : m_finalPath(finalPath), m_files(files) {}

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

std::vector<wxString> PlxOutputFile::RemoveLeftovers(const wxString& finalPath, FileSystem& files) {
    std::vector<wxString> removed;
    const wxString folder = TankFolderOf(finalPath);
    const wxString finalName = DisplayNameOf(finalPath);
    // Names first, removals after: a folder changed while it is listed may list names twice
    // or not at all. A folder that cannot be listed has no leftovers we could remove.
    std::vector<wxString> names;
    if (!files.ListFiles(folder, wxEmptyString, true, names)) {
        return removed;
    }
    std::vector<wxString> candidates;
    for (const wxString& name : names) {
        if (IsTemporaryName(name, finalName)) {
            candidates.push_back(folder + wxFileName::GetPathSeparator() + name);
        }
    }
    for (const wxString& path : candidates) {
        if (files.RemoveIfAbandoned(path)) {
            removed.push_back(path);
        }
    }
    return removed;
}

wxString PlxOutputFile::FolderInTheWay(const wxString& finalPath, FileSystem& files) {
    // A look that fails is left to the creation, which tells why.
    if (const ResultOr<FileKind> kind = files.KindOf(finalPath);
        kind && kind.Value() == FileKind::Folder) {
        return finalPath + " is a folder, not a PLX file";
    }
    return wxString();
}

Result PlxOutputFile::Create(wxString& failure) {
    RemoveLeftovers(m_finalPath, m_files);
    const ResultOr<FileKind> earlier = m_files.KindOf(m_finalPath);
    m_earlierFileThere = !earlier || earlier.Value() != FileKind::Missing;
    std::random_device seed;
    std::mt19937 random(seed());
    Result created;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const wxString path = m_finalPath + kTemporaryInfix + RandomSuffix(random);
        created = m_files.CreateTemporary(m_file, m_guard, path);
        if (created) {
            m_temporaryPath = path;
            return created;
        }
        const int error = created.SystemError();
        if (error != EEXIST) {
            failure = wxString::Format("cannot create a file beside %s: %s", m_finalPath,
                                       wxSysErrorMsgStr(error));
            return created.Reworded(failure);
        }
    }
    failure = wxString::Format("cannot find a free temporary name beside %s", m_finalPath);
    return created.Reworded(failure);
}

Result PlxOutputFile::Commit(wxString& failure) {
    // The data must be on the disk before the new name points at it, or a crash could leave an
    // empty file where an older PLX was.
    const Result flushed = m_file.FlushAndClose();
    if (!flushed) {
        failure = wxString::Format("writing the PLX file failed (%s); %s",
                                   SystemReason(flushed.SystemError()), LeftAsItWas());
        return flushed.Reworded(failure);
    }
    const Result moved = m_files.MoveTemporary(m_guard, m_finalPath);
    if (!moved) {
        // Said by the failure alone, which names the PLX file: a log message would have to name
        // the new file too, by the temporary name the user never chose.
        failure = IsFileHeld(moved.SystemError())
                      ? HeldFileWords(m_finalPath)
                      : wxString::Format("cannot put the new file in place of %s: %s", m_finalPath,
                                         wxSysErrorMsgStr(moved.SystemError()));
        return moved.Reworded(failure);
    }
    m_committed = true;
    return moved;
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
