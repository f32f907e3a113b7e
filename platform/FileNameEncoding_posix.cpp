/*
 * Points the toolkit's file name converter at the encoding GLib would use, and gives paths back as
 * that converter's bytes; every fn_str reads wxConvFileName, so the setup must come first.
 */
#include "platform/FileNameEncoding.h"

#include <memory>

#include <wx/intl.h>
#include <wx/strconv.h>
#include <wx/string.h>
#include <wx/utils.h>

void UseDesktopFileNameEncoding() {
#ifdef __UNIX__
    // Only the first entry of a comma-separated list counts.
    wxString charset = wxString(wxGetenv("G_FILENAME_ENCODING")).BeforeFirst(',');
    if (charset.CmpNoCase("@locale") == 0) {
        charset = wxLocale::GetSystemEncodingName();
    }
    // Plain ASCII cannot keep any other byte; UTF-8 keeps ASCII as it is.
    const wxString upper = charset.Upper();
    if (upper.empty() || upper == "US-ASCII" || upper == "ASCII" || upper == "ANSI_X3.4-1968") {
        charset = "UTF-8";
    }
    // Static, so the converter outlives this call while wxConvFileName points at it.
    static std::unique_ptr<wxMBConv> fileNames;
    fileNames = std::make_unique<wxConvBrokenFileNames>(charset);
    wxConvFileName = fileNames.get();
#endif
}

std::string FileNameBytes(const wxString& path) {
    const wxCharBuffer bytes = path.fn_str();
    // A failed conversion gives a null buffer, returned as an empty string.
    return bytes.data() ? std::string(bytes.data(), bytes.length()) : std::string();
}
