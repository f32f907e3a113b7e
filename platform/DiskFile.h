#pragma once

class wxFile;
class wxString;

// Single file calls on a path, as building blocks of the platform's file system; everything
// above platform/ goes through FileSystem. Each failure that names
// a system error gives the system's own code (errno, or the Windows error code), which
// wxSysErrorMsgStr and wxLogSysError turn into the system's reason.

// Creates a new file for writing (binary, never translating line ends) only where nothing of
// that name exists: it never writes through a symbolic link or into a file someone else has
// opened. False on failure, with nameTaken telling whether something of that name exists.
bool CreateNewDiskFile(wxFile& file, const wxString& path, long& systemError, bool& nameTaken);

// Gives a file a new name in one step, replacing whatever file had that name: at no moment is
// the target name missing or half written.
bool ReplaceByRename(const wxString& from, const wxString& to, long& systemError);

// True when anything of that name exists; a symbolic link counts as itself, dangling or not.
bool DiskEntryExists(const wxString& path);

// Gives an existing file a second name; false where the file system has no hard links.
bool MakeHardLink(const wxString& existing, const wxString& link);

// True when the folder's entries can be listed (and its files reached).
bool CanListFolder(const wxString& folder, long& systemError);

// True when a system error says that a name, or a folder on its path, does not exist.
bool IsMissingError(long systemError);
