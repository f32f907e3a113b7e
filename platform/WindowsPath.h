#pragma once

#include <string>

#include <wx/string.h>

// A path as the wide-character Windows calls take it: made absolute, and given the "\\?\" prefix
// when it is longer than the classic limit of 260 characters, so files deep in a tank open too.
std::wstring WindowsPath(const wxString& path);
