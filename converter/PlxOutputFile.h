#pragma once

#include <wx/file.h>
#include <wx/string.h>

// The PLX file being written. It is made under a fresh name in the folder of its final path and
// takes that path only when it is complete, so a conversion that fails half way leaves neither
// a torn file nor a lost older one behind.
class PlxOutputFile {
public:
    explicit PlxOutputFile(const wxString& finalPath);
    ~PlxOutputFile(); // removes the temporary file unless it was committed
    PlxOutputFile(const PlxOutputFile&) = delete;
    PlxOutputFile& operator=(const PlxOutputFile&) = delete;

    // Creates "<final path>.partial-XXXXXX" exclusively: an existing file or link of that name
    // is never opened. False, with a reason for the user, when no such file can be made.
    bool Create(wxString& failure);

    wxFile& File() { return m_file; }
    const wxString& TemporaryPath() const { return m_temporaryPath; }

    // Flushes the file to the disk, closes it and renames it over the final path.
    bool Commit(wxString& failure);

private:
    void Discard();

    wxString m_finalPath;
    wxString m_temporaryPath;
    wxFile m_file;
    bool m_committed = false;
};
