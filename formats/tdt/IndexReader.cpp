#include "formats/tdt/IndexReader.h"

#include <cstring>

#include <wx/file.h>

#include "platform/FileAccessHints.h"

IndexReader::IndexReader(wxFile& file, size_t chunkRecords)
    : m_file(file), m_chunk((chunkRecords ? chunkRecords : 1) * sizeof(TankIndexRecord)) {
    const wxFileOffset length = m_file.Length();
    m_length = length > 0 ? static_cast<uint64_t>(length) : 0;
    AdviseSequentialReading(m_file);
    Rewind();
}

bool IndexReader::Rewind() {
    m_chunkUsed = m_chunkFilled = 0;
    m_position = 0;
    m_ended = m_readFailed = m_fragment = false;
    if (m_file.Seek(0) == wxInvalidOffset) {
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
        const ssize_t got =
            m_file.Read(m_chunk.data() + m_chunkFilled, m_chunk.size() - m_chunkFilled);
        if (got == wxInvalidOffset) {
            m_readFailed = true;
            return false;
        }
        if (got == 0) {
            m_fragment = m_chunkFilled > 0;
            return false;
        }
        m_chunkFilled += static_cast<size_t>(got);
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
