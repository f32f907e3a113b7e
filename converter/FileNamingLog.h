#pragma once

#include <utility>
#include <vector>

#include <wx/log.h>

// While it lives, the toolkit's log messages name the files of one conversion as the user knows
// them. The toolkit's file layer names a file it fails to read or write by its descriptor ("can't
// write to file descriptor 8"), and the PLX file is made under a temporary name beside its final
// one; both become the path of the file (the one being made marked "(new)"). The messages then
// go on to the log target that was active before, which is active again when this ends.
class FileNamingLog : public wxLog {
public:
    explicit FileNamingLog(const wxString& plxPath);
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
    wxString m_plxPath;
    std::vector<std::pair<int, wxString>> m_names;
};
