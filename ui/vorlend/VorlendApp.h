#pragma once

#include <wx/app.h>

#include "engine/batch/ConversionBatch.h"
#include "engine/conversion/ConversionSettings.h"

class ProgressDialog;

// Vorlend has no main window: the start-up hook shows the options dialog, runs Vorlend's batch
// on the chosen block (or every block of its tank) in a progress window and ends the program. When
// some block was not converted, or checks failed, one message box tells so at the end of the batch.
class VorlendApp : public wxApp {
public:
    // How the conversion of one block ended.
    using BlockOutcome = BlockConversion;

    ~VorlendApp() override = default;

    // Does the whole job; always false, so the toolkit ends the program without an event loop.
    bool OnInit() override;

    // Converts the block whose paths the settings name, driving the window's within-file gauge.
    // Each distinct failed check reaches the assertion handler the first time only; the outcome,
    // when asked for, tells how often each failed.
    bool DoConversion(ProgressDialog* progress, BlockOutcome* outcome = nullptr);

    ConversionSettings Settings;
};
