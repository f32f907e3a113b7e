#include "DataFileReader.h"

#include <cstring>
#include <limits>

#include <wx/file.h>

DataFileReader::DataFileReader(wxFile& file, size_t windowBytes)
    : m_file(file), m_window(windowBytes ? windowBytes : 1) {}

bool DataFileReader::FillWindow(uint64_t offset) {
    m_windowStart = offset;
    m_windowFilled = 0;
    if (m_file.Seek(static_cast<wxFileOffset>(offset)) == wxInvalidOffset) {
        return false;
    }
    while (m_windowFilled < m_window.size()) {
        const ssize_t got =
            m_file.Read(m_window.data() + m_windowFilled, m_window.size() - m_windowFilled);
        if (got <= 0) {
            break;
        }
        m_windowFilled += static_cast<size_t>(got);
    }
    return true;
}

DataFileReader::Result DataFileReader::ReadAt(uint64_t offset, void* dest, size_t count) {
    Result result;
    if (count == 0) {
        return result;
    }
    if (offset > static_cast<uint64_t>(std::numeric_limits<wxFileOffset>::max())) {
        result.SeekFailed = true;
        return result;
    }
    const bool inWindow = offset >= m_windowStart && offset - m_windowStart <= m_windowFilled &&
                          count <= m_windowFilled - (offset - m_windowStart);
    if (!inWindow) {
        const bool streaming = offset >= m_lastEnd && offset - m_lastEnd < m_window.size() / 2;
        if (streaming && count <= m_window.size()) {
            if (!FillWindow(offset)) {
                result.SeekFailed = true;
                return result;
            }
        } else {
            // A far jump or an event larger than the window: read it straight into place.
            m_windowFilled = 0;
            if (m_file.Seek(static_cast<wxFileOffset>(offset)) == wxInvalidOffset) {
                result.SeekFailed = true;
                return result;
            }
            auto* out = static_cast<unsigned char*>(dest);
            while (result.BytesRead < count) {
                const ssize_t got = m_file.Read(out + result.BytesRead, count - result.BytesRead);
                if (got <= 0) {
                    break;
                }
                result.BytesRead += static_cast<size_t>(got);
            }
            m_lastEnd = offset + result.BytesRead;
            return result;
        }
    }
    const size_t start = static_cast<size_t>(offset - m_windowStart);
    const size_t available = m_windowFilled - start;
    result.BytesRead = count < available ? count : available;
    std::memcpy(dest, m_window.data() + start, result.BytesRead);
    m_lastEnd = offset + result.BytesRead;
    return result;
}
