#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "formats/plx/PlxRecords.h"

// Which spike store of its block a PLX file holds, so that its spikes go back into that store's
// Snip records only. Vorlend keeps it in the last 10 bytes of the file header's padding, which
// readers leave alone (python-neo reads them as a text field it never uses, so every byte is
// ASCII). The channels the file holds are its spike channel headers.
struct PlxSpikeSource {
    uint8_t Tag[2];       // kPlxSpikeSourceTag: control characters, never text and never zeros
    uint8_t StoreCode[4]; // the store's code as the index holds it, its first character first
    // The block's start as the ticks count from it, as a check and for blocks without marks:
    // its microseconds since 1970 (rounded), the low 28 bits, 7 bits a byte from the lowest.
    uint8_t StartMicroseconds[4];
};

static_assert(sizeof(PlxSpikeSource) == 10);
static_assert(offsetof(PlxSpikeSource, Tag) == 0);
static_assert(offsetof(PlxSpikeSource, StoreCode) == 2);
static_assert(offsetof(PlxSpikeSource, StartMicroseconds) == 6);

inline constexpr uint8_t kPlxSpikeSourceTag[2] = {0x1D, 0x01};
// Where the record lies in PL_FileHeader: the last bytes of its padding.
inline constexpr size_t kPlxSpikeSourceOffset =
    offsetof(PL_FileHeader, Padding) + sizeof(PL_FileHeader::Padding) - sizeof(PlxSpikeSource);
static_assert(kPlxSpikeSourceOffset == 246);

// The start's microseconds are kept modulo this.
inline constexpr int64_t kPlxSpikeSourceStartSpan = int64_t{1} << 28;

// The record of a spike store and the block's start (seconds since 1970); none when the store's
// code is no text a reader could take (a byte beyond ASCII, or no code).
std::optional<PlxSpikeSource> MakePlxSpikeSource(uint32_t storeCode, double startTime);

// Writes the record into the header's padding.
void PutPlxSpikeSource(PL_FileHeader& header, const PlxSpikeSource& source);

// The record of a header, when the padding holds one: its tag, a store code of text (1 to 4
// printable characters, zeros after them only) and the start's 7-bit bytes. Anything else (zeros,
// another program's text or bytes) is no record.
std::optional<PlxSpikeSource> FindPlxSpikeSource(const PL_FileHeader& header);

// The store code of a record, as an index record's Code holds it.
uint32_t SpikeSourceStore(const PlxSpikeSource& source);

// The block's start that the record names, found from a time known to lie at or after it and
// less than kPlxSpikeSourceStartSpan microseconds later (the earliest of the store's records):
// that time itself when it is the start, else the start to the microsecond.
double SpikeSourceStartBefore(const PlxSpikeSource& source, double laterTime);
