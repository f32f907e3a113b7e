#pragma once

// The input of the .sev block target, shared with the seed maker: a block folder whose stream
// stores lie in .sev files beside the index, with their logs and the block's .Tbk.
//
// Layout: the Header, the index's bytes (Header::IndexBytes of them), then files to the end of
// the input, each a File record (which name, how many bytes) and its bytes. A name given twice
// keeps the later bytes. The .tev is empty: no store of the block is chosen from it but the
// stream, and a stream kept in .sev files is never read from it.

#include <cstdint>
#include <iterator>
#include <string>

namespace SevBlockInput {

struct Header {
    uint8_t Flags;       // bit 0: the second store (RAW2) instead of the scan's first stream;
                         // bit 1: every channel (ConvertAllBlocks)
    uint8_t ChannelsOff; // bit c: channel c + 1 of the scan's is switched off
    uint16_t IndexBytes;
};
static_assert(sizeof(Header) == 4);

struct File {
    uint8_t Name; // into kNames, cycling
    uint8_t Unused;
    uint16_t Bytes;
};
static_assert(sizeof(File) == 4);

inline constexpr char kTank[] = "Tank";
inline constexpr char kBlock[] = "Block-1";

// Names in the block folder: channels and hour segments of two stores ("Ch" as some recorders
// write it, "-10h" before "-2h" by name), the logs of several hours and the .Tbk.
inline const char* const kNames[] = {
    "Tank_Block-1_LFP1_ch1.sev",
    "Tank_Block-1_LFP1_ch2.sev",
    "Tank_Block-1_LFP1_ch1-1h.sev",
    "Tank_Block-1_LFP1_Ch2-1h.sev",
    "Tank_Block-1_LFP1_ch1-2h.sev",
    "Tank_Block-1_LFP1_ch1-10h.sev",
    "Tank_Block-1_LFP1_ch3.sev",
    "Tank_Block-1_RAW2_ch1.sev",
    "Tank_Block-1_RAW2_ch4-1h.sev",
    "LFP1_log.txt",
    "LFP1-1h_log.txt",
    "LFP1-10h_log.txt",
    "LFP1-2h_log.txt",
    "RAW2_log.txt",
    "Tank_Block-1.Tbk",
};
inline constexpr size_t kNameCount = std::size(kNames);

// The channel a .sev file's name gives, 0 for a log or the .Tbk.
inline uint16_t ChannelOfName(const std::string& name) {
    const size_t marker =
        name.find("_ch") != std::string::npos ? name.find("_ch") : name.find("_Ch");
    return marker == std::string::npos ? 0 : static_cast<uint16_t>(name[marker + 3] - '0');
}

} // namespace SevBlockInput
