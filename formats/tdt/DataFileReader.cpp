#include "formats/tdt/DataFileReader.h"

#include <cstring>
#include <limits>

#include "platform/FileSystem.h"

DataFileReader::DataFileReader(File& file, size_t windowBytes)
    : m_file(file), m_readAhead(windowBytes ? windowBytes : 1), m_window(m_readAhead) {
    m_file.AdviseSequentialReading();
}

void DataFileReader::Remember(const Result& failure) {
    if (m_failure.Ok()) {
        m_failure = failure;
    }
}

bool DataFileReader::FillWindow(uint64_t offset, size_t bytes) {
    m_windowStart = offset;
    m_windowFilled = 0;
    if (Result sought = m_file.Seek(offset); !sought) {
        Remember(sought);
        return false;
    }
    while (m_windowFilled < bytes) {
        const ResultOr<size_t> got =
            m_file.Read(m_window.data() + m_windowFilled, bytes - m_windowFilled);
        if (!got) {
            Remember(got.Failure());
            break;
        }
        if (got.Value() == 0) {
            break;
        }
        m_windowFilled += got.Value();
    }
    return true;
}

DataFileReader::View DataFileReader::ViewAt(uint64_t offset, size_t count) {
    View view;
    if (count == 0) {
        return view;
    }
    if (offset > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
        view.SeekFailed = true;
        return view;
    }
    const bool inWindow = offset >= m_windowStart && offset - m_windowStart <= m_windowFilled &&
                          count <= m_windowFilled - (offset - m_windowStart);
    if (!inWindow) {
        const bool streaming = offset >= m_lastEnd && offset - m_lastEnd < m_readAhead / 2;
        if (count > m_window.size()) {
            m_window.resize(count); // an event larger than any before; it stays read whole
        }
        // Moving forward a little, read ahead; after a far jump, only the bytes asked for.
        const size_t bytes = streaming && count <= m_readAhead ? m_readAhead : count;
        if (!FillWindow(offset, bytes)) {
            m_windowFilled = 0;
            view.SeekFailed = true;
            return view;
        }
    }
    const size_t start = static_cast<size_t>(offset - m_windowStart);
    const size_t available = m_windowFilled - start;
    view.Data = m_window.data() + start;
    view.Bytes = count < available ? count : available;
    m_lastEnd = offset + view.Bytes;
    return view;
}

DataFileReader::Copy DataFileReader::ReadAt(uint64_t offset, void* dest, size_t count) {
    const View view = ViewAt(offset, count);
    Copy result;
    result.SeekFailed = view.SeekFailed;
    result.BytesRead = view.Bytes;
    if (view.Bytes > 0) {
        std::memcpy(dest, view.Data, view.Bytes);
    }
    return result;
}
