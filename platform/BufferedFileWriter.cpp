/*
 * Collects writes in one buffer and passes them to the file when the next write would not fit, or
 * on Flush. Drain loops over partial writes; a refused or zero-byte write is kept in m_failure and
 * stops every later write.
 */
#include "platform/BufferedFileWriter.h"

#include <cerrno>
#include <cstring>

#include "platform/FileSystem.h"

BufferedFileWriter::BufferedFileWriter(File& file, size_t bufferBytes)
    : m_file(file), m_buffer(bufferBytes ? bufferBytes : 1) {}

bool BufferedFileWriter::Drain(const unsigned char* data, size_t count) {
    while (count > 0 && m_failure.Ok()) {
        const ResultOr<size_t> written = m_file.Write(data, count);
        if (!written) {
            m_failure = written.Failure();
        } else if (written.Value() == 0) {
            // A write that takes nothing and says no more: the disk is full.
            m_failure = SystemFailure(Step::Write, m_file.Path(), ENOSPC);
        } else {
            data += written.Value();
            count -= written.Value();
        }
    }
    return m_failure.Ok();
}

size_t BufferedFileWriter::Write(const void* data, size_t count) {
    if (Failed()) {
        return 0;
    }
    const auto* bytes = static_cast<const unsigned char*>(data);
    if (m_used + count > m_buffer.size()) {
        if (!Flush()) {
            return 0;
        }
        // Too big to buffer even when empty, so it goes straight to the file: with a 1 MiB buffer,
        // a 2 MiB write does.
        if (count >= m_buffer.size()) {
            return Drain(bytes, count) ? count : 0;
        }
    }
    if (count > 0) {
        std::memcpy(m_buffer.data() + m_used, bytes, count);
        m_used += count;
    }
    return count;
}

bool BufferedFileWriter::Flush() {
    const size_t pending = m_used;
    // The buffer is emptied before draining, so after a failure the pending bytes are dropped, not
    // retried.
    m_used = 0;
    return Drain(m_buffer.data(), pending);
}
