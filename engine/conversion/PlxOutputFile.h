#pragma once

#include <vector>

#include <wx/string.h>

#include "platform/FileSystem.h"
#include "platform/TemporaryFileGuard.h"

// The PLX file being written. It is made under a fresh name in the folder of its final path and
// takes that path only when it is complete, so a conversion that fails half way leaves neither
// a torn file nor a lost older one behind. The temporary file goes when the conversion fails,
// when the program is stopped by a signal (see RemoveTemporaryFileOnStopSignals), and, when the
// program was killed outright, with the next conversion of the same block.
class PlxOutputFile {
public:
    // Every call on the file and its folder goes through `files`.
    PlxOutputFile(const wxString& finalPath, FileSystem& files);
    ~PlxOutputFile(); // removes the temporary file unless it was committed
    PlxOutputFile(const PlxOutputFile&) = delete;
    PlxOutputFile& operator=(const PlxOutputFile&) = delete;

    // Removes the temporary files that killed runs left for this path, then creates
    // "<final path>.partial-XXXXXX" exclusively: an existing file or link of that name is never
    // opened. False, with a reason for the user, when no such file can be made.
    Result Create(wxString& failure);

    File& Output() { return m_file; }
    const wxString& TemporaryPath() const { return m_temporaryPath; }

    // Flushes the file to the disk, closes it and renames it over the final path. The failure's
    // words are for the user; the result names the step, its path and the system's error.
    Result Commit(wxString& failure);

    // What a failure leaves at the final path, for the user: "<final path> is as it was" when
    // something had that name when the file was created, "no PLX file was written" otherwise.
    wxString LeftAsItWas() const;

    // Removes the temporary files of the final path that no running conversion holds: those of
    // runs that were killed before they could remove them. Returns the paths it removed.
    static std::vector<wxString> RemoveLeftovers(const wxString& finalPath,
                                                 FileSystem& files = SystemFileSystem());

    // A name this class gives a temporary file of the final path's name ("Block-1.plx").
    static bool IsTemporaryName(const wxString& name, const wxString& finalName);

    // Why no PLX file can ever take the final path, said before anything is converted: a folder
    // has that name ("<final path> is a folder, not a PLX file"). Empty when nothing is in the
    // way (a link, even to a folder, is replaced as a file is).
    static wxString FolderInTheWay(const wxString& finalPath,
                                   FileSystem& files = SystemFileSystem());

private:
    void Discard();

    wxString m_finalPath;
    FileSystem& m_files;
    wxString m_temporaryPath;
    File m_file;
    TemporaryFileGuard m_guard;
    bool m_committed = false;
    bool m_earlierFileThere = false;
};
