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
    enum Kind { Converted, ConvertedWithChecks, NotABlock, Failed } Fate;
    std::string Reason; // empty when converted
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
            {"Block-8", Expected::ConvertedWithChecks, ""},
            {"Block-10", Expected::Converted, ""},
        };
    }
};

// The failed check of the spikes past the short data file's end, and how many failed it.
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
