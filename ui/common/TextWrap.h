#pragma once

#include <functional>

#include <wx/string.h>

// Breaks text into lines no wider than `width`, as measured by `widthOf`: at spaces where it
// can, and a word too long for a line of its own (a path, typically) after one of its folder
// separators, or else between two characters. The text's own line breaks and its spaces inside
// a line are kept; a space at which a line is broken is dropped.
wxString WrapText(const wxString& text, int width,
                  const std::function<int(const wxString&)>& widthOf);
