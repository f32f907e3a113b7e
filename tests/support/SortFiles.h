#pragma once

#include <cstddef>
#include <cstdint>
#include <map>

#include <wx/string.h>

#include "TankBuilder.h"
#include "formats/tdt/SortResultFile.h"

namespace testkit {

// A sort of a block's index as a sorter leaves it: every record keeps the code the index gives
// it, except the records named in `codes` (by their place in the index, counted from 0). The
// channel map marks the channels of the store's spikes that end up with a unit.
SortResult SortOf(const TankBuilder& tank, const char* store,
                  const std::map<size_t, int8_t>& codes = {});

// Writes <block>/sort/<name>/<store>.SortResult with its folders and returns its path: the
// channel map's 1024 bytes, then each code as a signed byte, laid out by the test itself.
wxString WriteSort(const wxString& blockFolder, const wxString& name, const char* store,
                   const SortResult& sort);

} // namespace testkit
