#pragma once

#include <wx/string.h>

#include "engine/conversion/ConversionSettings.h"

class ProgressSink;

// How the conversion of one block ended.
struct ConversionResult {
    bool Completed = false; // the PLX file is complete under its final name
    wxString Failure;       // one line for the user when it is not
    bool Stopped = false;   // the user asked to stop at a failed check; Failure says so
};

// Converts the block whose TsqPath and TevPath the settings name into settings.PlxPath.
// Failed checks go to the toolkit's assertion handler under "VorlendApp::DoConversion";
// progress goes to the sink by the progress rule.
ConversionResult ConvertBlock(const ConversionSettings& settings, ProgressSink& progress);
