#pragma once

#include <vector>

#include <wx/string.h>

#include "engine/batch/TransferBatch.h"

// What the user is told of Brindle's batch once it has ended. A batch in which every file went
// through needs no report; after one in which a file failed, the report names every file, so
// that the user knows which indexes were changed, which one was not and why, and which files
// were never tried.

// The lines that tell why a file failed, the same in Brindle's report and on brindle-cli's
// stderr: the transfer's message, and for a count mismatch both counts.
std::vector<wxString> FailureLines(const TransferResult& result);

// The report of a batch in which a file failed or had no spikes to write back: how many files
// went through, then each file under what became of it, each failure with its reason and the
// index it left as it was. Empty when every file went through.
wxString TransferReportText(const TransferBatchReport& batch);
