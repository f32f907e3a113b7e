#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/Result.h"

class File;

// Reads event samples from an open .tev data file by their byte offset. Events usually follow
// each other in the file in index order, so reads that move forward a little are served from a
// window read ahead in one call; a far jump reads only the bytes it needs, so sparse access (one
// store out of many) costs no more than that.
class DataFileReader {
public:
    explicit DataFileReader(File& file, size_t windowBytes = 256 * 1024);

    // Bytes of the file seen in place in the reader's window, without a copy. Valid until the
    // next call on the reader.
    struct View {
        const unsigned char* Data = nullptr;
        size_t Bytes = 0;        // fewer than asked past the end of the file or on a read error
        bool SeekFailed = false; // the offset cannot be reached in the file; no bytes
    };

    // Up to count bytes from the given offset.
    View ViewAt(uint64_t offset, size_t count);

    struct Copy {
        bool SeekFailed = false; // the offset cannot be reached in the file
        size_t BytesRead = 0;    // fewer than asked past the end of the file or on a read error
    };

    // Copies up to count bytes from the given offset into dest.
    Copy ReadAt(uint64_t offset, void* dest, size_t count);

    // The first read or seek of the file that failed, when one did.
    const Result& Failure() const { return m_failure; }

private:
    bool FillWindow(uint64_t offset, size_t bytes);
    void Remember(const Result& failure);

    File& m_file;
    Result m_failure;
    size_t m_readAhead; // bytes a read moving forward fetches at once
    std::vector<unsigned char> m_window;
    uint64_t m_windowStart = 0;
    size_t m_windowFilled = 0;
    uint64_t m_lastEnd = 0;
};
