#pragma once

#include <cstdint>

#include <wx/string.h>

#include <vector>

#include "base/FailedCheck.h"
#include "engine/conversion/IndexDamage.h"

class Result;
struct BlockFolderLook;

// What went wrong in a block, in the user's words: each failed check's, from the one table the
// failed check's box, the batch's report and vorlend-cli all tell checks from, and the warnings
// of a damaged index. Texts state one thing each and leave the full stop to the line that shows
// them.

// The file a failed check is about.
enum class CheckedFile { Index, Data, Plx };

// The file of the block that the check is about, as the subject names it.
CheckedFile FileOfCheck(FailedCheckId id);
wxString FileOfCheck(FailedCheckId id, const FailedCheckSubject& subject);

// One failure as it happens, about the block at hand: "the data file ends before this spike's
// waveform: Block-9's .tev is shorter than its index says". Where the subject names no block,
// the block is "the block".
wxString FailedCheckSentence(FailedCheckId id, const FailedCheckSubject& subject);

// The failures of one check in a block, counted: "2 230 spike waveforms of Block-3 could not be
// read in full: its .tev ends early".
wxString CountedFailedCheckSentence(FailedCheckId id, uint64_t count, const wxString& block);

// The warnings of a damaged index, one line each; none for a sound index.
std::vector<wxString> IndexWarnings(const IndexDamage& damage);

// A count with its thousands apart: 5 321.
wxString GroupedCount(uint64_t count);

// Why a folder is no block to convert, told after the folder's name: "no index file (.tsq) in
// the folder", "the folder cannot be read (Permission denied)"; empty for a block.
wxString BlockFolderProblem(const BlockFolderLook& look);

// Words of a failure with the system's reason after them in brackets, where a system call failed
// and the words do not say why yet.
wxString WithSystemReason(const wxString& words, const Result& failure);

// A file of a block that cannot be opened or weighed, as the conversion says it, with the
// system's reason: "cannot open the data file /t/B/T_B.tev (Permission denied)".
wxString BlockFileUnreadable(const Result& failure);

// A block whose index does not open: "the index file T.tsq cannot be read (Permission denied)".
wxString IndexUnreadable(const wxString& indexPath, const Result& failure);

// A tank whose folders cannot be listed.
wxString TankUnreadable(const wxString& tankFolder, const Result& failure);

// A tank with no block in it.
wxString NoBlockInTank(const wxString& tankFolder);
