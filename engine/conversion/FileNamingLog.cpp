/*
 * Rewrites a message so that a quoted path starting with the PLX path and running on past it reads
 * as that path marked new.
 */
#include "engine/conversion/FileNamingLog.h"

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
        // For example, "'/a/B.plx.partial-x1Y2z3'" becomes "'/a/B.plx' (new)". The search then
        // resumes after the 7 characters of "' (new)".
        message.replace(nameEnd, quote + 1 - nameEnd, "' (new)");
        from = nameEnd + 7;
    }
    return message;
}
