#pragma once

#include <utility>
#include <vector>

#include <wx/log.h>

#include "base/Result.h"

// While it lives, the toolkit's log messages name the files of one conversion: the toolkit's
// file layer names a file it fails to read or write by its descriptor ("can't write to file
// descriptor 8"), which tells the user nothing; the message names the file's path instead. The
// messages then go on to the log target that was active before, which is active again when this
// ends.
class FileNamingLog : public wxLog {
public:
    FileNamingLog();
    ~FileNamingLog() override;
    FileNamingLog(const FileNamingLog&) = delete;
    FileNamingLog& operator=(const FileNamingLog&) = delete;

    // Messages about the descriptor name the path instead.
    void Name(int descriptor, const wxString& path);

    // The message as it is passed on.
    wxString Named(const wxString& message) const;

protected:
    void DoLogRecord(wxLogLevel level, const wxString& message,
                     const wxLogRecordInfo& info) override;

private:
    wxLog* m_previous;
    std::vector<std::pair<int, wxString>> m_names;
};

// The PLX file is made under a temporary name beside its final one; a user knows it by its final
// name. A quoted name in the message that is the PLX path with something after it becomes
// "'<PLX path>' (new)".
wxString NamePlxFileBeingMade(const wxString& message, const wxString& plxPath);

// The toolkit's own message for a file that could not be opened, as its file class logs it, for
// whoever listens to the log (the programs' reports scrape the system's reason from it).
void LogOpenFailure(const Result& failure);
