#pragma once

#include <wx/string.h>

#include "base/Result.h"

// Done when the folder's entries can be listed and reached (on POSIX, read and searched); the
// system's failure, at the listing step, otherwise: a missing folder, a file, a folder the user
// may not read. Each platform's file system says it its own way.
Result CheckFolderListable(const wxString& folder);
