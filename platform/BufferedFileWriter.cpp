#include "platform/BufferedFileWriter.h"

#include <cstring>

#include <wx/file.h>

BufferedFileWriter::BufferedFileWriter(wxFile& file, size_t bufferBytes)
    : m_file(file), m_buffer(bufferBytes ? bufferBytes : 1) {}

bool BufferedFileWriter::Drain(const unsigned char* data, size_t count) {
    while (count > 0 && !m_failed) {
        const size_t written = m_file.Write(data, count);
        if (written == 0) {
            m_failed = true;
        }
        data += written;
        count -= written;
    }
    return !m_failed;
}

size_t BufferedFileWriter::Write(const void* data, size_t count) {
    if (m_failed) {
        return 0;
    }
    const auto* bytes = static_cast<const unsigned char*>(data);
    if (m_used + count > m_buffer.size()) {
        if (!Flush()) {
            return 0;
        }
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
    m_used = 0;
    return Drain(m_buffer.data(), pending);
}
