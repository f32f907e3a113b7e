#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/Result.h"
#include "formats/plx/PlxRecords.h"

class File;

// Walks an open PLX file front to back through large reads, the way a reader that only wants the
// data block headers needs it: the channel counts of the file header, past the channel headers,
// then one data block header after another with the samples behind each passed over.
//
// Only the fields a sorted file is trusted to keep are used: the three channel counts, and in
// each data block its type, waveform count and words per waveform (all signed). A spike block is
// followed by WaveformCount waveforms of NumberOfWordsInWaveform 16-bit words, a continuous block
// by one waveform whatever its WaveformCount, any other block by nothing. Negative counts mean
// no samples.
class PlxBlockWalker {
public:
    explicit PlxBlockWalker(File& file, size_t bufferBytes = 1024 * 1024);

    // Reads the file header, the Channel of each spike channel header, and passes over the other
    // channel headers it announces. False when the file ends inside them or a read fails; the
    // walk then yields no data blocks.
    bool ReadHeaders();

    // The next whole data block header; the samples behind it are passed over on the following
    // call. False at the end of the file, at a header cut short by the end of the file (which is
    // not a block), or at a read error.
    bool Next(PL_DataBlockHeader& header);

    // Bytes up to the end of the last header handed out: the progress position of the walk.
    uint64_t Position() const { return m_position; }

    // The file's length in bytes when the walker was made (0 when it could not be told: the
    // walk has then failed).
    uint64_t Length() const { return m_length; }

    const PL_FileHeader& FileHeader() const { return m_fileHeader; }
    // The Channel field of each spike channel header, in file order.
    const std::vector<int32_t>& SpikeChannels() const { return m_spikeChannels; }

    // True when the walk ended on a read error rather than at the end of the file.
    bool ReadFailed() const { return m_readFailed; }
    // The read or seek that failed, when one did.
    const Result& Failure() const { return m_failure; }

    // True when the file ended inside a data block header.
    bool EndedInsideHeader() const { return m_cutShort; }

    // Bytes of samples that follow a data block header.
    static uint64_t PayloadBytes(const PL_DataBlockHeader& header);

private:
    // Copies count bytes from the file into dest; false (and the walk ends) when fewer are left.
    bool Take(void* dest, size_t count);
    // Moves the read position count bytes forward without handing the bytes out.
    void Skip(uint64_t count);
    bool Refill();

    File& m_file;
    Result m_failure;
    std::vector<unsigned char> m_buffer;
    size_t m_bufferUsed = 0;
    size_t m_bufferFilled = 0;
    uint64_t m_position = 0;    // the walk's position: bytes consumed or skipped so far
    uint64_t m_pendingSkip = 0; // samples of the last block, passed over on the next call
    uint64_t m_length = 0;
    PL_FileHeader m_fileHeader{};
    std::vector<int32_t> m_spikeChannels;
    bool m_ended = false;
    bool m_readFailed = false;
    bool m_cutShort = false;
};
