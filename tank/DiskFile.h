#pragma once

class wxFile;
class wxString;

// Opens for reading only what lies on a disk: a regular file, or a link to one. A named pipe
// would block the open until someone writes to it, and a device such as /dev/zero never ends:
// either would hang a scan that reads a file to its end, so they are refused the way the toolkit
// refuses a file it cannot open: false, with its log message naming the file. (A folder opens,
// as it does for the toolkit, and its first read fails.)
bool OpenDiskFileForReading(wxFile& file, const wxString& path);
