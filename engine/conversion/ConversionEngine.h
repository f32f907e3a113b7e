#pragma once

#include <vector>

#include <wx/string.h>

#include "base/Result.h"
#include "engine/conversion/ConversionSettings.h"
#include "engine/conversion/IndexDamage.h"

class FileSystem;
class ProgressSink;

// How the conversion of one block ended.
struct ConversionResult {
    bool Completed = false; // the PLX file is complete under its final name
    wxString Failure;       // one line for the user when it is not
    bool Stopped = false;   // the user asked to stop at a failed check; Failure says so
    // What failed: the step, the path and the system's error, with Failure as its words.
    Result Problem;
    // A read of the data file that failed while the conversion went on: the samples it should
    // have given are missing from the PLX file, and a failed check said so.
    Result DataReadProblem;
    // What the first pass found wrong with the index, for a completed conversion.
    IndexDamage Damage;
    // What the block's report tells of a completed conversion, one line each: the data file
    // where a read of it failed, what is wrong with the .sev files of the exported stream store,
    // and what the PLX file holds other than the block does (samples clipped, values cut).
    std::vector<wxString> Warnings;
};

// Converts the block whose TsqPath and TevPath the settings name into settings.PlxPath.
// Failed checks go to the toolkit's assertion handler under "ConvertBlock";
// progress goes to the sink by the progress rule. Every file and folder call goes through
// `files`; the first form uses the system's.
ConversionResult ConvertBlock(const ConversionSettings& settings, ProgressSink& progress);
ConversionResult ConvertBlock(const ConversionSettings& settings, ProgressSink& progress,
                              FileSystem& files);
