// Writes the epoc block of the tests (testkit::EpocBlock: four epoc stores, an onset store with
// its offsets, a scalar store, values a PLX event cannot hold) as <tank>/Block-1, and prints the
// block folder's path.
//
// usage: make_epoc_block TANK_FOLDER

#include <cstdio>

#include <wx/filename.h>
#include <wx/init.h>

#include "EpocBlock.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_epoc_block TANK_FOLDER\n");
        return 2;
    }
    wxInitializer toolkit;
    const wxString tank = wxString::FromUTF8(argv[1]);
    if (!wxFileName::Mkdir(tank, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL)) {
        std::fprintf(stderr, "make_epoc_block: cannot make %s\n", argv[1]);
        return 1;
    }
    const wxString block = testkit::EpocBlock().WriteBlock(tank, "Block-1");
    std::printf("%s\n", static_cast<const char*>(block.utf8_str()));
    return 0;
}
