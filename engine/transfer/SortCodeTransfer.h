#pragma once

#include <wx/string.h>

#include "engine/transfer/TransferResult.h"

class ProgressSink;

// Writes the channel and unit of the n-th spike data block of the PLX file into the n-th Snip
// record of its block's index that the file holds (of its store and channels, or every one for a
// file that does not name them), as a new index that replaces the old one once the counts and
// every pair's times agree; the old index is kept as a backup. A file without spikes changes
// nothing. Progress goes to the sink: bytes done of the PLX file's
// length plus the index's.
//
// Whatever happens, the index name holds the whole old or the whole new index, and a failure
// leaves no new index of its making behind. One transfer changes a block at a time: a second
// one, from this process or another, fails at once and touches nothing. Every failure is
// reported in the result, with the system's reason where a system call failed; nothing is
// logged through the toolkit.
TransferResult TransferSortCodes(const wxString& plxPath, ProgressSink& progress,
                                 const TransferOptions& options = {});
