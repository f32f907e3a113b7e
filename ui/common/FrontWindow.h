#pragma once

class wxTopLevelWindow;

// Brings the window in front of the program's others and gives it the keyboard as soon as it
// is on screen. A dialog that opens while the program has no active window (a box after the
// progress window has gone) would otherwise open behind, or without the focus: on Windows,
// Enter then does nothing until the box is clicked.
void ActivateWhenShown(wxTopLevelWindow& window);
