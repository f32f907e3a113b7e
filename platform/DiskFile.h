#pragma once

class wxFile;
class wxString;

// The operating system's file calls that the engines need beyond what the toolkit's file class
// offers. Each failure that names a system error gives the system's own code (errno, or the
// Windows error code), which wxSysErrorMsgStr and wxLogSysError turn into the system's reason.

// Opens for reading only what lies on a disk: a regular file, or a link to one. A named pipe
// would block the open until someone writes to it, and a device such as /dev/zero never ends:
// either would hang a scan that reads a file to its end, so they are refused the way the toolkit
// refuses a file it cannot open: false, with its log message naming the file. (A folder opens,
// as it does for the toolkit, and its first read fails.) On Windows others may still rename or
// remove the file while it is open, as they may elsewhere.
bool OpenDiskFileForReading(wxFile& file, const wxString& path);

// Creates a new file for writing (binary, never translating line ends) only where nothing of
// that name exists: it never writes through a symbolic link or into a file someone else has
// opened. False on failure, with nameTaken telling whether something of that name exists.
bool CreateNewDiskFile(wxFile& file, const wxString& path, long& systemError, bool& nameTaken);

// Hands everything written to the file to the disk.
bool FlushDiskFile(wxFile& file);

// Gives a file a new name in one step, replacing whatever file had that name: at no moment is
// the target name missing or half written.
bool ReplaceByRename(const wxString& from, const wxString& to, long& systemError);

// True when anything of that name exists; a symbolic link counts as itself, dangling or not.
bool DiskEntryExists(const wxString& path);

// Removes a file or a symbolic link itself, never what a link points to, and never a folder.
// True when nothing of that name is left.
bool RemoveDiskEntry(const wxString& path);

// Gives an existing file a second name; false where the file system has no hard links.
bool MakeHardLink(const wxString& existing, const wxString& link);

// True when the folder's entries can be listed (and its files reached).
bool CanListFolder(const wxString& folder, long& systemError);

// True when a system error says that a name, or a folder on its path, does not exist.
bool IsMissingError(long systemError);
