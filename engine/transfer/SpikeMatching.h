#pragma once

#include <cstdint>
#include <deque>

#include "base/Result.h"
#include "engine/progress/ProgressPacer.h"
#include "formats/tdt/IndexReader.h"
#include "formats/tdt/TankIndexRecord.h"
#include "platform/FileSystem.h"

// How a sorted PLX file's spikes are paired with its block's Snip records, the same for every
// place the units are written to: the n-th spike data block belongs to the n-th Snip record.

// What a transfer keeps of a spike: 4 bytes, in a container that grows without copying.
struct SpikeSort {
    uint16_t Channel;
    uint16_t Unit;
};
using SpikeList = std::deque<SpikeSort>;

// First pass: the channel and unit of every spike data block, in file order, with the file's
// position reported after every block. False, with the read's failure, when it stopped part way.
bool ReadSpikes(File& plxFile, ProgressPacer& pacer, SpikeList& spikes, Result& failure);

// What the second pass found in the index.
struct IndexPass {
    uint64_t Records = 0;       // whole records
    uint64_t Snips = 0;         // Snip records among them
    uint64_t FragmentBytes = 0; // a cut-short last record, left out
    bool ReadFailed = false;    // the read stopped part way
    Result Failure;             // why
};

// Second pass: hands every whole index record, in order, to take(record, spike), spike being
// the spike the record is paired with: the n-th spike for the n-th Snip record, null for every
// other record and for Snip records beyond the last spike. Progress is the index's position plus
// bytesBefore (the PLX file's bytes, read first).
template <typename Take>
IndexPass PairSnipRecords(File& indexFile, const SpikeList& spikes, ProgressPacer& pacer,
                          uint64_t bytesBefore, Take take) {
    IndexPass pass;
    IndexReader reader(indexFile);
    TankIndexRecord record;
    while (reader.Next(record)) {
        pacer.Report(reader.Position() + bytesBefore);
        ++pass.Records;
        const SpikeSort* spike = nullptr;
        if (record.Type == Snip) {
            if (pass.Snips < spikes.size()) {
                spike = &spikes[pass.Snips];
            }
            ++pass.Snips;
        }
        take(record, spike);
    }
    if (reader.EndedOnFragment()) {
        pass.FragmentBytes = reader.Length() - reader.Position();
    }
    pass.ReadFailed = reader.ReadFailed();
    pass.Failure = reader.Failure();
    return pass;
}
