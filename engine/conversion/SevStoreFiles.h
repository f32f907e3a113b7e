#pragma once

#include <wx/string.h>

#include "formats/tdt/SevStore.h"

class FileSystem;

// The .sev files of a block folder, by store code, and the files among them that cannot be
// read, each named in one line for the block's report. Only headers, logs and the .Tbk are
// read, all through `files`.
SevBlockFiles FindSevFiles(FileSystem& files, const wxString& blockFolder);
