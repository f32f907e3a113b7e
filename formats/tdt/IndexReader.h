#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "base/Result.h"
#include "formats/tdt/TankIndexRecord.h"

class File;

// Sequential reader of an open .tsq index. It reads the file in large chunks but hands out whole
// 40-byte records, and its Position() is that of the record boundaries, so progress figures are
// exactly those of one read call per record. The scan ends at the end of the file, at a read
// error (the records read so far stay valid), or at a final fragment shorter than a record.
class IndexReader {
public:
    explicit IndexReader(File& file, size_t chunkRecords = 8192);

    // The next whole record, or false when the scan has ended. Inline, as it runs once for each
    // of an index's millions of records: only a chunk's end costs a call.
    bool Next(TankIndexRecord& record) {
        if (m_chunkFilled - m_chunkUsed < sizeof record) {
            return NextFromNewChunk(record);
        }
        std::memcpy(&record, m_chunk.data() + m_chunkUsed, sizeof record);
        m_chunkUsed += sizeof record;
        m_position += sizeof record;
        return true;
    }

    // Bytes of the records handed out so far: the position just after the last one.
    uint64_t Position() const { return m_position; }

    // The file's length in bytes when the reader was made (0 when it could not be told: the
    // scan has then failed).
    uint64_t Length() const { return m_length; }

    // True when the scan ended on a read error rather than at the end of the file.
    bool ReadFailed() const { return m_readFailed; }
    // The read or seek that failed, when one did.
    const Result& Failure() const { return m_failure; }

    // True when the file ended with a fragment shorter than a record.
    bool EndedOnFragment() const { return m_fragment; }
    // The bytes of that fragment: how far into a record the file ends.
    uint64_t FragmentBytes() const { return m_fragment ? m_fragmentBytes : 0; }

    // Starts the scan again from offset 0.
    bool Rewind();

private:
    bool NextFromNewChunk(TankIndexRecord& record);
    bool Refill();

    File& m_file;
    Result m_failure;
    Result m_lengthFailure;
    std::vector<unsigned char> m_chunk;
    size_t m_chunkUsed = 0;
    size_t m_chunkFilled = 0;
    uint64_t m_position = 0;
    uint64_t m_length = 0;
    bool m_ended = false;
    bool m_readFailed = false;
    bool m_fragment = false;
    uint64_t m_fragmentBytes = 0;
};
