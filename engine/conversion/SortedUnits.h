#pragma once

#include <cstdint>

#include <wx/string.h>

#include "base/Result.h"
#include "engine/conversion/ConversionSettings.h"
#include "formats/tdt/SortResultFile.h"
#include "formats/tdt/TankIndexRecord.h"

class FileSystem;

// The PLX unit of a code in a sort file. A negative code is a spike the sorter gave no unit (a
// signed byte is all the file has to say "none" with): it becomes unit 0, unsorted, because no
// reader of PLX files knows a negative unit, and the spike stays in the file so that its place
// still pairs it with its index record.
uint16_t UnitOfSortCode(int code);

// The units of the chosen spike store's spikes from the sort the settings name, which take the
// place of the index's codes in both passes of a conversion, so that the channel headers and the
// data blocks agree. With no sort named the index's codes stand and nothing is read.
class SortedUnits {
public:
    // Reads <block>/sort/<SortName>/<spike store>.SortResult whole, the block being the folder of
    // the settings' TsqPath; indexRecords is the number of whole records in the index, which the
    // file must have been made for. Fails, in the user's words, when the file is missing, cannot
    // be read, or was made for another index.
    Result Load(const ConversionSettings& settings, uint64_t indexRecords, FileSystem& files);

    // Gives a spike of the chosen store the unit the sort has for its record (counted from 0 in
    // index order); every other record keeps what the index says.
    void Apply(uint64_t recordNumber, TankIndexRecord& record) const {
        if (m_loaded && record.Type == Snip && static_cast<uint32_t>(record.Code) == m_store) {
            record.SortCode =
                UnitOfSortCode(SortCodeOfRecord(m_sort, recordNumber, record.SortCode));
        }
    }

private:
    bool m_loaded = false;
    uint32_t m_store = 0;
    SortResult m_sort;
};
