#pragma once

#include <cstdint>
#include <limits>

#include "engine/progress/ProgressSink.h"

// Passes progress to a sink by its rule, but only when the whole-number percentage can have
// changed: bytes done only grow during a block, so a report that cannot change the percentage
// changes nothing on the sink and is left out. Keeps a per-record report to one comparison.
class ProgressPacer {
public:
    explicit ProgressPacer(ProgressSink& sink) : m_sink(sink) {}

    void Report(uint64_t bytesDone) {
        if (bytesDone < m_nextChange) {
            return;
        }
        m_sink.Report(bytesDone);
        const int32_t shown = m_sink.LastPercent;
        m_nextChange =
            shown >= 100 ? std::numeric_limits<uint64_t>::max() : FirstByteCountOf(shown + 1);
    }

private:
    // The smallest byte count whose percentage is at least the given one.
    uint64_t FirstByteCountOf(int32_t percent) const {
        const uint64_t total = m_sink.ByteTotal ? m_sink.ByteTotal : 1;
        const unsigned __int128 needed = static_cast<unsigned __int128>(percent) * total;
        return static_cast<uint64_t>((needed + 99) / 100);
    }

    ProgressSink& m_sink;
    uint64_t m_nextChange = 0; // the first report always goes through
};
