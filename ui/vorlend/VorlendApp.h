#pragma once

#include <vector>

#include <wx/app.h>

#include "base/FailedCheck.h"
#include "engine/conversion/ConversionSettings.h"

class ProgressDialog;

// Vorlend has no main window: the start-up hook shows the options dialog, converts the chosen
// block (or every block of its tank) in a progress window and ends the program. When some block
// was not converted, or checks failed, one message box tells so at the end of the batch.
class VorlendApp : public wxApp {
public:
    // How the conversion of one block ended.
    struct BlockOutcome {
        bool Completed = false;
        wxString Failure;     // why not, in one line for the user
        bool Stopped = false; // the user asked to stop at one of its failed checks
        std::vector<FailedCheckTally::Check> Checks;
    };

    ~VorlendApp() override = default;

    // Does the whole job; always false, so the toolkit ends the program without an event loop.
    bool OnInit() override;

    // Converts the block whose paths the settings name, driving the window's within-file gauge.
    // Each distinct failed check reaches the assertion handler the first time only; the outcome,
    // when asked for, tells how often each failed.
    bool DoConversion(ProgressDialog* progress, BlockOutcome* outcome = nullptr);

    ConversionSettings Settings;
};
