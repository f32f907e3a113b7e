#pragma once

#include "formats/tdt/TankIndexRecord.h"
#include <cstdint>

// Signs that a block's index is damaged or not a block's index at all, as the conversion's first
// pass over it finds them. Such a block is converted all the same; the user is warned.
struct IndexDamage {
    uint64_t FragmentBytes = 0; // bytes of a record cut short at the index's end
    bool StartMarked = false;   // the recording's start mark is in the index
    bool StopMarked = false;    // and its stop mark, after the start mark
    uint64_t Records = 0;
    uint64_t UnknownRecords = 0; // records of a type no recording writes

    // Takes note of one record, in index order. Inline: it runs for each record of the index.
    void Note(const TankIndexRecord& record) {
        ++Records;
        switch (record.Type) {
        case Mark:
            if (record.Code == kStartMark) {
                StartMarked = true;
                StopMarked = false;
            } else if (record.Code == kStopMark) {
                StopMarked = StartMarked;
            }
            break;
        case StrobeOn:
        case StrobeOff:
        case Stream:
        case Snip:
        case kScalar:
        case kHeader:
        case kUnknownEvent:
            break;
        default:
            // A stream recorded to unique channel files carries a flag in its type.
            if ((record.Type & 0xFF0F) != Stream) {
                ++UnknownRecords;
            }
            break;
        }
    }

    // The codes of the marks that open and close a recording, and the record types a recording
    // writes besides those the conversion acts on: scalars, the index's header, and the type
    // "unknown" of the recording system's own records.
    static constexpr int32_t kStartMark = 1;
    static constexpr int32_t kStopMark = 2;
    static constexpr int32_t kScalar = 0x201;
    static constexpr int32_t kHeader = 0x8000;
    static constexpr int32_t kUnknownEvent = 0;
};
