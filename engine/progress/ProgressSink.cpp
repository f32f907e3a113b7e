#include "engine/progress/ProgressSink.h"

void ProgressSink::Report(uint64_t bytesDone) {
    const uint64_t total = ByteTotal ? ByteTotal : 1;
    // 128-bit product: bytes done × 100 overflows 64 bits only for files beyond 184 PB, but a
    // hostile length must not wrap the percentage either.
    unsigned __int128 scaled = static_cast<unsigned __int128>(bytesDone) * 100u / total;
    if (scaled > 100) {
        scaled = 100; // a file that grew while it was read
    }
    const auto percent = static_cast<int32_t>(scaled);
    if (percent != LastPercent) {
        ShowFilePercent(percent);
        LastPercent = percent;
    }
}
