#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "base/Result.h"
#include "engine/progress/ProgressPacer.h"
#include "formats/plx/PlxBlockWalker.h"
#include "formats/plx/PlxSpikeSource.h"
#include "formats/tdt/IndexReader.h"
#include "formats/tdt/TankIndexRecord.h"
#include "platform/FileSystem.h"

// How a sorted PLX file's spikes are paired with its block's Snip records, the same for every
// place the units are written to: the n-th spike data block belongs to the n-th Snip record the
// file holds (of its store and channels where its header names them, of every store otherwise),
// and their times must agree. Both files are read side by side, once each, so nothing is kept of
// a spike but the one at hand.

// What a transfer passes on of a spike: its channel and unit.
struct SpikeSort {
    uint16_t Channel;
    uint16_t Unit;
};

// The Snip records a PLX file's spikes go back into.
class SnipSelection {
public:
    // Every Snip record: a file that does not say which store it holds.
    SnipSelection() = default;
    // The Snip records of one store on the channels given (the file's spike channel headers).
    SnipSelection(uint32_t store, const std::vector<int32_t>& channels);

    bool Pairs(const TankIndexRecord& record) const {
        return record.Type == Snip &&
               (m_everyStore ||
                (static_cast<uint32_t>(record.Code) == m_store && m_channels[record.Channel]));
    }

    bool EveryStore() const { return m_everyStore; }
    uint32_t Store() const { return m_store; }
    size_t ChannelCount() const { return m_channelCount; }

private:
    bool m_everyStore = true;
    uint32_t m_store = 0;
    std::vector<bool> m_channels;
    size_t m_channelCount = 0;
};

// What a PLX file's headers tell a transfer, and whether it has a spike at all.
struct PlxSpikeFile {
    bool HeadersWhole = false; // false for a file that ends inside its headers: no PLX file
    std::optional<PlxSpikeSource> Source;
    SnipSelection Selection;
    int32_t TimestampRate = 0;
    bool HasSpikes = false;
};

// Reads the headers and walks the data blocks up to the first spike. False, with the read's
// failure, when a read failed.
bool ReadPlxSpikeFile(File& plxFile, PlxSpikeFile& spikeFile, Result& failure);

// The block's start as the conversion takes it: the first Mark of the index; without one, the
// earliest of the records the file's spikes pair with (the record's start, found from it, where
// the file has one: a conversion that took other stores too may have started earlier). 0 when
// the index holds neither. Reads the index only up to its first Mark where it can. False, with
// the read's failure, when a read failed.
bool FindBlockStart(File& indexFile, const PlxSpikeFile& spikeFile, double& start, Result& failure);

// The spike's ticks less the expected ones, as far as the 48 bits of a data block tell them:
// a time before the start was written as its low 48 bits.
int64_t TickDifference(const PL_DataBlockHeader& spike, int64_t expectedTicks);

// The pairs whose times differ by more than a tick, and the first of them.
struct TimeMismatches {
    uint64_t Count = 0;
    uint64_t FirstSpike = 0; // counted from 1
    uint16_t FirstChannel = 0;
    double FirstPlxSeconds = 0;   // the spike's time since the start, by its ticks
    double FirstBlockSeconds = 0; // its Snip record's
};

// What the pass found in both files.
struct IndexPass {
    uint64_t Records = 0;       // whole records of the index
    uint64_t Snips = 0;         // Snip records among them that the spikes pair with
    uint64_t Spikes = 0;        // spike data blocks of the PLX file
    uint64_t FragmentBytes = 0; // a cut-short last record of the index, left out
    bool ReadFailed = false;    // reading the index stopped part way
    Result Failure;             // why
    bool PlxReadFailed = false; // reading the PLX file stopped part way
    Result PlxFailure;          // why
    TimeMismatches Times;
};

// The spike data blocks of a PLX file one after another.
class SpikeReader {
public:
    explicit SpikeReader(File& plxFile);
    bool Next(PL_DataBlockHeader& spike);
    uint64_t Position() const { return m_walker.Position(); }
    bool ReadFailed() const { return m_walker.ReadFailed(); }
    const Result& Failure() const { return m_walker.Failure(); }

private:
    PlxBlockWalker m_walker;
};

// Keeps count of the pairs whose times differ.
class TimeCheck {
public:
    TimeCheck(double start, double rate) : m_start(start), m_rate(rate) {}
    // False when the pair's times differ by more than a tick.
    bool Agree(const TankIndexRecord& record, const PL_DataBlockHeader& spike, uint64_t ordinal);
    const TimeMismatches& Mismatches() const { return m_mismatches; }

private:
    double m_start;
    double m_rate;
    TimeMismatches m_mismatches;
};

// The pass: hands every whole index record, in order, to take(record, spike, fine), spike being
// the spike the record is paired with (null for records the selection leaves out and for paired
// ones beyond the last spike), fine false from the moment the transfer is known to fail (a Snip
// record without its spike, times that differ), when nothing more need be written. The PLX
// file's spikes beyond the last paired record are counted. Progress is both files' positions.
template <typename Take>
IndexPass PairSnipRecords(File& indexFile, File& plxFile, const PlxSpikeFile& spikeFile,
                          double start, ProgressPacer& pacer, Take take) {
    IndexPass pass;
    IndexReader reader(indexFile);
    SpikeReader spikes(plxFile);
    TimeCheck times(start, spikeFile.TimestampRate);
    bool spikesLeft = true;
    bool fine = true;
    TankIndexRecord record;
    PL_DataBlockHeader spike;
    while (reader.Next(record)) {
        pacer.Report(reader.Position() + spikes.Position());
        ++pass.Records;
        SpikeSort sort;
        const SpikeSort* paired = nullptr;
        if (spikeFile.Selection.Pairs(record)) {
            ++pass.Snips;
            spikesLeft = spikesLeft && spikes.Next(spike);
            if (spikesLeft) {
                ++pass.Spikes;
                sort = {static_cast<uint16_t>(spike.Channel), static_cast<uint16_t>(spike.Unit)};
                paired = &sort;
                fine = times.Agree(record, spike, pass.Spikes) && fine;
            } else {
                fine = false;
            }
        }
        take(record, paired, fine);
    }
    while (spikesLeft && spikes.Next(spike)) {
        pacer.Report(reader.Position() + spikes.Position());
        ++pass.Spikes;
    }
    pacer.Report(reader.Position() + spikes.Position()); // both files to their ends
    if (reader.EndedOnFragment()) {
        pass.FragmentBytes = reader.Length() - reader.Position();
    }
    pass.ReadFailed = reader.ReadFailed();
    pass.Failure = reader.Failure();
    pass.PlxReadFailed = spikes.ReadFailed();
    pass.PlxFailure = spikes.Failure();
    pass.Times = times.Mismatches();
    return pass;
}
