#pragma once

#include <cstddef>
#include <vector>

#include "base/Result.h"

class File;

// Collects small record writes into large ones. A failed or short write to the file is sticky:
// every later Write and Flush reports failure, so a writer never hides a lost byte.
class BufferedFileWriter {
public:
    explicit BufferedFileWriter(File& file, size_t bufferBytes = 1024 * 1024);

    // Number of bytes taken: count, or 0 once the file has refused a write.
    size_t Write(const void* data, size_t count);

    // Hands everything taken so far to the file; false when any of it was not written.
    bool Flush();

    bool Failed() const { return !m_failure.Ok(); }
    // The write the file refused: its step, path and the system's error.
    const Result& Failure() const { return m_failure; }

private:
    bool Drain(const unsigned char* data, size_t count);

    File& m_file;
    std::vector<unsigned char> m_buffer;
    size_t m_used = 0;
    Result m_failure;
};
