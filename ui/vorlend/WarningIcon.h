#pragma once

#include <wx/bitmap.h>

// The system's warning sign, as its own message boxes show it, for a box of Vorlend's own.
wxBitmap WarningIcon();
