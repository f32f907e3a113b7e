#pragma once

// The options part of the transfer target's input, shared with the seed maker.

#include <cstdint>

namespace TransferInput {

struct Options {
    uint8_t Flags;
    uint8_t Unused[3];

    bool DryRun() const { return Flags & 1; }
    // The data file is other.tev rather than the expected <tank>_<block>.tev.
    bool OtherDataName() const { return Flags & 2; }
    // A first backup is there already, so the later backup is the one written.
    bool FirstBackupExists() const { return Flags & 4; }
    // A new index left over from an interrupted run is in the way.
    bool LeftoverNewIndex() const { return Flags & 8; }
    // The first backup's name is taken by a dangling symbolic link: nothing may change.
    bool FirstBackupIsALink() const { return Flags & 16; }
};
static_assert(sizeof(Options) == 4);

} // namespace TransferInput
