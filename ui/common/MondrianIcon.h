#pragma once

#include <wx/icon.h>

// The programs' window and About icon: a 32×32 picture in red, yellow and blue fields.
wxIcon MondrianIcon();
