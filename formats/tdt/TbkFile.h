#pragma once

#include <string>
#include <vector>

// A block's .Tbk (<tank>_<block>.Tbk) describes its stores as the recorder set them up: text
// items NAME=<field>;TYPE=<type>;VALUE=<value>; between binary framing, one group per store,
// the groups parted by [STOREHDRITEM] and ended by [USERNOTEDELIMITER].
struct TbkStoreRate {
    std::string Store;
    double Rate = 0; // SampleFreq; 0 when the group gives none
};

// The sample rate of each store the bytes describe, in their order.
std::vector<TbkStoreRate> ParseTbkRates(const std::string& bytes);
