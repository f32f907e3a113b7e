#pragma once

#include <string>

class wxString;

// File names on Linux are bytes. The desktop programs read and write them as GTK does: in the
// encoding GLib uses for file names (UTF-8 unless G_FILENAME_ENCODING says otherwise), keeping
// bytes that are not valid in it as they are. Outside GTK the toolkit turns names into text with
// the C library's locale, which gives a name that is not valid UTF-8 (a tank copied from an old
// Windows share with Latin-1 names) a text that names no file: the folder lists the file, and it
// does not open. Programs without a display call this first, before any path becomes text.
void UseDesktopFileNameEncoding();

// The bytes of a path as it lies on disk, for messages: a name that is not valid in the file
// name encoding prints as the bytes it has, not as other text.
std::string FileNameBytes(const wxString& path);
