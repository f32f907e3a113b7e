#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What make_demo_tank was asked to write.
struct DemoTankOptions {
    std::string TankFolder;
    uint32_t Blocks = 1;
    uint64_t DataBytesPerBlock = 2 * 1024 * 1024;
    uint64_t Seed = 1;
    uint32_t Channels = 4;
    bool PrintBlock = false;
    bool ShowHelp = false;
};

constexpr uint32_t DemoMaxChannels = 1024;
constexpr uint32_t DemoMaxBlocks = 10000;

// The command line's options, or the reason they cannot be used.
struct ParsedDemoTankOptions {
    std::optional<DemoTankOptions> Options;
    std::string Error;
};

ParsedDemoTankOptions ParseDemoTankOptions(const std::vector<std::string>& arguments);

// "12", "1.5M", "2G": bytes, with binary multiples K, M and G (an optional B after them).
std::optional<uint64_t> ParseByteSize(const std::string& text);

const char* DemoTankUsage();
