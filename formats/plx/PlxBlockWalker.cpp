#include "formats/plx/PlxBlockWalker.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/FileSystem.h"

namespace {
uint64_t NonNegative(int64_t count) {
    return count > 0 ? static_cast<uint64_t>(count) : 0;
}
} // namespace

PlxBlockWalker::PlxBlockWalker(File& file, size_t bufferBytes)
    : m_file(file), m_buffer(std::max<size_t>(bufferBytes, sizeof(PL_DataBlockHeader))) {
    const ResultOr<uint64_t> length = m_file.Length();
    m_length = length ? length.Value() : 0;
    if (!length) { // a walk that cannot tell where the file ends yields nothing
        m_failure = length.Failure();
        m_readFailed = m_ended = true;
    }
}

uint64_t PlxBlockWalker::PayloadBytes(const PL_DataBlockHeader& header) {
    const uint64_t wordsPerWaveform = NonNegative(header.NumberOfWordsInWaveform);
    switch (header.BlockType) {
    case PlxSpikeBlock:
        return NonNegative(header.WaveformCount) * wordsPerWaveform * sizeof(int16_t);
    case PlxContinuousBlock:
        return wordsPerWaveform * sizeof(int16_t);
    default:
        return 0;
    }
}

bool PlxBlockWalker::Refill() {
    // Every refill starts at the walk's position, which a skip may have moved past the buffer.
    if (m_position > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
        return false; // beyond anything a file can hold: the end
    }
    // A seek the system refuses is a failed read: the walk cannot tell where the file ends.
    if (Result sought = m_file.Seek(m_position); !sought) {
        m_failure = sought;
        m_readFailed = true;
        return false;
    }
    const ResultOr<size_t> got = m_file.Read(m_buffer.data(), m_buffer.size());
    if (!got) {
        m_failure = got.Failure();
        m_readFailed = true;
        return false;
    }
    if (got.Value() == 0) {
        return false;
    }
    m_bufferUsed = 0;
    m_bufferFilled = got.Value();
    return true;
}

bool PlxBlockWalker::Take(void* dest, size_t count) {
    auto* out = static_cast<unsigned char*>(dest);
    size_t taken = 0;
    while (taken < count) {
        if (m_bufferUsed == m_bufferFilled && !Refill()) {
            m_cutShort = taken > 0;
            return false;
        }
        const size_t chunk = std::min(count - taken, m_bufferFilled - m_bufferUsed);
        std::memcpy(out + taken, m_buffer.data() + m_bufferUsed, chunk);
        m_bufferUsed += chunk;
        m_position += chunk;
        taken += chunk;
    }
    return true;
}

void PlxBlockWalker::Skip(uint64_t count) {
    const size_t buffered = m_bufferFilled - m_bufferUsed;
    if (count <= buffered) {
        m_bufferUsed += static_cast<size_t>(count);
    } else {
        // Past the buffer: drop it, so long runs of samples cost a seek instead of being read.
        m_bufferUsed = m_bufferFilled;
    }
    m_position += count;
}

bool PlxBlockWalker::ReadHeaders() {
    if (m_ended || !Take(&m_fileHeader, sizeof m_fileHeader)) {
        m_cutShort = false; // a file header cut short is no data block
        m_ended = true;
        return false;
    }
    for (int32_t n = 0; n < m_fileHeader.SpikeChannelCount; ++n) {
        PL_ChanHeader channel;
        if (!Take(&channel, sizeof channel)) {
            m_cutShort = false; // a channel header cut short is no data block either
            m_ended = true;
            return false;
        }
        m_spikeChannels.push_back(channel.Channel);
    }
    Skip(NonNegative(m_fileHeader.EventChannelCount) * sizeof(PL_EventHeader) +
         NonNegative(m_fileHeader.ContinuousChannelCount) * sizeof(PL_SlowChannelHeader));
    if (m_position > m_length) {
        m_ended = true;
        return false;
    }
    return true;
}

bool PlxBlockWalker::Next(PL_DataBlockHeader& header) {
    if (m_ended) {
        return false;
    }
    Skip(m_pendingSkip);
    m_pendingSkip = 0;
    if (!Take(&header, sizeof header)) {
        m_ended = true;
        return false;
    }
    m_pendingSkip = PayloadBytes(header);
    return true;
}
