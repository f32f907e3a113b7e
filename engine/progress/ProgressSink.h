#pragma once

#include <cstdint>

// What an engine needs of a progress display: the byte total of the current item, the last
// percentage shown and a way to show a new one. ProgressDialog implements it on screen; the
// command-line tools draw a bar or print lines.
class ProgressSink {
public:
    virtual ~ProgressSink() = default;

    // Bytes the engine will read for the current item; the divisor of the percentage. Starts at
    // 1 so that it is never a zero divisor.
    uint64_t ByteTotal = 1;

    // The percentage most recently shown. Not reset between items.
    int32_t LastPercent = 0;

    // Called by the engines after a record: bytes done × 100 ÷ ByteTotal, shown only when it
    // differs from the last percentage shown.
    void Report(uint64_t bytesDone);

protected:
    // Shows a percentage on the within-file gauge.
    virtual void ShowFilePercent(int32_t percent) = 0;
};
