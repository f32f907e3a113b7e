#include "formats/tdt/IndexReader.h"

#include <cstring>

#include "platform/FileSystem.h"

IndexReader::IndexReader(File& file, size_t chunkRecords)
    : m_file(file), m_chunk((chunkRecords ? chunkRecords : 1) * sizeof(TankIndexRecord)) {
    const ResultOr<uint64_t> length = m_file.Length();
    m_length = length ? length.Value() : 0;
    m_lengthFailure = length.Failure();
    m_file.AdviseSequentialReading();
    Rewind();
}

bool IndexReader::Rewind() {
    m_chunkUsed = m_chunkFilled = 0;
    m_position = 0;
    m_ended = m_readFailed = m_fragment = false;
    // A file whose length cannot be told cannot be read to its end either.
    m_failure = m_lengthFailure ? m_file.Seek(0) : m_lengthFailure;
    if (!m_failure) {
        m_ended = m_readFailed = true;
        return false;
    }
    return true;
}

bool IndexReader::Refill() {
    // Keep an incomplete record's head at the front of the chunk and read behind it.
    const size_t leftover = m_chunkFilled - m_chunkUsed;
    if (leftover > 0) {
        std::memmove(m_chunk.data(), m_chunk.data() + m_chunkUsed, leftover);
    }
    m_chunkUsed = 0;
    m_chunkFilled = leftover;
    while (m_chunkFilled < sizeof(TankIndexRecord)) {
        const ResultOr<size_t> got =
            m_file.Read(m_chunk.data() + m_chunkFilled, m_chunk.size() - m_chunkFilled);
        if (!got) {
            m_failure = got.Failure();
            m_readFailed = true;
            return false;
        }
        if (got.Value() == 0) {
            m_fragment = m_chunkFilled > 0;
            m_fragmentBytes = m_chunkFilled;
            return false;
        }
        m_chunkFilled += got.Value();
    }
    return true;
}

bool IndexReader::NextFromNewChunk(TankIndexRecord& record) {
    if (m_ended || !Refill()) {
        m_ended = true;
        return false;
    }
    return Next(record);
}
