#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <wx/string.h>

#include "base/FailedCheck.h"
#include "base/Result.h"
#include "engine/conversion/ConversionSettings.h"
#include "engine/conversion/IndexDamage.h"
#include "platform/FileSystem.h"

class ProgressSink;

// Vorlend's batch, the same for the desktop program and vorlend-cli: which folders of the user's
// choice are blocks, in the order of their names, why each other one is left alone, the
// conversion of each block, and one report of it all. The front-ends differ only in how they ask
// (ConversionFrontEnd) and in how they show the report.

// How the conversion of one block ended, with the checks that failed during it.
struct BlockConversion {
    bool Completed = false;
    wxString Failure;     // why not, in one line for the user
    bool Stopped = false; // the user asked to stop at one of its failed checks
    std::vector<FailedCheckTally::Check> Checks;
    Result Problem;     // the engine's failure: its step, path and system error
    IndexDamage Damage; // what is wrong with the index of a block converted all the same
    std::vector<wxString> Warnings; // the engine's lines for the block's report
};

// What became of a folder of the batch.
enum class BlockFate {
    Converted,
    SkippedByChoice, // its PLX file exists, and the user would not have it overwritten
    NotABlock,       // the folder lacks a usable index or data file
    Failed,          // it could not be converted, or cannot ever be (a folder where the PLX goes)
    NotStarted,      // the user stopped the batch before it
};

// A message of the toolkit, with the system's reason it carries (empty when none).
struct LoggedMessage {
    wxString Text;
    wxString SystemError;
};

struct BlockReport {
    wxString Folder;
    wxString Name; // as shown: what follows the folder's last separator
    wxString PlxPath;
    BlockFate Fate = BlockFate::NotStarted;
    wxString Reason; // in the user's words, one line, no full stop; empty when converted
    // The folder is one of a tank's blocks by the tank's rules (CountsAsBlock of its look): a
    // block, a folder that cannot be read, or one that holds something of a block's files (a
    // lone index, a hidden data file, a folder named like one) and must be heard of.
    bool CountsAsBlock = false;
    std::vector<FailedCheckTally::Check> Checks;
    // For a block converted all the same: what looks damaged in its index, one line each.
    std::vector<wxString> Warnings;
    Result Problem; // for a failed conversion, the engine's own account of what failed
    std::vector<LoggedMessage> Messages; // in the order they were logged
    // Temporary files of its PLX file that runs killed outright had left, removed before it.
    std::vector<wxString> RemovedLeftovers;

    // The system's reason for the failure, which its own words may leave out: that of the
    // engine's failed call.
    wxString SystemReason() const;
};

struct ConversionBatchReport {
    bool AllBlocks = false;
    wxString TankFolder;
    // Why nothing could be converted at all (no block in the tank), empty otherwise.
    wxString NothingToConvert;
    Result Problem; // the tank's listing that failed, where one did
    // Every folder looked at, in the order of their names.
    std::vector<BlockReport> Blocks;

    // Messages logged outside any block.
    std::vector<LoggedMessage> Messages;

    size_t Count(BlockFate fate) const;
    // The blocks of the batch as the user counts them (CountsAsBlock): the count the progress
    // gave while the batch ran, and the report's.
    int BlockCount() const;
};

// The folder is one of the batch's blocks as the user counts them: the chosen folder when it is
// converted alone, and of a tank, each folder the tank's rules count (formats/tdt/BlockFolder).
bool CountsAsBlock(const BlockReport& folder, bool allBlocks);

// What the batch asks of the front-end while it runs.
class ConversionFrontEnd {
public:
    virtual ~ConversionFrontEnd() = default;

    // The blocks to convert are known: the bytes of each one's index and data files, in the order
    // the blocks will come. Each of them then either starts (BlockStarting) or is left out.
    virtual void BlocksPlanned(const std::vector<uint64_t>& /*blockBytes*/) {}
    // The next planned block will not be converted (kept by choice, gone, or after a stop).
    virtual void BlockLeftOut() {}
    // The PLX file exists: true when it may be replaced; false with the reason when not.
    virtual bool MayOverwrite(const wxString& plxPath, wxString& whyNot) = 0;
    // The conversion of a block starts: the ordinal-th of count blocks (CountsAsBlock) in the
    // order of their names. Blocks that are not converted keep their numbers, which are passed
    // over, so the last block of the batch is always the count-th.
    virtual void BlockStarting(int ordinal, int count, const wxString& name) = 0;
    // Converts the block whose paths the settings name.
    virtual BlockConversion Convert(const ConversionSettings& settings) = 0;
    // A folder is settled, as it happens; the whole report comes at the end all the same.
    virtual void BlockSettled(const BlockReport&) {}
    // The toolkit logged an error, a warning or a message during the batch, as it happens.
    virtual void Logged(const wxString&) {}
};

// Converts the block the settings name, or every block of its tank when they say
// ConvertAllBlocks. The block path is taken as given (normalised by the caller). The toolkit's
// errors, warnings and messages of the batch go into the report and to the front-end's Logged,
// never to the active log target.
ConversionBatchReport RunConversionBatch(const ConversionSettings& choice,
                                         ConversionFrontEnd& frontEnd,
                                         FileSystem& files = SystemFileSystem());

// The conversion of one block under a tally of its failed checks: what a front-end's Convert
// does unless it has its own way.
BlockConversion ConvertCountingChecks(const ConversionSettings& settings, ProgressSink& progress);
