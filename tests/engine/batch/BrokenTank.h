#pragma once

// A tank with every kind of folder a batch must tell apart, and what the batch must make of
// each, shared by the tests of the batch itself and of both front-ends that show it.

#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <wx/filefn.h>
#include <wx/filename.h>

#include "FileSystemTesting.h"
#include "TankBuilder.h"
#include "formats/tdt/BlockFolder.h"

namespace brokentank {

inline wxString Join(const wxString& folder, const wxString& name) {
    return folder + wxFileName::GetPathSeparator() + name;
}

// Forty spikes of one store on channel 1, and a stream: what every block of the tank holds.
inline testkit::TankBuilder Content() {
    testkit::TankBuilder block;
    block.AddHeader();
    for (int i = 0; i < 40; ++i) {
        block.AddSnip("eNeu", 1, 0, 10.0 + i * 0.01, std::vector<float>(16, 0.001f));
    }
    block.AddStream("LFP1", 1, 10.0, 0, std::vector<double>(32, 0.0005));
    return block;
}

// What the batch makes of a folder, in the words both front-ends show.
struct Expected {
    const char* Name;
    enum Kind { Converted, ConvertedWithChecks, ConvertedWithWarning, NotABlock, Failed } Fate;
    // Why it was not converted; for a block converted with failed checks or a warning, what the
    // user is told of it.
    std::string Reason;
};

// The tank Rat1: each block named so that the order of names differs from the order of bytes
// (Block-10 comes last). It lies where the user "nobody" may pass and write, for the folder that
// may not be read.
struct BrokenTank {
    testkit::TempFolder Root;
    wxString Tank;

    BrokenTank() {
        Tank = Root / "Rat1";
        const testkit::TankBuilder content = Content();
        for (const char* name : {"Block-1", "Block-10"}) {
            content.WriteBlock(Tank, name);
        }
        const auto remove = [&](const char* block, const char* pattern) {
            wxRemoveFile(FindFirstBlockFile(content.WriteBlock(Tank, block), pattern));
        };
        remove("Block-2", "*.tsq");
        remove("Block-3", "*.tev");
        remove("Block-4", "*.tev");
        wxFileName::Mkdir(Join(Join(Tank, "Block-4"), "data.tev"));
        const wxString hidden = content.WriteBlock(Tank, "Block-5");
        wxRenameFile(FindFirstBlockFile(hidden, "*.tsq"), Join(hidden, ".index.tsq"));
        testkit::MakeHidden(Join(hidden, ".index.tsq"));
        content.WriteBlock(Tank, "Block-6");
        content.WriteBlock(Tank, "Block-7");
        wxFileName::Mkdir(Join(Tank, "Block-7.plx"));
        // The data file ends half way: the spikes past its end have no samples to read.
        const wxString shortBlock = content.WriteBlock(Tank, "Block-8");
        const wxString data = FindFirstBlockFile(shortBlock, "*.tev");
        std::vector<unsigned char> bytes = testkit::ReadFileBytes(data);
        bytes.resize(bytes.size() / 2);
        testkit::WriteFileBytes(data, bytes);
        // A copy of the index cut short 17 bytes into its last record.
        const wxString cutIndex = FindFirstBlockFile(content.WriteBlock(Tank, "Block-9"), "*.tsq");
        bytes = testkit::ReadFileBytes(cutIndex);
        bytes.insert(bytes.end(), bytes.end() - 40, bytes.end() - 23);
        testkit::WriteFileBytes(cutIndex, bytes);
        wxFileName::Mkdir(Join(Tank, "Notes"));
#ifndef _WIN32
        // Passable for "nobody" from the root down, the tank writable for its PLX files, the
        // one folder closed.
        for (wxString folder = Root.Path(); folder.length() > 1; folder = TankFolderOf(folder)) {
            struct stat status;
            if (stat(folder.fn_str(), &status) == 0) {
                chmod(folder.fn_str(), status.st_mode | S_IXOTH | S_IROTH);
            }
        }
        chmod(Tank.fn_str(), 0777);
        chmod(Join(Tank, "Block-6").fn_str(), 0);
#endif
    }

    ~BrokenTank() {
#ifndef _WIN32
        chmod(Join(Tank, "Block-6").fn_str(), 0755); // so that the folder can go
#endif
    }

