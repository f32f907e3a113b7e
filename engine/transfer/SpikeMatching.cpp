#include "engine/transfer/SpikeMatching.h"

#include "formats/plx/PlxBlockWalker.h"

bool ReadSpikes(File& plxFile, ProgressPacer& pacer, SpikeList& spikes, Result& failure) {
    PlxBlockWalker walker(plxFile);
    walker.ReadHeaders();
    PL_DataBlockHeader header;
    while (walker.Next(header)) {
        pacer.Report(walker.Position());
        if (header.BlockType == PlxSpikeBlock) {
            spikes.push_back(
                {static_cast<uint16_t>(header.Channel), static_cast<uint16_t>(header.Unit)});
        }
    }
    failure = walker.Failure();
    return !walker.ReadFailed();
}
