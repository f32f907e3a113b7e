#pragma once

#include <wx/string.h>

// Turns a path the user typed or a program was given into the full path of what it names: taken
// from the current folder when it is relative, with no empty or "." components and no trailing
// separator (the root keeps its own). A ".." component means what it means to the system: on
// Linux the parent of what the path before it names on disk, following a symbolic link there
// (so "tank/link/../Block-1" is "Block-1" beside the link's target, not beside the link), and
// the lexical parent only where nothing of that name exists. "~" and "$NAME" are names like any
// other: a folder may be called "~", and a typed path is never expanded.
wxString NormalisePath(const wxString& path);
