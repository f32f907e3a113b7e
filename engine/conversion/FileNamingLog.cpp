#include "engine/conversion/FileNamingLog.h"

#include <wx/intl.h>

namespace {

// Replaces "file descriptor <descriptor>" (and not a longer number) with "file '<path>'".
void NameDescriptor(wxString& message, int descriptor, const wxString& path) {
    const wxString mention = wxString::Format("file descriptor %d", descriptor);
    size_t from = 0;
    for (size_t at; (at = message.find(mention, from)) != wxString::npos;) {
        const size_t end = at + mention.length();
        if (end < message.length() && wxIsdigit(message[end])) {
            from = end;
            continue;
        }
        const wxString named = "file '" + path + "'";
        message.replace(at, mention.length(), named);
        from = at + named.length();
    }
}

} // namespace

FileNamingLog::FileNamingLog() : m_previous(wxLog::GetActiveTarget()) {
    wxLog::SetActiveTarget(this);
}

FileNamingLog::~FileNamingLog() {
    wxLog::SetActiveTarget(m_previous);
}

void FileNamingLog::Name(int descriptor, const wxString& path) {
    m_names.emplace_back(descriptor, path);
}

wxString FileNamingLog::Named(const wxString& message) const {
    wxString named = message;
    // The latest file under a descriptor is the one the message is about.
    for (auto it = m_names.rbegin(); it != m_names.rend(); ++it) {
        NameDescriptor(named, it->first, it->second);
    }
    return named;
}

void FileNamingLog::DoLogRecord(wxLogLevel level, const wxString& message,
                                const wxLogRecordInfo& info) {
    if (m_previous) {
        m_previous->LogRecord(level, Named(message), info);
    }
}

wxString NamePlxFileBeingMade(const wxString& original, const wxString& plxPath) {
    wxString message = original;
    if (plxPath.empty()) {
        return message;
    }
    const wxString start = "'" + plxPath;
    size_t from = 0;
    for (size_t at; (at = message.find(start, from)) != wxString::npos;) {
        const size_t nameEnd = at + start.length();
        const size_t quote = message.find('\'', nameEnd);
        if (quote == wxString::npos) {
            break;
        }
        if (quote == nameEnd) { // the PLX file itself
            from = quote + 1;
            continue;
        }
        message.replace(nameEnd, quote + 1 - nameEnd, "' (new)");
        from = nameEnd + 7;
    }
    return message;
}

void LogOpenFailure(const Result& failure) {
    if (failure.SystemError() == 0) {
        wxLogError(_("can't open file '%s' (not a file on a disk)"), failure.Path());
    } else {
        wxLogSysError(failure.SystemError(), _("can't open file '%s'"), failure.Path());
    }
}
