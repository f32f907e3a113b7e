#pragma once

#include <wx/string.h>

#include "engine/transfer/TransferResult.h"

class FileSystem;
class ProgressSink;

// Writes the units of a sorted PLX file into a sort file beside its block,
// <block>/sort/<sort name>/<store>.SortResult, and leaves the recorded index as it is. Spikes
// and Snip records are paired and checked as for the index (the n-th spike belongs to the n-th
// Snip record of the store and channels the file holds); every paired Snip record gets its
// spike's unit, every other record the code it has in the index.
// The channel map marks the channels that have a spike of a unit above 0.
//
// A sort file holds codes alone, of one store, each in a signed byte, so the file is refused,
// with the count of such spikes, when the sorter moved a spike to another channel or gave it a
// unit above 127, and when the Snip records are not all of one store.
//
// Written under the block's lock, under a name of this run's own, flushed and renamed into
// place; the sort file of that name it replaces is kept as <store>.SortResult.backup. A new sort
// file has the owner and access rights of the one it replaces, or of the index for the first of
// its name. Whatever happens, the sort file's name holds the whole old or the whole new file, and
// a failure leaves nothing of its making behind but the folders. The result's TargetFile is the
// file; in a dry run nothing is created, and the counts and names are those a run would have.
TransferResult WriteSortFile(const wxString& plxPath, const wxString& sortName,
                             ProgressSink& progress, const TransferOptions& options = {});

// Undoes a sort file's writing: puts each <store>.SortResult.backup of the sort's folder back
// under its sort file's name, in one step each and under the block's lock, and keeps the sort
// file it replaces as the backup in its turn (so an undo can itself be undone). Refused, changing
// nothing, when the folder holds no such backup (the first sort file of a name replaced nothing,
// and a sort file some other program made is never removed). `target` is the block's PLX file
// or the block folder; the result's TargetFile is the (first) sort file put back.
TransferResult RestoreSortFile(const wxString& target, const wxString& sortName,
                               FileSystem* files = nullptr);
