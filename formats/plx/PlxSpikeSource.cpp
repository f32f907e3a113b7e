/*
 * Encodes and decodes a 10-byte record kept in the file header's padding. The record holds a tag,
 * a four-byte store code and the block's start as the low 28 bits of its microseconds, spread over
 * four bytes of 7 bits each so no byte passes 0x7F. A writer calls MakePlxSpikeSource and then
 * PutPlxSpikeSource; a reader calls FindPlxSpikeSource and then SpikeSourceStore or
 * SpikeSourceStartBefore.
 */
#include "formats/plx/PlxSpikeSource.h"

#include <cmath>
#include <cstring>

namespace {
constexpr uint8_t kSevenBits = 0x7F;

// Microseconds since 1970, rounded; 0 for a time no int64 holds (NaN included).
int64_t Microseconds(double seconds) {
    const double micro = std::round(seconds * 1e6);
    // ±9.2e18 lies just inside ±2^63 ≈ 9.223e18, so the cast stays defined; the negated test also
    // turns NaN into 0.
    if (!(micro > -9.2e18 && micro < 9.2e18)) {
        return 0;
    }
    return static_cast<int64_t>(micro);
}

int64_t LowBits(int64_t microseconds) {
    // Masking with 2^28 - 1 gives the value modulo 2^28 even for negative input: -1 becomes
    // 268435455.
    return microseconds & (kPlxSpikeSourceStartSpan - 1);
}

int64_t StartBits(const PlxSpikeSource& source) {
    int64_t bits = 0;
    for (size_t i = 0; i < sizeof source.StartMicroseconds; ++i) {
        bits |= static_cast<int64_t>(source.StartMicroseconds[i] & kSevenBits) << (7 * i);
    }
    return bits;
}

bool IsStoreText(const uint8_t (&code)[4]) {
    bool ended = false;
    for (size_t i = 0; i < sizeof code; ++i) {
        // Zeros may only trail: {x, 0, y, 0} is rejected, and all zeros fail the final code[0]
        // test.
        if (code[i] == 0) {
            ended = true;
        } else if (ended || code[i] < 0x20 || code[i] > 0x7E) {
            return false;
        }
    }
    return code[0] != 0;
}
} // namespace

std::optional<PlxSpikeSource> MakePlxSpikeSource(uint32_t storeCode, double startTime) {
    PlxSpikeSource source{};
    std::memcpy(source.Tag, kPlxSpikeSourceTag, sizeof source.Tag);
    for (size_t i = 0; i < sizeof source.StoreCode; ++i) {
        // The lowest byte of the code goes first, matching SpikeSourceStore's reassembly.
        source.StoreCode[i] = static_cast<uint8_t>(storeCode >> (8 * i));
    }
    if (!IsStoreText(source.StoreCode)) {
        return std::nullopt;
    }
    const int64_t start = LowBits(Microseconds(startTime));
    for (size_t i = 0; i < sizeof source.StartMicroseconds; ++i) {
        source.StartMicroseconds[i] = static_cast<uint8_t>((start >> (7 * i)) & kSevenBits);
    }
    return source;
}

void PutPlxSpikeSource(PL_FileHeader& header, const PlxSpikeSource& source) {
    std::memcpy(reinterpret_cast<unsigned char*>(&header) + kPlxSpikeSourceOffset, &source,
                sizeof source);
}

std::optional<PlxSpikeSource> FindPlxSpikeSource(const PL_FileHeader& header) {
    PlxSpikeSource source;
    std::memcpy(&source, reinterpret_cast<const unsigned char*>(&header) + kPlxSpikeSourceOffset,
                sizeof source);
    if (std::memcmp(source.Tag, kPlxSpikeSourceTag, sizeof source.Tag) != 0 ||
        !IsStoreText(source.StoreCode)) {
        return std::nullopt;
    }
    // Each start byte must fit 7 bits, as MakePlxSpikeSource writes them.
    for (const uint8_t byte : source.StartMicroseconds) {
        if (byte > kSevenBits) {
            return std::nullopt;
        }
    }
    return source;
}

uint32_t SpikeSourceStore(const PlxSpikeSource& source) {
    uint32_t code = 0;
    for (size_t i = 0; i < sizeof source.StoreCode; ++i) {
        code |= static_cast<uint32_t>(source.StoreCode[i]) << (8 * i);
    }
    return code;
}

double SpikeSourceStartBefore(const PlxSpikeSource& source, double laterTime) {
    const int64_t later = Microseconds(laterTime);
    const int64_t start = StartBits(source);
    if (LowBits(later) == start) {
        return laterTime; // the exact time, not its microseconds
    }
    // Example with span 268435456: a start of 268435556 µs is stored as bits 100. A later time of
    // 268435606 has low bits 150, so behind = LowBits(268435506) = 50. Subtracting 50 gives back
    // 268435556 µs.
    const int64_t behind = LowBits(later - start);
    return static_cast<double>(later - behind) / 1e6;
}
