// make_demo_tank: writes demo TDT tank blocks for the README's demo, the tests and the
// benchmarks. Exit status 0 when every block was written, 1 when a file could not be written,
// 2 for a command line that cannot be used.

#include <cstdio>
#include <string>
#include <vector>

#include <wx/filename.h>
#include <wx/init.h>

#include "DemoBlockWriter.h"
#include "DemoRandom.h"
#include "DemoTankOptions.h"

namespace {

// 2026-03-02 09:30:00 UTC: the first block's start, before its seeded fraction of a second.
constexpr double FirstBlockStart = 1772443800.0;
// Pause between one block's stop mark and the next block's start, before its seeded part.
constexpr double BlockPauseSeconds = 30;
constexpr uint64_t BlockStartDraws = 1000;

int Fail(const wxString& message, int status) {
    std::fprintf(stderr, "make_demo_tank: %s\n", static_cast<const char*>(message.utf8_str()));
    return status;
}

int WriteTank(const DemoTankOptions& options) {
    wxFileName tank = wxFileName::DirName(wxString::FromUTF8(options.TankFolder));
    tank.MakeAbsolute();
    if (tank.GetDirCount() == 0) {
        return Fail("cannot name a tank after the folder '" + tank.GetPath() + "'", 2);
    }
    const wxString tankName = tank.GetDirs().Last();
    if (!tank.Mkdir(wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL)) {
        return Fail("cannot create the tank folder '" + tank.GetPath() + "'", 1);
    }
    wxString firstBlock;
    double start = FirstBlockStart;
    for (uint32_t number = 1; number <= options.Blocks; ++number) {
        const wxString blockName = wxString::Format("Block-%u", number);
        wxFileName block = tank;
        block.AppendDir(blockName);
        if (!block.Mkdir(wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL)) {
            return Fail("cannot create the block folder '" + block.GetPath() + "'", 1);
        }
        DemoRandom startDraws = DemoRandomFor(options.Seed, number, BlockStartDraws);
        start += startDraws.Uniform();

        DemoBlockPlan plan;
        const wxString stem = block.GetPathWithSep() + tankName + "_" + blockName;
        plan.IndexPath = stem + ".tsq";
        plan.DataPath = stem + ".tev";
        plan.TargetDataBytes = options.DataBytesPerBlock;
        plan.Channels = options.Channels;
        plan.Seed = options.Seed;
        plan.BlockNumber = number;
        plan.StartTime = start;
        const DemoBlockResult result = WriteDemoBlock(plan);
        if (!result.Written) {
            return Fail(result.Error + " in '" + block.GetPath() + "'", 1);
        }
        if (number == 1) {
            firstBlock = block.GetPath();
        }
        start = result.EndTime + BlockPauseSeconds + startDraws.Uniform(0, BlockPauseSeconds);
    }
    if (options.PrintBlock) {
        std::printf("%s\n", static_cast<const char*>(firstBlock.utf8_str()));
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    wxInitializer toolkit;
    if (!toolkit.IsOk()) {
        return Fail("cannot start wxWidgets", 1);
    }
    const ParsedDemoTankOptions parsed =
        ParseDemoTankOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.Options) {
        Fail(parsed.Error, 2);
        std::fprintf(stderr, "%s", DemoTankUsage());
        return 2;
    }
    if (parsed.Options->ShowHelp) {
        std::printf("%s", DemoTankUsage());
        return 0;
    }
    return WriteTank(*parsed.Options);
}
