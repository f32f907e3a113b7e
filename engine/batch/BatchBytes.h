#pragma once

#include <cstdint>

#include <wx/string.h>

#include "base/Result.h"

class FileSystem;

// What the items of a batch weigh for its progress (BatchProgress), told through the file system
// so that a size that cannot be told is a failure, never nothing.

// The bytes a conversion of a block works through: its index and its data file.
ResultOr<uint64_t> BlockBytes(FileSystem& files, const wxString& indexFile,
                              const wxString& dataFile);

// The bytes a transfer of sort codes works through: the PLX file and its block's index, where
// the index is to be found by its usual name; a file that cannot be weighed counts nothing, as
// the transfer itself tells why it cannot be read.
uint64_t TransferBytes(FileSystem& files, const wxString& plxFile);