    // What the user is told of Block-8's spikes past the data file's end: its data file keeps
    // 1 344 of its 2 688 bytes, the waveforms of the first 21 of its 40 spikes (64 bytes each).
    static constexpr const char* kShortData =
        "19 spike waveforms of Block-8 could not be read in full: its .tev ends early";

    // Every folder of the tank but Notes and Block-7.plx, which hold nothing of a block, in the
    // order of their names.
    std::vector<Expected> Blocks() const {
        return {
            {"Block-1", Expected::Converted, ""},
            {"Block-2", Expected::NotABlock, "no index file (.tsq) in the folder"},
            {"Block-3", Expected::NotABlock, "no data file (.tev) in the folder"},
            {"Block-4", Expected::NotABlock, "data.tev is a folder, not the block's data file"},
            {"Block-5", Expected::NotABlock, "its only index file, .index.tsq, is hidden"},
            {"Block-6", Expected::Failed, "the folder cannot be read (Permission denied)"},
            {"Block-7", Expected::Failed,
             std::string(Join(Tank, "Block-7.plx").utf8_str()) + " is a folder, not a PLX file"},
            {"Block-8", Expected::ConvertedWithChecks, kShortData},
            {"Block-9", Expected::ConvertedWithWarning,
             "the index ends 17 bytes into a record: the copy may have been cut short, or the "
             "block was still being recorded; that record was left out"},
            {"Block-10", Expected::Converted, ""},
        };
    }
};

// A block whose index looks damaged, converted all the same, and the warning it is told with.
struct DamagedIndex {
    const char* Name;
    std::string Warning; // empty for the sound block beside them
};

// Writes into the tank a sound block with its start and end marks, and one of each kind of
// damaged index: one ending in the middle of a record, one with no end mark, one of mostly
// record types no recording writes.
inline std::vector<DamagedIndex> WriteDamagedIndexBlocks(const wxString& tank) {
    const auto marked = [](bool endMark) {
        testkit::TankBuilder block = Content();
        block.AddMark(9.0, 1);
        if (endMark) {
            block.AddMark(11.0, 2);
        }
        return block;
    };
    marked(true).WriteBlock(tank, "Sound");
    const wxString cut = FindFirstBlockFile(marked(true).WriteBlock(tank, "Cut"), "*.tsq");
    std::vector<unsigned char> bytes = testkit::ReadFileBytes(cut);
    bytes.insert(bytes.end(), bytes.begin() + 40, bytes.begin() + 57);
    testkit::WriteFileBytes(cut, bytes);
    marked(false).WriteBlock(tank, "Recording");
    testkit::TankBuilder foreign = marked(true);
    for (int i = 0; i < 60; ++i) { // beside its 44 records
        foreign.AddStrobe("Junk", 10.0, i, 0x7A7A);
    }
    foreign.WriteBlock(tank, "Foreign");
    return {
        {"Cut", "the index ends 17 bytes into a record: the copy may have been cut short, or the "
                "block was still being recorded; that record was left out"},
        {"Foreign", "60 of the index's 104 records are of types no recording writes: the .tsq "
                    "may not be a block's index"},
        {"Recording", "the block has no end mark: it may still have been recording"},
        {"Sound", ""},
    };
}

// The failed check of the spikes past the short data file's end, as the check states it.
constexpr const char* kShortDataCheck = "nBytesInWaveform==cnt";

#ifndef _WIN32
// While it lives, this process acts as the user "nobody", whom permissions stop as they do not
// stop root; as itself again after, which the saved user id allows. Real and effective ids both
// change, as the system's access checks go by the real one. Where the process is not root,
// nothing changes.
class ActingAsNobody {
public:
    ActingAsNobody()
        : m_switched(geteuid() == 0 && setresgid(65534, 65534, 0) == 0 &&
                     setresuid(65534, 65534, 0) == 0) {}
    ~ActingAsNobody() {
        if (m_switched) {
            static_cast<void>(setresuid(0, 0, 0));
            static_cast<void>(setresgid(0, 0, 0));
        }
    }
    ActingAsNobody(const ActingAsNobody&) = delete;
    ActingAsNobody& operator=(const ActingAsNobody&) = delete;

private:
    bool m_switched;
};
#endif

} // namespace brokentank
