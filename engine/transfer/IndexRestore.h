#pragma once

#include <wx/string.h>

#include "engine/transfer/TransferResult.h"

class FileSystem;

// Undoes the transfers into a block: puts the index as it was recorded (the first backup, which
// the first transfer made and no later one touches) back under the index's name, in one step and
// under the same lock as a transfer. The index it replaces is kept as the later backup; the first
// backup stays as it is. Refused, changing nothing, when the block has no first backup.
//
// `target` is the block's sorted PLX file or the block folder itself. The result's BackupFile is
// where the replaced index was kept (empty when the block had no index left to keep). Every file
// and folder call goes through `files` (the system's when null).
TransferResult RestoreOriginalIndex(const wxString& target, FileSystem* files = nullptr);
