#include "platform/FileNameEncoding.h"

#include <wx/strconv.h>
#include <wx/string.h>

void UseDesktopFileNameEncoding() {
    // Windows names files in UTF-16 and the toolkit passes them as such; only a name that
    // travels as bytes (the command-line tools' arguments, which their entry point hands over
    // as UTF-8) is converted, and UTF-8 keeps every name.
    wxConvFileName = &wxConvUTF8;
}

std::string FileNameBytes(const wxString& path) {
    const wxScopedCharBuffer bytes = path.utf8_str(); // names are text here, shown as UTF-8
    return std::string(bytes.data(), bytes.length());
}
