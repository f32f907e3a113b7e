#pragma once

#include <cstddef>

class wxChoice;

// Readies a list control for this many entries before they are put in. A damaged index can name
// thousands of stores of one kind; where the native control's popup costs more per entry the
// more entries it holds, the control is switched to a form whose cost stays the same per entry,
// so filling it takes moments rather than minutes. Few entries leave it as it is.
void PrepareChoiceForEntries(wxChoice& choice, size_t entries);
