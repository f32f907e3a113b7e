#pragma once

#include <wx/app.h>

#include "converter/ConversionSettings.h"

class ProgressDialog;

// Vorlend has no main window: the start-up hook shows the options dialog, converts the chosen
// block (or every block of its tank) in a progress window and ends the program.
class VorlendApp : public wxApp {
public:
    ~VorlendApp() override = default;

    // Does the whole job; always false, so the toolkit ends the program without an event loop.
    bool OnInit() override;

    // Converts the block whose paths the settings name, driving the window's within-file gauge.
    bool DoConversion(ProgressDialog* progress);

    ConversionSettings Settings;
};
